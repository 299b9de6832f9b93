/*
 * A dialog that asks for four margins, each starting at 0. check reads them as whole numbers, lets
 * compruebaRecorte judge them against the picture, and keeps them only when accepted, so
 * margenes() holds the last accepted set.
 */
#include "cropform.h"

#include "controls/asker.h"

#include <QLineEdit>

namespace imagenes {

TCropForm::TCropForm(const QImage &image, QWidget *parent)
    : SmallDialog(QStringLiteral("CropForm"), QStringLiteral("Expandir - Contraer"), parent), image_(image)
{
    izquierda_ = addEdit(QStringLiteral("Izquierda"), QStringLiteral("&Izquierda"), QStringLiteral("0"));
    arriba_ = addEdit(QStringLiteral("Arriba"), QStringLiteral("&Arriba"), QStringLiteral("0"));
    derecha_ = addEdit(QStringLiteral("Derecha"), QStringLiteral("&Derecha"), QStringLiteral("0"));
    abajo_ = addEdit(QStringLiteral("Abajo"), QStringLiteral("&Abajo"), QStringLiteral("0"));
}

bool TCropForm::check()
{
    Margenes m;
    for (auto [edit, value] : {std::pair{izquierda_, &m.izquierda}, std::pair{arriba_, &m.arriba},
                               std::pair{derecha_, &m.derecha}, std::pair{abajo_, &m.abajo}}) {
        // check stops at the first field that gives no whole number.
        const auto v = whole(edit);
        if (!v)
            return false;
        *value = *v;
    }
    // When a message comes back it is shown, the dialog stays open and margenes_ keeps its
    // previous value.
    if (const auto message = compruebaRecorte(image_, m)) {
        controls::Asker::instance().tell(*message, windowTitle(), controls::Icon::Warning);
        return false;
    }
    margenes_ = m;
    return true;
}

} // namespace imagenes
