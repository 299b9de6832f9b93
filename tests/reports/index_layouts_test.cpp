// A first start lists the default layouts in the report generator, once.

#include "dm_fixture.h"
#include "reports/layouts/storedlayouts.h"
#include "reports/reports.h"

namespace {

class IndexLayouts : public reporttest::DmFixture {};

TEST_P(IndexLayouts, AnEmptyListTakesTheLayoutsOfTheFolderOnce)
{
    const QString home = this->home();
    ASSERT_TRUE(reports::prepareReportFolder(home).isEmpty());
    engine::Table &l = *dm().listados;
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

KESTROVA_ENGINES(IndexLayouts);

} // namespace
