/*
 * Builds the scanner choice dialog as four labelled lists on the SmallDialog grid: device, source,
 * mode and resolution. The device list shows each device's trimmed description with its name and
 * carries the name as item data. The saved device is preselected, or else the first entry.
 * loadChoices asks the selected device for its options and refills the other three lists, and a
 * change of device refills them again. opciones reads all four lists back.
 */
#include "origenform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace imagenes {

TOrigenForm::TOrigenForm(const QList<Dispositivo> &devices, const OpcionesEscaneo &current, QWidget *parent)
    : SmallDialog(QStringLiteral("OrigenForm"), QStringLiteral("Seleccionar origen"), parent), devices_(devices)
{
    device_ = addCombo(QStringLiteral("Dispositivo"), QStringLiteral("&Escáner"));
    source_ = addCombo(QStringLiteral("Origen"), QStringLiteral("&Origen"));
    mode_ = addCombo(QStringLiteral("Modo"), QStringLiteral("&Modo"));
    resolution_ = addCombo(QStringLiteral("Resolucion"), QStringLiteral("&Resolución (ppp)"));
    for (const Dispositivo &d : devices_)
        device_->addItem(QStringLiteral("%1 (%2)").arg(d.descripcion.trimmed(), d.nombre), d.nombre);
    // findData matches against each item's device name, so a saved device that is no longer listed
    // gives -1 and the first entry is selected instead.
    const int at = device_->findData(current.dispositivo);
    device_->setCurrentIndex(at >= 0 ? at : 0);
    // The saved source, mode and resolution are preferred only on this first fill.
    loadChoices(current.origen, current.modo, current.resolucion);
    // After a change of device, the empty keeps and the zero resolution make every list fall back
    // to the new device's own default.
    connect(device_, &QComboBox::currentIndexChanged, this, [this] { loadChoices({}, {}, 0); });
}

void TOrigenForm::loadChoices(const QString &keepSource, const QString &keepMode, int keepResolution)
{
    // When no device is selected, o stays default-constructed and no device is queried.
    OpcionesDispositivo o;
    const QString device = device_->currentData().toString();
    if (!device.isEmpty())
        fueraDelHilo([&] { opcionesDe(device, &o, nullptr); });
    // The kept text wins when the list offers it, and the device's own value is used otherwise.
    // For example, with items 75, 150 and 300 and own 150, a keep of 300 selects 300, while a keep
    // of 600 is not found and falls back to 150. If neither is listed, index -1 leaves nothing
    // selected.
    auto fill = [](QComboBox *c, const QStringList &items, const QString &keep, const QString &own) {
        c->clear();
        c->addItems(items);
        const int k = c->findText(keep.isEmpty() ? own : keep);
        c->setCurrentIndex(k >= 0 ? k : c->findText(own));
        c->setEnabled(!items.isEmpty());
    };
    fill(source_, o.origenes, keepSource, o.origen);
    fill(mode_, o.modos, keepMode, o.modo);
    QStringList dpi;
    for (int r : o.resoluciones)
        dpi << QString::number(r);
    // A resolution of 0 means no preference, so the empty keep makes the device's default
    // resolution apply.
    fill(resolution_, dpi, keepResolution > 0 ? QString::number(keepResolution) : QString(),
         QString::number(o.resolucion));
}

OpcionesEscaneo TOrigenForm::opciones() const
{
    // An empty resolution list gives empty text, which toInt turns into 0.
    return {device_->currentData().toString(), source_->currentText(), mode_->currentText(),
            resolution_->currentText().toInt()};
}

} // namespace imagenes
