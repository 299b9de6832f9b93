#pragma once
// TOrigenForm ("Seleccionar origen"): the scanner, its source (flatbed or feeder), its mode and
// resolution. The device's choices are read off the window's thread.

#include "imagenes/escaner.h"
#include "smalldialog.h"

class QComboBox;

namespace imagenes {

class TOrigenForm : public SmallDialog {
public:
    TOrigenForm(const QList<Dispositivo> &devices, const OpcionesEscaneo &current, QWidget *parent = nullptr);
    // What was chosen (after OK).
    OpcionesEscaneo opciones() const;

private:
    void loadChoices(const QString &keepSource, const QString &keepMode, int keepResolution);

    QList<Dispositivo> devices_;
    QComboBox *device_, *source_, *mode_, *resolution_;
};

} // namespace imagenes
