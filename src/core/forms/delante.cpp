#include "core/forms/delante.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace core {

QWidget *ventanaDelante()
{
    // (a window closed and waiting to be freed is no home for a new dialog)
    for (QWidget *w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (w && w->isVisible())
            return w;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("wndprincipal"))
            return w; // the main window
    return nullptr;
}

namespace {

// what marks a dialog that raises itself as it shows, and the owner of the filter for all
constexpr const char *kDelante = "kestrova_delante";
constexpr const char *kDelanteSiempre = "kestrova_delante_siempre";

// Raises and activates a window once it is shown, unless it has opened a dialog meanwhile.
void alFrente(QWidget *w)
{
    QTimer::singleShot(0, w, [w] {
        for (QWidget *m : {QApplication::activeModalWidget(), QApplication::activeWindow()}) {
            if (!m || m == w)
                continue;
            for (QWidget *p = m->parentWidget(); p; p = p->parentWidget())
                if (p == w)
                    return;
            if (QWindow *h = m->windowHandle())
                for (QWindow *t = h->transientParent(); t; t = t->transientParent())
                    if (t == w->windowHandle())
                        return;
        }
        w->raise();
        w->activateWindow();
    });
}

// Raises and activates its dialog each time it shows.
class Delante : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *w = qobject_cast<QWidget *>(watched))
                alFrente(w);
        return false;
    }
};

// Gives every dialog that shows without a parent the window it was opened from.
class DelanteSiempre : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        // dialogs, and windows shown as dialogs (a browse window opened to pick from)
        auto *d = static_cast<QWidget *>(watched);
        if (!d->isWindow() || d->parentWidget() || d->property(kDelante).toBool()
            || !(qobject_cast<QDialog *>(d) || d->windowType() == Qt::Dialog))
            return false;
        // the show event comes before the desktop maps the window: it is mapped over its owner
        QWidget *front = ventanaDelante();
        QWindow *h = d->windowHandle();
        if (front && front != d && h && !h->transientParent() && front->window()->windowHandle())
            h->setTransientParent(front->window()->windowHandle());
        alFrente(d);
        return false;
    }
};

} // namespace

void delanteDe(QDialog *d, QWidget *owner)
{
    if (!d)
        return;
    if (!d->parentWidget()) {
        QWidget *front = owner ? owner->window() : ventanaDelante();
        if (front && front != d && !d->isAncestorOf(front))
            d->setParent(front, d->windowFlags() | Qt::Dialog);
    }
    if (!d->property(kDelante).toBool()) {
        d->setProperty(kDelante, true);
        d->installEventFilter(new Delante(d));
    }
}

void delanteSiempre(QObject *owner)
{
    if (owner && !owner->property(kDelanteSiempre).toBool()) {
        owner->setProperty(kDelanteSiempre, true);
        qApp->installEventFilter(new DelanteSiempre(owner));
    }
}

} // namespace core
