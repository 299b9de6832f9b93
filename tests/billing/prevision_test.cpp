// The income forecast.

#include "billing/billing.h"
#include "billing/forms/previsiondlg.h"
#include "billing/prevision.h"
#include "billing_fixture.h"
#include "core/forms/forms.h"

#include "members/forms/alum1brw.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QPushButton>

namespace {

class Forecast : public billingtest::BillingFixture {
protected:
    // Fees of musculación by periodicity (Pc 1..6): cash 10, 20, ..., 60; bank 1, 2, ..., 6.
    void SetUp() override
    {
        BillingFixture::SetUp();
        if (IsSkipped())
            return;
        // Row P1 of prea gets cash fee Pe_p = 10 × p and bank fee Pd_p = p for periodicities 1 to
        // 6.
        engine::Table *prea = dm().prea;
        ASSERT_TRUE(prea->locate(QStringLiteral("Codigo"), QStringLiteral("P1")));
        prea->edit();
        for (int p = 1; p <= 6; ++p) {
            prea->field(QStringLiteral("Pe%1").arg(p)).setAsFloat(10.0 * p);
            prea->field(QStringLiteral("Pd%1").arg(p)).setAsFloat(p);
        }
        prea->post();
    }
    // Every way of payment (E, B, other) × periodicity 0..7 × active or not; a negative
    // discount of 5 gives every member a fee, also those of no periodicity.
    void socios()
    {
        // 3 ways of payment × 8 periodicities × 2 activity flags give 48 members, coded 1 to 48,
        // all with activity MUS. The discount of -5 adds 5 to every fee.
        double codigo = 0;
        for (const char *eb : {"E", "B", "X"})
            for (int pc = 0; pc <= 7; ++pc)
                for (const char *activo : {"S", "N"})
                    addRow(dm().alumnos, {{"Codigo", ++codigo}, {"Nombre", QStringLiteral("SOCIO %1").arg(codigo)},
                                          {"Eb", eb}, {"Pc", double(pc)}, {"Activo", activo}, {"Acti1", "MUS"},
                                          {"Dto1", -5.0}});
    }
};

} // namespace

TEST_P(Forecast, FeesAddUpByWayOfPaymentAndPeriodicityAndEveryMemberCounts)
{
    socios();
    const billing::Prevision p = billing::prevision(dm());
    for (int i = 0; i < billing::NumPeriodos; ++i) {
        SCOPED_TRACE(i);
        // For each periodicity there are two "E" members (active and not), so the sum is 2 × (fee
        // + 5). Example: i = 0 gives 2 × (10 + 5) = 30. "X" members add to neither side.
        EXPECT_DOUBLE_EQ(p.efectivo.sumas[i], 2 * (10.0 * (i + 1) + 5));
        EXPECT_DOUBLE_EQ(p.banco.sumas[i], 2 * ((i + 1) + 5.0));
    }
    // Pc 0 and 7 count as members but add to no sum and no total.
    EXPECT_EQ(p.efectivo.socios, 16);
    EXPECT_EQ(p.banco.socios, 16);
    // Cash: 2 × (10 + … + 60 = 210, plus 6 × 5 = 30) = 480. Bank: 2 × (21 + 30) = 102.
    EXPECT_DOUBLE_EQ(p.efectivo.total(), 2 * (210 + 30));
    EXPECT_DOUBLE_EQ(p.banco.total(), 2 * (21 + 30));
}

TEST_P(Forecast, TheDialogShowsEveryFigureAndTheMemberBrowserKeepsItsPlace)
{
    socios();
    engine::Table *alumnos = dm().alumnos;
    alumnos->setIndexName(QStringLiteral("INOMBRE"));
    ASSERT_TRUE(alumnos->locate(QStringLiteral("Codigo"), 20.0));
    billing::Tdlgprevision d;
    d.findChild<QPushButton *>(QStringLiteral("Button1"))->click();
    // The figures follow 2 × (fee + 5): cash 30 (p = 1) and 130 (p = 6); bank 14 (p = 2) and 20 (p
    // = 5).
    EXPECT_EQ(d.resultado(QStringLiteral("efectivomensual"))->text(), QStringLiteral("30,00"));
    EXPECT_EQ(d.resultado(QStringLiteral("efectivosemanal"))->text(), QStringLiteral("130,00"));
    EXPECT_EQ(d.resultado(QStringLiteral("bancobimensual"))->text(), QStringLiteral("14,00"));
    EXPECT_EQ(d.resultado(QStringLiteral("bancoanual"))->text(), QStringLiteral("20,00"));
    EXPECT_EQ(d.resultado(QStringLiteral("totalefectivo"))->text(), QStringLiteral("480,00"));
    EXPECT_EQ(d.resultado(QStringLiteral("totalbanco"))->text(), QStringLiteral("102,00"));
    // Member counts are shown with two decimals as well.
    EXPECT_EQ(d.resultado(QStringLiteral("nefectivo"))->text(), QStringLiteral("16,00"));
    EXPECT_EQ(d.resultado(QStringLiteral("nbanco"))->text(), QStringLiteral("16,00"));
    // Computing the forecast leaves the member table on its index and on member 20.
    EXPECT_EQ(alumnos->indexName(), QStringLiteral("INOMBRE"));
    EXPECT_EQ(alumnos->field(QStringLiteral("Codigo")).asFloat(), 20);
}

TEST_P(Forecast, AnEmptyMemberTableShowsZeroEverywhere)
{
    billing::registerBilling();
    EXPECT_TRUE(core::hasDialog(QStringLiteral("Tdlgprevision")));
    billing::Tdlgprevision d;
    d.Button1Click();
    const auto labels = d.findChildren<QLabel *>();
    int valores = 0;
    for (QLabel *l : labels)
        if (l->alignment() & Qt::AlignRight) {
            ++valores;
            EXPECT_EQ(l->text(), QStringLiteral("0,00")) << l->objectName().toStdString();
        }
    // The dialog has 16 right-aligned value labels, and with no members every one shows "0,00".
    EXPECT_EQ(valores, 16);
}

TEST_P(Forecast, TheMemberBrowserOpensIt)
{
    billing::registerBilling();
    members::Tbrwalum1 w;
    w.show();
    auto *boton = w.findChild<QToolButton *>(QStringLiteral("prevision"));
    ASSERT_TRUE(boton->isEnabled());
    QString abierto;
    // The zero-delay timer fires once the modal dialog's loop runs. It records the dialog's name
    // and rejects it, so click() returns.
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            abierto = d->objectName();
            d->reject();
        }
    });
    boton->click();
    EXPECT_EQ(abierto, QStringLiteral("Tdlgprevision"));
}

KESTROVA_ENGINES(Forecast);
