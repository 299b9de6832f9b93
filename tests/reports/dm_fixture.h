#pragma once
// The data module over a seeded database, in a program folder and a settings folder of
// the test's own, for the report screens' tests.

#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "db_fixture.h"
#include "report_test_util.h"
#include "engine/table.h"
#include "reports/dialogs/reportrun.h"
#include "reports/export/exportdata.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace reporttest {

// What the report sink received.
struct Output {
    reports::OutputKind kind;
    QString printer;
    reports::Document doc;
};

class DmFixture : public testutil::DbFixture {
protected:
    void declare(engine::Catalog &c) override { core::declareTables(c); }

    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(config_.isValid());
        qputenv("KESTROVA_HOME", QFile::encodeName(home_.path()));
        qputenv("KESTROVA_CONFIG_DIR", QFile::encodeName(config_.path()));
        DbFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        core::seedDatabase(*db_);
        dm_ = std::make_unique<core::Tdm1>(*db_);
        core::dirprograma = home_.path() + QLatin1Char('/');
        core::dirfotosoc = home_.filePath(QStringLiteral("fotosoc"));
        core::imprvisual = true;
        core::papellist = 0;
        core::ancholist = 0;
        core::altolist = 0;
        core::implistados.clear();
        core::impfacturas.clear();
        reports::setReportSink([this](const reports::Document &d, reports::OutputKind k, const QString &p, QString *) {
            outputs.append({k, p, d});
            return true;
        });
        reports::setFileOpener([this](const QString &p) { opened << p; });
    }

    void TearDown() override
    {
        reports::setReportSink({});
        reports::setFileOpener({});
        reports::setExportChooser({});
        dm_.reset();
        DbFixture::TearDown();
        qunsetenv("KESTROVA_HOME");
        qunsetenv("KESTROVA_CONFIG_DIR");
    }

    core::Tdm1 &dm() { return *dm_; }
    QString home() const { return home_.path(); }
    QString config() const { return config_.path(); }

    void addRow(engine::Table *t, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        t->append();
        for (const auto &[f, v] : values)
            t->field(QString::fromLatin1(f)).setValue(v);
        t->post();
    }

    controls::ScriptedAsker asker;
    QList<Output> outputs;
    QStringList opened;

private:
    QTemporaryDir home_, config_;
    std::unique_ptr<core::Tdm1> dm_;
};

// The text of a document, page by page, through a PDF and pdftotext.
inline QStringList documentText(const reports::Document &doc, const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("salida.pdf"));
    QString error;
    EXPECT_TRUE(doc.writePdf(path, &error)) << error.toStdString();
    return pdfPages(path);
}

} // namespace reporttest
