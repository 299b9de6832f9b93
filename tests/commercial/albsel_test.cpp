// The choice of a customer's delivery notes for an invoice: which notes are listed, the
// marks, what OK and Cancel give, and notes whose rates do not go together.

#include "invoice_fixture.h"
#include "sale_fixture.h"

#include "commercial/albsel.h"
#include "commercial/facturas.h"
#include "commercial/forms/albseldlg.h"
#include "commercial/forms/facturadlg.h"
#include "controls/dbgrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace shoptest {

// Fixture that writes delivery-note headers straight into cabalb.DB, so the selection dialog and
// the functions behind it see a fixed set of notes for customers 7 and 1.
class NoteSelection : public SaleFixture {
protected:
    void SetUp() override
    {
        SaleFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        // The header table is opened on the fixture's database apart from dm(). It stays in cab so
        // that tests can add notes and read them back after a dialog has closed.
        cab = std::make_unique<engine::Table>(*db_, QStringLiteral("cabalb.DB"));
        cab->open();
        // customer 7: two open notes, one invoiced, one freed by an invoice's undo; 1: one open
        nota("A", 1, 7, {100, 0, 0}, QDate(2026, 3, 2));
        // A2 carries invoice series "A" and number 57, so it counts as invoiced. A3 has an empty
        // series and invoice 0 written out, which the listing test counts as freed.
        nota("A", 2, 7, {50, 10, 0}, QDate(2026, 3, 1), "A", 57);
        nota("A", 3, 7, {0, 20, 4}, QDate(2026, 3, 3), "", 0);
        nota("A", 4, 1, {80, 0, 0}, QDate(2026, 3, 1));
        nota("A", 5, 7, {30, 0, 0}, QDate(2026, 3, 4));
        // half-cleared: an invoice series without a number, a number without a series
        nota("A", 8, 7, {40, 0, 0}, QDate(2026, 3, 5), "A", 0);
        nota("A", 9, 7, {40, 0, 0}, QDate(2026, 3, 5), "", 12);
    }
    void TearDown() override
    {
        cab.reset();
        SaleFixture::TearDown();
    }

    // Appends and posts one header. The rates default to 21, 10 and 4. A null serief or a negative
    // factura leaves that field unwritten, which is not the same as writing "" or 0 as A3 does.
    void nota(const char *serie, double num, double cliente, std::array<double, 3> base, QDate fecha,
              const char *serief = nullptr, double factura = -1, std::array<double, 3> iva = {21, 10, 4})
    {
        cab->append();
        cab->field(QStringLiteral("Serie")).setValue(QString::fromLatin1(serie));
        cab->field(QStringLiteral("Albaran")).setValue(num);
        cab->field(QStringLiteral("Cliente")).setValue(cliente);
        cab->field(QStringLiteral("Fecha")).setValue(fecha);
        // Array index k fills field k+1, so base {50, 10, 0} gives Base1 50, Base2 10, Base3 0.
        for (int k = 0; k < 3; ++k) {
            cab->field(QStringLiteral("Base%1").arg(k + 1)).setValue(base[k]);
            cab->field(QStringLiteral("Iva%1").arg(k + 1)).setValue(iva[k]);
        }
        if (serief)
            cab->field(QStringLiteral("Serief")).setValue(QString::fromLatin1(serief));
        if (factura >= 0)
            cab->field(QStringLiteral("Factura")).setValue(factura);
        cab->post();
    }
    // Puts the dialog's list on the note with this number.
    void ir(commercial::Tdlgalbsel &d, double num)
    {
        // Leaves the list's cursor on the matching row, the row that the dialog's buttons and
        // double-click act on. With no match the cursor ends at eof and only a failure is
        // recorded.
        engine::Table *t = d.notas();
        for (t->first(); !t->eof(); t->next())
            if (t->field(QStringLiteral("Albaran")).asFloat() == num)
                return;
        ADD_FAILURE() << "note " << num << " not listed";
    }
    // The total is read as the dialog shows it, with a decimal comma, e.g. "36,30".
    QString total(commercial::Tdlgalbsel &d) { return d.findChild<QLineEdit *>(QStringLiteral("DBEdit1"))->text(); }
    void click(commercial::Tdlgalbsel &d, const char *name)
    {
        d.findChild<QPushButton *>(QString::fromLatin1(name))->click();
    }

    std::unique_ptr<engine::Table> cab;
};

