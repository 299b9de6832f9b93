#pragma once
// The counter sale (Tdlgvar) and its payment dialog (Tdlgvar1): lines by article reference,
// barcode or pass code, each booked with its stock and VAT band as it is completed; Aceptar
// opens the payment, which books the sale and prints the ticket and the invoice; the next
// sale starts at once.

#include "commercial/cobroventa.h"
#include "commercial/ventas.h"
#include "core/forms/dialog.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace controls {
class DBGrid;
class DBEdit;
}
namespace engine {
class Table;
}

namespace commercial {

// Set by the menu entry that opens the counter sale, and by each new sale.
inline bool ventacontado = false;
// The sale in hand (its note by key and its cost), named when its payment opens and booked
// by the payment dialog.
inline VentaACobrar ventaacobrar;

class Tdlgvar : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgvar(QWidget *parent = nullptr);
    ~Tdlgvar() override;

    engine::Table *lineas() const { return lalb2_.get(); }
    controls::DBGrid *grid() const { return grid_; }
    QLabel *stockPanel() const { return stock_; }
    bool validada() const { return validada_; }

    // The grid's handlers (public so that tests can follow the keyboard's way).
    void DBGrid1Enter();
    void DBGrid1Exit();
    void columnaEntrada(int column);
    void columnaSalida(int column);
    void DBGrid1EditButtonClick();
    void bborrarClick();
    void bclienteClick();
    // Posts the line in hand with its stock and band; false when it was not booked.
    bool grabaLinea();

protected:
    void done(int r) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lalb2NewRecord();
    void lalb2BeforeEdit();
    void lalb2BeforePost();
    void despuesDeGrabar(const QString &error, const QString &mensaje);
    void buscaReferencia();
    void avisaStock();
    void ponArticulo(const Referencia &r, bool recarga);
    void irAColumna(int column);
    void releer();
    bool cierraVenta(int r);
    void recuerdaVenta();
    bool enLaVenta();
    enum class Nota { Sigue, Borrada, Facturada };
    Nota comoSigueLaVenta();
    EstadoLinea estado() const;

    std::unique_ptr<engine::Table> alb_; // the sale's header (the dialog's table)
    std::unique_ptr<engine::Table> lalb2_;
    std::unique_ptr<RegistroLineas> registro_;
    std::unique_ptr<VentaAbierta> abierta_; // the sale held while it is on screen
    controls::DBGrid *grid_ = nullptr;
    QLabel *stock_ = nullptr;
    QLineEdit *vcliente_ = nullptr;
    LineaVenta antes_;
    bool validada_ = false;
    QVariantList venta_; // series and number of the note this window works on
    bool bono_ = false;
    bool grabando_ = false;
    bool redirigiendo_ = false;
    int anterior_ = 0;
    double proxlinea_ = 0;
};

class Tdlgvar1 : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgvar1(QWidget *parent = nullptr);

    void icobro1Exit();
    void imprimeticketClick();
    void imprimefraClick();
    bool reservada() const { return reservada_; }

protected:
    void showEvent(QShowEvent *e) override;
    bool closeRecord(int r) override;

private:
    bool pagaTodo() const;
    void abreSegundoPago();

    QLineEdit *cfpago1_ = nullptr, *cfpago2_ = nullptr, *icobro1_ = nullptr, *icobro2_ = nullptr;
    QPushButton *buscafp2_ = nullptr, *imprimeticket_ = nullptr, *imprimefra_ = nullptr;
    bool reservada_ = false; // booked: the dialog stays open for printing
};

void registerCounterSale();

} // namespace commercial
