#pragma once
// Small pieces the shop's screens share: bound edits and buttons named by their field,
// the warning box, running a dataset step that may fail, and field checks that run once
// the focus has settled.

#include "commercial/ventas.h"
#include "controls/asker.h"
#include "controls/dbedit.h"
#include "engine/errors.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>

namespace commercial::forms {

inline void warn(const QString &text)
{
    controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning);
}

// Runs a dataset step; a database error is shown, an abort (already told) is silent.
// Returns whether it went through.
inline bool runSafely(const std::function<void()> &op)
{
    try {
        op();
        return true;
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        warn(e.message());
    }
    return false;
}

// Runs a step on the datasets; the reason of a failure is told, a silent abort is not.
// Returns whether it went through.
inline bool seguro(const std::function<void()> &op)
{
    try {
        op();
        return true;
    } catch (const engine::Abort &) {
    } catch (const std::exception &e) {
        const QString r = razon(e);
        if (!r.isEmpty())
            warn(r);
    }
    return false;
}

// An edit bound to `field`, named "v" + the field in lower case.
inline controls::DBEdit *edit(QWidget *parent, engine::DataSet *t, const char *field, bool upper = false)
{
    auto *e = new controls::DBEdit(QStringLiteral("v") + QString::fromLatin1(field).toLower(), parent);
    e->bind(t, QString::fromLatin1(field));
    e->setUpperCase(upper);
    return e;
}

inline QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// True when the focus is on its way to the dialog's "cancelar".
inline bool cancelando()
{
    const QWidget *f = QApplication::focusWidget();
    return f && f->objectName() == QLatin1String("cancelar");
}

// Runs `check` when `e` has lost the focus, once the focus has settled.
inline void onLeave(QObject *owner, controls::DBEdit *e, std::function<void()> check)
{
    QObject::connect(e, &controls::DBEdit::exited, owner, [owner, check] {
        QPointer<QObject> o(owner);
        QTimer::singleShot(0, owner, [o, check] {
            if (o)
                check();
        });
    });
}

} // namespace commercial::forms
