#pragma once
// Access labels and the member's photograph, opened from the member browser:
// `Tdlgetisoc` prints the queued members' labels through the layout named in PARAMS
// `Ptaller`; `Tdlgfotoalu` shows the current member's photograph.

#include "core/forms/dialog.h"

#include <QDialog>

namespace members {

class FotoBox;

class Tdlgetisoc : public QDialog {
    Q_OBJECT
public:
    explicit Tdlgetisoc(QWidget *parent = nullptr);
    // "Imprimir": the labels of the queue, always previewed.
    void imprimirClick();
    // Deletes the current queue row after asking.
    void bborrarClick();
};

class Tdlgfotoalu : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgfotoalu(QWidget *parent = nullptr);
    FotoBox *foto1() const { return foto1_; }

private:
    FotoBox *foto1_ = nullptr;
};

// The member browser's "Imprimir etiquetas acceso": queues the members with a barcode and
// opens the label dialog; the members whose barcode is not a number are listed after it.
void etiquetasAcceso();
// The member browser's "Ver fotografia socio": the viewer, when the member has a photograph.
void verFotoSocio();

void registerLabels();

} // namespace members
