#pragma once
// "Histórico de cobros de socios": the collections of the member of the pending entry the
// desk stood on. The window narrows the shared collections table to that member itself
// (`mostrarSocio`) and gives the table back as it found it when it closes.

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace controls {
class DBGrid;
class DBNavigator;
}

namespace billing {

class Tbrwcoba : public QWidget {
    Q_OBJECT
public:
    explicit Tbrwcoba(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;
    QPushButton *bsalir = nullptr, *borrar = nullptr, *irecibo = nullptr;
    controls::DBGrid *DBGrid1 = nullptr;
    controls::DBNavigator *navegador = nullptr;

    // Lists the collections of that member only.
    void mostrarSocio(double socio, const QString &nombre);
    // Deletes the current collection after asking; its entry, receipt and cash-book line stay.
    void borrarClick();
    // Puts the member table on the collection's member; nothing is printed.
    void ireciboClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
};

} // namespace billing
