/*
 * Hands a message to xdg-email as a child process with a fixed argument list, and turns each way
 * that can fail into a MailError carrying a short reason.
 */
#include "mailsender.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform {

XdgEmailSender::XdgEmailSender(const QString &program)
    : program_(program.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("xdg-email")) : program)
{
}

QString XdgEmailSender::reasonForExitCode(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("Attachment not found");
    case 3:
        return QStringLiteral("Not supported");
    default:
        return QStringLiteral("Unknown Error Code: %1").arg(code);
    }
}

void XdgEmailSender::send(const MailMessage &m)
{
    if (program_.isEmpty())
        throw MailError(QStringLiteral("Not supported"));
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"), m.subject, QStringLiteral("--body"), m.body};
    if (!m.attachment.isEmpty())
        args << QStringLiteral("--attach") << m.attachment;
    // an address starting with "-" would read as an option
    if (m.to.startsWith(QLatin1Char('-')))
        throw MailError(QStringLiteral("Invalid recipients"));
    // The recipient goes last, after every option.
    args << m.to;
    QProcess p;
    p.start(program_, args);
    // A program that has not started within ten seconds counts as not supported; a crash or kill
    // gives the general-failure reason.
    if (!p.waitForStarted(10000))
        throw MailError(QStringLiteral("Not supported"));
    p.waitForFinished(60000);
    if (p.exitStatus() != QProcess::NormalExit)
        throw MailError(QStringLiteral("General MAPI failure"));
    if (p.exitCode() != 0)
        throw MailError(reasonForExitCode(p.exitCode()));
}

} // namespace platform