TEST_P(NoteSelection, ListsOnlyTheCustomersNotesNotInvoicedFreedOnesIncluded)
{
    QStringList listed;
    // Notes come back in date order. clave joins series and number, so "A" and 1 give "A1".
    auto t = commercial::notasAbiertas(dm(), 7);
    for (t->first(); !t->eof(); t->next())
        listed << commercial::NotaAbierta::de(*t).clave();
    EXPECT_EQ(listed, QStringList({"A1", "A3", "A5"}))
        << "by date; A2 invoiced, A4 another customer's, A8 and A9 name part of an invoice";
    // A customer with no notes gets an empty table, and the test calls isEmpty on it.
    auto ninguna = commercial::notasAbiertas(dm(), 99);
    EXPECT_TRUE(ninguna->isEmpty());
}

TEST_P(NoteSelection, MarksSumFromZeroAndOkGivesTheMarkedNotesInListOrder)
{
    commercial::albaranessel = {QStringLiteral("A9")};
    commercial::Tdlgalbsel d(7);
    ir(d, 5);
    click(d, "nuevo");
    click(d, "nuevo"); // marking a marked note changes nothing
    // Only A5 is marked: base 30 at 21 % gives 30 × 1.21 = 36,30.
    EXPECT_EQ(total(d), QStringLiteral("36,30"));
    // a marked row: navy on the info-tip colour, its current cell white on red
    const int fila = d.grid()->dataModel()->currentRow();
    // Column 0 is made current so that cell (fila, 0) gets the current-cell colours and cell
    // (fila, 1) the row colours.
    d.grid()->setCurrentColumn(0);
    EXPECT_EQ(d.grid()->cellStyle(fila, 1).text, QColor(0, 0, 128));
    EXPECT_EQ(d.grid()->cellStyle(fila, 0).background, QColor(Qt::red));
    EXPECT_FALSE(d.grid()->cellStyle(0, 1).background.isValid()) << "A1 is not marked";
    ir(d, 1);
    // The double-click marks A1: 100 × 1.21 = 121 is added, giving 157,30.
    d.DBGrid1DblClick();
    EXPECT_EQ(total(d), QStringLiteral("157,30"));
    d.DBGrid1DblClick(); // toggles back
    EXPECT_EQ(total(d), QStringLiteral("36,30"));
    click(d, "borrar"); // A1 is not marked: nothing
    EXPECT_EQ(total(d), QStringLiteral("36,30"));
    click(d, "nuevo");
    // all after some: each note once
    click(d, "todos");
    EXPECT_EQ(d.grid()->markCount(), 3);
    EXPECT_EQ(total(d), QStringLiteral("183,46")); // 121 + 22 + 4,16 + 36,30
    ir(d, 3);
    // Unmarking A3 takes off its 22 + 4,16 and leaves A1 and A5.
    click(d, "borrar");
    click(d, "aceptar");
    ASSERT_EQ(d.result(), QDialog::Accepted);
    const commercial::SeleccionAlbaranes &s = d.seleccion();
    // The result follows the list's date order, A1 before A5, even though A5 was marked first.
    EXPECT_EQ(s.albaranes, QStringList({"A1", "A5"}));
    EXPECT_EQ(commercial::albaranessel, s.albaranes);
    // The bases add up per rate: 100 + 30 = 130. The total is 121 + 36,3, and the rate 21 is taken
    // from the notes.
    EXPECT_DOUBLE_EQ(s.base[0], 130);
    EXPECT_DOUBLE_EQ(s.base[1], 0);
    EXPECT_DOUBLE_EQ(s.total, 157.3);
    EXPECT_DOUBLE_EQ(s.iva[0], 21);
    EXPECT_TRUE(asker.told.isEmpty()) << asker.told.join('|').toStdString();
}

TEST_P(NoteSelection, CancelAndNothingMarkedGiveNothingAndWriteNothing)
{
    // With every note marked, Cancel still has to leave the seeded list as it is.
    commercial::albaranessel = {QStringLiteral("A9")};
    {
        commercial::Tdlgalbsel d(7);
        click(d, "todos");
        click(d, "cancelar");
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(commercial::albaranessel, QStringList({QStringLiteral("A9")})) << "Cancel leaves the list";
        // After a reject the selection is empty although every note was marked.
        EXPECT_TRUE(d.seleccion().vacia());
        EXPECT_DOUBLE_EQ(d.seleccion().base[0], 0);
    }
    {
        commercial::Tdlgalbsel d(7);
        click(d, "todos");
        click(d, "ninguno");
        EXPECT_EQ(total(d), QStringLiteral("0,00"));
        click(d, "aceptar");
        EXPECT_TRUE(d.seleccion().vacia());
    }
    {
        // On an empty list, marking, "all" and OK all give an empty selection.
        commercial::Tdlgalbsel d(99); // no open notes
        click(d, "nuevo");
        click(d, "todos");
        click(d, "aceptar");
        EXPECT_TRUE(d.seleccion().vacia());
    }
    // the notes themselves are untouched
    ASSERT_TRUE(cab->findKey({QStringLiteral("A"), 1.0}));
    // The dialogs never wrote to the headers themselves: A1 still has no invoice series and no
    // mark.
    EXPECT_TRUE(cab->field(QStringLiteral("Serief")).asString().isEmpty());
    EXPECT_TRUE(cab->field(QStringLiteral("Marca")).asString().isEmpty());
}

