#pragma once
// Opening browse windows and edit dialogs by class name: one browse window per class as
// a child of the main window, or a modal picker that hands the chosen key back; edit
// dialogs created, centred, run modally and freed.

#include <QString>
#include <QStringList>
#include <functional>

class QMdiArea;
class QWidget;
class QDialog;

namespace core {

class Twndbrowers;

// The main window's child-window area (set by the main window; tests may set their own).
void setMainArea(QMdiArea *area);
QMdiArea *mainArea();

// Browse window classes and edit dialog classes, registered by the subsystems.
void registerBrowse(const QString &className, std::function<QWidget *()> create);
void registerDialog(const QString &className, std::function<QDialog *()> create);
bool hasBrowse(const QString &className);
bool hasDialog(const QString &className);
// The registered class names, sorted.
QStringList browseClasses();
QStringList dialogClasses();

// Opens the browse window of the class or brings the open one to the front. With pick,
// the open one is closed and a new window runs as a modal picker; the call returns when
// the user has picked (or closed it).
void abrirventana(const QString &className, bool pick);

// The open (not picking) window of the class, nullptr when none is open.
QWidget *ventanaAbierta(const QString &className);

// Creates the dialog of the class without running it (nullptr when none is registered).
QDialog *makeDialog(const QString &className);

// Creates the dialog, centres it, runs it modally, frees it and returns the modal result.
int abrirdialogo(const QString &className);

// The form class a window was opened as (empty for others).
QString formClass(const QWidget *w);

} // namespace core
