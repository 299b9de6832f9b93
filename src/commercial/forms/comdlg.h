#pragma once
// Purchase delivery notes: the note's dialog (Tdlgcom) with its lines, the line dialog
// (Tdlgcom1) whose OK books the line, and the sale-price question (Tdlgpvp).

#include "commercial/purchasebooking.h"
#include "core/forms/dialog.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace controls {
class DBCheckBox;
class DBDateEdit;
class DBEdit;
class DBGrid;
}

namespace commercial {

// "Cambiar pvp": the article's figures now and after the purchase; only the new sale
// price can be typed. "Cambiar" accepts, "No cambiar" (and Esc) rejects.
class Tdlgpvp : public QDialog {
    Q_OBJECT
public:
    explicit Tdlgpvp(const PreguntaPvp &p, QWidget *parent = nullptr);
    // The sale price typed (the line's price unless changed).
    double nuevoPvp() const;

protected:
    void done(int r) override;

private:
    QLineEdit *vpvp_ = nullptr;
};

class Tdlgcom1 : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgcom1(QWidget *parent = nullptr);

    // The checks run when the user leaves each edit; false where the focus went back.
    bool vrefExit();
    bool vrefpExit();
    void vdtoExit();
    void vprecioExit();

protected:
    void showEvent(QShowEvent *e) override;
    bool closeRecord(int r) override;

private:
    LineaAnterior antes_;
    double precioAlEntrar_ = 0;
    controls::DBEdit *vref_ = nullptr, *vrefp_ = nullptr, *vcantidad_ = nullptr, *vprecio_ = nullptr,
                     *vdto_ = nullptr, *vpcoste_ = nullptr;
    bool shown_ = false;
};

class Tdlgcom : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgcom(QWidget *parent = nullptr);

    controls::DBGrid *lineas() const { return grid_; }
    // Entering the lines: the note is saved first, so that it exists before its lines.
    bool entrarLineas();
    bool valbaranExit();
    void masClick();
    void editarClick();
    void menosClick();
    void borrarlinea();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;

private:
    bool facturado() const;
    bool tieneLineas() const;
    controls::DBEdit *vproveedor_ = nullptr, *valbaran_ = nullptr;
    controls::DBDateEdit *vfecha_ = nullptr;
    controls::DBGrid *grid_ = nullptr;
    QPushButton *bproveedor_ = nullptr, *mas_ = nullptr, *menos_ = nullptr, *editar_ = nullptr;
    controls::DBCheckBox *vstock_ = nullptr, *vpedidos_ = nullptr;
    bool shown_ = false;
};

} // namespace commercial
