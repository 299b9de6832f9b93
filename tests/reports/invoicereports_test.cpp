// The sales invoice lists: VAT and surcharge by the member's VAT type, the series, the
// period's ends, grouping by member, and the counter-sale invoices with their notes.

#include "dm_fixture.h"
#include "engine/query.h"
#include "reports/predefined/invoicedlgs.h"

#include <QCheckBox>
#include <QRadioButton>

using namespace reports;
using namespace reporttest;

namespace {

// Derives only to make prepareWithWait callable from the test.
struct OpenFactcli : Tdlgfactcli {
    using Tdlgfactcli::prepareWithWait;
};

class InvoiceReports : public DmFixture {
protected:
    void SetUp() override
    {
        DmFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        // One member per VAT type: G, E, R and none.
        member(1, "ANA PÉREZ", "G");
        member(2, "LUIS MUÑOZ", "E");
        member(3, "EVA RUIZ", "R");
        member(4, "SIN TIPO", "");
    }

    void member(double code, const char *name, const char *iva)
    {
        addRow(dm().alumnos, {{"Codigo", code}, {"Nombre", QString::fromUtf8(name)}, {"Iva", QString::fromLatin1(iva)}});
    }

    // Every invoice has VAT 21 % and surcharge 5.2 % on base 1, and 10 % and 1.4 % on base 2; the
    // report decides from the member's type which apply. Nombre is copied from the member when
    // findKey finds one, blank otherwise.
    void invoice(const char *serie, double number, double member, const QDate &d, double base1, double base2 = 0)
    {
        addRow(dm().fcli, {{"Serie", QString::fromLatin1(serie)}, {"Factura", number}, {"Cliente", member}, {"Fecha", d},
                           {"Nombre", dm().alumnos->findKey({member}) ? dm().alumnos->field(QStringLiteral("Nombre")).asString() : QString()},
                           {"Base1", base1}, {"Iva1", 21.0}, {"Re1", 5.2}, {"Base2", base2}, {"Iva2", 10.0}, {"Re2", 1.4}});
    }

