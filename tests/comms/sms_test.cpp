// Text messages: the queue sent through a gateway set up once, with sent entries logged
// and failed ones kept.

#include "comms/smssend.h"
#include "core/schema/tables.h"
#include "db_fixture.h"
#include "engine/table.h"


using namespace comms;
using platform::FakeSmsGateway;

namespace {

// Fixture giving each test a queue table and a log table, with the queue filled with three entries
// dated 1 May 2024, plus a fake gateway that records every call made to it and a fixed account.
class SmsQueue : public testutil::DbFixture {
protected:
    void declare(engine::Catalog &c) override { core::declareTables(c); }

    void SetUp() override
    {
        DbFixture::SetUp();
        // When the base setup skipped the test or made no database, no table is opened or filled.
        if (IsSkipped() || !db_)
            return;
        queue = std::make_unique<engine::Table>(*db_, QStringLiteral("tmpsms.db"));
        log = std::make_unique<engine::Table>(*db_, QStringLiteral("sms.db"));
        queue->open();
        log->open();
        // The tests expect these three entries back in this order, both in the gateway calls and
        // in the log; the accented name checks that UTF-8 text passes through unchanged.
        const char *entries[][2] = {{"600111222", "ANA"}, {"600333444", "LUIS"}, {"600555666", "MARÍA"}};
        for (const auto &e : entries) {
            queue->append();
            (*queue)[QStringLiteral("Fecha")].setValue(QDate(2024, 5, 1));
            (*queue)[QStringLiteral("A")].setValue(QString::fromUtf8(e[0]));
            (*queue)[QStringLiteral("Nombre")].setValue(QString::fromUtf8(e[1]));
            queue->post();
        }
    }

    // Walks the whole log from its first record and builds one line per entry, with the displayed
    // date, number, name and text joined by spaces, e.g. "01/05/2024 600111222 ANA Hola".
    QStringList logged()
    {
        QStringList out;
        for (log->first(); !log->eof(); log->next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg((*log)[QStringLiteral("Fecha")].displayText(), (*log)[QStringLiteral("A")].asString(),
                            (*log)[QStringLiteral("Nombre")].asString(), (*log)[QStringLiteral("Texto")].asString());
        return out;
    }

    std::unique_ptr<engine::Table> queue, log;
    FakeSmsGateway gateway;
    const SmsAccount account{QStringLiteral("gym"), QStringLiteral("s3creta"), QStringLiteral("c1")};
};

TEST_P(SmsQueue, EveryEntryIsSentInOrderWithOneSetUpAndLogged)
{
    const QueueResult r = sendQueue(*queue, *log, QStringLiteral("Mañana cerrado"), gateway, account);
    EXPECT_EQ(r.sent, 3);
    EXPECT_TRUE(r.failures.isEmpty());
    // One setUp comes before any send and carries the account fields joined by "|" followed by 0;
    // each send then carries the number and the text, in queue order.
    EXPECT_EQ(gateway.calls, (QStringList{QStringLiteral("setUp gym|s3creta|c1|0"), QStringLiteral("send 600111222|Mañana cerrado"),
                                          QStringLiteral("send 600333444|Mañana cerrado"),
                                          QStringLiteral("send 600555666|Mañana cerrado")}));
    EXPECT_EQ(logged(), (QStringList{QStringLiteral("01/05/2024 600111222 ANA Mañana cerrado"),
                                     QStringLiteral("01/05/2024 600333444 LUIS Mañana cerrado"),
                                     QStringLiteral("01/05/2024 600555666 MARÍA Mañana cerrado")}));
    EXPECT_EQ(queue->recordCount(), 0) << "sent entries leave the queue";
}

TEST_P(SmsQueue, AFailedEntryStaysQueuedUnloggedAndIsTold)
{
    // Only the second number fails, so the first and third are sent and logged while LUIS stays
    // queued; the failure line joins the number, the name in parentheses and the gateway's
    // message.
    gateway.failingNumbers = {QStringLiteral("600333444")};
    const QueueResult r = sendQueue(*queue, *log, QStringLiteral("Hola"), gateway, account);
    EXPECT_EQ(r.sent, 2);
    EXPECT_EQ(r.failures, QStringList{QStringLiteral("600333444 (LUIS): Número no válido: 600333444")});
    EXPECT_EQ(logged(), (QStringList{QStringLiteral("01/05/2024 600111222 ANA Hola"), QStringLiteral("01/05/2024 600555666 MARÍA Hola")}));
    ASSERT_EQ(queue->recordCount(), 1);
    queue->first();
    EXPECT_EQ((*queue)[QStringLiteral("A")].asString(), QStringLiteral("600333444"));
    // Four calls are one setUp plus three sends, so the failure did not stop the loop.
    EXPECT_EQ(gateway.calls.size(), 4) << "each entry tried once";

    // the last entry failing: the ones before are not tried again
    gateway.calls.clear();
    gateway.failingNumbers = {QStringLiteral("600333444")};
    // The queue now holds only the failed entry, so the gateway sees one setUp and one send (2
    // calls), and nothing counts as sent.
    const QueueResult again = sendQueue(*queue, *log, QStringLiteral("Hola"), gateway, account);
    EXPECT_EQ(again.sent, 0);
    EXPECT_EQ(gateway.calls.size(), 2);
}

TEST_P(SmsQueue, AFailingSetUpSendsNothing)
{
    // The setUp throws SmsError, which reaches the caller; with that single call made, all three
    // entries stay queued and none is logged.
    gateway.failSetUp = true;
    EXPECT_THROW(sendQueue(*queue, *log, QStringLiteral("Hola"), gateway, account), platform::SmsError);
    EXPECT_EQ(gateway.calls.size(), 1);
    EXPECT_EQ(queue->recordCount(), 3);
    EXPECT_EQ(log->recordCount(), 0);
}

KESTROVA_ENGINES(SmsQueue);

TEST(SmsCounter, ShowsTheCharactersLeftOfOneMessage)
{
    // One message holds 160 characters: empty text leaves 160, 150 characters leave 10, and
    // exactly 160 leave 0.
    EXPECT_EQ(smsCharsLeft(QString()), 160);
    EXPECT_EQ(smsCharsLeft(QString(150, QLatin1Char('a'))), 10);
    EXPECT_EQ(smsCharsLeft(QString(160, QLatin1Char('a'))), 0);
}

} // namespace
