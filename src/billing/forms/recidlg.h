#pragma once
// "Recibos socios": one member receipt of recibos.db, new (from the member browser) or
// with something still to collect (from the receipts browser). OK saves the receipt, its
// pending entry and, when "Pagado" is ticked, its cash-book line, in one booking.

#include "billing/recibos.h"
#include "core/forms/dialog.h"

#include <QVariant>
#include <QVector>
#include <memory>

class QCheckBox;
class QToolButton;

namespace controls {
class DBDateEdit;
class DBEdit;
class DBRadioGroup;
}
namespace engine {
class Table;
}

namespace billing {

class Tdlgreci : public core::TWndDatos {
    Q_OBJECT
public:
    // On the data module's receipts, put in insert or edit state by the caller.
    explicit Tdlgreci(engine::Table *pena = nullptr, QWidget *parent = nullptr);
    ~Tdlgreci() override;

    controls::DBEdit *vserie = nullptr, *vrecibo = nullptr, *valumno = nullptr, *vnombre = nullptr,
                     *vtotal = nullptr, *DBEdit1 = nullptr, *vcon = nullptr;
    controls::DBEdit *vdes[4] = {};
    controls::DBEdit *ventidad = nullptr, *voficina = nullptr, *vdc = nullptr, *vccclib = nullptr,
                     *vnombanc = nullptr;
    controls::DBDateEdit *vfecha = nullptr, *vvto = nullptr;
    controls::DBRadioGroup *paga = nullptr;
    QCheckBox *vpagado = nullptr;
    QToolButton *balu = nullptr;

    // The member of the receipt: fills name, activities and fee. False (after "Socio no
    // existe") when there is no such member.
    bool valumnoExit();
    void baluClick();
    void vtotalExit();
    void vpagadoClick();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    // An existing receipt as it stands now (a new one owes its total).
    EstadoRecibo estado();
    // An existing receipt as it stands: "Pagado" ticked only when nothing is pending, and
    // its pending amount now.
    void comoEsta();

    std::unique_ptr<engine::Table> alu_; // the members, with their activity names and fee
    bool mostrado_ = false;
    QVector<QVariant> abierto_; // the existing receipt's values once brought up to date
};

} // namespace billing
