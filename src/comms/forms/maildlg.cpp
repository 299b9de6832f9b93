/*
 * Sends a document by e-mail, either through the desktop's mail program or directly over SMTP, and
 * edits the workstation's SMTP account. Tdlgmail shows the message fields; benviarClick() saves
 * the sender and client choice to the ini file, obtains a MailSender and hands the message to
 * sendDocumentMail(). The sender comes from an installed factory when one is set, otherwise from
 * defaultSender(), which reads the account from the ini file and the password from the secret
 * store. TdlgCuentaSmtp writes the account to the ini file and a typed password to the same secret
 * store that defaultSender() reads from.
 */
#include "maildlg.h"

#include "comms/mailsend.h"
#include "controls/asker.h"
#include "core/datamodule/globals.h"
#include "platform/inifile.h"
#include "platform/smtpsender.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace comms {

namespace {

// A function-local static holding the optional override installed by setSenderFactory(); while it
// is empty, the account-based default sender is used.
Tdlgmail::SenderFactory &factory()
{
    static Tdlgmail::SenderFactory f;
    return f;
}

// Returned by reference so setSecretStore() can assign it; a null value means the keyring store in
// secrets() is used.
platform::SecretStore *&secretStore()
{
    static platform::SecretStore *s = nullptr;
    return s;
}

platform::SecretStore &secrets()
{
    static platform::KeyringSecretStore keyring;
    return secretStore() ? *secretStore() : keyring;
}

// The desktop's mail program, or the SMTP account of this workstation (none when it has no
// server; *problem then says why).
std::unique_ptr<platform::MailSender> defaultSender(int cliente, QString *problem)
{
    // Any value other than 0 is treated as SMTP; cliente() only ever yields 0 or 1.
    if (cliente == 0)
        return std::make_unique<platform::XdgEmailSender>();
    const platform::SmtpAccount account = platform::SmtpAccount::read(platform::IniFile(core::fichini));
    if (account.server.isEmpty()) {
        *problem = QStringLiteral("el envío directo (SMTP) no está configurado en este puesto (botón «Cuenta SMTP...»)");
        return nullptr;
    }
    QString error;
    const std::optional<QString> password = secrets().read(platform::SmtpAccount::secretKey(), &error);
    // A password is required only when a user name is configured; with no user, a missing password
    // becomes an empty string in the sender below.
    if (!account.user.isEmpty() && !password) {
        *problem = QStringLiteral("falta la clave de la cuenta SMTP en el llavero%1").arg(error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(error));
        return nullptr;
    }
    return std::make_unique<platform::SmtpMailSender>(account, password.value_or(QString()));
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Ini section holding the "De" and "Cliente correo" values that benviarClick() writes and the
// constructor reads.
const QString kSection = QStringLiteral("Email");

} // namespace

void Tdlgmail::setSenderFactory(SenderFactory f) { factory() = std::move(f); }
void Tdlgmail::setSecretStore(platform::SecretStore *store) { secretStore() = store; }

Tdlgmail::Tdlgmail(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgmail"));
    setWindowTitle(QStringLiteral("Enviar documento por e mail"));
    auto *form = new QFormLayout;
    mde = lineEdit(this, "mde");
    mpara = lineEdit(this, "mpara");
    masunto = lineEdit(this, "masunto");
    mtexto = new QPlainTextEdit(this);
    mtexto->setObjectName(QStringLiteral("mtexto"));
    mtexto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mfichero = lineEdit(this, "mfichero");
    bselec = new QPushButton(QStringLiteral("..."), this);
    bselec->setObjectName(QStringLiteral("bselec"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(mfichero);
    fileRow->addWidget(bselec);
    form->addRow(QStringLiteral("De :"), mde);
    form->addRow(QStringLiteral("Para"), mpara);
    form->addRow(QStringLiteral("Asunto"), masunto);
    form->addRow(QStringLiteral("Texto"), mtexto);
    form->addRow(QStringLiteral("Fichero Adjunto"), fileRow);
    mver = new QCheckBox(QStringLiteral("Visualizar Mensaje antes de enviar"), this);
    mver->setObjectName(QStringLiteral("mver"));
    mver->setChecked(true);
    auto *cliente = new QGroupBox(QStringLiteral("Tipo de cliente de correo"), this);
    cliente->setObjectName(QStringLiteral("cliente"));
    desktop = new QRadioButton(QStringLiteral("Programa de correo del escritorio"), cliente);
    desktop->setObjectName(QStringLiteral("cliente0"));
    smtp = new QRadioButton(QStringLiteral("Envío directo (SMTP)"), cliente);
    smtp->setObjectName(QStringLiteral("cliente1"));
    auto *cl = new QVBoxLayout(cliente);
    cl->addWidget(desktop);
    cl->addWidget(smtp);
    // the choice made last time on this workstation
    const platform::IniFile ini(core::fichini);
    (ini.readInteger(kSection, QStringLiteral("Cliente correo"), 0) == 1 ? smtp : desktop)->setChecked(true);
    benviar = new QPushButton(QStringLiteral("Enviar"), this);
    benviar->setObjectName(QStringLiteral("benviar"));
    bcerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    bcerrar->setObjectName(QStringLiteral("bcerrar"));
    bcuenta = new QPushButton(QStringLiteral("Cuenta SMTP..."), this);
    bcuenta->setObjectName(QStringLiteral("bcuenta"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bcuenta);
    buttons->addStretch();
    buttons->addWidget(benviar);
    buttons->addWidget(bcerrar);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(mver);
    main->addWidget(cliente);
    main->addLayout(buttons);
    connect(bselec, &QPushButton::clicked, this, &Tdlgmail::bselecClick);
    connect(benviar, &QPushButton::clicked, this, [this] { benviarClick(); });
    connect(bcerrar, &QPushButton::clicked, this, &QDialog::close);
    connect(bcuenta, &QPushButton::clicked, this, &Tdlgmail::bcuentaClick);
}

void Tdlgmail::bcuentaClick()
{
    TdlgCuentaSmtp dlg(secrets(), this);
    dlg.exec();
}

// Copies the document's fields into the editors; it does not touch the client choice or the
// preview check box.
void Tdlgmail::fill(const core::MailDocument &m)
{
    mde->setText(m.de);
    mpara->setText(m.para);
    masunto->setText(m.asunto);
    mtexto->setPlainText(m.texto);
    mfichero->setText(m.fichero);
}

// Maps the radio buttons to the integer kept in the ini file and passed to defaultSender(): 1 for
// SMTP, 0 otherwise.
int Tdlgmail::cliente() const { return smtp->isChecked() ? 1 : 0; }

void Tdlgmail::bselecClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Choose Attachment File"),
                                                      core::dirprograma + QStringLiteral("exportar/"));
    if (!file.isEmpty())
        mfichero->setText(file);
}

bool Tdlgmail::benviarClick()
{
    // the sender and the choice are kept for this workstation
    platform::IniFile ini(core::fichini);
    // Written before a sender is obtained, so the values are kept even when sending fails or is
    // cancelled.
    ini.writeString(kSection, QStringLiteral("De"), mde->text());
    ini.writeInteger(kSection, QStringLiteral("Cliente correo"), cliente());
    QString problem;
    // With a factory installed, problem stays empty and a null sender is reported with no detail.
    auto sender = factory() ? factory()(cliente()) : defaultSender(cliente(), &problem);
    if (!sender) {
        controls::Asker::instance().tell(mailFailure(problem), QStringLiteral("Error"), controls::Icon::Critical);
        return false;
    }
    platform::MailMessage m{mde->text(), mpara->text(), masunto->text(), mtexto->toPlainText(), mfichero->text(),
                            mver->isChecked()};
    // sent directly, the message is shown first when asked (the desktop's program shows its own window)
    if (cliente() == 1 && m.preview) {
        const QString shown = QStringLiteral("De: %1\nPara: %2\nAsunto: %3\nAdjunto: %4\n\n%5\n\n¿Enviar el mensaje?")
                                  .arg(m.from, m.to, m.subject, m.attachment, m.body);
        if (controls::Asker::instance().ask(shown, QStringLiteral("Enviar documento por e mail"), controls::Icon::Question,
                                            {controls::Button::Yes, controls::Button::No}, controls::Button::Yes)
            != controls::Button::Yes) {
            // A refusal is reported as a failure and false is returned, the same as any other
            // unsent message.
            controls::Asker::instance().tell(mailFailure(QStringLiteral("User cancelled request")), QStringLiteral("Error"),
                                             controls::Icon::Critical);
            return false;
        }
    }
    try {
        sendDocumentMail(m, *sender);
    } catch (const platform::MailError &e) {
        controls::Asker::instance().tell(e.reason(), QStringLiteral("Error"), controls::Icon::Critical);
        return false;
    }
    // True only when sendDocumentMail() returns without raising MailError.
    return true;
}

TdlgCuentaSmtp::TdlgCuentaSmtp(platform::SecretStore &secrets, QWidget *parent) : QDialog(parent), secrets_(secrets)
{
    setObjectName(QStringLiteral("dlgcuentasmtp"));
    setWindowTitle(QStringLiteral("Cuenta de correo (SMTP)"));
    const platform::SmtpAccount a = platform::SmtpAccount::read(platform::IniFile(core::fichini));
    servidor = lineEdit(this, "servidor");
    servidor->setText(a.server);
    puerto = new QSpinBox(this);
    puerto->setObjectName(QStringLiteral("puerto"));
    puerto->setRange(1, 65535);
    // Set before the security choice and before the signal below is connected, so loading a stored
    // index does not overwrite the stored port.
    puerto->setValue(a.port);
    seguridad = new QComboBox(this);
    seguridad->setObjectName(QStringLiteral("seguridad"));
    seguridad->addItems({QStringLiteral("STARTTLS (puerto 587)"), QStringLiteral("TLS (puerto 465)")});
    seguridad->setCurrentIndex(a.tlsFromStart ? 1 : 0);
    usuario = lineEdit(this, "usuario");
    usuario->setText(a.user);
    clave = lineEdit(this, "clave");
    // The stored password is never loaded; an empty field means "keep what is in the store", as
    // guardar() checks.
    clave->setEchoMode(QLineEdit::Password);
    clave->setPlaceholderText(QStringLiteral("(sin cambios)"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Servidor"), servidor);
    form->addRow(QStringLiteral("Puerto"), puerto);
    form->addRow(QStringLiteral("Seguridad"), seguridad);
    form->addRow(QStringLiteral("Usuario"), usuario);
    form->addRow(QStringLiteral("Clave"), clave);
    auto *ok = new QPushButton(QStringLiteral("Aceptar"), this);
    ok->setObjectName(QStringLiteral("aceptar"));
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("cancelar"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);
    // Picking a security mode resets the port to that mode's usual number, replacing any custom
    // port typed before.
    connect(seguridad, &QComboBox::currentIndexChanged, this, [this](int i) { puerto->setValue(i == 1 ? 465 : 587); });
    connect(ok, &QPushButton::clicked, this, [this] {
        // The dialog closes only when guardar() succeeds; on a failed ini write it stays open with
        // the user's input.
        if (guardar())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TdlgCuentaSmtp::guardar()
{
    // The stored account is read first, so any of its values that the form does not show keep
    // their stored values when written back.
    platform::SmtpAccount a = platform::SmtpAccount::read(platform::IniFile(core::fichini));
    a.server = servidor->text().trimmed();
    a.port = puerto->value();
    a.tlsFromStart = seguridad->currentIndex() == 1;
    a.user = usuario->text().trimmed();
    platform::IniFile ini(core::fichini);
    if (!a.write(ini)) {
        controls::Asker::instance().tell(ini.lastError(), QStringLiteral("Error"), controls::Icon::Critical);
        return false;
    }
    // the account is kept whatever the keyring says; only a typed password goes to it
    QString error;
    // An empty field leaves the stored password as it is; a failed keyring write only warns, and
    // true is still returned because the account itself was saved.
    if (!clave->text().isEmpty() && !secrets_.write(platform::SmtpAccount::secretKey(), clave->text(), &error))
        controls::Asker::instance().tell(QStringLiteral("La cuenta SMTP se ha guardado, pero no su clave: %1.\nPuede volver "
                                                        "a escribirla cuando el llavero esté disponible.")
                                             .arg(error),
                                         windowTitle(), controls::Icon::Warning);
    return true;
}

} // namespace comms
