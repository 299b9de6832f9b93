#pragma once
// "Entidades bancarias": the centre's own bank accounts, only as a picker. A double click
// (or Enter) hands back the account's entity in `selentidadb` and its running number in
// `selbancob`, with dm1->bancosb standing on it.

#include "core/forms/browse.h"

namespace billing {

class Tbrwbancb : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwbancb(QWidget *parent = nullptr);

    // Nothing is added, changed or deleted here.
    void nuevoClick() override {}
    void editarClick() override {}
    void borrarClick() override {}
    void DBGrid1DblClick() override;
};

} // namespace billing
