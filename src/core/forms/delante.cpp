#include "core/forms/delante.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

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

// Raises and activates its dialog each time it shows.
class Delante : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *w = qobject_cast<QWidget *>(watched))
                QTimer::singleShot(0, w, [w] {
                    // never in front of a dialog it has opened meanwhile
                    for (QWidget *m : {QApplication::activeModalWidget(), QApplication::activeWindow()})
                        for (QWidget *p = m ? m->parentWidget() : nullptr; p; p = p->parentWidget())
                            if (p == w)
                                return;
                    w->raise();
                    w->activateWindow();
                });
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
    if (!d->findChild<Delante *>(QString(), Qt::FindDirectChildrenOnly))
        d->installEventFilter(new Delante(d));
}

} // namespace core
