#pragma once
// The purchase delivery notes browser (Tbrwcom): notes by number, supplier name or date,
// restricted to one supplier through the bar above them, with the current note's lines
// below.

#include "core/forms/browse.h"

class QLineEdit;
class QPushButton;

namespace controls {
class DBGrid;
}

namespace commercial {

core::BrowseSetup comBrowseSetup();

class Tbrwcom : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwcom(QWidget *parent = nullptr);

    QLineEdit *codpro() const { return codpro_; }
    QLineEdit *nompro() const { return nompro_; }
    controls::DBGrid *lineas() const { return lineas_; }

    // Leaving the supplier code: false when no such supplier exists.
    bool codproExit();
    void proveedorClick();
    void todosClick();

    void indiceClick() override;
    void claveChange(const QString &text) override;
    void nuevoClick() override;
    void borrarClick() override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double proveedor() const;
    void filtrar(double code);
    void limpiarFiltro();
    QWidget *barra_ = nullptr;
    QLineEdit *codpro_ = nullptr, *nompro_ = nullptr;
    controls::DBGrid *lineas_ = nullptr;
    bool placed_ = false;
};

// Registers the notes browser, the note and line dialogs and the menu entry.
void registerPurchaseNotes();

} // namespace commercial