    // Expects exactly one output since the last call and joins its pages' text with form feeds. It
    // then clears outputs, so each call sees only the next print.
    QString printed()
    {
        EXPECT_EQ(outputs.size(), 1);
        if (outputs.isEmpty())
            return {};
        const QString t = documentText(outputs.last().doc, home()).join(QLatin1Char('\f'));
        outputs.clear();
        return t;
    }
};

TEST_P(InvoiceReports, VatAndSurchargeFollowTheMembersVatType)
{
    invoice("A", 1, 1, QDate(2024, 1, 10), 100.05, 33.33);
    invoice("A", 2, 2, QDate(2024, 1, 10), 100.05, 33.33);
    invoice("A", 3, 3, QDate(2024, 1, 10), 100.05, 33.33);
    invoice("A", 4, 4, QDate(2024, 1, 10), 100.05, 33.33);
    OpenFactcli dlg;
    // The dialog's query is read row by row, without printing anything.
    ASSERT_NE(dlg.prepareWithWait(), nullptr);
    engine::Query &q = *dlg.query();
    struct Case {
        double number;
        double iva1, iva2, re1, re2, total;
    } cases[] = {
        // 100,05 x 21 % = 21,0105 -> 21,01; 33,33 x 10 % = 3,333 -> 3,33
        {1, 21.01, 3.33, 0, 0, 157.72},
        {2, 0, 0, 0, 0, 133.38},                 // exempt: the bases alone
        {3, 21.01, 3.33, 5.20, 0.47, 163.39},    // 100,05 x 5,2 % = 5,2026; 33,33 x 1,4 % = 0,46662
        {4, 21.01, 3.33, 0, 0, 157.72},          // no type: VAT only
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        // Walks the query until Factura matches; reaching eof means the invoice is missing.
        for (q.first(); !q.eof() && q.field(QStringLiteral("factura")).asFloat() != c.number; q.next()) {
        }
        ASSERT_FALSE(q.eof());
        // 100.05 + 33.33 = 133.38 for every member.
        EXPECT_DOUBLE_EQ(q.field(QStringLiteral("tbase")).asFloat(), 133.38);
        EXPECT_DOUBLE_EQ(q.field(QStringLiteral("iiva1")).asFloat(), c.iva1);
        EXPECT_DOUBLE_EQ(q.field(QStringLiteral("iiva2")).asFloat(), c.iva2);
        EXPECT_DOUBLE_EQ(q.field(QStringLiteral("ire1")).asFloat(), c.re1);
        EXPECT_DOUBLE_EQ(q.field(QStringLiteral("ire2")).asFloat(), c.re2);
        // Total is bases plus VAT plus surcharge. For member 1: 133.38 + 21.01 + 3.33 = 157.72.
        // Member 3 adds 5.20 + 0.47, giving 163.39.
        EXPECT_NEAR(q.field(QStringLiteral("total")).asFloat(), c.total, 1e-9);
    }
}

TEST_P(InvoiceReports, SeriesAndBothEndDatesSelectTheInvoices)
{
    // Member 1 has type G, so the totals are the base plus 21 %: 10 gives 12,10, 20 gives 24,20,
    // 30 gives 36,30 and 40 gives 48,40.
    invoice("A", 1, 1, QDate(2024, 1, 1), 10);
    invoice("B", 1, 1, QDate(2024, 1, 31), 20);
    invoice("C", 1, 1, QDate(2024, 1, 15), 30);
    invoice("A", 2, 1, QDate(2024, 2, 1), 40);
    struct Case {
        const char *serie;
        QStringList numbers; // totals printed
        QStringList absent;
    } cases[] = {
        {"A", {"12,10"}, {"24,20", "36,30", "48,40"}},
        {"B", {"24,20"}, {"12,10", "36,30"}},
        {"Todas", {"12,10", "24,20", "36,30"}, {"48,40"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serie);
        Tdlgfactcli dlg;
        // Both ends of the period count: the 1 January and 31 January invoices print, the 1
        // February one does not.
        dlg.desdefecha()->setDate(QDate(2024, 1, 1));
        dlg.hastafecha()->setDate(QDate(2024, 1, 31));
        (QString::fromLatin1(c.serie) == QLatin1String("A")   ? dlg.serieA
         : QString::fromLatin1(c.serie) == QLatin1String("B") ? dlg.serieB
                                                              : dlg.serieTodas)
            ->setChecked(true);
        ASSERT_TRUE(dlg.imprimirClick());
        const QString text = printed();
        for (const QString &n : c.numbers)
            EXPECT_TRUE(text.contains(n)) << n.toStdString();
        for (const QString &n : c.absent)
            EXPECT_FALSE(text.contains(n)) << n.toStdString();
    }
}

TEST_P(InvoiceReports, GroupedByMemberWithSubtotals)
{
    invoice("A", 1, 3, QDate(2024, 1, 2), 100);
    invoice("A", 2, 1, QDate(2024, 1, 3), 10);
    invoice("A", 3, 3, QDate(2024, 1, 4), 200);
    Tdlgfactcli dlg;
    dlg.agrupar->setChecked(true);
    ASSERT_TRUE(dlg.imprimirClick());
    const QString text = printed();
    EXPECT_EQ(text.count(QStringLiteral("Total Cliente")), 2);
    // EVA RUIZ (R): 300 + 63 VAT + 15,60 surcharge
    EXPECT_TRUE(text.contains(QStringLiteral("378,60")));
    EXPECT_TRUE(text.contains(QStringLiteral("12,10")));
    // 378,60 + 12,10 = 390,70, the grand total.
    EXPECT_TRUE(text.contains(QStringLiteral("390,70")));
    // Her name prints once, not once per each of her two invoices.
    EXPECT_EQ(text.count(QStringLiteral("EVA RUIZ")), 1);
}

// The titles over the columns of the invoice list print whole, inside the sheet's margins,
// the first one at the left margin as much as the others: in the PDF, and painted at the
// resolutions of the preview on a screen and of printers.
TEST_P(InvoiceReports, ColumnTitlesPrintWholeInsideTheMargins)
{
    invoice("A", 1, 1, QDate(2024, 1, 2), 10);
    Tdlgfactcli dlg;
    dlg.desdefecha()->setDate(QDate(2024, 1, 1));
    dlg.hastafecha()->setDate(QDate(2024, 1, 31));
    ASSERT_TRUE(dlg.imprimirClick());
    ASSERT_EQ(outputs.size(), 1);
    const Document &doc = outputs.last().doc;
    const QVector<PdfWord> page = documentWords(doc, home()).value(0);
    const QVector<PdfWord> numero = wordsReading(page, QStringLiteral("Nº"));
    ASSERT_EQ(numero.size(), 1);
    const QVector<PdfWord> linea = lineOf(page, numero[0]);
    ASSERT_GE(linea.size(), 2);
    EXPECT_EQ(linea[0].text, QStringLiteral("Nº"));
    EXPECT_EQ(linea[1].text, QStringLiteral("Factura"));
    for (const PdfWord &w : linea) {
        EXPECT_GE(w.box.left(), doc.page.marginLeft - 0.1) << w.text.toStdString();
        EXPECT_LE(w.box.right(), doc.page.sheetWidth() - doc.page.marginRight + 0.1) << w.text.toStdString();
    }
    // each title of that line, painted alone, leaves the same ink as with room to spare on
    // both sides, and within its box (to a dot of that resolution)
    int titles = 0;
    for (const PageItem &it : doc.pages.value(0).items) {
        // Keeps the text items whose vertical centre is within 2 of the Nº title's, that is, the
        // line of column titles.
        if (it.kind != PageItem::Kind::Text || it.text.isEmpty()
            || std::abs(it.rect.center().y() - numero[0].box.center().y()) > 2)
            continue;
        ++titles;
        for (const double dpi : {72.0, 96.0, 120.0, 150.0, 300.0, 600.0}) {
            // The size of one device dot in millimetres: at 300 dpi, 25.4 / 300 ≈ 0.085.
            const double dot = 25.4 / dpi;
            // The painted and scanned region reaches 25 past each side of the box, so any ink
            // falling outside the box is caught.
            const QRectF area = it.rect.adjusted(-25, -2, 25, 2);
            PageItem roomy = it;
            // The copy's box is 20 wider on each side, so its text is not cut. Equal ink widths
            // then mean the real box cuts nothing either.
            roomy.rect.adjust(-20, 0, 20, 0);
            const QRectF ink = inkOf(paintedAlone(doc, it, area, dpi), area, dpi);
            const QRectF whole = inkOf(paintedAlone(doc, roomy, area, dpi), area, dpi);
            SCOPED_TRACE(QStringLiteral("«%1» at %2 dpi").arg(it.text).arg(dpi).toStdString());
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_NEAR(ink.width(), whole.width(), dot + 0.01) << "cut";
            EXPECT_GE(ink.left(), it.rect.left() - dot) << "starts left of its box";
            EXPECT_LE(ink.right(), it.rect.right() + dot) << "ends right of its box";
            EXPECT_GE(ink.left(), doc.page.marginLeft - dot) << "starts left of the margin";
        }
    }
    EXPECT_GE(titles, 5);
}

TEST_P(InvoiceReports, CounterSaleInvoicesPerMemberWithTheirNotes)
{
    // member 1's invoices interleave in date with member 3's
    invoice("C", 1, 1, QDate(2024, 1, 2), 10);
    // each of member 3's invoices: 0,025 + 0,00525 VAT brought to cents = 0,035, then 0,04
    invoice("C", 2, 3, QDate(2024, 1, 3), 0.025);
    // Member 1's two invoices make 12,10 + 24,20 = 36,30. Member 3's three make 0,12, and the
    // grand total is 36,42.
    invoice("C", 3, 1, QDate(2024, 1, 4), 20);
    invoice("C", 5, 3, QDate(2024, 1, 5), 0.025);
    invoice("C", 6, 3, QDate(2024, 1, 6), 0.025);
    // A series A invoice, which the counter-sale list must leave out.
    invoice("A", 4, 1, QDate(2024, 1, 4), 999);
    // A delivery note for member 1 marked as invoiced in C 1, with one line. That line's concept
    // must print once, under that invoice.
    addRow(dm().alb, {{"Serie", QStringLiteral("C")}, {"Albaran", 50.0}, {"Cliente", 1.0}, {"Serief", QStringLiteral("C")},
                      {"Factura", 1.0}, {"Marca", QStringLiteral("F")}});
    addRow(dm().lalb, {{"Serie", QStringLiteral("C")}, {"Albaran", 50.0}, {"Numlin", 1.0}, {"Ref", QStringLiteral("CUERDA-1")},
                       {"Concepto", QStringLiteral("CUERDA DE SALTO")}, {"Cantidad", 2.0}, {"Precio", 5.0}});
    Tdlgfraclirep dlg;
    ASSERT_TRUE(dlg.imprimirClick());
    QString text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("Facturas de ventas contado")));
    EXPECT_EQ(text.count(QStringLiteral("Total Cliente")), 2) << "one group per member, not per run of dates";
    EXPECT_TRUE(text.contains(QStringLiteral("36,30"))) << "12,10 + 24,20";
    // three times 0,04; not 0,03025 brought to 0,03 three times
    EXPECT_TRUE(text.contains(QStringLiteral("0,12")));
    EXPECT_FALSE(text.contains(QStringLiteral("0,09")));
    EXPECT_TRUE(text.contains(QStringLiteral("36,42"))) << "the grand total";
    EXPECT_FALSE(text.contains(QStringLiteral("999")));
    EXPECT_TRUE(text.contains(QStringLiteral("CUERDA DE SALTO")));
    EXPECT_EQ(text.count(QStringLiteral("CUERDA DE SALTO")), 1);
    // Without detail the note's lines go, but the totals stay the same.
    dlg.detalle->setChecked(false);
    ASSERT_TRUE(dlg.imprimirClick());
    text = printed();
    EXPECT_FALSE(text.contains(QStringLiteral("CUERDA DE SALTO")));
    EXPECT_TRUE(text.contains(QStringLiteral("36,42")));
    // an empty period
    dlg.desdefecha()->setDate(QDate(2030, 1, 1));
    dlg.hastafecha()->setDate(QDate(2030, 1, 2));
    // A period with no invoices prints nothing, and the user is told why.
    EXPECT_FALSE(dlg.imprimirClick());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("No existe información según rango especificado")});
}

