// The member dialog's history pages: passes and their buttons, the invoice list by series,
// the access times and additional cards written with the member, and lists that follow
// the member while walking.

#include "members_fixture.h"
#include "controls/dbgrid.h"
#include "members/forms/alumdlg1.h"
#include "members/forms/alumhistoria.h"
#include "members/historia.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>

namespace {

// Members 15 and 16 exist in every test. editMember hands back an owned, shown member dialog that
// is editing the chosen row.
class History : public memberstest::MembersFixture {
protected:
    void SetUp() override
    {
        MembersFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir().mkpath(core::dirfotosoc);
        addMember(15, QStringLiteral("PEREZ"), {{"Fpago", 1.0}});
        addMember(16, QStringLiteral("ZAPATA"), {{"Fpago", 1.0}});
    }
    std::unique_ptr<members::Tdlgalum1> editMember(double code)
    {
        // EXPECT rather than ASSERT lets the function still return a dialog. The row is put into
        // edit before the dialog is built, so the dialog opens on a record already being edited.
        EXPECT_TRUE(dm().alumnos->findKey({code}));
        dm().alumnos->edit();
        auto d = std::make_unique<members::Tdlgalum1>();
        d->show();
        return d;
    }
    // Returns the first HistoriaSocio found inside the dialog.
    members::HistoriaSocio *history(QWidget *d) { return d->findChild<members::HistoriaSocio *>(); }
    void addInvoice(const char *serie, double number, double customer)
    {
        addRow(dm().fcli, {{"Serie", QString::fromLatin1(serie)}, {"Factura", number}, {"Cliente", customer}});
    }
    // Walks dm().cfcli, the dialog's invoice list, writing each row as series plus number, for
    // example "A1". It moves that table's cursor.
    QStringList invoicesShown()
    {
        QStringList out;
        engine::Table &t = *dm().cfcli;
        for (t.first(); !t.eof(); t.next())
            out << t.field(QStringLiteral("Serie")).asString() + QString::number(t.field(QStringLiteral("Factura")).asFloat());
        return out;
    }
    // Reads the times row from the database, not from the page.
    members::Horario stored(double code) { return members::leerHorario(*db_, code); }
};

TEST_P(History, PassButtonsCountAndDoNothingWithoutAPass)
{
    auto d = editMember(16);
    members::HistoriaSocio *h = history(d.get());
    ASSERT_NE(h, nullptr);
    // Member 16 has no pass, so neither button may create a pass row.
    h->nuevoClick();
    h->menosClick();
    engine::Table passes(*db_, QStringLiteral("lalubonos.db"));
    passes.open();
    EXPECT_TRUE(passes.isEmpty()) << "no pass row is made up";
    d->reject();

    addRow(dm().lsb1, {{"Codigo", 15.0}, {"Codigob", 3.0}, {"Max", 10.0}, {"Utilizado", 10.0}});
    auto e = editMember(15);
    h = history(e.get());
    h->menosClick(); // the counts are not compared
    h->nuevoClick();
    h->nuevoClick();
    passes.refresh();
    // The pass table's key is the member code followed by the pass code.
    ASSERT_TRUE(passes.findKey({15.0, 3.0}));
    // Starting from Max 10 and Utilizado 10, one menos and two nuevo end at Utilizado 11 and Max
    // 12, net changes of +1 and +2.
    EXPECT_EQ(passes.field(QStringLiteral("Utilizado")).asFloat(), 11);
    EXPECT_EQ(passes.field(QStringLiteral("Max")).asFloat(), 12);

    // the pass dialog edits the selected pass
    bool edited = false;
    QTimer poll; // until the pass dialog is up
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *p = qobject_cast<members::Tdlgeditarbonos *>(QApplication::activeModalWidget());
        if (!p)
            return;
        poll.stop();
        // The focus check runs only if the dialog has a focused widget.
        if (QWidget *f = p->focusWidget())
            EXPECT_EQ(f->objectName(), QStringLiteral("vcodigo"));
        dm().lsb1->field(QStringLiteral("Max")).setValue(20.0);
        edited = true;
        p->accept();
    });
    poll.start(0);
    // editarClick runs the pass dialog modally. The poll changes Max to 20 inside it and accepts,
    // and the stored pass then holds 20.
    h->editarClick();
    poll.stop();
    EXPECT_TRUE(edited);
    passes.refresh();
    ASSERT_TRUE(passes.findKey({15.0, 3.0}));
    EXPECT_EQ(passes.field(QStringLiteral("Max")).asFloat(), 20);
    e->reject();
}

