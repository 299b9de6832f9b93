#pragma once
// SMS templates: the browse window over psms.DB and its edit dialog. The window also picks a
// template for the sending screens (its code in selpsms).

#include "core/forms/brwstd.h"
#include "core/forms/dialog.h"

namespace comms {

class Tbrwpsms : public core::Tbrwstd {
    Q_OBJECT
public:
    explicit Tbrwpsms(QWidget *parent = nullptr);
    // A new template is not a pick: the picker hands back only a template chosen in the list.
    void nuevoClick() override;
};

class Tdlgpsms : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgpsms(QWidget *parent = nullptr);
};

// The text of a template picked by the user (empty when none was picked).
QString pickSmsTemplate();

void registerSmsTemplates();

} // namespace comms
