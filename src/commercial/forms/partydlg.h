#pragma once
// Suppliers and customers: numbered records with name, address, tax number, telephones,
// payment method, bank account and notes, kept in one dialog shape. Tdlgpro and Tdlgcli1
// are this dialog on their table; the customer's adds its VAT type, tariff, advance
// payments and fixed payment day, and saves a new customer with the customer counter.

#include "core/forms/browse.h"
#include "core/forms/dialog.h"

class QTabWidget;

namespace commercial {

core::BrowseSetup provBrowseSetup();

class Tdlgparty : public core::TWndDatos {
    Q_OBJECT
public:
    enum class Kind { Proveedor, Cliente };
    explicit Tdlgparty(Kind kind, QWidget *parent = nullptr);
    QTabWidget *pages() const { return pc1_; }

protected:
    bool closeRecord(int result) override;

private:
    Kind kind_;
    QTabWidget *pc1_ = nullptr;
};

// Tbrwcli: "Nuevo" offers the code of PARAMS `CLIENTE` and the centre's province;
// "Copiar al portapapeles" copies the customer's address block.
class Tbrwcli : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwcli(QWidget *parent = nullptr);
    void nuevoClick() override;
    void copiarClick();
};

void registerParties();

} // namespace commercial
