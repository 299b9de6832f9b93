#pragma once
// "Cobros pendientes": a pending member entry (page p1) or its collection (page p2). The
// page follows what the caller began: a collection being inserted shows p2; the user
// never switches pages.

#include "billing/cobros.h"
#include "core/forms/dialog.h"

class QPushButton;
class QTabWidget;
class QWidget;

namespace controls {
class DBDateEdit;
class DBEdit;
}

namespace engine {
class Table;
}

namespace billing {

// The collection being taken: a table of the caller's own on the collections, appended and
// filled before the dialog opens, so that an open collections window keeps listing its
// member's collections meanwhile; the module's collections table when none was named.
engine::Table &cobroEnCurso();
void ponCobroEnCurso(engine::Table *cobro);

class Tdlgpenda : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgpenda(QWidget *parent = nullptr);

    QTabWidget *pc = nullptr;
    QWidget *p1 = nullptr, *p2 = nullptr;
    // The pending entry.
    controls::DBEdit *vcliente = nullptr, *nomcli = nullptr, *vfactura = nullptr, *vtotal = nullptr,
                     *vpendiente = nullptr;
    controls::DBEdit *vdescripcion[4] = {};
    controls::DBDateEdit *vfecha = nullptr;
    QPushButton *bcli = nullptr;
    // The collection.
    controls::DBDateEdit *vfechacob = nullptr;
    controls::DBEdit *vimporte = nullptr, *vcomentario = nullptr, *cfpago = nullptr, *nfpago = nullptr;
    QPushButton *buscarfp = nullptr;

    bool cobrando() const;
    // The collection's table (`cobroEnCurso` when the dialog was made).
    engine::Table *cobro() const { return coba_; }
    // Leaving "Importe total" with nothing pending: the total is pending.
    void vtotalExit();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool closeRecord(int r) override;

private:
    engine::Table *coba_ = nullptr;
    double socioAlEntrar_ = 0;
    EntradaCobro entrada_; // the entry the collection was started on
    bool shown_ = false;
};

} // namespace billing
