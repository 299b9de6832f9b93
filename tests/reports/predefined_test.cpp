// The article lists, the supplier-invoice and expense registers and the activity
// production statistics, each printed over a small fixture and read back as text.

#include "core/forms/forms.h"
#include "dm_fixture.h"
#include "engine/query.h"
#include "reports/predefined/actiprodlg.h"
#include "reports/predefined/articledlgs.h"
#include "reports/predefined/expensedlgs.h"
#include "reports/predefined/invoicedlgs.h"
#include "reports/predefined/listdlg.h"
#include "reports/predefined/notedlgs.h"
#include "reports/predefined/pendingdlgs.h"
#include "reports/predefined/recibodlgs.h"
#include "reports/predefined/salesstatsdlgs.h"
#include "reports/predefined/predefined.h"
#include "reports/forms/informesdlg.h"
#include "reports/engine/textfit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QToolButton>

using namespace reports;
using namespace reporttest;

namespace {

// As in the notes tests, printed clears the outputs it read, so one dialog can print several times
// in a test.
class Predefined : public DmFixture {
protected:
    QString printed()
    {
        EXPECT_EQ(outputs.size(), 1);
        if (outputs.isEmpty())
            return {};
        const QString t = documentText(outputs.last().doc, home()).join(QLatin1Char('\f'));
        outputs.clear();
        return t;
    }

    // Every article has the same limits and rate. Its second and third prices are the first plus 1
    // and plus 2, so a price of 1234.5 gives a second price of 1235.5, which must not print while
    // that box is off.
    void article(const char *ref, const char *name, double stock, double pvp = 10)
    {
        addRow(dm().art, {{"Ref", QString::fromUtf8(ref)}, {"Nombre", QString::fromUtf8(name)}, {"Stock", stock},
                          {"Minimo", 1.0}, {"Maximo", 50.0}, {"Pedipr", 4.0}, {"Pventa", pvp}, {"Pventa2", pvp + 1},
                          {"Pventa3", pvp + 2}, {"Iva", QStringLiteral("G")}});
    }

    // Every invoice has a rate of 21 in its first band. The group name is "GRUPO " plus its number
    // and the description is "GASTO " plus the invoice number, so both can be found in the text.
    void invoice(double supplier, const char *number, const QDate &d, double base1, double cuota1, double retencion,
                 double exempt = 0, double group = 0)
    {
        addRow(dm().fpro, {{"PROVEEDOR", supplier}, {"FACTURA", QString::fromLatin1(number)}, {"FECHA", d},
                           {"Base1", base1}, {"Cuotai1", cuota1}, {"Iva1", 21.0}, {"Retencion", retencion},
                           {"Baseexe", exempt}, {"Grupo", group}, {"Nomgrupo", QStringLiteral("GRUPO %1").arg(group)},
                           {"Des", QStringLiteral("GASTO %1").arg(QString::fromLatin1(number))}});
    }

    // A receipt names up to three activities; unused ones are left blank.
    void receipt(double number, double member, const QDate &d, double total, const char *a1, const char *a2 = "",
                 const char *a3 = "")
    {
        addRow(dm().pena, {{"Serie", QStringLiteral("A")}, {"Factura", number}, {"Cliente", member}, {"Fechafra", d},
                           {"Total", total}, {"Acti1", QString::fromLatin1(a1)}, {"Acti2", QString::fromLatin1(a2)},
                           {"Acti3", QString::fromLatin1(a3)}});
    }
};

// ---------------------------------------------------------------- stock and prices

TEST_P(Predefined, StockListLeavesOutZeroStockAndKeepsNegative)
{
    // The stocks are 0, -2, 7 and 3 on A1, A2, A3 and B1, and the range opens at A1 and B1, the
    // first and last references.
    article("A1", "CUERDA", 0);
    article("A2", "GUANTES", -2);
    article("A3", "TOALLA", 7);
    article("B1", "ZAPATILLAS", 3);
    Tdlgartfamsto dlg;
    EXPECT_EQ(dlg.mart1->edit()->text(), QStringLiteral("A1"));
    EXPECT_EQ(dlg.mart2->edit()->text(), QStringLiteral("B1"));
    ASSERT_NE(dlg.findChild<QLabel *>(QStringLiteral("dart1")), nullptr);
    EXPECT_EQ(dlg.exportar(), nullptr) << "the stock list has nothing to export";
    // Moving the end to A3 drops B1. Of the rows left, only A1's zero stock is left out; the -2
    // still prints.
    dlg.mart2->setCode(QStringLiteral("A3"), QString());
    ASSERT_TRUE(dlg.imprimirClick());
    const QString text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("Listado de stock")));
    EXPECT_FALSE(text.contains(QStringLiteral("CUERDA")));
    EXPECT_TRUE(text.contains(QStringLiteral("GUANTES")));
    EXPECT_TRUE(text.contains(QStringLiteral("-2")));
    EXPECT_TRUE(text.contains(QStringLiteral("TOALLA")));
    EXPECT_FALSE(text.contains(QStringLiteral("ZAPATILLAS")));
    // only zero stock in the range: nothing to print
    dlg.mart1->setCode(QStringLiteral("A1"), QString());
    dlg.mart2->setCode(QStringLiteral("A1"), QString());
    EXPECT_FALSE(dlg.imprimirClick());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("No hay información")});
}

