/*
 * Builds the resize dialog: width and height edits preset to the picture's size, an Interpolated
 * check box, and filter and destination-format lists that are enabled only while the box is
 * checked. The format list is preset to the picture's current format. When OK is pressed, check
 * parses both sizes, has compruebaTamano vet them, and stores them only when all of this passes.
 */
#include "resizeform.h"

#include "controls/asker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace imagenes {

TResizeForm::TResizeForm(const QImage &image, QWidget *parent)
    : SmallDialog(QStringLiteral("ResizeForm"), QStringLiteral("Resize"), parent)
{
    width_ = addEdit(QStringLiteral("Width"), QStringLiteral("&Width"), QString::number(image.width()));
    height_ = addEdit(QStringLiteral("Height"), QStringLiteral("&Height"), QString::number(image.height()));
    interpolated_ = new QCheckBox(QStringLiteral("&Interpolated"), this);
    interpolated_->setObjectName(QStringLiteral("Interpolated"));
    // The check box spans both grid columns on a row of its own.
    grid()->addWidget(interpolated_, grid()->rowCount(), 0, 1, 2);
    filter_ = addCombo(QStringLiteral("Filter"), QStringLiteral("&Filter"), nombresFiltros());
    format_ = addCombo(QStringLiteral("DestinationFormat"), QStringLiteral("&Destination format"),
                    {QStringLiteral("Black and white"), QStringLiteral("Gray scale 16"), QStringLiteral("Gray scale 256"),
                     QStringLiteral("Color 16"), QStringLiteral("Color 256"), QStringLiteral("True Color")});
    // The list index is used as the Formato value, so the six texts must stay in the enum's order,
    // from BlancoNegro 0 to ColorVerdadero 5.
    format_->setCurrentIndex(int(formatoDe(image)));
    auto enable = [this] {
        filter_->setEnabled(interpolated_->isChecked());
        format_->setEnabled(interpolated_->isChecked());
    };
    connect(interpolated_, &QCheckBox::toggled, this, enable);
    // This runs once now so that the lists start disabled to match the unchecked box.
    enable();
}

bool TResizeForm::interpolado() const
{
    return interpolated_->isChecked();
}

Filtro TResizeForm::filtro() const
{
    // std::max turns -1 (no selection) into the first entry. The index is read as a Filtro, so
    // nombresFiltros must list the filters in Filtro's order.
    return Filtro(std::max(0, filter_->currentIndex()));
}

Formato TResizeForm::destino() const
{
    return Formato(std::max(0, format_->currentIndex()));
}

// The width is parsed first, so a bad height is only reported once the width reads. On any
// failure, ancho_ and alto_ keep their previous values, which start at 0.
bool TResizeForm::check()
{
    const auto w = whole(width_);
    if (!w)
        return false;
    const auto h = whole(height_);
    if (!h)
        return false;
    // compruebaTamano returns a message when it rejects the size, and the dialog then stays open.
    if (const auto message = compruebaTamano(*w, *h)) {
        controls::Asker::instance().tell(*message, windowTitle(), controls::Icon::Warning);
        return false;
    }
    ancho_ = *w;
    alto_ = *h;
    return true;
}

} // namespace imagenes
