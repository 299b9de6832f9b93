#pragma once
// The centre's account that presents a remittance, as both remittance screens show it:
// the entity (F2 or the button pick one of the centre's accounts) and, read-only, the
// office, check digits, account, holder, NIF and bank name of the account picked.

#include "billing/remesa.h"

#include <QObject>

class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace billing {

class PresentadorRemesa : public QObject {
    Q_OBJECT
public:
    // The controls go into `grid` from `row` on; `boton` is the picker button's name.
    PresentadorRemesa(QWidget *owner, QGridLayout *grid, int row, const QString &boton, const QString &textoBoton);

    QLineEdit *codentidad = nullptr, *codoficina = nullptr, *coddc = nullptr, *codccc = nullptr,
              *vtitular = nullptr, *vnif = nullptr, *nomentidad = nullptr;
    QPushButton *buscar = nullptr;

    // Opens the picker of the centre's accounts; true when one was picked (its data shown).
    bool elegir();
    CuentaPresentador cuenta() const;
    // Every control, to show or hide them together.
    QList<QWidget *> controles() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// True when no file has that path, or the user agrees to replace it.
bool sustituirFichero(const QString &path);

// Previews the listing of the remittance: its collections, titled "REMESA Nº " and the
// number, with the bank's name. A failure is told.
void listarRemesa(double numero, const QString &entidad, QWidget *parent);

} // namespace billing