TEST_P(Predefined, PriceListRangesByNameOrReferenceWithTheChosenPrices)
{
    // References and names sort differently: Z9 is last by reference, but its name comes first by
    // name. The name range below relies on this.
    article("Z9", "BALÓN", 1, 1234.5);
    article("A1", "CUERDA", 1, 20);
    article("M5", "ESTERILLA", 1, 15);
    article("B2", "TOALLA", 1, 9);
    Tdlgartpvp dlg;
    EXPECT_EQ(dlg.indice->currentText(), QStringLiteral("Numerico")) << "the combo names the order it lists in";
    EXPECT_EQ(dlg.mart1->edit()->text(), QStringLiteral("A1"));
    EXPECT_EQ(dlg.mart2->edit()->text(), QStringLiteral("Z9"));
    // by name: from BALÓN to ESTERILLA takes Z9, whose reference lies outside A1..M5
    dlg.setOrder(true);
    EXPECT_EQ(dlg.mart1->label()->text(), QStringLiteral("BALÓN"));
    dlg.mart2->setCode(QStringLiteral("M5"), QStringLiteral("ESTERILLA"));
    ASSERT_TRUE(dlg.imprimirClick());
    QString text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("Tarifas P.v.p.")));
    EXPECT_TRUE(text.contains(QStringLiteral("BALÓN")));
    // Only the first price is ticked by default: 1234.5 prints as 1.234,50, and its second price,
    // 1235.5, does not print.
    EXPECT_TRUE(text.contains(QStringLiteral("1.234,50")));
    EXPECT_TRUE(text.contains(QStringLiteral("CUERDA")));
    EXPECT_TRUE(text.contains(QStringLiteral("ESTERILLA")));
    EXPECT_FALSE(text.contains(QStringLiteral("TOALLA")));
    EXPECT_TRUE(text.contains(QStringLiteral("P.v.p.")));
    EXPECT_FALSE(text.contains(QStringLiteral("P.v.p. 2")));
    EXPECT_FALSE(text.contains(QStringLiteral("1.235,50"))) << "Pvp 2 is not ticked";
    // by reference, every price box off: references and names only
    dlg.setOrder(false);
    // The range A1 to B2 by reference takes A1 and B2 and leaves out Z9. With every price box off,
    // A1's price of 20 and the price column titles no longer print.
    dlg.mart2->setCode(QStringLiteral("B2"), QString());
    for (QCheckBox *c : {dlg.mpvp1, dlg.mpiva, dlg.mpvp2, dlg.mpvp3})
        c->setChecked(false);
    ASSERT_TRUE(dlg.imprimirClick());
    text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("CUERDA")));
    EXPECT_TRUE(text.contains(QStringLiteral("TOALLA")));
    EXPECT_FALSE(text.contains(QStringLiteral("BALÓN")));
    EXPECT_FALSE(text.contains(QStringLiteral("20,00")));
    EXPECT_FALSE(text.contains(QStringLiteral("Pvp Iva")));
    EXPECT_EQ(text.count(QStringLiteral("P.v.p.")), 1) << "the report's title only";
    // the shared article table was never ordered or ranged
    EXPECT_TRUE(dm().art->indexName().isEmpty());
    EXPECT_EQ(dm().art->recordCount(), 4);
}

