// The table verification and rebuilding window on both engines, and "Reorganizar
// archivos" around it.

#include "controls/asker.h"
#include "core/forms/forms.h"
#include "core/utilities/forms/regenerar.h"
#include "core/utilities/utilities.h"
#include "db_fixture.h"
#include "engine/table.h"
#include "platform/engineconfig.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Tests drive the rebuild dialog Tdlgregen through its hooks and by clicking its named children.
// The database holds socios, with a key and a name index, and notas, seeded with three rows and
// one row. Problems the dialog shows land in shown, and messages told to the user land in the
// scripted asker, so each test reads what the user would have seen. Raw SQL drops indexes to make
// the tables faulty, and rebuilds are checked by their messages and work files. The last test runs
// reorganizarArchivos, which must close every window, free the data module, show the dialog and
// create the module again.
class Regenerar : public testutil::DbFixture {
protected:
    void declare(engine::Catalog &c) override
    {
        c.add(engine::TableDef(QStringLiteral("socios.DB"))
                  .integer(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 30)
                  .key({QStringLiteral("Codigo")})
                  .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")}));
        c.add(engine::TableDef(QStringLiteral("notas.db")).integer(QStringLiteral("Id")).str(QStringLiteral("Texto"), 20).key({QStringLiteral("Id")}));
    }
    void SetUp() override
    {
        DbFixture::SetUp();
        // With no database there is nothing to seed.
        if (IsSkipped() || !db_)
            return;
        engine::Table t(*db_, QStringLiteral("socios.DB"));
        t.open();
        for (int i = 1; i <= 3; ++i) {
            t.append();
            t.field(QStringLiteral("Codigo")).setValue(i);
            t.field(QStringLiteral("Nombre")).setValue(QStringLiteral("Socio %1").arg(i));
            t.post();
        }
        // The note goes straight into the table with SQL, not through a dataset.
        db_->execDirect(QStringLiteral("INSERT INTO \"notas\" (\"Id\", \"Texto\") VALUES (1, 'uno')"));
        hooks.connection = params_;
        hooks.catalog = &catalog_;
        hooks.workFolder = work.filePath(QStringLiteral("temp"));
        // Each problem list the dialog shows is kept, so tests can count and inspect them.
        hooks.showErrors = [this](const QList<engine::TableProblem> &p) { shown << p; };
    }
    template <typename T> static T *child(QWidget *w, const char *name)
    {
        // A missing child fails the test with its name but still returns null to the caller.
        T *c = w->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    QTemporaryDir work;
    core::Tdlgregen::Hooks hooks;
    QList<QList<engine::TableProblem>> shown;
    controls::ScriptedAsker asker;
};

TEST_P(Regenerar, VerifyAndRebuildOneTable)
{
    core::Tdlgregen dlg(hooks);
    // Verification stays off until a table is chosen; the folder button shows only on the embedded
    // engine.
    EXPECT_FALSE(child<QPushButton>(&dlg, "verificar")->isEnabled());
    EXPECT_EQ(child<QPushButton>(&dlg, "seldir")->isVisibleTo(&dlg), !pg());
    EXPECT_EQ(child<QComboBox>(&dlg, "TableCombo")->count(), 2);
    dlg.chooseTable(QStringLiteral("socios.DB"));
    EXPECT_TRUE(child<QPushButton>(&dlg, "verificar")->isEnabled());
    EXPECT_EQ(child<QLabel>(&dlg, "dato1")->text(), QStringLiteral("2"));   // fields
    EXPECT_EQ(child<QLabel>(&dlg, "dato2")->text(), QStringLiteral("34"));  // record size
    // Two indexes: the key and INOMBRE.
    EXPECT_EQ(child<QLabel>(&dlg, "dato3")->text(), QStringLiteral("2"));   // indexes
    EXPECT_EQ(child<QLabel>(&dlg, "dato4")->text(), QStringLiteral("0"));

    child<QPushButton>(&dlg, "verificar")->click();
    EXPECT_EQ(dlg.message(), QStringLiteral("Verificacion Terminada. Tabla sin Errores."));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(asker.told.isEmpty());
    EXPECT_EQ(child<QProgressBar>(&dlg, "PGindices")->value(), 100);

    // Without the name index, verification tells the user once and passes one problem list,
    // MissingIndex, to showErrors.
    db_->execDirect(QStringLiteral("DROP INDEX \"socios__inombre\""));
    child<QPushButton>(&dlg, "verificar")->click();
    EXPECT_EQ(dlg.message(), QStringLiteral("Verificacion Terminada. Tabla tiene Errores."));
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Tabla socios.DB tiene errores")});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0][0].code, engine::MissingIndex);

    // Rebuilding reports the three rows carried over, and a second verification then finds
    // nothing.
    child<QPushButton>(&dlg, "reconstruir")->click();
    EXPECT_TRUE(dlg.message().startsWith(QStringLiteral("Creacion Completada."))) << dlg.message().toStdString();
    EXPECT_TRUE(dlg.message().contains(QStringLiteral("3 filas")));
    child<QPushButton>(&dlg, "verificar")->click();
    EXPECT_EQ(dlg.message(), QStringLiteral("Verificacion Terminada. Tabla sin Errores."));
}

TEST_P(Regenerar, RebuildAllKeepsEveryTablesRejectedRows)
{
    // With the key indexes gone, code 1 in socios and id 1 in notas can each be inserted twice.
    db_->execDirect(QStringLiteral("DROP INDEX \"socios__pk\""));
    db_->execDirect(QStringLiteral("DROP INDEX \"notas__pk\""));
    db_->execDirect(QStringLiteral("INSERT INTO \"socios\" (\"Codigo\", \"Nombre\") VALUES (1, 'Doble')"));
    db_->execDirect(QStringLiteral("INSERT INTO \"notas\" (\"Id\", \"Texto\") VALUES (1, 'doble')"));
    core::Tdlgregen dlg(hooks);
    // Rebuilding every table ends in one summary: each keeps one row per key and sets the
    // duplicate aside, so socios keeps 3 and sets 1 aside.
    child<QPushButton>(&dlg, "reconstruirtodo")->click();
    ASSERT_EQ(asker.told.size(), 1);
    const QString summary = asker.told[0];
    EXPECT_TRUE(summary.contains(QStringLiteral("socios.DB: 3 filas, 1 apartadas"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("notas.db: 1 filas, 1 apartadas"))) << summary.toStdString();
    EXPECT_EQ(child<QProgressBar>(&dlg, "PGtablas")->value(), 0);
    // one work file per table, both kept
    QStringList files;
    // Each run writes into its own subfolder of the work folder, and every subfolder's files are
    // gathered here.
    for (const QString &run : QDir(hooks.workFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        files << QDir(QDir(hooks.workFolder).filePath(run)).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("notas.sqlite"), QStringLiteral("socios.sqlite")}));
    asker.told.clear();
    child<QPushButton>(&dlg, "verificartodo")->click();
    // After the rebuild, verifying every table tells nothing.
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
}

TEST_P(Regenerar, AnotherFolderRepointsTheAliasAndRefillsTheList)
{
    if (pg())
        GTEST_SKIP() << "only the embedded database lives in a folder";
    // The alias lives in a settings file inside the work folder, away from the real configuration.
    platform::EngineConfig config(work.filePath(QStringLiteral("motor.ini")));
    hooks.engineConfig = &config;
    QTemporaryDir other;
    QString folder = other.path();
    hooks.chooseFolder = [&](const QString &) { return folder; };
    core::Tdlgregen dlg(hooks);
    // A folder without the database is refused with one message and the alias stays unset.
    child<QPushButton>(&dlg, "seldir")->click(); // no database there
    EXPECT_EQ(asker.told.size(), 1);
    EXPECT_FALSE(config.alias(QStringLiteral("dbregen")).exists());

    // Checkpointing the write-ahead log into the main file lets the copy below carry every
    // committed row.
    db_->execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QString copy = QDir(folder).filePath(QFileInfo(params_.path).fileName());
    ASSERT_TRUE(QFile::copy(params_.path, copy));
    // Now the folder holds the database: the alias points at the copy, the field shows native
    // separators and the list is refilled with no table chosen.
    child<QPushButton>(&dlg, "seldir")->click();
    EXPECT_EQ(config.alias(QStringLiteral("dbregen")).place, copy);
    EXPECT_EQ(child<QLineEdit>(&dlg, "dir")->text(), QDir::toNativeSeparators(folder));
    EXPECT_EQ(child<QComboBox>(&dlg, "TableCombo")->count(), 2);
    EXPECT_FALSE(child<QPushButton>(&dlg, "verificar")->isEnabled());
}

TEST_P(Regenerar, NoTablesNothingToDo)
{
    engine::Catalog empty;
    hooks.catalog = &empty;
    core::Tdlgregen dlg(hooks);
    // With no tables, rebuilding all does nothing and says nothing.
    child<QPushButton>(&dlg, "reconstruirtodo")->click();
    EXPECT_EQ(child<QProgressBar>(&dlg, "PGtablas")->value(), 0);
    EXPECT_TRUE(asker.told.isEmpty());
}

// A child window that refuses to close (an edit it will not drop).
class Stubborn : public QWidget {
protected:
    void closeEvent(QCloseEvent *e) override { e->ignore(); }
};

TEST_P(Regenerar, ReorganizeClosesTheWindowsThenFreesAndRecreatesTheModule)
{
    QMdiArea area;
    core::setMainArea(&area);
    QStringList steps;
    core::UtilityHooks u;
    u.connection = [this] { return params_; };
    u.catalog = &catalog_;
    u.programFolder = work.path();
    u.freeDataModule = [&] { steps << QStringLiteral("free"); };
    u.createDataModule = [&] { steps << QStringLiteral("create"); };

    // A window that will not close stops the reorganization before the module is freed.
    QMdiSubWindow *stubborn = area.addSubWindow(new Stubborn);
    stubborn->show();
    core::reorganizarArchivos(u);
    EXPECT_TRUE(steps.isEmpty()); // one stayed open: nothing starts
    delete stubborn;

    area.addSubWindow(new QWidget)->show();
    // The zero timer fires inside the modal dialog's event loop; it records the dialog's name and
    // closes it so reorganizarArchivos can return.
    QTimer::singleShot(0, [&] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            steps << w->objectName();
            w->close();
        }
    });
    core::reorganizarArchivos(u);
    // Module freed, rebuild dialog shown, module created again, and every window closed.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("free"), QStringLiteral("Tdlgregen"), QStringLiteral("create")}));
    EXPECT_TRUE(area.subWindowList().isEmpty());
    // The area is unset so nothing later uses the one destroyed here.
    core::setMainArea(nullptr);
}

KESTROVA_ENGINES(Regenerar);

} // namespace
