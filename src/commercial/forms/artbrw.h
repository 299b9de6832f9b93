#pragma once
// Tbrwart: the articles browser and THE article picker (`selart`, `selartnombre`). Four
// orders (reference, description, barcode, family), a family panel that restricts the
// list to one family, and a toggle that shows only the articles in stock.

#include "core/forms/browse.h"

class QLineEdit;
class QPushButton;
class QToolButton;

namespace commercial {

class Tbrwart : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwart(QWidget *parent = nullptr);

    QWidget *pfamilia() const { return pfamilia_; }
    QLineEdit *mcfam() const { return mcfam_; }
    QLineEdit *mnfam() const { return mnfam_; }
    QToolButton *bfiltro() const { return bfiltro_; }

    void indiceClick() override;
    void claveChange(const QString &text) override;
    void nuevoClick() override;
    void borrarClick() override;
    void DBGrid1DblClick() override;
    // F5: Referencia -> Descripción -> Cod.Barras -> Referencia ("Familias" goes to Referencia).
    void siguienteIndice();
    // Leaving the family code; false when the family does not exist.
    bool mcfamExit();
    void bfamClick();
    void bfiltroClick(bool on);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rangoFamilia(const QString &codigo);
    QWidget *pfamilia_ = nullptr;
    QLineEdit *mcfam_ = nullptr;
    QLineEdit *mnfam_ = nullptr;
    QPushButton *bfam_ = nullptr;
    QToolButton *bfiltro_ = nullptr;
    QString familia_; // the family the list is restricted to (empty: none)
};

} // namespace commercial