TEST_P(Predefined, PriceListLettersGroupNamesAsTheNameOrderComparesThem)
{
    // Accented and lower-case A names share the A heading, and lower-case b goes under B. The
    // lower-case ñ name gets Ñ, after the N of NUDO.
    article("A1", "ÁRBOL", 1);
    article("A2", "arnés", 1);
    article("A3", "BALÓN", 1);
    article("A4", "bolsa", 1);
    article("A5", "ñandú", 1);
    article("A6", "NUDO", 1);
    Tdlgartpvp dlg;
    dlg.setOrder(true);
    ASSERT_TRUE(dlg.imprimirClick());
    EXPECT_EQ(letterHeadings(printed()), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("N"), QStringLiteral("Ñ")}));
}

TEST_P(Predefined, PickerButtonsWaitForTheirPicker)
{
    Tdlgartpvp dlg;
    // The start button is enabled exactly when an article picker is registered, whatever earlier
    // tests have done.
    EXPECT_EQ(dlg.mart1->button()->isEnabled(), core::hasBrowse(QStringLiteral("Tbrwart")));
    EXPECT_EQ(dlg.mart1->button()->objectName(), QStringLiteral("bart1"));
}

// ---------------------------------------------------------------- supplier invoices and expenses

TEST_P(Predefined, SupplierInvoiceTotalsTakeWithholdingAndExemptBases)
{
    // The supplier range opens at codes 1 and 2. March 1 to 31 takes F-1 on the first day and F-2
    // on the last, and leaves out F-3 of April 1.
    addRow(dm().pro, {{"CODIGO", 1.0}, {"NOMBRE", QStringLiteral("DEPORTES NORTE")}});
    addRow(dm().pro, {{"CODIGO", 2.0}, {"NOMBRE", QStringLiteral("LIMPIEZAS SUR")}});
    invoice(1, "F-1", QDate(2024, 3, 1), 100, 21, 15);
    invoice(2, "F-2", QDate(2024, 3, 31), 0, 0, 0, 40);
    invoice(1, "F-3", QDate(2024, 4, 1), 50, 10.5, 0);
    Tprovfras dlg;
    EXPECT_EQ(dlg.mcli1->edit()->text(), QStringLiteral("1"));
    EXPECT_EQ(dlg.mcli2->edit()->text(), QStringLiteral("2"));
    dlg.desdefecha()->setDate(QDate(2024, 3, 1));
    dlg.hastafecha()->setDate(QDate(2024, 3, 31));
    ASSERT_TRUE(dlg.imprimirClick());
    // The supplier register is sent as a preview.
    EXPECT_EQ(outputs.last().kind, OutputKind::Preview);
    const QString text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("Facturas de proveedores")));
    EXPECT_TRUE(text.contains(QStringLiteral("01/03/2024"))) << "both end dates are included";
    EXPECT_TRUE(text.contains(QStringLiteral("F-2")));
    EXPECT_FALSE(text.contains(QStringLiteral("F-3")));
    EXPECT_TRUE(text.contains(QStringLiteral("106,00"))) << "100 + 21 - 15 % of 100";
    EXPECT_TRUE(text.contains(QStringLiteral("40,00"))) << "an exempt base alone is the total";
    EXPECT_TRUE(text.contains(QStringLiteral("146,00"))) << "the summary";
    EXPECT_TRUE(text.contains(QStringLiteral("DEPORTES NORTE")));
    EXPECT_TRUE(text.contains(QStringLiteral("21"))) << "the band's rate in the column title";
}

TEST_P(Predefined, GroupedBySupplierEachFooterSumsItsOwnRows)
{
    addRow(dm().pro, {{"CODIGO", 1.0}, {"NOMBRE", QStringLiteral("DEPORTES NORTE")}});
    addRow(dm().pro, {{"CODIGO", 2.0}, {"NOMBRE", QStringLiteral("LIMPIEZAS SUR")}});
    // dates interleave the two suppliers
    invoice(1, "F-1", QDate(2024, 3, 1), 100, 0, 0);
    invoice(2, "F-2", QDate(2024, 3, 2), 7, 0, 0);
    invoice(1, "F-3", QDate(2024, 3, 3), 30, 0, 0);
    Tprovfras dlg;
    dlg.agrupar->setChecked(true);
    ASSERT_TRUE(dlg.imprimirClick());
    const QString text = printed();
    // There is one footer per supplier. Supplier 1 sums 100 + 30 = 130 and the whole register sums
    // 137. F-3 prints before the earlier F-2 because rows are grouped by supplier first.
    EXPECT_EQ(text.count(QStringLiteral("Total Proveedor")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("130,00")));
    EXPECT_TRUE(text.contains(QStringLiteral("137,00")));
    EXPECT_LT(text.indexOf(QStringLiteral("F-3")), text.indexOf(QStringLiteral("F-2"))) << "one supplier's rows together";
    EXPECT_EQ(text.count(QStringLiteral("DEPORTES NORTE")), 1) << "the name heads the group, not each line";
}

