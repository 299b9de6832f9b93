/*
 * Builds the income forecast dialog and fills it. One group box holds the cash figures and one the
 * direct-debit figures, with a caption and a value label for each periodicity. Below them are the
 * two totals and the two member counts. Every value is a QLabel found again by object name, so the
 * names the constructor builds through nombre must match those Button1Click asks for. Button1Click
 * runs prevision on the data module and writes each figure formatted as money. A database error is
 * shown, and the labels keep their previous text.
 */
#include "billing/forms/previsiondlg.h"

#include "engine/money.h"
#include "billing/prevision.h"
#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "engine/errors.h"
#include "engine/values.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace billing {

namespace {

// Captions in the order of the periodicities, and where each goes on the two rows.
const char *const kPeriodos[NumPeriodos] = {"Mensual", "Bi Mensual", "Trimestral", "Semestral", "Anual", "Semanal"};
// The six periodicities fill three columns of two. The caption goes on row kFila*2 and its value
// just below. Trimestral (index 2): caption row 0, column 1, value row 1. Semanal (index 5):
// caption row 2, column 2, value row 3.
const int kFila[NumPeriodos] = {0, 1, 0, 1, 0, 1};
const int kColumna[NumPeriodos] = {0, 0, 1, 1, 2, 2};

QString importe(double v) { return engine::formatMoney(v); }

QString nombre(const QString &pago, int periodo)
{
    // A label name is the payment prefix plus the caption, lowercased and without spaces: "banco"
    // and "Bi Mensual" give "bancobimensual".
    return pago + QString::fromLatin1(kPeriodos[periodo]).remove(QLatin1Char(' ')).toLower();
}

QLabel *valor(QWidget *parent, const QString &name)
{
    // Each value shows a formatted zero until a forecast is made.
    auto *l = new QLabel(importe(0), parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(90);
    return l;
}

QGroupBox *seccion(QWidget *parent, const QString &titulo, const QString &pago)
{
    auto *box = new QGroupBox(titulo, parent);
    auto *g = new QGridLayout(box);
    for (int p = 0; p < NumPeriodos; ++p) {
        g->addWidget(new QLabel(QString::fromLatin1(kPeriodos[p]), box), kFila[p] * 2, kColumna[p]);
        g->addWidget(valor(box, nombre(pago, p)), kFila[p] * 2 + 1, kColumna[p]);
    }
    return box;
}

} // namespace

Tdlgprevision::Tdlgprevision(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tdlgprevision"));
    setWindowTitle(QStringLiteral("Previsión ingresos"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(seccion(this, QStringLiteral("EFECTIVO"), QStringLiteral("efectivo")));
    v->addWidget(seccion(this, QStringLiteral("DOMICILIACION"), QStringLiteral("banco")));
    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("TOTAL EFECTIVO"), this), 0, 0);
    g->addWidget(valor(this, QStringLiteral("totalefectivo")), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("TOTAL BANCO"), this), 1, 0);
    g->addWidget(valor(this, QStringLiteral("totalbanco")), 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Nº alumnos pago efectivo"), this), 0, 2);
    g->addWidget(valor(this, QStringLiteral("nefectivo")), 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Nº alumnos pago banco"), this), 1, 2);
    g->addWidget(valor(this, QStringLiteral("nbanco")), 1, 3);
    v->addLayout(g);
    Button1 = new QPushButton(QStringLiteral("Efectuar previsión"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    v->addWidget(Button1, 0, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this, &Tdlgprevision::Button1Click);
}

// findChild searches every descendant, including the labels inside the group boxes. A name the
// constructor never built gives null.
QLabel *Tdlgprevision::resultado(const QString &name) const { return findChild<QLabel *>(name); }

void Tdlgprevision::Button1Click()
{
    Prevision p;
    try {
        // If prevision throws, the early return leaves every label as it was.
        p = prevision(*core::dm1);
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), QStringLiteral("Error"), controls::Icon::Critical);
        return;
    }
    // The prefixes are the ones the constructor gave each section, so each part of the forecast
    // reaches its own labels.
    const std::pair<QString, const PrevisionPago *> pagos[] = {{QStringLiteral("efectivo"), &p.efectivo},
                                                               {QStringLiteral("banco"), &p.banco}};
    for (const auto &[pago, datos] : pagos) {
        for (int i = 0; i < NumPeriodos; ++i)
            resultado(nombre(pago, i))->setText(importe(datos->sumas[i]));
        // The totals are named "totalefectivo" and "totalbanco", matching the labels beside TOTAL
        // EFECTIVO and TOTAL BANCO.
        resultado(QStringLiteral("total") + pago)->setText(importe(datos->total()));
        // the counts in the amounts' format, as the centre is used to reading them
        resultado(QStringLiteral("n") + pago)->setText(importe(datos->socios));
    }
}

} // namespace billing
