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