TEST_P(Predefined, ExpenseGroupsRegisterAndTheUnknownGroupMessage)
{
    addRow(dm().congi, {{"Codigo", 3.0}, {"Des", QStringLiteral("SUMINISTROS")}});
    addRow(dm().congi, {{"Codigo", 4.0}, {"Des", QStringLiteral("ALQUILER")}});
    // G-1 is in group 3, with 15 % withheld on a base of 100, and G-2 is in group 4. The group
    // range 3 to 3 keeps only G-1, totalling 100 + 21 - 15 = 106 with 15,00 withheld.
    invoice(9, "G-1", QDate(2024, 5, 5), 100, 21, 15, 0, 3);
    invoice(9, "G-2", QDate(2024, 5, 6), 200, 42, 0, 0, 4);
    Tgrupfrasdlg dlg;
    EXPECT_EQ(dlg.agrupar->text(), QStringLiteral("Agrupar por grupo"));
    // Group 5 does not exist, so check fails and tells "Grupo inexistente" before a valid range is
    // set.
    dlg.mcli1->edit()->setText(QStringLiteral("5"));
    EXPECT_FALSE(dlg.mcli1->check());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Grupo inexistente")});
    dlg.mcli1->setCode(3.0, QString());
    dlg.mcli2->setCode(3.0, QString());
    ASSERT_TRUE(dlg.imprimirClick());
    const QString text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("Registro de gastos")));
    EXPECT_TRUE(text.contains(QStringLiteral("GASTO G-1")));
    EXPECT_FALSE(text.contains(QStringLiteral("GASTO G-2")));
    EXPECT_TRUE(text.contains(QStringLiteral("106,00")));
    EXPECT_TRUE(text.contains(QStringLiteral("15,00")));
}

TEST_P(Predefined, ExpenseRegisterColumnTitlesStandApart)
{
    addRow(dm().congi, {{"Codigo", 3.0}, {"Des", QStringLiteral("SUMINISTROS")}});
    invoice(9, "G-1", QDate(2024, 5, 5), 100, 21, 15, 0, 3);
    Tgrupfrasdlg dlg;
    ASSERT_TRUE(dlg.imprimirClick());
    ASSERT_EQ(outputs.size(), 1);
    // The first page's words are read with their boxes so the gaps between titles can be measured;
    // each title must start at least 0.3 right of the previous one's end.
    const QVector<PdfWord> page = documentWords(outputs.last().doc, home()).value(0);
    const QVector<PdfWord> grupo = wordsReading(page, QStringLiteral("Grupo"));
    ASSERT_FALSE(grupo.isEmpty()) << "«Grupo de gasto» is read as its own words";
    // the titles' line, left to right: no title runs into the next
    const QVector<PdfWord> line = lineOf(page, grupo[0]);
    QStringList titles;
    for (int i = 0; i < line.size(); ++i) {
        titles << line[i].text;
        if (i > 0)
            EXPECT_GE(line[i].box.left(), line[i - 1].box.right() + 0.3)
                << line[i - 1].text.toStdString() << " / " << line[i].text.toStdString();
    }
    EXPECT_EQ(titles.join(QLatin1Char(' ')),
              QStringLiteral("Nº Factura Fecha Grupo de gasto Base Imponible Base Exenta Cuota Iva Cuota Re Retención Total"));
    // "Grupo de gasto" heads the group's code and name
    const QVector<PdfWord> name = wordsReading(page, QStringLiteral("GRUPO"));
    // The group name "GRUPO 3" is the only upper-case GRUPO on the page, and it must start right
    // of the "Grupo" title.
    ASSERT_EQ(name.size(), 1);
    EXPECT_LT(grupo[0].box.left(), name[0].box.left());
}

