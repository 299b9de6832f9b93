#pragma once
// Tdlgart: the article with its prices, stock settings, family and brand, web-shop data,
// pictures and supplier prices. Tdlgart2: one picture row of an article.

#include "core/forms/dialog.h"

#include <memory>

class QPushButton;

namespace engine {
class Table;
}
namespace controls {
class DBEdit;
class DBGrid;
}

namespace commercial {

class PictureView;

class Tdlgart : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgart(QWidget *parent = nullptr);
    ~Tdlgart() override;

    QTabWidget *pc1() const { return pc1_; }
    // The dialog's own cursor on the supplier prices of the article.
    engine::Table *artp() const { return artp_.get(); }
    controls::DBGrid *gprov() const { return gprov_; }
    PictureView *imagen() const { return imagen_; }

    // Leaving "Dto" and the price edits.
    void vdtoExit();
    void precioExit();
    // The supplier grid's column rules.
    void columnaEntrada(int column);
    void columnaSalida(int column);
    void bprovClick(); // the ellipsis of the supplier column
    void bprovaddClick();
    void bprovdelClick();
    // Pictures.
    void mostrarimagen();
    void bimgaddClick();
    void bimgdelClick();

protected:
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool conDto() const;
    bool postSupplierRow();
    std::unique_ptr<engine::Table> artp_;
    QTabWidget *pc1_ = nullptr;
    controls::DBEdit *vbarras_ = nullptr;
    controls::DBEdit *vfamilia_ = nullptr;
    controls::DBEdit *vupcoste_ = nullptr;
    controls::DBEdit *vfoto_ = nullptr;
    controls::DBGrid *gprov_ = nullptr;
    PictureView *imagen_ = nullptr;
    int ultimaColumna_ = 0;
    bool redirigiendo_ = false;
};

class Tdlgart2 : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgart2(QWidget *parent = nullptr);
    PictureView *imagen() const { return imagen_; }
    void babrirClick();
    void bborrarClick();

protected:
    void done(int r) override;

private:
    controls::DBEdit *vfoto_ = nullptr;
    PictureView *imagen_ = nullptr;
};

void registerArticles();

} // namespace commercial
