#pragma once
// The fitness windows' tests: the member fixture with short builders for exercises and
// routines, and a runner for the modal dialog a click opens.

#include "members_fixture.h"
#include "core/forms/browse.h"
#include "core/forms/dialog.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTimer>
#include <functional>

namespace memberstest {

class FitnessFixture : public MembersFixture {
protected:
    // Opens the browse window of the class in the main area.
    template <class W>
    W *open(const QString &className)
    {
        core::abrirventana(className, false);
        auto *sub = area()->activeSubWindow();
        return sub ? qobject_cast<W *>(sub->widget()) : nullptr;
    }

    // Runs `click`; `inside` acts on the modal dialog it opens (which it must close).
    template <class D>
    bool whileOpen(const std::function<void()> &click, const std::function<void(D *)> &inside)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = true;
            inside(d);
            if (d->isVisible())
                d->reject();
        });
        click();
        return seen;
    }

    void addExercise(double code, const QString &name)
    {
        addRow(dm().ejer, {{"Codigo", code}, {"Nombre", name}});
    }
    void addRoutine(double code, const QString &name)
    {
        addRow(dm().rutinas, {{"Codigo", code}, {"Nombre", name}});
    }
    // A routine line written straight into the table (not through the routine's detail).
    void addRoutineLine(double routine, double exercise, const QString &name, double tiempo, double serie, double repet,
                        double carga)
    {
        engine::Table t(*db_, QStringLiteral("lrutinas.db"));
        t.open();
        t.append();
        t.field(QStringLiteral("Codigo")).setValue(routine);
        t.field(QStringLiteral("Ejer")).setValue(exercise);
        t.field(QStringLiteral("Nombre")).setValue(name);
        t.field(QStringLiteral("Tiempo")).setValue(tiempo);
        t.field(QStringLiteral("Serie")).setValue(serie);
        t.field(QStringLiteral("Repet")).setValue(repet);
        t.field(QStringLiteral("Carga")).setValue(carga);
        t.post();
    }
    // Rows of a table whose `field` equals `value`, read from the database.
    int countRows(const QString &file, const QString &field, double value)
    {
        engine::Table t(*db_, file);
        t.open();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            if (t.field(field).asFloat() == value)
                ++n;
        return n;
    }
};

} // namespace memberstest
