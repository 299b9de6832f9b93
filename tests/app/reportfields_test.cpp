// The range and date fields of the report dialogs, as a person meets them: every report of
// the reports' tree opened from the main window's menu, each code field clicked into at the
// right of its text, emptied and typed with another code of its table (the name follows),
// each period date emptied, clicked into at its right half and typed. And the date of the
// receipt printing.

#include "billing/billing.h"
#include "billing/forms/prnrecibodlg.h"
#include "commercial/shop_fixture.h"
#include "core/mainwindow/pictures.h"
#include "desk.h"
#include "desk_driver.h"
#include "program_start.h"
#include "members/members.h"
#include "reports/forms/informesdlg.h"
#include "reports/predefined/listdlg.h"
#include "reports/reports.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <optional>

using testutil::onNextModal;

namespace {

class ReportFields : public shoptest::ShopFixture {
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        testutil::startAsTheProgram(home());
        // two rows in every table a range runs over
        addRow(dm().alumnos, {{"Codigo", 7.0}, {"Nombre", "ANA PEREZ"}});
        addRow(dm().alumnos, {{"Codigo", 8.0}, {"Nombre", "LUIS GIL"}});
        addRow(dm().cli, {{"CODIGO", 3.0}, {"NOMBRE", "CLIENTE TRES"}});
        addRow(dm().cli, {{"CODIGO", 4.0}, {"NOMBRE", "CLIENTE CUATRO"}});
        addSupplier(5, QStringLiteral("DEPORTES SUR"));
        addSupplier(6, QStringLiteral("RAQUETAS NORTE"));
        addRow(dm().prof, {{"CODIGO", 2.0}, {"NOMBRE", "PROFESORA DOS"}});
        addRow(dm().prof, {{"CODIGO", 9.0}, {"NOMBRE", "PROFESOR NUEVE"}});
        addArticle(QStringLiteral("CAM1"), QStringLiteral("CAMISETA"));
        addArticle(QStringLiteral("ZAP2"), QStringLiteral("ZAPATILLA"));
        addRow(dm().acti, {{"Codigo", "AE1"}, {"Nombre", "AEROBIC"}});
        addRow(dm().acti, {{"Codigo", "YO2"}, {"Nombre", "YOGA"}});
        addRow(dm().congi, {{"Codigo", 1.0}, {"Des", "LUZ"}});
        addRow(dm().congi, {{"Codigo", 2.0}, {"Des", "AGUA"}});
        driver_.emplace();
        boxes_.emplace(asker);
    }
    void TearDown() override
    {
        testutil::closeDesk(driver_, boxes_);
        ShopFixture::TearDown();
    }

    // The first and the last code of a table, with their names.
    std::pair<std::pair<QString, QString>, std::pair<QString, QString>> ends(const QString &table, const QString &code,
                                                                             const QString &name)
    {
        engine::Table t(*db_, table);
        t.open();
        t.first();
        const auto first = std::make_pair(t.field(code).asString(), t.field(name).asString());
        t.last();
        return {first, std::make_pair(t.field(code).asString(), t.field(name).asString())};
    }

