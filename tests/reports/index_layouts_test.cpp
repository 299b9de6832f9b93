// A first start lists the default layouts in the report generator, once.

#include "dm_fixture.h"
#include "reports/layouts/storedlayouts.h"
#include "reports/reports.h"

#include <QDir>
#include <QFile>

namespace {

class IndexLayouts : public reporttest::DmFixture {};

TEST_P(IndexLayouts, AnEmptyListTakesTheLayoutsOfTheFolderOnce)
{
    const QString home = this->home();
    // The tests go on only when prepareReportFolder returns an empty string.
    ASSERT_TRUE(reports::prepareReportFolder(home).isEmpty());
    engine::Table &l = *dm().listados;
    // The result is the number of rows added; on an empty table that is one per default layout.
    const int n = reports::indexLayoutsIfEmpty(l, home);
    EXPECT_EQ(n, reports::defaultLayoutNames().size());
    EXPECT_EQ(l.recordCount(), n);
    ASSERT_TRUE(l.locate(QStringLiteral("Informe"), QStringLiteral("grupos.qr2")));
    EXPECT_FALSE(l.field(QStringLiteral("Titulo")).asString().isEmpty()) << "the title comes from the file";
    // the list is the user's once it holds anything
    l.first();
    l.remove();
    EXPECT_EQ(reports::indexLayoutsIfEmpty(l, home), 0);
    EXPECT_EQ(l.recordCount(), n - 1);
}

TEST_P(IndexLayouts, ARowThatCannotBeWrittenIsSkippedAndTheTableKeepsBrowsing)
{
    const QString home = this->home();
    ASSERT_TRUE(reports::prepareReportFolder(home).isEmpty());
    const QString folder = reports::reportFolder(home);
    const int n = reports::defaultLayoutNames().size();
    engine::Table &l = *dm().listados;

    // the name is listed already: its row cannot go in twice
    l.append();
    l.field(QStringLiteral("Informe")).setAsString(QStringLiteral("grupos.qr2"));
    l.field(QStringLiteral("Titulo")).setAsString(QStringLiteral("MÍO"));
    l.post();
    // The callback runs once per file, n times, but only n - 1 rows go in, because grupos.qr2 is
    // already listed. The refused row raises no exception and leaves the table in Browse. The
    // record count n is the user's row plus the n - 1 added ones.
    int calls = 0;
    EXPECT_NO_THROW(EXPECT_EQ(reports::appendLayoutRows(l, folder, [&] { ++calls; }), n - 1));
    EXPECT_EQ(calls, n);
    EXPECT_EQ(l.state(), engine::State::Browse);
    EXPECT_EQ(l.recordCount(), n);
    ASSERT_TRUE(l.locate(QStringLiteral("Informe"), QStringLiteral("grupos.qr2")));
    EXPECT_EQ(l.field(QStringLiteral("Titulo")).asString(), QStringLiteral("MÍO"));
    ASSERT_TRUE(l.locate(QStringLiteral("Informe"), QStringLiteral("recibo.qr2")));
}

TEST_P(IndexLayouts, AFirstStartGoesOnPastAFileWhoseRowCannotBeWritten)
{
    const QString home = this->home();
    ASSERT_TRUE(reports::prepareReportFolder(home).isEmpty());
    const QString folder = reports::reportFolder(home);
    // two names alike in the hundred characters the list keeps
    const QString stem(100, QLatin1Char('x'));
    // Both names share their first 100 characters, so at the list's width they become one name.
    // The first is listed and the second refused, so n ends as defaults + 1.
    for (const char *end : {"1.qr2", "2.qr2"}) {
        QFile f(QDir(folder).filePath(stem + QLatin1String(end)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    engine::Table &l = *dm().listados;
    int n = -1;
    EXPECT_NO_THROW(n = reports::indexLayoutsIfEmpty(l, home));
    EXPECT_EQ(l.state(), engine::State::Browse);
    EXPECT_EQ(l.recordCount(), n);
    const int defaults = reports::defaultLayoutNames().size();
    EXPECT_EQ(n, defaults + 1) << "the second long name is the one left out";
    ASSERT_TRUE(l.locate(QStringLiteral("Informe"), QStringLiteral("grupos.qr2")));
}

KESTROVA_ENGINES(IndexLayouts);

} // namespace

namespace {

TEST_P(IndexLayouts, ADefaultLayoutDeletedAndPutBackAtTheNextStartIsListedAgain)
{
    const QString home = this->home();
    QStringList restored;
    // restored receives the names prepareReportFolder put into the folder; on a new home that is
    // every default layout.
    ASSERT_TRUE(reports::prepareReportFolder(home, &restored).isEmpty());
    EXPECT_EQ(restored, reports::defaultLayoutNames());
    engine::Table &l = *dm().listados;
    const int n = reports::indexLayoutsIfEmpty(l, home, restored);
    EXPECT_EQ(n, restored.size());

    // deleted in the generator: its file and its row
    ASSERT_TRUE(QFile::remove(QDir(reports::reportFolder(home)).filePath(QStringLiteral("grupos.qr2"))));
    ASSERT_TRUE(l.locate(QStringLiteral("Informe"), QStringLiteral("grupos.qr2")));
    l.remove();
    // a layout of the centre's own, listed, stays as it is
    l.append();
    l.field(QStringLiteral("Informe")).setAsString(QStringLiteral("mio.qr2"));
    l.post();

    // the next start puts the file back and lists it, once
    ASSERT_TRUE(reports::prepareReportFolder(home, &restored).isEmpty());
    EXPECT_EQ(restored, QStringList{QStringLiteral("grupos.qr2")});
    // Only the restored grupos.qr2 is added, even though the table is not empty. The count goes
    // from n - 1 to n + 1 with mio.qr2 and grupos.qr2.
    EXPECT_EQ(reports::indexLayoutsIfEmpty(l, home, restored), 1);
    ASSERT_TRUE(l.locate(QStringLiteral("Informe"), QStringLiteral("grupos.qr2")));
    EXPECT_FALSE(l.field(QStringLiteral("Titulo")).asString().isEmpty());
    EXPECT_EQ(l.recordCount(), n + 1);
    EXPECT_EQ(reports::indexLayoutsIfEmpty(l, home, restored), 0) << "a name already listed is not listed twice";
    EXPECT_EQ(l.state(), engine::State::Browse);
}

} // namespace
