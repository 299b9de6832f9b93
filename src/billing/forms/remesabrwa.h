#pragma once
// "Mantenimiento de remesas a socios": the collections of the member receipts by
// remittance. One remittance (typed in `factura`) or all; the remittance's file written
// again as "DAZAROZI.Q19" in the program folder once the presenting account is picked,
// its listing, and the undoing of a remittance (its collections pending again).

#include <QMenu>
#include <QWidget>
#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace controls {
class DBGrid;
class DBNavigator;
}
namespace engine {
class Table;
}

namespace billing {

class PresentadorRemesa;

// A popup menu with a margin on its left: the product name in white bold monospaced
// letters reading upwards over a gradient from green to dark green.
class MenuMargen : public QMenu {
    Q_OBJECT
public:
    explicit MenuMargen(QWidget *parent = nullptr);
    static constexpr int kMargen = 22;
    // Paints the margin into `r`.
    static void pintarMargen(QPainter &p, const QRect &r);

protected:
    void paintEvent(QPaintEvent *e) override;
};

class Tbrwremesaa : public QWidget {
    Q_OBJECT
public:
    explicit Tbrwremesaa(QWidget *parent = nullptr);
    ~Tbrwremesaa() override;

    QLineEdit *factura = nullptr;
    QPushButton *btodos = nullptr, *generar = nullptr, *hacerdisco = nullptr, *imprimir = nullptr;
    PresentadorRemesa *presentador = nullptr;
    QDateEdit *fechapresenta = nullptr;
    QLabel *lfecha = nullptr;
    QToolButton *borrar = nullptr, *bsalir = nullptr;
    controls::DBGrid *DBGrid1 = nullptr;
    controls::DBNavigator *dbnav = nullptr;
    MenuMargen *menug = nullptr;

    engine::Table *cobros() const { return coba_.get(); }

    void facturaExit();   // one remittance, or all for 0 or a text that is no number
    void btodosClick();   // all remittances
    void generarClick();  // shows the bank data, the date and the two buttons below
    void hacerdiscoClick(); // the file of the remittance again
    void imprimirClick();   // the listing of the remittance
    void borrarClick();     // undoes the remittance

    // Where the file goes: "DAZAROZI.Q19" in the program folder.
    static QString ficheroRegenerado();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double numero() const;
    void tell(const QString &text);

    std::unique_ptr<engine::Table> coba_;
    bool generada_ = false;
};

} // namespace billing