TEST_P(NoteSelection, NotesWithOtherRatesOrSurchargesAreNotMarkedTogether)
{
    // A6 differs from A1 only by its first VAT rate, 18 instead of 21.
    nota("A", 6, 7, {10, 0, 0}, QDate(2026, 3, 5), nullptr, -1, {18, 10, 4});
    nota("A", 7, 7, {10, 0, 0}, QDate(2026, 3, 6));
    // A7 is found again and its first surcharge is set to 5.2, so A7 differs from A1 by its
    // surcharge alone.
    cab->findKey({QStringLiteral("A"), 7.0});
    cab->edit();
    cab->field(QStringLiteral("Re1")).setValue(5.2);
    cab->post();

    commercial::Tdlgalbsel d(7);
    ir(d, 1);
    click(d, "nuevo");
    ir(d, 6);
    click(d, "nuevo");
    ir(d, 7);
    d.DBGrid1DblClick();
    // A1, marked first, sets the rates. A6 (through "nuevo") and A7 (through double-click) are
    // both refused and told, one message each, in that order.
    EXPECT_EQ(d.grid()->markCount(), 1);
    ASSERT_EQ(asker.told.size(), 2);
    EXPECT_TRUE(asker.told[0].contains(QStringLiteral("A6")));
    EXPECT_TRUE(asker.told[1].contains(QStringLiteral("A7")));

    // all: those that go with the first note, the others told
    asker.told.clear();
    click(d, "todos");
    EXPECT_EQ(d.grid()->markCount(), 3);
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_TRUE(asker.told[0].startsWith(QStringLiteral("2 ")));
    click(d, "aceptar");
    EXPECT_EQ(d.seleccion().albaranes, QStringList({"A1", "A3", "A5"}));
}

TEST(NoteSelectionRules, SumsStartFromZeroAndRatesComeFromTheNotes)
{
    // The fourth value is added into the total and the arrays are bases, VAT rates and surcharges.
    // So a and b total 12.1 + 0.33 = 12.43.
    commercial::NotaAbierta a{QStringLiteral("A"), 12, {}, 12.1, {10, 0, 0}, {21, 10, 4}, {5.2, 1.4, 0.5}};
    commercial::NotaAbierta b{QStringLiteral("A"), 3, {}, 0.33, {0.1, 0.2, 0}, {21, 10, 4}, {5.2, 1.4, 0.5}};
    commercial::NotaAbierta c = b;
    // c differs from b in its third surcharge only, and that is enough for mismosTipos to fail.
    c.re[2] = 0;
    EXPECT_TRUE(commercial::mismosTipos(a, b));
    EXPECT_FALSE(commercial::mismosTipos(a, c));
    // With nothing marked there is no reason to refuse a note. Once a is marked, c's other
    // surcharge gives a reason.
    EXPECT_TRUE(commercial::motivoNoMarcar(c, {}).isEmpty());
    EXPECT_FALSE(commercial::motivoNoMarcar(c, {a}).isEmpty());

    // Bases add up per index (10 + 0.1 = 10.1), and the surcharge 5.2 is taken from the notes, not
    // added up.
    const auto s = commercial::sumaSeleccion({a, b});
    EXPECT_EQ(s.albaranes, QStringList({"A12", "A3"}));
    EXPECT_DOUBLE_EQ(s.base[0], 10.1);
    EXPECT_DOUBLE_EQ(s.base[1], 0.2);
    EXPECT_DOUBLE_EQ(s.total, 12.43);
    EXPECT_DOUBLE_EQ(s.re[0], 5.2);
    // An empty selection has no note to take rates from, so its VAT rates stay 0.
    const auto vacia = commercial::sumaSeleccion({});
    EXPECT_TRUE(vacia.vacia());
    EXPECT_DOUBLE_EQ(vacia.iva[0], 0);
}

KESTROVA_ENGINES(NoteSelection);

