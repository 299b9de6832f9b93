/*
 * Checks a message for sending a document by e-mail, fills in a missing subject and body, and
 * hands it to the sender. Every failure, whether from the checks or from the sender, is raised as
 * one Spanish message.
 */
#include "mailsend.h"

namespace comms {

QString mailFailure(const QString &reason) { return QStringLiteral("Imposible enviar email.\n\nMotivo %1.").arg(reason); }

void sendDocumentMail(platform::MailMessage m, platform::MailSender &sender)
{
    auto fail = [](const QString &reason) { throw platform::MailError(mailFailure(reason)); };
    if (m.to.trimmed().isEmpty())
        fail(QStringLiteral("Target email address not specified"));
    if (m.from.trimmed().isEmpty())
        fail(QStringLiteral("Sender email address not specified"));
    if (m.subject.isEmpty())
        m.subject = QStringLiteral("<Unspecified Subject>");
    // Fails only when both are empty; a message with only an attachment gets the default text
    // below.
    if (m.body.isEmpty() && m.attachment.isEmpty())
        fail(QStringLiteral("Tried to send an empty message (no content or attachment)"));
    if (m.body.isEmpty())
        m.body = QStringLiteral("Please see the attached file.");
    // The sender's own MailError is raised again, with its reason wrapped in the same text.
    try {
        sender.send(m);
    } catch (const platform::MailError &e) {
        fail(e.reason());
    }
}

} // namespace comms