TEST_P(Predefined, SupplierAndExpenseRegistersKeepTheWaitWindowUntilThePreviewCloses)
{
    addRow(dm().pro, {{"CODIGO", 9.0}, {"NOMBRE", QStringLiteral("PROVEEDOR NUEVE")}});
    addRow(dm().congi, {{"Codigo", 3.0}, {"Des", QStringLiteral("SUMINISTROS")}});
    invoice(9, "G-1", QDate(2024, 5, 5), 100, 21, 15, 0, 3);
    QList<bool> waiting;
    // Each report sent to this sink records whether a wait window is on screen at that moment and
    // reports success.
    setReportSink([&](const Document &, OutputKind, const QString &, QString *) {
        waiting << visibleWindow([](QWidget *w) { return qobject_cast<Tmsgaviso *>(w) != nullptr; });
        return true;
    });
    Tprovfras suppliers;
    ASSERT_TRUE(suppliers.imprimirClick());
    Tgrupfrasdlg groups;
    ASSERT_TRUE(groups.imprimirClick());
    EXPECT_EQ(waiting, (QList<bool>{true, true})) << "the wait window is behind each preview";
    EXPECT_FALSE(visibleWindow([](QWidget *w) { return qobject_cast<Tmsgaviso *>(w) != nullptr; }))
        << "and goes when the preview is closed";
}

// ---------------------------------------------------------------- activity production

TEST_P(Predefined, ActivityProductionSumsByActivityMemberAndMonth)
{
    // The fill covers 2023-01-01 to 2024-01-31 and activities AER to NAT. Receipt 5 therefore
    // falls after the period, and receipt 6 is YOG, outside the activity range.
    addRow(dm().acti, {{"Codigo", QStringLiteral("AER")}, {"Nombre", QStringLiteral("AEROBIC")}});
    addRow(dm().acti, {{"Codigo", QStringLiteral("NAT")}, {"Nombre", QStringLiteral("NATACION")}});
    addRow(dm().acti, {{"Codigo", QStringLiteral("YOG")}, {"Nombre", QStringLiteral("YOGA")}});
    receipt(1, 12, QDate(2023, 3, 15), 30, "AER", "", "NAT");
    receipt(2, 12, QDate(2023, 3, 20), 12.35, "AER");
    receipt(3, 12, QDate(2023, 1, 1), 10, "AER");
    receipt(4, 12, QDate(2024, 1, 31), 5.1, "AER");
    receipt(5, 7, QDate(2024, 2, 1), 99, "AER"); // after the period
    receipt(6, 7, QDate(2023, 6, 1), 8, "YOG"); // activity outside the range
    const int rows = fillActivityProduction(dm().database(), *dm().tmpactip, QDate(2023, 1, 1), QDate(2024, 1, 31),
                                            QStringLiteral("AER"), QStringLiteral("NAT"));
    // There are two rows, one per activity and member: AER and NAT, both for member 12.
    EXPECT_EQ(rows, 2);
    engine::Table &t = *dm().tmpactip;
    ASSERT_TRUE(t.findKey({QStringLiteral("AER"), 12.0}));
    // AER in March sums two receipts: 30 + 12.35 = 42.35. January takes 10 from 2023 and 5.1 from
    // 2024, giving 15.1.
    EXPECT_DOUBLE_EQ(t.field(QStringLiteral("Mar")).asFloat(), 42.35);
    EXPECT_DOUBLE_EQ(t.field(QStringLiteral("Ene")).asFloat(), 15.1) << "both Januaries, both end dates";
    // No February receipt falls in the period, so that column stays null rather than 0.
    EXPECT_TRUE(t.field(QStringLiteral("Feb")).isNull());
    ASSERT_TRUE(t.findKey({QStringLiteral("NAT"), 12.0}));
    EXPECT_DOUBLE_EQ(t.field(QStringLiteral("Mar")).asFloat(), 30.0) << "the whole total to each activity";
    EXPECT_FALSE(t.findKey({QStringLiteral("YOG"), 7.0}));
    // a second run starts from an empty table
    EXPECT_EQ(fillActivityProduction(dm().database(), t, QDate(2024, 2, 1), QDate(2024, 2, 1), QStringLiteral("AER"),
                                     QStringLiteral("YOG")),
              1);
    EXPECT_EQ(t.recordCount(), 1);
}

