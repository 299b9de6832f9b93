#pragma once
// Families and brands: two small code tables with a picture per record. One browse
// declaration and one dialog serve both.

#include "core/forms/browse.h"
#include "core/forms/dialog.h"

namespace controls {
class DBEdit;
}

namespace commercial {

class PictureView;

// Tbrwfam (families, picks `selfamilia`) and Tbrwmarca (brands, picks `selmarca`).
core::BrowseSetup famBrowseSetup();
core::BrowseSetup marcaBrowseSetup();

// Tdlgfam and Tdlgmarca: code, name, picture file name and its viewer; the family's adds
// "Venta en Internet".
class Tdlgfam : public core::TWndDatos {
    Q_OBJECT
public:
    enum class Kind { Familia, Marca };
    explicit Tdlgfam(Kind kind, QWidget *parent = nullptr);

    PictureView *imagen() const { return imagen_; }
    void babrirClick();
    void bborrarClick();

protected:
    void done(int r) override;

private:
    controls::DBEdit *vfoto_ = nullptr;
    PictureView *imagen_ = nullptr;
};

void registerFamilies();

} // namespace commercial