TEST_P(History, TheSeriesNarrowsThisMembersInvoicesOnly)
{
    addInvoice("A", 1, 15);
    addInvoice("A", 2, 15);
    addInvoice("A", 9, 15);
    addInvoice("B", 1, 15);
    addInvoice("C", 7, 15);
    addInvoice("A", 3, 16); // another customer's
    dm().params->first();
    dm().params->edit();
    // FACTURAA is series A's counter.
    dm().params->field(QStringLiteral("FACTURAA")).setValue(3.0);
    dm().params->post();
    auto d = editMember(15);
    members::HistoriaSocio *h = history(d.get());
    // Member 16's invoice A3 never appears among member 15's.
    EXPECT_EQ(invoicesShown(), (QStringList{"A1", "A2", "A9", "B1", "C7"}));
    // Index 0 selects series A, 2 selects C, and 3 selects all series.
    h->series()->setCurrentIndex(0);
    h->seriesClick();
    EXPECT_EQ(dm().cfcli->field(QStringLiteral("Factura")).asFloat(), 2) << "nearest to the series' counter less one";
    EXPECT_EQ(invoicesShown(), (QStringList{"A1", "A2", "A9"}));
    h->series()->setCurrentIndex(2);
    h->seriesClick();
    EXPECT_EQ(invoicesShown(), QStringList{"C7"});
    // Series C hides the receipts list and relabels the number column Ticket. Index 3 restores
    // both.
    EXPECT_TRUE(h->recibos()->isHidden());
    EXPECT_EQ(h->facturas()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Ticket"));
    h->series()->setCurrentIndex(3);
    h->seriesClick();
    EXPECT_EQ(invoicesShown(), (QStringList{"A1", "A2", "A9", "B1", "C7"}));
    EXPECT_FALSE(h->recibos()->isHidden());
    EXPECT_EQ(h->facturas()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Factura"));
    d->reject();
}

TEST_P(History, TimesAndCardsAreWrittenWithTheMemberOnlyOnAceptar)
{
    auto d = editMember(15);
    members::HistoriaSocio *h = history(d.get());
    h->hora(QStringLiteral("L1"))->setText(QStringLiteral("09:00"));
    h->hora(QStringLiteral("L2"))->setText(QStringLiteral("13:00"));
    h->pases()->setText(QStringLiteral("8"));
    h->tarjetas()->item(0, 0)->setText(QStringLiteral("CARD1"));
    asker.answers = {controls::Button::Yes};
    // The typed changes make reject ask for confirmation, and Yes discards them. Nothing is
    // written: the stored times stay as fourteen empty strings and there are no cards.
    d->reject(); // asks to cancel the edit
    EXPECT_EQ(stored(15), members::Horario{QStringList(14, QString())});
    EXPECT_TRUE(members::leerTarjetas(*db_, 15).isEmpty());

    auto e = editMember(15);
    h = history(e.get());
    EXPECT_TRUE(h->hora(QStringLiteral("L1"))->text().isEmpty()) << "what was typed before is gone";
    h->hora(QStringLiteral("L1"))->setText(QStringLiteral("09:00"));
    h->pases()->setText(QStringLiteral("8"));
    h->tarjetas()->item(0, 0)->setText(QStringLiteral("CARD1"));
    // Typing into the last card row adds a blank row after it.
    ASSERT_EQ(h->tarjetas()->rowCount(), 2) << "a blank row follows for the next card";
    h->tarjetas()->item(1, 0)->setText(QStringLiteral("CARD2"));
    e->accept();
    EXPECT_FALSE(e->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
    const members::Horario s = stored(15);
    // The test expects the time typed in L1 at index 2 of horas.
    EXPECT_EQ(s.horas.value(2), QStringLiteral("09:00"));
    EXPECT_EQ(s.pases, 8);
    const QList<members::Tarjeta> cards = members::leerTarjetas(*db_, 15);
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].pin, QStringLiteral("CARD1"));

    // the other member's rows stay apart; removing times and a card on the next save
    auto f = editMember(15);
    h = history(f.get());
    EXPECT_EQ(h->hora(QStringLiteral("L1"))->text(), QStringLiteral("09:00"));
    asker.answers = {controls::Button::Yes};
    // With Yes, borrarClick clears the times on the page. Blanking card row 0 then removes CARD1
    // when the member is saved.
    h->borrarClick();
    EXPECT_EQ(asker.asked.last(), QStringLiteral("¿Eliminar restricciones horarias socio en curso?"));
    EXPECT_TRUE(h->hora(QStringLiteral("L1"))->text().isEmpty());
    h->tarjetas()->item(0, 0)->setText(QString());
    f->accept();
    EXPECT_TRUE(stored(15).horas.join(QString()).isEmpty());
    EXPECT_EQ(stored(15).pases, 8) << "the allowed accesses stay";
    ASSERT_EQ(members::leerTarjetas(*db_, 15).size(), 1);
    EXPECT_EQ(members::leerTarjetas(*db_, 15)[0].pin, QStringLiteral("CARD2"));
    // Member 16's cards are not touched by member 15's save.
    EXPECT_TRUE(members::leerTarjetas(*db_, 16).isEmpty());
}

TEST_P(History, ARefusedTimesRowStopsTheWholeSave)
{
    members::guardarHorario(*db_, 15, members::Horario{QStringList(14, QStringLiteral("10:00")), 2, 0});
    // A second connection edits member 15's times row and holds it, so the dialog's own write of
    // that row is refused.
    auto other = connect();
    engine::Table held(*other, QStringLiteral("restric.db"));
    held.open();
    ASSERT_TRUE(held.findKey({15.0}));
    held.edit(); // another workstation is on the member's times

    auto d = editMember(15);
    members::HistoriaSocio *h = history(d.get());
    dm().alumnos->field(QStringLiteral("Nombre")).setValue(QStringLiteral("PEREZ LOPEZ"));
    h->hora(QStringLiteral("L1"))->setText(QStringLiteral("09:00"));
    h->tarjetas()->item(0, 0)->setText(QStringLiteral("CARD1"));
    // Accept fails as a whole: the dialog stays open, the name change is not written, and the
    // stored times and cards keep their earlier values.
    d->accept();
    EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
    EXPECT_FALSE(asker.told.isEmpty()) << "and says why";
    engine::Table al(*db_, QStringLiteral("alumnos.db"));
    al.open();
    ASSERT_TRUE(al.findKey({15.0}));
    EXPECT_EQ(al.field(QStringLiteral("Nombre")).asString(), QStringLiteral("PEREZ")) << "the member is not written";
    EXPECT_EQ(stored(15).horas.value(2), QStringLiteral("10:00"));
    EXPECT_TRUE(members::leerTarjetas(*db_, 15).isEmpty());

    // once the other workstation lets go, the same Aceptar writes everything
    held.cancel();
    // Once the row is released, accepting the same dialog again writes the member, the times and
    // the card together.
    d->accept();
    EXPECT_FALSE(d->isVisible()) << asker.told.join(QLatin1Char('|')).toStdString();
    al.refresh();
    ASSERT_TRUE(al.findKey({15.0}));
    EXPECT_EQ(al.field(QStringLiteral("Nombre")).asString(), QStringLiteral("PEREZ LOPEZ"));
    EXPECT_EQ(stored(15).horas.value(2), QStringLiteral("09:00"));
    EXPECT_EQ(members::leerTarjetas(*db_, 15).size(), 1);
}

TEST_P(History, ListsAndTimesFollowTheMemberWhenWalking)
{
    addRow(dm().apena, {{"Serie", QStringLiteral("A")}, {"Factura", 1.0}, {"Cliente", 15.0}});
    addRow(dm().apena, {{"Serie", QStringLiteral("A")}, {"Factura", 2.0}, {"Cliente", 16.0}});
    // The receipts list shows one row for member 15 and two for member 16.
    addRow(dm().apena, {{"Serie", QStringLiteral("A")}, {"Factura", 3.0}, {"Cliente", 16.0}});
    members::guardarHorario(*db_, 16, members::Horario{QStringList(14, QStringLiteral("10:00")), 2, 0});
    auto d = editMember(15);
    members::HistoriaSocio *h = history(d.get());
    EXPECT_EQ(h->recibos()->model()->rowCount(), 1);
    // The D1 time typed for member 15 is dropped when the dialog moves to member 16, which shows
    // its own stored 10:00.
    h->hora(QStringLiteral("D1"))->setText(QStringLiteral("08:00"));
    d->bproximoClick();
    EXPECT_EQ(dm().alumnos->field(QStringLiteral("Codigo")).asFloat(), 16);
    EXPECT_EQ(h->recibos()->model()->rowCount(), 2);
    EXPECT_EQ(h->hora(QStringLiteral("D1"))->text(), QStringLiteral("10:00"));
    EXPECT_TRUE(stored(15).horas.join(QString()).isEmpty()) << "walking drops what was typed";
    d->reject();
}

KESTROVA_ENGINES(History);

} // namespace
