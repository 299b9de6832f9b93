// Delivery-note lists of members and suppliers, the pending collections and the order
// lines not yet served, and the table exporter of the lists.

#include "dm_fixture.h"
#include "engine/query.h"
#include "reports/export/tableexport.h"
#include "reports/predefined/notedlgs.h"
#include "reports/predefined/pendingdlgs.h"

#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QRadioButton>

using namespace reports;
using namespace reporttest;

namespace {

// Unlike the list tests, printed clears the outputs after reading them, so each loop case and each
// second print starts from none.
class NotesReports : public DmFixture {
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

    // Every note is in series A, and its name is "SOCIO " followed by the member code. Factura
    // takes 0, a null value or an invoice number, which sets up the three invoiced states.
    void saleNote(double number, double member, const QDate &d, double base, const QVariant &invoice)
    {
        addRow(dm().alb, {{"Serie", QStringLiteral("A")}, {"Albaran", number}, {"Cliente", member}, {"Fecha", d},
                          {"Nombre", QStringLiteral("SOCIO %1").arg(member)}, {"Base1", base}, {"Factura", invoice}});
    }

    // Purchase notes hold the invoice as text, so pending and invoiced are told apart by that text
    // rather than by a number.
    void purchaseNote(const char *number, double supplier, const QDate &d, double base, const QVariant &invoice)
    {
        addRow(dm().com, {{"Proveedor", supplier}, {"Albaran", QString::fromLatin1(number)}, {"Fecha", d},
                          {"Nombre", QStringLiteral("PROVEEDOR %1").arg(supplier)}, {"Base1", base}, {"Factura", invoice}});
    }