TEST_P(Predefined, ActivityProductionPrintsOneLinePerMemberUnderEachActivity)
{
    addRow(dm().acti, {{"Codigo", QStringLiteral("AER")}, {"Nombre", QStringLiteral("AEROBIC")}});
    addRow(dm().alumnos, {{"Codigo", 12.0}, {"Nombre", QStringLiteral("ANA PÉREZ")}});
    receipt(1, 12, QDate(2023, 3, 15), 30, "AER");
    Tdlgactipro dlg;
    // The activity picker opens at the first activity code, and the summary box stays hidden for
    // this report.
    EXPECT_EQ(dlg.mart->edit()->text(), QStringLiteral("AER"));
    EXPECT_FALSE(dlg.resumen->isVisible());
    dlg.desdefecha()->setDate(QDate(2023, 1, 1));
    ASSERT_TRUE(dlg.imprimirClick());
    const QString text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("Producción actividades")));
    EXPECT_TRUE(text.contains(QStringLiteral("AEROBIC")));
    EXPECT_TRUE(text.contains(QStringLiteral("ANA PÉREZ")));
    EXPECT_TRUE(text.contains(QStringLiteral("30,00")));
    // nothing in the period
    dlg.desdefecha()->setDate(QDate(2025, 1, 1));
    EXPECT_FALSE(dlg.imprimirClick());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("No hay información")});
}

TEST_P(Predefined, ActivityProductionAmountsNeverLoseDigitsOnThePage)
{
    addRow(dm().acti, {{"Codigo", QStringLiteral("AER")}, {"Nombre", QStringLiteral("AEROBIC")}});
    addRow(dm().alumnos, {{"Codigo", 12.0}, {"Nombre", QStringLiteral("ANA PÉREZ")}});
    addRow(dm().alumnos, {{"Codigo", 13.0}, {"Nombre", QStringLiteral("LUIS GIL")}});
    // Member 12 has 123456.78 in April and 45.5 in May. Member 13's April amount of 98765432109.5
    // is wider than the column in any type size.
    receipt(1, 12, QDate(2023, 4, 15), 123456.78, "AER");
    receipt(2, 12, QDate(2023, 5, 15), 45.5, "AER");
    receipt(3, 13, QDate(2023, 4, 16), 98765432109.5, "AER"); // too wide for any type
    Tdlgactipro dlg;
    dlg.desdefecha()->setDate(QDate(2023, 1, 1));
    ASSERT_TRUE(dlg.imprimirClick());
    ASSERT_EQ(outputs.size(), 1);
    const Document doc = outputs.last().doc;
    // the April amount keeps every digit inside its narrow month column, in a smaller type
    const QVector<PageItem> april = itemsWithText(doc, QStringLiteral("123.456,78"));
    ASSERT_EQ(april.size(), 1);
    EXPECT_TRUE(printsWholeInItsBox(doc, april[0]));
    EXPECT_LT(april[0].font.size, 7.0);
    EXPECT_GE(april[0].font.size, kNumberFloorSize);
    const QVector<PageItem> may = itemsWithText(doc, QStringLiteral("45,50"));
    ASSERT_EQ(may.size(), 1);
    EXPECT_DOUBLE_EQ(may[0].font.size, 7.0) << "an amount that fits keeps its type";
    // what no type can fit shows a mark with no digit, never the tail of the amount
    const QVector<PageItem> mark = itemsWithText(doc, kNumberOverflow);
    ASSERT_EQ(mark.size(), 1);
    // The overflow mark starts at the same left edge as the other April amount, so it sits in the
    // April column.
    EXPECT_DOUBLE_EQ(mark[0].rect.left(), april[0].rect.left()) << "in the April column";
    EXPECT_TRUE(printsWholeInItsBox(doc, mark[0]));
    // every amount of the page prints whole
    for (const PageItem &it : doc.pages[0].items)
        if (it.kind == PageItem::Kind::Text && looksLikeNumber(it.text))
            EXPECT_TRUE(printsWholeInItsBox(doc, it));
    const QString text = documentText(doc, home()).join(QLatin1Char('\f'));
    // A cut amount would leave digits such as "432.109" in the text, and none may appear.
    EXPECT_FALSE(text.contains(QStringLiteral("432.109"))) << "no part of the amount that did not fit";
}

TEST_P(Predefined, EveryPredefinedReportOfTheTreeOpens)
{
    // Registers every predefined report first. Each action except the cash closing must then be
    // available.
    registerPredefinedReports();
    // the cash closing comes with the cash screens
    const QStringList elsewhere{QStringLiteral("cajas")};
    for (const ReportAction &a : reportActions()) {
        SCOPED_TRACE(a.key.toStdString());
        if (!elsewhere.contains(a.key))
            EXPECT_TRUE(actionAvailable(a));
    }
}

