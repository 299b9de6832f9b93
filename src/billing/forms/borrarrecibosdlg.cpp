/*
 * Asks for a range of series "A" receipt numbers and deletes them together with what is booked for
 * them. Button1Click checks both edits and has contarBorrado count what would go and what stays.
 * It refuses when contarBorrado gives a reason, and otherwise asks for confirmation showing the
 * counts. Only then does it run borrarRecibos inside core::enReserva with a description of the
 * range. Afterwards the open receipt, pending, collection and cash-book tables are refreshed.
 */
#include "billing/forms/borrarrecibosdlg.h"

#include "billing/borrarrecibos.h"
#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/reserva.h"
#include "engine/table.h"
#include "engine/transaction.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace billing {

namespace {

// The only series offered. Customers' documents with the same numbers are told apart inside
// contarBorrado and borrarRecibos.
const QString kSerie = QStringLiteral("A");

// The receipt number typed in an edit; false (after telling which) when it is not one.
bool numero(QLineEdit *edit, const QString &etiqueta, double &out)
{
    bool ok = false;
    const qlonglong n = edit->text().trimmed().toLongLong(&ok);
    // Accepts only a whole number of zero or more after trimming. "12" gives 12, while "12.5",
    // "-3" or an empty edit are refused, with the focus and selection put back on the edit for
    // retyping. The value is handed out as a double because the counting and deletion routines
    // take numbers that way.
    if (!ok || n < 0) {
        controls::Asker::instance().tell(
            QStringLiteral("\"%1\" debe ser un número de recibo (un número entero).").arg(etiqueta),
            QStringLiteral("Aviso"), controls::Icon::Warning);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    out = double(n);
    return true;
}

} // namespace

Tdlgborrarrecibos::Tdlgborrarrecibos(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tdlgborrarrecibos"));
    setWindowTitle(QStringLiteral("Borrar recibos"));
    auto *form = new QFormLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    form->addRow(QStringLiteral("Desde"), Edit1);
    form->addRow(QStringLiteral("Hasta"), Edit2);
    Button1 = new QPushButton(QStringLiteral("Proceder"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(Button1, 0, Qt::AlignRight);
    connect(Button1, &QPushButton::clicked, this, &Tdlgborrarrecibos::Button1Click);
}

void Tdlgborrarrecibos::Button1Click()
{
    double desde = 0, hasta = 0;
    // The second edit is checked only when the first one passed, so at most one message is shown.
    if (!numero(Edit1, QStringLiteral("Desde"), desde) || !numero(Edit2, QStringLiteral("Hasta"), hasta))
        return;
    core::Tdm1 &dm = *core::dm1;
    controls::Asker &asker = controls::Asker::instance();
    // Used both in the "nothing to delete" message and in the reservation description, for example
    // "serie A del 10 al 20".
    const QString intervalo = QStringLiteral("serie %1 del %2 al %3")
                                  .arg(kSerie)
                                  .arg(qlonglong(desde))
                                  .arg(qlonglong(hasta));
    try {
        // Everything numbered in the range goes, also what a receipt deleted before left;
        // customers' invoices and tickets of those numbers stay.
        const BorradoRecibos b = contarBorrado(dm, kSerie, desde, hasta);
        // A non-empty reason means nothing at all is deleted. The reason is shown after the
        // sentence saying no receipt was deleted.
        if (!b.noSePuede.isEmpty()) {
            asker.tell(QStringLiteral("No se ha borrado ningún recibo. ") + b.noSePuede, QStringLiteral("Aviso"),
                       controls::Icon::Warning);
            return;
        }
        // The note about customers' documents that stay is added only when some do stay. It is
        // appended to both the empty-range message and the confirmation.
        const QString quedan =
            b.quedan.vacio()
                ? QString()
                : QStringLiteral(" Los de facturas de clientes con esos números no se borran: quedan %1 recibos, "
                                 "%2 pendientes, %3 cobros y %4 apuntes de caja.")
                      .arg(b.quedan.recibos)
                      .arg(b.quedan.pendientes)
                      .arg(b.quedan.cobros)
                      .arg(b.quedan.apuntes);
        // With nothing to delete the dialog still closes as accepted, since the range itself was
        // valid.
        if (b.vacio()) {
            asker.tell(QStringLiteral("No hay recibos, pendientes, cobros ni apuntes de caja de la ") + intervalo
                           + QLatin1Char('.') + quedan,
                       QStringLiteral("Aviso"), controls::Icon::Information);
            accept();
            return;
        }
        // No is the default button, so pressing Enter alone does not delete anything.
        if (asker.ask(QStringLiteral("Se van a borrar de la serie %1, del %2 al %3: %4 recibos, %5 pendientes, "
                                     "%6 cobros y %7 apuntes de caja.%8 ¿Continuar?")
                          .arg(kSerie)
                          .arg(qlonglong(desde))
                          .arg(qlonglong(hasta))
                          .arg(b.recibos)
                          .arg(b.pendientes)
                          .arg(b.cobros)
                          .arg(b.apuntes)
                          .arg(quedan),
                      QStringLiteral("Confirmación"), controls::Icon::Question,
                      {controls::Button::Yes, controls::Button::No}, controls::Button::No)
            != controls::Button::Yes)
            return;
        // borrarRecibos runs only here, after the count and the confirmation, and inside the
        // reservation described by the range.
        core::enReserva(dm.database(), core::Reserva{QStringLiteral("el borrado de los recibos de la ") + intervalo, {}, {}},
                        [&] { borrarRecibos(dm, kSerie, desde, hasta); });
    } catch (const engine::DbError &e) {
        // A database error from either the count or the deletion is reported here. The dialog
        // stays open and the tables are not refreshed.
        asker.tell(engine::failureText(QStringLiteral("No se ha borrado ningún recibo."), e), QStringLiteral("Error"),
                   controls::Icon::Critical);
        return;
    }
    // Only tables that exist and are active are refreshed, so the screens showing them lose the
    // deleted rows.
    for (engine::Table *t : {dm.pena, dm.penda, dm.coba, dm.caixa})
        if (t && t->active())
            t->refresh();
    accept();
}

} // namespace billing
