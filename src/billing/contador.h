#pragma once
// The counters of PARAMS that hold the last number used: `Reciboa` (member receipts) and
// `Remesa` (remittances). A booking that numbers takes the settings record's lock inside
// its transaction, reads the counter, numbers from it and writes the last number back
// before committing; the lock lasts until the transaction ends, so two workstations never
// give the same number.

#include <QString>

#include <memory>

namespace core {
class Tdm1;
}
namespace engine {
class Table;
}

namespace billing {

class ContadorRecibos {
public:
    // Inside an open transaction. Waits a short while for the record held by another
    // workstation, then raises the engine's "record locked" error.
    explicit ContadorRecibos(core::Tdm1 &dm, const QString &campo = QStringLiteral("Reciboa"));
    ~ContadorRecibos();

    double ultimo() const { return ultimo_; }
    // The next number; the counter moves on to it.
    double siguiente() { return ++ultimo_; }
    // Writes the counter (the last number given).
    void guardar();

    // How long a locked settings record is waited for (milliseconds).
    static inline int esperaBloqueoMs = 3000;

private:
    std::unique_ptr<engine::Table> params_;
    QString campo_;
    double ultimo_ = 0;
};

// The number a new receipt (or remittance) will probably take (shown before saving; the booking gives
// the definitive one).
double numeroProvisional(core::Tdm1 &dm, const QString &campo = QStringLiteral("Reciboa"));

} // namespace billing
