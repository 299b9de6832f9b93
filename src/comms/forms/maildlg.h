#pragma once
// Sending a document by e-mail: the caller fills the sender, the recipient, the subject, the
// text and the attachment, and runs the dialog modally. "Enviar" hands the message to the
// desktop's mail program or sends it directly by SMTP; the dialog stays open afterwards, and
// on a failure with its fields as they were.

#include "core/forms/maildocument.h"
#include "platform/mailsender.h"
#include "platform/secretstore.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace comms {

class Tdlgmail : public QDialog {
    Q_OBJECT
public:
    explicit Tdlgmail(QWidget *parent = nullptr);

    QLineEdit *mde = nullptr, *mpara = nullptr, *masunto = nullptr, *mfichero = nullptr;
    QPlainTextEdit *mtexto = nullptr;
    QCheckBox *mver = nullptr;
    QRadioButton *desktop = nullptr, *smtp = nullptr; // the choice `cliente`
    QPushButton *bselec = nullptr, *benviar = nullptr, *bcerrar = nullptr, *bcuenta = nullptr;

    // The caller's message: sender, recipient, subject, text and attachment.
    void fill(const core::MailDocument &m);
    // 0: the desktop's mail program; 1: direct SMTP.
    int cliente() const;
    // Sends as the dialog says; false when a message was shown instead.
    bool benviarClick();
    void bselecClick();
    // The SMTP account of this workstation (server, port, security, user; the password to the keyring).
    void bcuentaClick();

    // The sender of each choice (tests give their own).
    using SenderFactory = std::function<std::unique_ptr<platform::MailSender>(int cliente)>;
    static void setSenderFactory(SenderFactory f);
    // The keyring of the SMTP password (tests give an in-memory store).
    static void setSecretStore(platform::SecretStore *store);
};

// The SMTP account dialog opened from the e-mail dialog.
class TdlgCuentaSmtp : public QDialog {
    Q_OBJECT
public:
    explicit TdlgCuentaSmtp(platform::SecretStore &secrets, QWidget *parent = nullptr);
    QLineEdit *servidor = nullptr, *usuario = nullptr, *clave = nullptr;
    QSpinBox *puerto = nullptr;
    QComboBox *seguridad = nullptr;
    // Saves the account; a typed password the keyring refuses is told, the account is kept.
    // False only when the settings file cannot be written.
    bool guardar();

private:
    platform::SecretStore &secrets_;
};

} // namespace comms
