#pragma once
// The sales delivery notes browser (Tbrwalb): notes of series "A" (or the counter sales,
// series "C") by number, or every note by customer name, restricted to one customer
// through the bar above them, with the current note's lines below. Notes are created,
// edited, deleted with their lines, invoiced one at a time and printed from here.

#include "core/forms/browse.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace controls {
class DBGrid;
}

namespace commercial {

core::BrowseSetup albBrowseSetup();

class Tbrwalb : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwalb(QWidget *parent = nullptr);

    QLineEdit *codcli() const { return codcli_; }
    QLineEdit *nomcli() const { return nomcli_; }
    QComboBox *tipo() const { return tipo_; }
    controls::DBGrid *albaranes() const { return lineas_; }
    QToolButton *facturar() const { return facturar_; }
    // The series the number index shows: "A", or "C" for the counter sales.
    QString serie() const;

    // Leaving the customer code: false when no such member exists.
    bool codcliExit();
    void bcliClick();
    void btodasClick();
    void facturarClick();
    void imprimiralbClick();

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
    void filtrarCliente(double code);
    bool enNota();
    void refrescar();

    QLineEdit *codcli_ = nullptr, *nomcli_ = nullptr;
    QComboBox *tipo_ = nullptr;
    QToolButton *facturar_ = nullptr, *imprimiralb_ = nullptr;
    controls::DBGrid *lineas_ = nullptr;
    bool placed_ = false;
};

// Registers the notes browser, the note and line dialogs and the menu entry.
void registerSalesNotes();

} // namespace commercial
