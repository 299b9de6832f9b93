#pragma once
// The receipts printed together through the stored receipt layout: every receipt of one
// issue date, or every receipt of one member. They are read through tables of their
// own, so the receipts table and the member table the screens show keep their place.

#include <QDate>
#include <memory>

namespace core {
class Tdm1;
}
namespace engine {
class Table;
}

namespace billing {

class SeleccionRecibos {
public:
    explicit SeleccionRecibos(core::Tdm1 &dm);
    ~SeleccionRecibos();

    // The receipts of that issue date, in number order; false when there is none.
    bool deFecha(const QDate &fecha);
    // The receipts of that member, in number order; false when there is none.
    bool deSocio(double codigo);

    engine::Table &recibos() { return *recibos_; }
    engine::Table &socios() { return *socios_; }

    // Puts the member table on the current receipt's member; a member that is gone
    // leaves it empty (blank fields), never on another member.
    void socioDelRecibo();

private:
    std::unique_ptr<engine::Table> recibos_, socios_;
};

} // namespace billing
