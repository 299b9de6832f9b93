#pragma once
// Small builders the member screens share: a bound edit, the "..." picker button beside
// a field, a push button that keeps out of the tab order, the warning box and a database
// step whose error is shown.

#include "controls/asker.h"
#include "controls/dbedit.h"
#include "engine/errors.h"

#include <QPushButton>
#include <functional>

namespace members {

inline controls::DBEdit *dbEdit(QWidget *parent, const QString &name, engine::DataSet *ds, const QString &field,
                                bool upper = false)
{
    auto *e = new controls::DBEdit(name, parent);
    e->bind(ds, field);
    e->setUpperCase(upper);
    return e;
}

inline QPushButton *pickButton(const QString &name)
{
    auto *b = new QPushButton(QStringLiteral("..."));
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(28);
    return b;
}

inline QPushButton *barButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

inline void avisar(const QString &text)
{
    controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning);
}

// Runs a database step; an error is shown (a silent abort says nothing) and gives false.
inline bool runSafely(const std::function<void()> &op)
{
    try {
        op();
        return true;
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        avisar(e.message());
    }
    return false;
}

} // namespace members