    void choose(TNotesDialog &dlg, NoteKind k)
    {
        (k == NoteKind::Invoiced ? dlg.facturado : k == NoteKind::Pending ? dlg.pendiente : dlg.todos)->setChecked(true);
    }
};

TEST_P(NotesReports, SalesNotesInvoicedPendingOrAll)
{
    addRow(dm().alumnos, {{"Codigo", 1.0}, {"Nombre", QStringLiteral("SOCIO 1")}});
    addRow(dm().alumnos, {{"Codigo", 2.0}, {"Nombre", QStringLiteral("SOCIO 2")}});
    // Notes 11 and 12 fall on the first and last days of May, so both ends of the period must be
    // inclusive. Note 14, on June 1, tests the upper bound.
    saleNote(11, 1, QDate(2024, 5, 1), 11.11, 0.0);       // not invoiced
    saleNote(12, 2, QDate(2024, 5, 31), 12.12, QVariant()); // blank: not invoiced
    saleNote(13, 1, QDate(2024, 5, 10), 13.13, 7.0);      // invoiced
    saleNote(14, 1, QDate(2024, 6, 1), 14.14, 0.0);       // after the period
    // A zero invoice and a null invoice both count as pending. The all-notes case also looks for
    // 36,36, the sum 11.11 + 12.12 + 13.13.
    struct Case {
        NoteKind kind;
        QStringList in, out;
    } cases[] = {{NoteKind::Invoiced, {"13,13"}, {"11,11", "12,12", "14,14"}},
                 {NoteKind::Pending, {"11,11", "12,12"}, {"13,13", "14,14"}},
                 {NoteKind::All, {"11,11", "12,12", "13,13", "36,36"}, {"14,14"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        Tdlgalbacli dlg;
        // A new dialog starts with all notes selected.
        EXPECT_TRUE(dlg.todos->isChecked());
        dlg.desdefecha()->setDate(QDate(2024, 5, 1));
        dlg.hastafecha()->setDate(QDate(2024, 5, 31));
        choose(dlg, c.kind);
        ASSERT_TRUE(dlg.imprimirClick());
        const QString text = printed();
        EXPECT_TRUE(text.contains(QStringLiteral("Albaranes clientes")));
        for (const QString &s : c.in)
            EXPECT_TRUE(text.contains(s)) << s.toStdString();
        for (const QString &s : c.out)
            EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
}

TEST_P(NotesReports, PurchaseNotesTellInvoicedByTheSuppliersText)
{
    addRow(dm().pro, {{"CODIGO", 5.0}, {"NOMBRE", QStringLiteral("PROVEEDOR 5")}});
    // An invoice text of "0" and an empty text both count as pending, and "F-12" counts as
    // invoiced. Pending therefore sums 10.01 + 20.5 = 30.51, and all notes sum 70.55.
    purchaseNote("P-1", 5, QDate(2024, 5, 2), 10.01, QStringLiteral("0"));
    purchaseNote("P-2", 5, QDate(2024, 5, 3), 20.5, QString());
    purchaseNote("P-3", 5, QDate(2024, 5, 4), 40.04, QStringLiteral("F-12"));
    struct Case {
        NoteKind kind;
        QStringList in, out;
    } cases[] = {{NoteKind::Invoiced, {"40,04"}, {"10,01", "20,50"}},
                 {NoteKind::Pending, {"10,01", "20,50", "30,51"}, {"40,04"}},
                 {NoteKind::All, {"10,01", "20,50", "40,04", "70,55"}, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        Tdlgalbapro dlg;
        EXPECT_EQ(dlg.agrupar->text(), QStringLiteral("Agrupar por proveedor"));
        // Only the start date is set; the dialog's default end date must still take in these May
        // 2024 notes.
        dlg.desdefecha()->setDate(QDate(2024, 5, 1));
        choose(dlg, c.kind);
        ASSERT_TRUE(dlg.imprimirClick());
        const QString text = printed();
        EXPECT_TRUE(text.contains(QStringLiteral("Albaranes de Proveedores")));
        for (const QString &s : c.in)
            EXPECT_TRUE(text.contains(s)) << s.toStdString();
        for (const QString &s : c.out)
            EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
}

TEST_P(NotesReports, GroupedNotesRunInDateOrderUnderTheirParty)
{
    addRow(dm().alumnos, {{"Codigo", 1.0}, {"Nombre", QStringLiteral("SOCIO 1")}});
    addRow(dm().alumnos, {{"Codigo", 2.0}, {"Nombre", QStringLiteral("SOCIO 2")}});
    // Member 1's notes are out of date order, and member 2's note falls between them in time.
    // Grouped, member 1's May 2 and May 9 notes must print before member 2's May 5 note.
    saleNote(21, 1, QDate(2024, 5, 9), 1.5, 0.0);
    saleNote(22, 2, QDate(2024, 5, 5), 100, 0.0);
    saleNote(23, 1, QDate(2024, 5, 2), 2.25, 0.0);
    Tdlgalbacli dlg;
    dlg.agrupar->setChecked(true);
    ASSERT_TRUE(dlg.imprimirClick());
    const QString text = printed();
    // There is one "Total Cliente" footer per member. Member 1 sums 1.5 + 2.25 = 3.75, and the
    // whole list sums 103.75.
    EXPECT_EQ(text.count(QStringLiteral("Total Cliente")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("3,75")));
    EXPECT_TRUE(text.contains(QStringLiteral("103,75")));
    EXPECT_LT(text.indexOf(QStringLiteral("02/05/2024")), text.indexOf(QStringLiteral("09/05/2024")));
    EXPECT_LT(text.indexOf(QStringLiteral("09/05/2024")), text.indexOf(QStringLiteral("05/05/2024")));
    // nothing in the period: the message with its blanks
    dlg.desdefecha()->setDate(QDate(2030, 1, 1));
    dlg.hastafecha()->setDate(QDate(2030, 1, 1));
    // The message is compared with its leading and trailing spaces, exactly as the dialog tells
    // it.
    EXPECT_FALSE(dlg.imprimirClick());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral(" No existe información según criterio de selección ")});
}

TEST_P(NotesReports, PendingCollectionsOfTheCustomersInThePeriod)
{
    addRow(dm().cli, {{"CODIGO", 1.0}, {"NOMBRE", QStringLiteral("CLIENTE UNO")}});
    addRow(dm().cli, {{"CODIGO", 2.0}, {"NOMBRE", QStringLiteral("CLIENTE DOS")}});
    // Each entry writes a pending invoice in series A whose Autonum equals its number. Customer 1
    // gets the first name and any other customer gets the second.
    const auto entry = [&](double customer, const QDate &d, double total, double pending, double number) {
        addRow(dm().pen, {{"Cliente", customer}, {"Fechafra", d}, {"Total", total}, {"Pendiente", pending},
                          {"Factura", number}, {"Serie", QStringLiteral("A")},
                          {"Nomcli", customer == 1 ? QStringLiteral("CLIENTE UNO") : QStringLiteral("CLIENTE DOS")},
                          {"Autonum", number}});
    };
    // In January customer 1 owes 40.5 and 0, and customer 2 owes 80. The February entry of 70 lies
    // outside the period, so the list's pending total is 120.5.
    entry(1, QDate(2024, 1, 1), 100, 40.5, 1);
    entry(1, QDate(2024, 1, 31), 50, 0, 2);
    entry(2, QDate(2024, 1, 15), 80, 80, 3);
    entry(2, QDate(2024, 2, 1), 70, 70, 4);
    Tdlgpenrep dlg;
    // The start customer opens at code 1. Code 9 matches no customer, so check fails and tells the
    // user, and setCode puts 1 back before printing.
    EXPECT_EQ(dlg.mcli1->edit()->text(), QStringLiteral("1"));
    dlg.mcli1->edit()->setText(QStringLiteral("9"));
    EXPECT_FALSE(dlg.mcli1->check());
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Cliente inexistente")});
    dlg.mcli1->setCode(1.0, QString());
    dlg.desdefecha()->setDate(QDate(2024, 1, 1));
    dlg.hastafecha()->setDate(QDate(2024, 1, 31));
    ASSERT_TRUE(dlg.imprimirClick());
    const QString text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("Facturas pendientes de cobro")));
    EXPECT_TRUE(text.contains(QStringLiteral("40,50")));
    EXPECT_TRUE(text.contains(QStringLiteral("50,00"))) << "every entry, whatever it still owes";
    EXPECT_TRUE(text.contains(QStringLiteral("120,50"))) << "the whole list's pending amount";
    EXPECT_FALSE(text.contains(QStringLiteral("70,00")));
}

TEST_P(NotesReports, NotesPaperIsReadWhenTheDialogIsShown)
{
    addRow(dm().alumnos, {{"Codigo", 1.0}, {"Nombre", QStringLiteral("SOCIO 1")}});
    addRow(dm().pro, {{"CODIGO", 1.0}, {"NOMBRE", QStringLiteral("PROVEEDOR 1")}});
    saleNote(1, 1, QDate(2024, 1, 10), 10, 0.0);
    purchaseNote("P-1", 1, QDate(2024, 1, 10), 10, QStringLiteral("F-1"));
    for (const NotesOf of : {NotesOf::Members, NotesOf::Suppliers}) {
        SCOPED_TRACE(of == NotesOf::Members ? "sales notes" : "purchase notes");
        // The paper is 150 × 200 when the dialog is shown and 160 × 220 when it prints. Output at
        // 150 × 200 shows the size was taken at show time.
        customPaper(150, 200);
        TNotesDialog dlg(of);
        dlg.show();
        customPaper(160, 220);
        outputs.clear();
        ASSERT_TRUE(dlg.imprimirClick());
        ASSERT_EQ(outputs.size(), 1);
        EXPECT_DOUBLE_EQ(outputs[0].doc.page.sheetWidth(), 150);
        EXPECT_DOUBLE_EQ(outputs[0].doc.page.sheetHeight(), 200);
    }
}

TEST_P(NotesReports, PendingInvoiceNumberAndSeriesReadApart)
{
    addRow(dm().cli, {{"CODIGO", 1.0}, {"NOMBRE", QStringLiteral("CLIENTE UNO")}});
    addRow(dm().pen, {{"Cliente", 1.0}, {"Fechafra", QDate(2024, 1, 1)}, {"Total", 100.0}, {"Pendiente", 40.5},
                      {"Factura", 7.0}, {"Serie", QStringLiteral("A")}, {"Nomcli", QStringLiteral("CLIENTE UNO")},
                      {"Autonum", 1.0}});
    Tdlgpenrep dlg;
    dlg.desdefecha()->setDate(QDate(2024, 1, 1));
    ASSERT_TRUE(dlg.imprimirClick());
    ASSERT_EQ(outputs.size(), 1);
    const QVector<PdfWord> page = documentWords(outputs.last().doc, home()).value(0);
    // The first page's words are checked with their boxes, since only the boxes show the gap
    // between number and series. No word may read "7A", and the word after the lone "7" must be
    // "A", at least 1.5 further right.
    EXPECT_TRUE(wordsReading(page, QStringLiteral("7A")).isEmpty());
    const QVector<PdfWord> number = wordsReading(page, QStringLiteral("7"));
    ASSERT_EQ(number.size(), 1);
    const QVector<PdfWord> line = lineOf(page, number[0]);
    const auto at = std::find_if(line.begin(), line.end(), [](const PdfWord &w) { return w.text == QLatin1String("7"); });
    ASSERT_TRUE(at != line.end() && at + 1 != line.end());
    EXPECT_EQ((at + 1)->text, QStringLiteral("A"));
    EXPECT_GE((at + 1)->box.left() - at->box.right(), 1.5) << "the series stands apart from the number";
    // the number stands under its column's title
    const QVector<PdfWord> title = wordsReading(page, QStringLiteral("Factura"));
    ASSERT_EQ(title.size(), 1);
    // The number's right edge may pass the "Factura" title by at most 0.5, and its left edge may
    // sit at most 0.5 left of "Nº".
    EXPECT_LE(at->box.right(), title[0].box.right() + 0.5);
    EXPECT_GE(at->box.left(), wordsReading(page, QStringLiteral("Nº")).value(0).box.left() - 0.5);
}

TEST_P(NotesReports, OrderLinesNotServedAndTheirExport)
{
    // The order tables are written directly through their own engine tables in one transaction,
    // which is committed before the dialog opens and reads them.
    db_->startTransaction();
    engine::Table cab(*db_, QStringLiteral("cabped")), lin(*db_, QStringLiteral("linped"));
    cab.open();
    lin.open();
    const auto order = [&](double number, double customer, const char *name) {
        cab.append();
        cab.field(QStringLiteral("Pedido")).setValue(number);
        cab.field(QStringLiteral("Cliente")).setValue(customer);
        cab.field(QStringLiteral("Nombre")).setValue(QString::fromLatin1(name));
        cab.field(QStringLiteral("Fecha")).setValue(QDate(2024, 3, 3));
        cab.post();
    };
    const auto line = [&](double number, const char *ref, const char *estado, double qty, double served) {
        lin.append();
        lin.field(QStringLiteral("Pedido")).setValue(number);
        lin.field(QStringLiteral("Ref")).setValue(QString::fromLatin1(ref));
        lin.field(QStringLiteral("Concepto")).setValue(QStringLiteral("ARTICULO ") + QString::fromLatin1(ref));
        lin.field(QStringLiteral("Estado")).setValue(QString::fromLatin1(estado));
        lin.field(QStringLiteral("Cantidad")).setValue(qty);
        lin.field(QStringLiteral("Servido")).setValue(served);
        lin.post();
    };
    // Order 1's line R1 is in state N with 7 served of 5 ordered, so it prints -2. Line R2 is in
    // state S and served in full, and order 2 has only such a line.
    order(1, 2, "CLIENTE, S.L.");
    line(1, "R1", "N", 5, 7);
    line(1, "R2", "S", 3, 3);
    order(2, 1, "OTRO CLIENTE");
    line(2, "R3", "S", 1, 1);
    db_->commit();
    Tdlgpenpedcli dlg;
    // The group-by box is not shown for this dialog.
    EXPECT_FALSE(dlg.agrupar->isVisible());
    ASSERT_TRUE(dlg.imprimirClick());
    const QString text = printed();
    EXPECT_TRUE(text.contains(QStringLiteral("ARTICULO R1")));
    EXPECT_TRUE(text.contains(QStringLiteral("-2"))) << "served more than ordered";
    EXPECT_FALSE(text.contains(QStringLiteral("ARTICULO R2")));
    EXPECT_FALSE(text.contains(QStringLiteral("OTRO CLIENTE"))) << "an order served whole is not listed";

    // the table exporter: headers, numbered rows, machine numbers in DIF and SYLK
    const QString folder = home();
    // CSV quotes the customer name because it holds a comma. The CSV and tab headers start with
    // "Nº" for the row number, and the DIF and SYLK checks find -2 stored as a number.
    struct Case {
        TableFormat format;
        const char *file;
        QStringList expected;
    } cases[] = {
        {TableFormat::Csv, "p.csv", {"Nº,pedido", "1,1,R1", "\"CLIENTE, S.L.\""}},
        {TableFormat::Tab, "p.txt", {"Nº\tpedido", "1\t1\tR1"}},
        {TableFormat::Dif, "p.dif", {"TABLE", "BOT", "0,-2\r\nV", "\"ARTICULO R1\"", "EOD"}},
        {TableFormat::Sylk, "p.slk", {"ID;P", "C;Y2;X1;K1", "K\"ARTICULO R1\"", "K-2", "\r\nE\r\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // The chooser returns this case's format and a path in the test home, so exportarClick
        // writes there without asking.
        setTableChooser([&](QWidget *, const QString &) {
            return std::optional<TableChoice>(TableChoice{c.format, QDir(folder).filePath(QString::fromLatin1(c.file))});
        });
        ASSERT_TRUE(dlg.exportarClick());
        QFile f(QDir(folder).filePath(QString::fromLatin1(c.file)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The exported bytes are decoded as Windows-1252 before the "Nº" header and the names are
        // compared.
        const QString content = fromWindows1252(f.readAll());
        for (const QString &e : c.expected)
            EXPECT_TRUE(content.contains(e)) << e.toStdString() << "\n" << content.toStdString();
        // Every format leaves out the fully served line R2, just as the printed list does.
        EXPECT_FALSE(content.contains(QStringLiteral("ARTICULO R2")));
    }
    // The clipboard choice needs no file path.
    setTableChooser([](QWidget *, const QString &) { return std::optional<TableChoice>(TableChoice{TableFormat::Clipboard, {}}); });
    ASSERT_TRUE(dlg.exportarClick());
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("ARTICULO R1")));
    // The chooser is cleared so no later export calls the lambdas above, which captured this
    // test's locals by reference.
    setTableChooser({});
}

KESTROVA_ENGINES(NotesReports);

} // namespace
