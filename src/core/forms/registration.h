#pragma once
// Registering a subsystem's screens by class name: a browse window that its menu entry
// opens as a child window, and an edit dialog opened by core::abrirdialogo.

#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"

#include <QString>

namespace core {

template <class W>
void registerMenuBrowse(const QString &className)
{
    registerBrowse(className, [] { return new W; });
    Screens::instance().add(className, [className] { abrirventana(className, false); });
}

template <class D>
void registerDialogClass(const QString &className)
{
    registerDialog(className, [] { return new D; });
}

} // namespace core
