#pragma once
// Former members ("Bajas"): their browse window, with "Pasar a socios" bringing one back,
// and the dialog of one former member ("Socios de baja").

#include "core/forms/browse.h"
#include "core/forms/dialog.h"

namespace members {

class LetterTabs;

class Tbrwbajas : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwbajas(QWidget *parent = nullptr);
    LetterTabs *tabs() const { return tabs_; }
    void nuevoClick() override;
    void TabSet1Change();
    // "Pasar a socios".
    void pasarClick();

private:
    LetterTabs *tabs_ = nullptr;
};

class Tdlgbaja : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgbaja(QWidget *parent = nullptr);
    void walk(int how); // 0 first, 1 previous, 2 next, 3 last
};

} // namespace members
