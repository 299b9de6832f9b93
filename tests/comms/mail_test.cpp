// Sending a document by e-mail: the checks and texts before a message goes.

#include "comms/mailsend.h"

#include <gtest/gtest.h>

using namespace comms;
using platform::MailMessage;

namespace {

// Keeps every message it is handed, and appends it before throwing, so a test sees what reached
// the sender even when sending fails; a non-empty failWith makes each send throw MailError with
// that text.
class RecordingSender : public platform::MailSender {
public:
    void send(const MailMessage &m) override
    {
        sent.append(m);
        if (!failWith.isEmpty())
            throw platform::MailError(failWith);
    }
    QList<MailMessage> sent;
    QString failWith;
};

TEST(MailChecks, EachMissingPartGivesItsReason)
{
    // Each row is one message, and an empty reason means it must go, with subjectSent and bodySent
    // as what the sender receives: an empty subject becomes a placeholder, and an empty body with
    // an attachment gets a stock line.
    const struct {
        const char *from, *to, *subject, *body, *attachment;
        const char *reason; // empty: sent
        const char *subjectSent, *bodySent;
    } cases[] = {
        {"a@gym.es", "", "S", "T", "", "Target email address not specified", "", ""},
        {"", "b@x.es", "S", "T", "", "Sender email address not specified", "", ""},
        {"a@gym.es", "b@x.es", "S", "", "", "Tried to send an empty message (no content or attachment)", "", ""},
        {"a@gym.es", "b@x.es", "", "T", "", "", "<Unspecified Subject>", "T"},
        {"a@gym.es", "b@x.es", "Recibo", "", "/tmp/r.pdf", "", "Recibo", "Please see the attached file."},
        {"a@gym.es", "b@x.es", "Recibo", "Adjunto", "/tmp/r.pdf", "", "Recibo", "Adjunto"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        RecordingSender sender;
        MailMessage m{QString::fromUtf8(c.from), QString::fromUtf8(c.to), QString::fromUtf8(c.subject),
                      QString::fromUtf8(c.body), QString::fromUtf8(c.attachment)};
        QString message;
        try {
            sendDocumentMail(m, sender);
        } catch (const platform::MailError &e) {
            message = e.reason();
        }
        // A refused message never reaches the sender, so the checks run before send; the reason
        // comes back inside the fixed Spanish frame.
        if (*c.reason) {
            EXPECT_EQ(message, QStringLiteral("Imposible enviar email.\n\nMotivo %1.").arg(QString::fromUtf8(c.reason)));
            EXPECT_TRUE(sender.sent.isEmpty());
        } else {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            ASSERT_EQ(sender.sent.size(), 1);
            EXPECT_EQ(sender.sent[0].subject, QString::fromUtf8(c.subjectSent));
            EXPECT_EQ(sender.sent[0].body, QString::fromUtf8(c.bodySent));
        }
    }
    // An error raised by the sender itself comes back in the same frame as the checks' own
    // reasons.
    RecordingSender refusing;
    refusing.failWith = QStringLiteral("User cancelled request");
    try {
        sendDocumentMail({QStringLiteral("a@gym.es"), QStringLiteral("b@x.es"), QStringLiteral("S"), QStringLiteral("T")}, refusing);
        ADD_FAILURE();
    } catch (const platform::MailError &e) {
        EXPECT_EQ(e.reason(), QStringLiteral("Imposible enviar email.\n\nMotivo User cancelled request."));
    }
}

} // namespace
