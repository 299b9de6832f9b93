/*
 * Keeps two registries that map class names to factories, one for browse windows and one for edit
 * dialogs, and opens forms from them. Each registry is a function-local static, so it exists on
 * first use. abrirventana first searches the child-window area so that each class has one window.
 * It then creates the window and tags it with its class name in a property, which formClass and
 * ventanaAbierta read back. It either runs the window as a picker or frames it in the area.
 * abrirdialogo saves the data module's views, then creates the dialog, centres it, runs it modally
 * and frees it.
 */
#include "forms.h"

#include "core/datamodule/views.h"

#include "browse.h"
#include "delante.h"
#include "core/datamodule/globals.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace core {

namespace {
// Set by setMainArea. Being a QPointer, it reads null once the area is destroyed, and the
// functions below then fall back to top-level windows.
QPointer<QMdiArea> area;
QHash<QString, std::function<QWidget *()>> &browses()
{
    static QHash<QString, std::function<QWidget *()>> h;
    return h;
}
QHash<QString, std::function<QDialog *()>> &dialogs()
{
    static QHash<QString, std::function<QDialog *()>> h;
    return h;
}
// The property under which every created form stores the class name it was opened as.
const char *kClassProperty = "kestrovaFormClass";

// A child window closed from inside (its "Salir" button) takes its frame with it: the
// frame closes, and is freed, once the window has accepted closing.
class FrameCloser : public QObject {
public:
    // Parented to the window, so the closer is freed along with it.
    FrameCloser(QWidget *window, QMdiSubWindow *frame) : QObject(window), window_(window), frame_(frame)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window_ && event->type() == QEvent::Close) {
            QPointer<QWidget> w = window_;
            QPointer<QMdiSubWindow> f = frame_;
            // Deferred until the close has run. The frame closes only when the window is gone or
            // hidden, so a window that ignored the close keeps its frame.
            QTimer::singleShot(0, f, [w, f] {
                if (f && (!w || !w->isVisible()))
                    f->close();
            });
        }
        // Never consumes the event, so the window's own close handling still decides.
        return false;
    }

private:
    QPointer<QWidget> window_;
    QPointer<QMdiSubWindow> frame_;
};

// A child window never reaches past the main window's area: the smallest screen shows it whole.
void fitInArea(QMdiSubWindow *sub)
{
    // Example: a 1200 x 900 frame at (100, 50) in a 1000 x 700 viewport is cut to 1000 x 700, then
    // moveRight and moveBottom bring it to (0, 0).
    const QRect room = sub->mdiArea()->viewport()->rect();
    QRect g = sub->geometry();
    g.setSize(g.size().boundedTo(room.size()).expandedTo(sub->minimumSizeHint()));
    if (g.right() > room.right())
        g.moveRight(room.right());
    if (g.bottom() > room.bottom())
        g.moveBottom(room.bottom());
    // When the minimum size still exceeds the room, the top-left corner is kept in view and the
    // excess spills past the right or bottom edge.
    g.moveTopLeft(QPoint(std::max(g.left(), 0), std::max(g.top(), 0)));
    if (g != sub->geometry())
        sub->setGeometry(g);
}

} // namespace

void setMainArea(QMdiArea *a) { area = a; }
QMdiArea *mainArea() { return area; }

void registerBrowse(const QString &className, std::function<QWidget *()> create)
{
    browses().insert(className, std::move(create));
}

void registerDialog(const QString &className, std::function<QDialog *()> create)
{
    dialogs().insert(className, std::move(create));
}

bool hasBrowse(const QString &className) { return browses().contains(className); }
bool hasDialog(const QString &className) { return dialogs().contains(className); }

QStringList browseClasses()
{
    QStringList names = browses().keys();
    names.sort();
    return names;
}

QStringList dialogClasses()
{
    QStringList names = dialogs().keys();
    names.sort();
    return names;
}

