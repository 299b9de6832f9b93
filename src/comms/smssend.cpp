/*
 * Sends text messages through a platform::SmsGateway. A single message gets its own set-up, while
 * the tmpsms queue is sent with one set-up and each message that goes out is logged.
 */
#include "smssend.h"

#include "engine/table.h"

namespace comms {

// For example, 100 characters leave 60 free and 170 leave 0.
int smsCharsLeft(const QString &text) { return std::max(0, kSmsLength - int(text.size())); }

void sendOne(platform::SmsGateway &gateway, const SmsAccount &account, const QString &number, const QString &text)
{
    gateway.setUp(account.user, account.password, account.account, QStringLiteral("0"));
    gateway.send(number, text);
}

QueueResult sendQueue(engine::Table &queue, engine::Table &log, const QString &text, platform::SmsGateway &gateway,
                      const SmsAccount &account)
{
    QueueResult result;
    queue.checkBrowseMode();
    queue.setIndexName(QString()); // the queue in the order it was filled
    gateway.setUp(account.user, account.password, account.account, QStringLiteral("0"));
    // the entries in queue order, walked by key: a removed entry moves no cursor onto
    // one already tried
    QList<QVariant> keys;
    for (queue.first(); !queue.eof(); queue.next())
        keys << queue[QStringLiteral("Auto")].value();
    for (const QVariant &key : keys) {
        // An entry no longer found by its key is skipped.
        if (!queue.findKey({key}))
            continue;
        const QString number = queue[QStringLiteral("A")].asString();
        try {
            gateway.send(number, text);
        } catch (const platform::SmsError &e) {
            // The entry stays in the queue and gets no log record. Its failure line names the
            // number, the member and the gateway's message.
            result.failures << QStringLiteral("%1 (%2): %3").arg(number, queue[QStringLiteral("Nombre")].asString(), e.message());
            continue;
        }
        // The log record copies the queue entry's date and name while the entry is still current.
        log.append();
        log[QStringLiteral("Fecha")].setValue(queue[QStringLiteral("Fecha")].value());
        log[QStringLiteral("A")].setValue(number);
        log[QStringLiteral("Texto")].setValue(text);
        log[QStringLiteral("Nombre")].setValue(queue[QStringLiteral("Nombre")].value());
        log.post();
        ++result.sent;
        // The entry is removed only after its log record is posted.
        queue.remove();
    }
    return result;
}

} // namespace comms
