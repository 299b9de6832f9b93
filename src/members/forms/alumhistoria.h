#pragma once
// The member dialog's pages beside the member record: receipts, invoices with their
// delivery notes and lines, passes and accesses, collections, and the access times with
// the messages; and the additional cards in the header. The lists follow the member the
// dialog stands on; the times and cards typed are written with the member on Aceptar and
// dropped on Cancel or when the dialog walks to another member.

#include "core/forms/dialog.h"
#include "members/historia.h"

#include <QObject>

class QComboBox;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace controls {
class DBGrid;
}

namespace members {

class HistoriaSocio : public QObject {
    Q_OBJECT
public:
    // Fills the pages p3..p7 of the member dialog's page control and the cards box.
    HistoriaSocio(QTabWidget *pages, QWidget *cardsBox, QWidget *dialog);

    // Reads the current member's times and cards again (what was typed is dropped).
    void reload();
    // Writes the times and cards of member `code`: a step of the member's save transaction.
    void save(double code);

    void nuevoClick();  // "Mas"
    void menosClick();  // "Menos"
    void editarClick(); // "Editar": the pass dialog
    void borrarClick(); // "Suprimir restricciones horaria"
    void seriesClick();

    QTableWidget *tarjetas() const { return cards_; }
    QLineEdit *hora(const QString &field) const;
    QLineEdit *pases() const { return pases_; }
    QComboBox *series() const { return series_; }
    controls::DBGrid *recibos() const { return recibos_; }
    controls::DBGrid *facturas() const { return facturas_; }

private:
    void buildPages(QTabWidget *pages);
    void addBlankCard();
    Horario typedTimes() const;
    QList<Tarjeta> typedCards() const;

    QWidget *dialog_;
    QTableWidget *cards_ = nullptr;
    QList<QLineEdit *> horas_;
    QLineEdit *pases_ = nullptr, *utilizados_ = nullptr;
    QComboBox *series_ = nullptr;
    controls::DBGrid *recibos_ = nullptr, *facturas_ = nullptr;
};

// "Editar bonos socios": one pass of the member.
class Tdlgeditarbonos : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgeditarbonos(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace members
