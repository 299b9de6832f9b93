#pragma once
// Small pieces the shop's screens share: bound edits and buttons named by their field,
// the warning box, running a dataset step that may fail, and field checks that run once
// the focus has settled.

#include "commercial/ventas.h"
#include "controls/asker.h"
#include "controls/dbdateedit.h"
#include "controls/dbedit.h"
#include "engine/errors.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <initializer_list>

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

// The same for a step of a booking: what was not done goes before the reason.
inline bool seguro(const QString &noHecho, const std::function<void()> &op)
{
    try {
        op();
        return true;
    } catch (const engine::Abort &) {
    } catch (const std::exception &e) {
        if (!razon(e).isEmpty())
            warn(engine::failureText(noHecho, e));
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

// The date edit of a date field, named as edit() names it.
inline controls::DBDateEdit *dateEdit(QWidget *parent, engine::DataSet *t, const char *field)
{
    auto *e = new controls::DBDateEdit(QStringLiteral("v") + QString::fromLatin1(field).toLower(), parent);
    e->bind(t, QString::fromLatin1(field));
    return e;
}

inline QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The bar that narrows a browser to one customer or supplier: a label, the code ("0": all),
// the picker button, the name (`todos` while none is chosen) and the button that lifts the
// filter. Neither button takes the focus.
struct BarraTercero {
    QWidget *barra = nullptr;
    QHBoxLayout *fila = nullptr;
    QLineEdit *codigo = nullptr;
    QLineEdit *nombre = nullptr;
    QPushButton *buscar = nullptr;
    QPushButton *quitar = nullptr;
};

struct NombresBarra {
    const char *barra, *etiqueta, *codigo, *nombre, *buscar, *textoBuscar, *quitar, *textoQuitar;
};

inline BarraTercero barraTercero(QWidget *parent, const NombresBarra &n, const QString &todos)
{
    BarraTercero b;
    b.barra = new QWidget(parent);
    b.barra->setObjectName(QString::fromLatin1(n.barra));
    b.fila = new QHBoxLayout(b.barra);
    b.codigo = new QLineEdit(QStringLiteral("0"), b.barra);
    b.codigo->setObjectName(QString::fromLatin1(n.codigo));
    b.codigo->setMaxLength(7);
    b.codigo->setMaximumWidth(80);
    b.nombre = new QLineEdit(todos, b.barra);
    b.nombre->setObjectName(QString::fromLatin1(n.nombre));
    b.nombre->setReadOnly(true);
    b.nombre->setFocusPolicy(Qt::NoFocus);
    b.buscar = button(b.barra, n.buscar, QString::fromUtf8(n.textoBuscar));
    b.quitar = button(b.barra, n.quitar, QString::fromUtf8(n.textoQuitar));
    for (QPushButton *p : {b.buscar, b.quitar})
        p->setFocusPolicy(Qt::NoFocus);
    b.fila->addWidget(new QLabel(QString::fromUtf8(n.etiqueta), b.barra));
    b.fila->addWidget(b.codigo);
    b.fila->addWidget(b.buscar);
    b.fila->addWidget(b.nombre, 1);
    b.fila->addWidget(b.quitar);
    return b;
}

// The code edit of a filter bar, seen from its owner's event filter: F2 opens the picker
// (`buscar`; the key is taken, true is returned); leaving the edit for another control of the
// program runs `salir` once the focus has settled, while the owner is still shown.
inline bool teclasCodigoTercero(QWidget *owner, QEvent *event, const std::function<void()> &buscar,
                                const std::function<void()> &salir)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
        buscar();
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            QPointer<QWidget> o(owner);
            QTimer::singleShot(0, owner, [o, salir] {
                if (o && o->isVisible())
                    salir();
            });
        }
    }
    return false;
}

// A document's lines: the grid with its "+", "-" and "Editar" buttons beside it, none of
// them taking the focus. Gives the row to add to the dialog's body.
struct BotonesLineas {
    QPushButton *mas = nullptr, *menos = nullptr, *editar = nullptr;
};

inline QHBoxLayout *lineasConBotones(QWidget *parent, QWidget *grid, BotonesLineas &b)
{
    auto *lineas = new QHBoxLayout;
    lineas->addWidget(grid, 1);
    auto *botones = new QVBoxLayout;
    b.mas = button(parent, "mas", QStringLiteral("+"));
    b.menos = button(parent, "menos", QStringLiteral("-"));
    b.editar = button(parent, "editar", QStringLiteral("Editar"));
    for (QPushButton *p : {b.mas, b.menos, b.editar}) {
        p->setFocusPolicy(Qt::NoFocus);
        botones->addWidget(p);
    }
    botones->addStretch(1);
    lineas->addLayout(botones);
    return lineas;
}

// The keyboard's way through a payment: each method paid now, then its amount, then the
// method of what stays pending, in the order given.
inline void caminoDelPago(std::initializer_list<QWidget *> orden)
{
    QWidget *antes = nullptr;
    for (QWidget *w : orden) {
        if (antes && w)
            QWidget::setTabOrder(antes, w);
        antes = w;
    }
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
