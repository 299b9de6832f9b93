/*
 * Chooses the month for generating direct-debit receipts. It adds twelve month radio buttons, in
 * school-year order from October, to the base generation dialog, and `preparar` writes the run
 * type and the chosen month into `Generacion`.
 */
#include "billing/forms/genabdlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace billing {

Tdlggenab::Tdlggenab(QWidget *parent)
    : TdlgGeneracion(QStringLiteral("Generar recibos para cobro de domiciliaciones"), parent)
{
    setObjectName(QStringLiteral("Tdlggenab"));
    calendario = new QGroupBox(QStringLiteral(" Calendario "), this);
    calendario->setObjectName(QStringLiteral("calendario"));
    auto *grid = new QGridLayout(calendario);
    meses = new QButtonGroup(this);
    // The button ids equal these indexes, so id 0 is October and id 11 is September.
    static const char *const nombres[] = {"Octubre", "Noviembre", "Diciembre", "Enero", "Febrero", "Marzo",
                                          "Abril",   "Mayo",      "Junio",     "Julio", "Agosto",  "Septiembre"};
    for (int i = 0; i < 12; ++i) {
        auto *b = new QRadioButton(QString::fromLatin1(nombres[i]), calendario);
        b->setObjectName(QStringLiteral("calendario%1").arg(i));
        meses->addButton(b, i);
        // Row is `i % 6` and column is `i / 6`: October to March fill the first column, April to
        // September the second.
        grid->addWidget(b, i % 6, i / 6); // two columns
    }
    opciones()->addWidget(calendario, 0, 0);
    // The current month is chosen.
    meses->button(itemDeMes(QDate::currentDate().month()))->setChecked(true);
}

// Item 0 gives (0+9)%12+1 = 10, October. Item 3 gives 12%12+1 = 1, January. Item 11 gives 20%12+1
// = 9. Anything outside 0..11, such as the -1 of no checked button, gives 0.
int Tdlggenab::mesDeItem(int item) { return item < 0 || item > 11 ? 0 : (item + 9) % 12 + 1; }
// The inverse for months 1..12: month 10 gives 12%12 = 0, month 1 gives 3, and month 9 gives 11.
// The month is not range-checked.
int Tdlggenab::itemDeMes(int month) { return (month + 2) % 12; }

bool Tdlggenab::preparar(Generacion &g)
{
    g.tipo = TipoGeneracion::Domiciliacion;
    // `checkedId()` is -1 only when nothing is checked, which would make `mes` 0. The constructor
    // checks the current month.
    g.mes = mesDeItem(meses->checkedId());
    return true;
}

} // namespace billing
