#pragma once
// Activities ("Actividades - Clases") and their price tables ("Precios actividades"):
// browse windows that double as the pickers of `selacti` and `selprecio`.

#include "core/forms/brwstd.h"

namespace members {

// A browse window on a table keyed by a text code the user types.
class TextCodeBrowser : public core::Twndbrowers {
    Q_OBJECT
public:
    using core::Twndbrowers::Twndbrowers;
    // New records are typed in code order.
    void nuevoClick() override;
    // A record that others still use is deleted only when the user says so.
    void borrarClick() override;

protected:
    // The question asked before deleting a record in use (empty: not in use).
    virtual QString inUseQuestion() { return QString(); }
};

class Tbrwacti : public TextCodeBrowser {
    Q_OBJECT
public:
    explicit Tbrwacti(QWidget *parent = nullptr);

protected:
    QString inUseQuestion() override;
};

class Tbrwprec : public TextCodeBrowser {
    Q_OBJECT
public:
    explicit Tbrwprec(QWidget *parent = nullptr);

protected:
    QString inUseQuestion() override;
};

// The six periodicities in the order of the price columns.
QStringList periodicityTitles();

} // namespace members
