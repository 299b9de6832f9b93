/*
 * A browse of payment methods over dm1->fpago that also serves as a picker. When picking with
 * core::fpagocobro set, the table uses the ccodigo or cnombre index, ranged to rows led by kCaja,
 * and searches are prefixed with kCaja. A chosen row is stored through setPicked; in that mode the
 * primary order is then restored on the chosen code before the window closes. New rows get Caja
 * set to kCaja.
 */
#include "fpagobrw.h"

#include "controls/asker.h"
#include "controls/dbgrid.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "engine/errors.h"
#include "engine/table.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

namespace members {

namespace {

core::BrowseSetup fpagoSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Formas de pago");
    s.table = core::dm1 ? core::dm1->fpago : nullptr;
    s.keyField = QStringLiteral("Codigo");
    s.numericKey = true;
    s.indexItems = {QStringLiteral("Código "), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("nom")};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Código"), 70},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 300}};
    s.dialogClass = QStringLiteral("Tdlgfpago");
    s.pickedNumber = &core::selfpago;
    return s;
}

void warn(const QString &text) { controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning); }

// The Caja value of new methods; it also leads the key of the ccodigo and cnombre searches and
// bounds their range.
const QString kCaja = QStringLiteral("S");

} // namespace

Tbrwfpag::Tbrwfpag(QWidget *parent) : core::Twndbrowers(fpagoSetup(), parent)
{
    setObjectName(QStringLiteral("brwfpag"));
}

void Tbrwfpag::indiceClick()
{
    engine::Table *t = setup_.table;
    const int item = indice_->currentIndex();
    // Only the two index items are handled; any other item leaves the order unchanged.
    if (!t || item < 0 || item > 1)
        return;
    // The kCaja-only view applies only when the browse is picking and fpagocobro is set.
    const bool cobro = pick_ && core::fpagocobro;
    try {
        if (cobro) {
            t->setIndexName(item == 0 ? QStringLiteral("ccodigo") : QStringLiteral("cnombre"));
            // A range from kCaja to kCaja keeps only rows whose first index field equals it.
            t->setRange({kCaja}, {kCaja});
        } else {
            t->setIndexName(item == 0 ? QString() : QStringLiteral("nom"));
        }
    } catch (const engine::DbError &e) {
        warn(e.message());
    }
    // The title of the active order's column turns yellow; the other gets the fixed colour.
    grid_->setTitleColor(0, item == 0 ? QColor(Qt::yellow) : controls::DataSetModel::fixedColor());
    grid_->setTitleColor(1, item == 1 ? QColor(Qt::yellow) : controls::DataSetModel::fixedColor());
    clave_->setFocus();
}

void Tbrwfpag::claveChange(const QString &text)
{
    engine::Table *t = setup_.table;
    if (!t || !t->active())
        return;
    QVariant key;
    if (indice_->currentIndex() == 1) {
        key = text;
    } else {
        // the leading digits of the text; none: code 0
        QString digits;
        for (const QChar c : text) {
            if (!c.isDigit())
                break;
            digits += c;
        }
        // Example: "12ab" searches for code 12, held as a double for the numeric key.
        key = double(digits.toLongLong());
    }
    try {
        // In that mode the search key is led by kCaja, matching the range set in indiceClick.
        if (pick_ && core::fpagocobro)
            t->findNearest({kCaja, key});
        else
            t->findNearest({key});
    } catch (const engine::DbError &) {
    } catch (const engine::Abort &) {
    }
}

void Tbrwfpag::nuevoClick()
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    int result = QDialog::Rejected;
    try {
        t->append();
        // Each new method is given Caja = kCaja before the dialog opens.
        t->field(QStringLiteral("Caja")).setValue(kCaja);
        result = runDialog();
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        warn(e.message());
    }
    // In pick mode an accepted new row becomes the pick; a cancel or an error clears it.
    if (pick_) {
        if (result == QDialog::Accepted)
            setPicked();
        else
            clearPicked();
    }
}

void Tbrwfpag::DBGrid1DblClick()
{
    if (!pick_) {
        editarClick();
        return;
    }
    engine::Table *t = setup_.table;
    if (!t)
        return;
    try {
        if (t->isEmpty())
            return;
        // The pick is stored first; the restored order is then positioned from core::selfpago.
        setPicked();
        if (core::fpagocobro) {
            // the primary order again, on the chosen method
            const double code = core::selfpago;
            t->setIndexName(QString());
            t->findKey({code});
        }
    } catch (const engine::DbError &e) {
        warn(e.message());
        return;
    } catch (const engine::Abort &) {
        return;
    }
    // The window closes only after a successful pick; an empty table, an error or an abort leaves
    // it open.
    close();
}

} // namespace members