KESTROVA_ENGINES(Predefined);

// ---------------------------------------------------------------- layouts of the forms

TEST(PredefinedForms, TitlesFitTheirColumnsAndTotalsStandUnderTheirColumn)
{
    // Text widths are measured with fonts, which needs a GUI application to exist first.
    ensureGuiApp();
    const std::pair<const char *, ReportModel> forms[] = {
        {"producción actividades", activityProductionForm()},
        {"stock", stockForm()},
        {"tarifas por nombre", priceForm(true)},
        {"facturas de proveedores", supplierInvoicesForm()},
        {"registro de gastos", expenseGroupsForm()},
        {"facturas de clientes", invoiceListForm()},
        {"ventas contado", counterInvoicesForm()},
        {"albaranes de clientes", salesNotesForm()},
        {"albaranes de proveedores", purchaseNotesForm()},
        {"facturas pendientes", pendingForm()},
        {"pedidos pendientes", pendingOrdersForm()},
        {"recibos por actividades", receiptsByActivityForm()},
        {"recibos", receiptsForm()},
        {"ventas por artículo", salesByArticleForm()},
        {"ventas por cliente", salesByMemberForm()},
        {"clientes", listForm(QStringLiteral("Clientes"), true)},
        {"socios-actividades", listForm(QStringLiteral("Socios-Actividades"), true)},
        {"socios-datos bancarios", listForm(QStringLiteral("Socios-Datos bancarios"), true)},
        {"artículos", listForm(QStringLiteral("Artículos-General"), true)},
    };
    for (const auto &[what, m] : forms) {
        SCOPED_TRACE(what);
        const Band *header = m.findBand(QStringLiteral("cabecera"));
        const Band *detail = m.findBand(QStringLiteral("detalle"));
        ASSERT_TRUE(header && detail);
        // a column title is no wider than its box, and no two titles of a line share ink
        for (const Element &t : header->elements) {
            if (t.kind != ElementKind::Text || t.text.isEmpty())
                continue;
            // A title's measured width in millimetres must not exceed the width of its box.
            EXPECT_LE(textWidthMm(t.text, t.font), t.width) << "«" << t.text.toStdString() << "»";
            // Titles within 1 mm of each other vertically count as one line, and their boxes must
            // not overlap.
            for (const Element &u : header->elements)
                if (&u != &t && u.kind == ElementKind::Text && !u.text.isEmpty() && std::abs(u.y - t.y) < 1)
                    EXPECT_FALSE(QRectF(t.x, t.y, t.width, t.height).intersects(QRectF(u.x, u.y, u.width, u.height)))
                        << "«" << t.text.toStdString() << "» and «" << u.text.toStdString() << "»";
        }
        // a value set to the right of its column keeps clear of a value set to the left of
        // the next one ("7 A", never "7A")
        for (const Element &d : detail->elements) {
            if (d.align != HAlign::Right)
                continue;
            // A left-aligned value that starts anywhere from the end of a right-aligned value up
            // to 2 mm after it fails, because the two would read as one.
            for (const Element &next : detail->elements)
                if (next.align == HAlign::Left && std::abs(next.y - d.y) < 1 && next.x >= d.x + d.width - 0.01
                    && next.x < d.x + d.width + 2)
                    ADD_FAILURE() << d.name.toStdString() << " ends " << next.x - d.x - d.width << " mm before "
                                  << next.name.toStdString() << " begins";
        }
        // every total of a group footer or the summary ends where a column of the detail ends
        for (const Band &b : m.bands) {
            if (b.type != BandType::GroupFooter && b.type != BandType::Summary)
                continue;
            for (const Element &e : b.elements) {
                // A total is a sum element or an empty text element, and only right-aligned totals
                // are checked.
                const bool total = e.kind == ElementKind::Sum || (e.kind == ElementKind::Text && e.text.isEmpty());
                if (!total || e.align != HAlign::Right)
                    continue;
                // The total's right edge must match the right edge of some detail element to
                // within 0.01 mm.
                const bool underAColumn = std::any_of(detail->elements.begin(), detail->elements.end(), [&](const Element &d) {
                    return std::abs(d.x + d.width - (e.x + e.width)) < 0.01;
                });
                EXPECT_TRUE(underAColumn) << e.name.toStdString() << " of " << b.name.toStdString() << " ends at "
                                          << e.x + e.width << " mm";
            }
        }
    }
}

} // namespace