// The selection as the invoice dialog uses it: member 7's open notes A1 (base 100) and A2
// (base 50); A5 already invoiced.
class NoteSelectionInInvoice : public InvoiceFixture {
protected:
    // Opens the dialog's selection, marks these notes and accepts or cancels it.
    void elegir(commercial::Tdlgfactura &d, QList<double> marcar, bool aceptar)
    {
        QTimer::singleShot(0, [marcar, aceptar] {
            auto *s = qobject_cast<commercial::Tdlgalbsel *>(QApplication::activeModalWidget());
            ASSERT_NE(s, nullptr);
            // Each time the dialog opens it starts with no marks, even after an earlier accepted
            // choice.
            EXPECT_EQ(s->grid()->markCount(), 0) << "an earlier choice is not marked again by itself";
            for (double n : marcar) {
                engine::Table *t = s->notas();
                // The empty loop moves the cursor onto note n, and nuevoClick then marks that row.
                for (t->first(); !t->eof() && t->field(QStringLiteral("Albaran")).asFloat() != n; t->next()) {
                }
                EXPECT_FALSE(t->eof()) << "note " << n << " not listed";
                s->nuevoClick();
            }
            aceptar ? s->accept() : s->reject();
        });
        d.findChild<QPushButton *>(QStringLiteral("balbar"))->click();
    }
    // Reads a numeric field of the invoice header being edited.
    double num(const char *f) { return dm().fcli->field(QString::fromLatin1(f)).asFloat(); }
    QStringList abiertas()
    {
        QStringList l;
        auto t = commercial::notasAbiertas(dm(), 7);
        for (t->first(); !t->eof(); t->next())
            l << commercial::NotaAbierta::de(*t).clave();
        return l;
    }
};

TEST_P(NoteSelectionInInvoice, ReopeningNeverDoublesCancelKeepsTheLastChoiceAndAnUndoFreesTheNotes)
{
    // The flag is set before the invoice is prepared, as the test's own note describes.
    commercial::facturanueva = true; // a hand-made invoice, as the invoices browser starts it
    nuevaFactura(0);
    set("Fpago1", 1.0);
    {
        commercial::Tdlgfactura d;
        d.show();
        // A1 alone gives base 100 and total 100 × 1.21 = 121.
        elegir(d, {1}, true);
        EXPECT_EQ(commercial::albaranessel, QStringList({"A1"}));
        EXPECT_EQ(num("Base1"), 100);
        EXPECT_EQ(num("total"), 121);
        // Cancel with A1 and A2 marked changes neither the list nor the amounts.
        elegir(d, {1, 2}, false);
        EXPECT_EQ(commercial::albaranessel, QStringList({"A1"})) << "Cancel keeps the last choice";
        EXPECT_EQ(num("Base1"), 100);
        // Choosing A1 a second time replaces the earlier choice, so the base stays 100 rather than
        // 200.
        elegir(d, {1}, true);
        EXPECT_EQ(num("Base1"), 100) << "the same note chosen again counts once";
        EXPECT_EQ(num("total"), 121);
        // Marking A2 before A1 still gives the list's order, and the base becomes 100 + 50 = 150.
        elegir(d, {2, 1}, true);
        EXPECT_EQ(commercial::albaranessel, QStringList({"A1", "A2"})) << "in the list's order";
        EXPECT_EQ(num("Base1"), 150);
        // Aceptar has to reserve the invoice before Cancelar closes the dialog, otherwise the
        // assertion below fails.
        d.findChild<QPushButton *>(QStringLiteral("aceptar"))->click();
        ASSERT_TRUE(d.reservada()) << asker.told.join('|').toStdString();
        d.findChild<QPushButton *>(QStringLiteral("cancelar"))->click();
    }
    // One saved invoice, and its notes must now be left out of the open list.
    ASSERT_EQ(facturas().size(), 1);
    EXPECT_TRUE(abiertas().isEmpty()) << "invoiced notes are never listed";

    // the invoice undone: both notes are listed again and can be chosen again, once
    ASSERT_TRUE(dm().fcli->findKey({QStringLiteral("A"), 1.0}));
    // The invoice header has to be current in fcli before the undo. An empty string means the undo
    // succeeded.
    ASSERT_EQ(commercial::deshacerFactura(dm()), QString());
    EXPECT_EQ(abiertas(), QStringList({"A1", "A2"}));
    // A fresh dialog can take both freed notes again, and they count once: base 150.
    commercial::Tdlgalbsel s(7);
    s.todosClick();
    s.accept();
    EXPECT_EQ(s.seleccion().albaranes, QStringList({"A1", "A2"}));
    EXPECT_EQ(s.seleccion().base[0], 150);
}

KESTROVA_ENGINES(NoteSelectionInInvoice);

} // namespace shoptest