TEST_P(InvoiceReports, CounterSaleTotalsStandUnderTheAmountColumn)
{
    invoice("C", 1, 1, QDate(2024, 1, 2), 10);
    invoice("C", 3, 1, QDate(2024, 1, 4), 20);
    // Member 3's only invoice, 5 + 21 % = 6,05, prints both as the invoice and as the member's
    // total, hence count 2. Member 1 gives 12,10 + 24,20 = 36,30, and the grand total is 42,35.
    invoice("C", 2, 3, QDate(2024, 1, 3), 5);
    Tdlgfraclirep dlg;
    dlg.detalle->setChecked(false);
    ASSERT_TRUE(dlg.imprimirClick());
    ASSERT_EQ(outputs.size(), 1);
    const QVector<PdfWord> page = documentWords(outputs.last().doc, home()).value(0);
    const QVector<PdfWord> title = wordsReading(page, QStringLiteral("Importe"));
    ASSERT_EQ(title.size(), 1);
    // The right edge of the Importe title is the edge every amount must end at, within 0.5.
    const double column = title[0].box.right();
    // each invoice, each member's total and the grand total end where the column's title ends
    struct Amount {
        const char *text;
        int count;
    } amounts[] = {{"12,10", 1}, {"24,20", 1}, {"6,05", 2}, {"36,30", 1}, {"42,35", 1}};
    for (const Amount &a : amounts) {
        const QVector<PdfWord> found = wordsReading(page, QString::fromLatin1(a.text));
        EXPECT_EQ(found.size(), a.count) << a.text;
        for (const PdfWord &w : found)
            EXPECT_NEAR(w.box.right(), column, 0.5) << a.text;
    }
    const QVector<PdfWord> totals = wordsReading(page, QStringLiteral("Totales..."));
    ASSERT_EQ(totals.size(), 1);
    // The grand total is the last word on the line that starts with Totales....
    EXPECT_EQ(lineOf(page, totals[0]).last().text, QStringLiteral("42,35"));
}

TEST_P(InvoiceReports, CounterSalePaperIsReadWhenTheDialogIsShown)
{
    invoice("C", 1, 1, QDate(2024, 1, 2), 10);
    // The paper set before show() is 150 × 200.
    customPaper(150, 200);
    Tdlgfraclirep dlg;
    dlg.show();
    // the printer settings change while the dialog is open
    customPaper(160, 220);
    ASSERT_TRUE(dlg.imprimirClick());
    ASSERT_EQ(outputs.size(), 1);
    // The document takes the paper read when the dialog was shown, not the setting changed
    // afterwards.
    EXPECT_DOUBLE_EQ(outputs[0].doc.page.sheetWidth(), 150);
    EXPECT_DOUBLE_EQ(outputs[0].doc.page.sheetHeight(), 200);
}

// Runs every TEST_P of InvoiceReports once per parameter the macro supplies.
KESTROVA_ENGINES(InvoiceReports);

} // namespace