    // Clicks into the edit at the right of its text, erases it and types `code`, then
    // leaves it with Tab.
    static void typeCode(QLineEdit *edit, const QString &code)
    {
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() * 3 / 4, edit->height() / 2));
        ASSERT_TRUE(edit->hasFocus()) << edit->objectName().toStdString();
        for (int n = edit->text().size(); n > 0; --n)
            QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, code);
        EXPECT_EQ(edit->text(), code) << edit->objectName().toStdString();
        QTest::keyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }

    // Empties a period's date, clicks into its right half and types a day.
    static void typeDate(QLineEdit *fecha)
    {
        fecha->setFocus();
        fecha->selectAll();
        QTest::keyClick(fecha, Qt::Key_Delete);
        QTest::mouseClick(fecha, Qt::LeftButton, {}, QPoint(fecha->width() * 3 / 4, fecha->height() / 2));
        ASSERT_TRUE(fecha->hasFocus()) << fecha->objectName().toStdString();
        QTest::keyClicks(fecha, QStringLiteral("01022026"));
        EXPECT_EQ(fecha->text(), QStringLiteral("01/02/2026")) << fecha->objectName().toStdString();
    }

    // Types into every range and date field of the report dialog; how many it typed into.
    int typeIntoFields(QDialog *d)
    {
        int typed = 0;
        if (auto *list = qobject_cast<reports::Tdlgreport *>(d)) {
            const auto [first, last] = ends(list->listed()->tableFileName(), codeFieldOf(list), nameFieldOf(list));
            typeCode(list->cultimo(), first.first);
            EXPECT_EQ(list->nultimo()->text(), first.second);
            typeCode(list->cprimero(), last.first);
            EXPECT_EQ(list->nprimero()->text(), last.second);
            typed += 2;
        }
        for (reports::RangeField *f : d->findChildren<reports::RangeField *>()) {
            if (!f->edit()->isVisible() || !f->edit()->isEnabled())
                continue;
            const reports::RangeSource &s = f->source();
            const auto [first, last] = ends(s.table->tableFileName(), s.codeField, s.nameField);
            // the other end of the table than the one it may show
            const auto &other = f->edit()->text() == first.first ? last : first;
            typeCode(f->edit(), other.first);
            EXPECT_EQ(f->label()->text(), other.second) << f->edit()->objectName().toStdString();
            ++typed;
        }
        for (reports::DateField *fecha : d->findChildren<reports::DateField *>()) {
            if (!fecha->isVisible() || !fecha->isEnabled())
                continue;
            typeDate(fecha);
            ++typed;
        }
        return typed;
    }

    // The code and name fields a list dialog was opened on, known from its title.
    static QString codeFieldOf(reports::Tdlgreport *list) { return argsOf(list).codeField; }
    static QString nameFieldOf(reports::Tdlgreport *list) { return argsOf(list).nameField; }
    static reports::ListArgs argsOf(reports::Tdlgreport *list)
    {
        for (const reports::ReportAction &a : reports::reportActions())
            if (a.list && a.args.title == list->windowTitle())
                return a.args;
        ADD_FAILURE() << "no list titled " << list->windowTitle().toStdString();
        return {};
    }

    std::optional<testutil::MainWindowDriver> driver_;
    std::optional<testutil::FocusTakingAsker> boxes_;
};

TEST_P(ReportFields, EveryRangeAndDateFieldTakesWhatIsTypedWhereverTheCaretWasPut)
{
    QStringList reports;
    int fields = 0;
    ASSERT_TRUE(driver_->keys(QStringLiteral("Informes Predefinidos"), [&](QDialog *d) {
        auto *informes = qobject_cast<reports::Tdlginformes *>(d);
        ASSERT_NE(informes, nullptr) << (d ? d->metaObject()->className() : "no modal window");
        QTreeWidget *t = informes->arbol();
        QList<QTreeWidgetItem *> leaves;
        for (QTreeWidgetItemIterator it(t); *it; ++it)
            if ((*it)->parent() && (*it)->childCount() == 0 && !(*it)->isDisabled())
                leaves << *it;
        for (QTreeWidgetItem *item : leaves) {
            const QString title = item->text(0);
            SCOPED_TRACE(title.toStdString());
            asker.told.clear();
            bool opened = false;
            onNextModal<QDialog>([&](QDialog *r) {
                opened = true;
                reports << title;
                const int typed = typeIntoFields(r);
                // one list only has neither: it lists every order line not yet served
                EXPECT_EQ(typed > 0, title != QLatin1String("Pedidos pendientes de servir a clientes"))
                    << typed << " fields";
                fields += typed;
                EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join(QLatin1Char('|')).toStdString();
            });
            t->setFocus();
            t->setCurrentItem(item);
            QTest::keyClick(t, Qt::Key_Return);
            EXPECT_TRUE(opened);
            ASSERT_TRUE(testutil::settle(informes));
        }
    }));
    EXPECT_GE(reports.size(), 20) << reports.join(QLatin1Char('|')).toStdString();
    EXPECT_GE(fields, 2 * reports.size());

    // the receipt printing's date, clicked into at its right half
    bool opened = false;
    ASSERT_TRUE(driver_->keys(QStringLiteral("Impresión de recibos"), [&](QDialog *d) {
        auto *p = qobject_cast<billing::Tprnrecibodlg *>(d);
        ASSERT_NE(p, nullptr) << (d ? d->metaObject()->className() : "no modal window");
        opened = true;
        typeDate(p->mfecha);
    }));
    EXPECT_TRUE(opened);
}

KESTROVA_ENGINES(ReportFields);

} // namespace
