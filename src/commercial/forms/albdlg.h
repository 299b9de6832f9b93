#pragma once
// Sales delivery notes: the note's dialog (Tdlgalb) with its lines, and the line dialog
// (Tdlgalb1) whose OK books the line with its stock and VAT band. An invoiced note opens
// read-only.

#include "commercial/ventas.h"
#include "core/forms/dialog.h"

#include <memory>

class QLabel;
class QPushButton;

namespace controls {
class DBDateEdit;
class DBEdit;
class DBGrid;
class DBNavigator;
}

namespace commercial {

class Tdlgalb1 : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgalb1(QWidget *parent = nullptr);
    ~Tdlgalb1() override;

    QLabel *stockPanel() const { return stock_; }
    // The checks run when the user leaves each edit; false where the focus went back.
    bool refExit();
    void cantidadExit();
    void brefClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool closeRecord(int r) override;

private:
    // The article of the line's reference (or barcode); the reference is replaced by the
    // article's own. Nullptr when none (told).
    engine::Table *articulo(bool avisar, Referencia *encontrada = nullptr);
    void volverAEditar(const QList<QPair<QString, QVariant>> &valores, bool nueva);

    std::unique_ptr<RegistroLineas> registro_;
    LineaVenta antes_;
    controls::DBEdit *ref_ = nullptr, *concepto_ = nullptr, *cantidad_ = nullptr;
    QLabel *stock_ = nullptr;
    bool shown_ = false;
};

class Tdlgalb : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgalb(QWidget *parent = nullptr);
    ~Tdlgalb() override;

    controls::DBGrid *lineas() const { return grid_; }
    controls::DBNavigator *navegador() const { return nav_; }
    // Entering the lines: the note is saved first, so that it exists before its lines.
    bool gridlineasEnter();
    void masClick();
    void editarClick();
    void menosClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;
    bool closeRecord(int r) override;

private:
    bool facturado() const;
    void despuesDeLinea();
    // The rules of an existing note as it comes up: the customer's tariff, the number
    // fixed, and every control off once the note is invoiced (or when only to be looked at).
    void abrirNota(bool soloMirar = false);
    // Before walking to another note: the one in hand is saved as Aceptar saves it (an
    // invoiced one is left untouched); false keeps it in hand.
    bool dejarNota();
    // After walking: the new note in edit, unless it is invoiced (then only looked at).
    void tomarNota();

    std::unique_ptr<RegistroLineas> registro_;
    controls::DBEdit *malb_ = nullptr, *mcli_ = nullptr, *mobserv_ = nullptr;
    controls::DBDateEdit *mfecha_ = nullptr;
    controls::DBGrid *grid_ = nullptr;
    controls::DBNavigator *nav_ = nullptr;
    QPushButton *bcli_ = nullptr, *mas_ = nullptr, *menos_ = nullptr, *editar_ = nullptr;
    bool shown_ = false;
    bool soloLectura_ = false;
};

} // namespace commercial
