#pragma once
// The register of purchases and expenses (Tbrwfrasprov, Tdlgfraprov) and the expense
// groups (Tbrwcongi, Tdlgcongi; the group picker fills `selcongi`).

#include "core/forms/browse.h"
#include "core/forms/dialog.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace controls {
class DBGrid;
class DBEdit;
}
namespace engine {
class Table;
}

namespace commercial {

class Tbrwfrasprov : public QWidget {
    Q_OBJECT
public:
    explicit Tbrwfrasprov(QWidget *parent = nullptr);

    QLineEdit *codprov() const { return codprov_; }
    QLineEdit *nomprov() const { return nomprov_; }
    QLineEdit *talbaran() const { return talbaran_; }
    controls::DBGrid *grid() const { return grid_; }

    // Leaving the supplier code: false when the supplier does not exist.
    bool codprovExit();
    void consultarClick();
    void todosClick();
    void talbaranChange(const QString &text);
    void nuevoClick();
    void editarClick();
    void borrarClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double proveedor() const;
    engine::Table *t_;
    QLineEdit *codprov_ = nullptr, *nomprov_ = nullptr, *talbaran_ = nullptr;
    controls::DBGrid *grid_ = nullptr;
    bool shown_ = false;
};

class Tdlgfraprov : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgfraprov(QWidget *parent = nullptr);
    // Leaving "Nº Factura", "Serie" or "Descripción": false when the number is empty.
    bool checkFactura();
    void calcularcuotas();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    // A name copied from the record just found or picked.
    void copiar(engine::DataSet &from, const char *field, const char *to);
    QWidget *cabecera_ = nullptr, *pago_ = nullptr;
    QLineEdit *vproveedor_ = nullptr, *vfactura_ = nullptr, *vbase1_ = nullptr;
    bool shown_ = false;
};

core::BrowseSetup congiBrowseSetup();

// Esc in the grid closes the window.
class Tbrwcongi : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwcongi(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class Tdlgcongi : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgcongi(QWidget *parent = nullptr);
};

void registerPurchases();

} // namespace commercial