QString formClass(const QWidget *w) { return w ? w->property(kClassProperty).toString() : QString(); }

void abrirventana(const QString &className, bool pick)
{
    // One window per class: bring the open one forward, or close it to make way for a picker.
    if (area) {
        // Without pick, the first match is activated and the call ends. With pick, every match is
        // closed.
        for (QMdiSubWindow *sub : area->subWindowList()) {
            if (formClass(sub->widget()) != className)
                continue;
            if (sub->isMinimized())
                sub->showNormal();
            if (!pick) {
                area->setActiveSubWindow(sub);
                sub->raise();
                return;
            }
            sub->close();
        }
    }
    // An unregistered class opens nothing.
    auto it = browses().constFind(className);
    if (it == browses().constEnd())
        return;
    // Raised before the factory runs. Each pick path that does not reach execPick lowers it again.
    if (pick)
        enseleccion = true;
    QWidget *w = nullptr;
    try {
        w = (*it)();
    } catch (...) {
        enseleccion = false; // the next window opened is not a picker
        throw;
    }
    if (!w) {
        enseleccion = false;
        return;
    }
    w->setProperty(kClassProperty, className);
    auto *browse = qobject_cast<Twndbrowers *>(w);
    if (pick) {
        // The picker runs through execPick and is never framed in the area.
        if (browse && browse->pickMode()) {
            browse->execPick();
            return;
        }
        // A window that cannot pick opens as an ordinary child window.
        enseleccion = false;
    }
    if (area) {
        // the size the screen was made for; the frame would otherwise shrink it to its layout's least
        const QSize designed = w->testAttribute(Qt::WA_Resized) ? w->size() : QSize();
        QMdiSubWindow *sub = area->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        new FrameCloser(w, sub);
        sub->setWindowTitle(w->windowTitle());
        sub->show();
        // Adds the frame's margins, measured after show as the frame size minus the window size,
        // to the designed size.
        if (designed.isValid())
            sub->resize(designed + (sub->size() - w->size()));
        fitInArea(sub);
        area->setActiveSubWindow(sub);
    } else {
        // With no area, the window becomes a top-level window that is freed when it closes.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
}

QWidget *ventanaAbierta(const QString &className)
{
    // With an area, only its child windows are searched, visible or not. Without one, only visible
    // top-level windows are searched.
    if (area) {
        for (QMdiSubWindow *sub : area->subWindowList())
            if (formClass(sub->widget()) == className)
                return sub->widget();
        return nullptr;
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && formClass(w) == className)
            return w;
    return nullptr;
}

QDialog *makeDialog(const QString &className)
{
    auto it = dialogs().constFind(className);
    if (it == dialogs().constEnd())
        return nullptr;
    QDialog *d = (*it)();
    if (d)
        d->setProperty(kClassProperty, className);
    return d;
}

int abrirdialogo(const QString &className)
{
    // Checked before the views are saved, so an unknown class touches nothing.
    if (!hasDialog(className))
        return QDialog::Rejected;
    // every table of the data module is given back as the dialog found it
    VistasDelModulo vistas;
    QDialog *d = makeDialog(className);
    if (!d)
        return QDialog::Rejected;
    delanteDe(d);
    QPointer<QDialog> alive(d); // freed with its window, should that close first
    int result = QDialog::Rejected;
    try {
        d->adjustSize();
        // Example: a 600 x 400 dialog on a screen whose free area is centred at (960, 520) is
        // moved to (660, 320).
        if (const QScreen *s = d->screen() ? d->screen() : QGuiApplication::primaryScreen()) {
            const QRect g = s->availableGeometry();
            d->move(g.center() - QPoint(d->width() / 2, d->height() / 2));
        }
        result = d->exec();
    } catch (...) {
        // On an exception from sizing or exec, the dialog is freed unless its window already freed
        // it, and the exception is rethrown.
        delete alive.data();
        throw;
    }
    delete alive.data();
    return result;
}

} // namespace core
