#pragma once
// Sending text messages: the account the gateway is set up with, one message from the
// log's new record, and the queue filled by the member browser.

#include "platform/smsgateway.h"

#include <QString>
#include <QStringList>

namespace engine {
class Table;
}

namespace comms {

constexpr int kSmsLength = 160;
// Characters still free in a message (never below 0).
int smsCharsLeft(const QString &text);

struct SmsAccount {
    QString user, password, account;
};

struct QueueResult {
    int sent = 0;
    QStringList failures; // one line per entry that stays in the queue: "number: reason"
};

// Sends the text to every entry of the queue (tmpsms) in its order through a gateway set up
// once. Each message sent gets its record in the log (sms) and leaves the queue; an entry
// whose message fails stays in the queue with no log record. A failing set-up sends nothing
// and raises SmsError.
QueueResult sendQueue(engine::Table &queue, engine::Table &log, const QString &text, platform::SmsGateway &gateway,
                      const SmsAccount &account);

// The message of the log record being edited or appended: set-up, then send to its "A".
void sendOne(platform::SmsGateway &gateway, const SmsAccount &account, const QString &number, const QString &text);

} // namespace comms
