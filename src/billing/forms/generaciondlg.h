#pragma once
// What the two receipt-generation dialogs share: the member code range with its pickers,
// the receipt date, the " Proceso " group with the member in work and the progress bar,
// and the run itself ("Generar"; Esc closes the dialog without running).

#include "billing/generacion.h"
#include "core/forms/dialog.h"

class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace core {
class RangeField;
}

namespace billing {

class TdlgGeneracion : public core::TWndDatos {
    Q_OBJECT
public:
    TdlgGeneracion(const QString &caption, QWidget *parent = nullptr);

    core::RangeField *socio1() const { return socio1_; }
    core::RangeField *socio2() const { return socio2_; }
    QDateEdit *mfecha = nullptr;
    QPushButton *mgenerar = nullptr;
    QGroupBox *proceso = nullptr;
    QLabel *etiqueta = nullptr; // the member in work ("Label3" / "Label4")
    QProgressBar *barra = nullptr;

    // The run; true when the receipts were written.
    bool mgenerarClick();
    const ResultadoGeneracion &resultado() const { return resultado_; }

protected:
    // The descendant's own settings of the run; false (after telling why) to stop.
    virtual bool preparar(Generacion &g) = 0;
    // Where the descendant puts its own controls, between the dates and the progress.
    QGridLayout *opciones() const { return opciones_; }
    void setEtiquetaName(const QString &name);
    void showEvent(QShowEvent *e) override;

private:
    core::RangeField *socio1_ = nullptr;
    core::RangeField *socio2_ = nullptr;
    QGridLayout *opciones_ = nullptr;
    ResultadoGeneracion resultado_;
    bool mostrado_ = false;
};

} // namespace billing
