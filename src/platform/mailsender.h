#pragma once
// Sending one e-mail with at most one attachment. A sender hands the message to the
// desktop's mail program (xdg-email, which opens its compose window) or to an SMTP server;
// a failure is a MailError whose text is the reason.

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace platform {

class MailError : public std::runtime_error {
public:
    explicit MailError(const QString &reason) : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString &reason() const { return reason_; }

private:
    QString reason_;
};

struct MailMessage {
    QString from, to, subject, body, attachment; // attachment: a file's full path, or empty
    bool preview = true;                          // show the message before it goes
};

class MailSender {
public:
    virtual ~MailSender() = default;
    virtual void send(const MailMessage &m) = 0;
};

// The desktop's mail program through xdg-email, started without a shell. Its exit codes
// become the reasons "Attachment not found" (2), "Not supported" (3) or
// "Unknown Error Code: n".
class XdgEmailSender : public MailSender {
public:
    // program: the xdg-email to run (a full path; empty: found on the PATH).
    explicit XdgEmailSender(const QString &program = QString());
    void send(const MailMessage &m) override;
    static QString reasonForExitCode(int code);

private:
    QString program_;
};

} // namespace platform
