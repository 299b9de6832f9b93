#include "keyboardrules.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

namespace core {

KeyboardRules::KeyboardRules(bool &pulsoenter, bool &pulsoescape, QObject *parent)
    : QObject(parent), pulsoenter_(pulsoenter), pulsoescape_(pulsoescape)
{
}

void KeyboardRules::install() { qApp->installEventFilter(this); }

bool KeyboardRules::isMultiLine(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QPlainTextEdit *>(p) || qobject_cast<QTextEdit *>(p))
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

bool KeyboardRules::isEditBox(QWidget *w)
{
    if (qobject_cast<QLineEdit *>(w)) {
        // the edit inside an editable combo box belongs to the combo
        return !qobject_cast<QComboBox *>(w->parentWidget());
    }
    return qobject_cast<QAbstractSpinBox *>(w) != nullptr;
}

bool KeyboardRules::isChoice(QWidget *w)
{
    if (qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
        return true;
    return qobject_cast<QLineEdit *>(w) && qobject_cast<QComboBox *>(w->parentWidget());
}

void KeyboardRules::moveFocus(QWidget *from, bool forward)
{
    QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                  forward ? Qt::NoModifier : Qt::ShiftModifier);
    QWidget *target = from;
    // The edit inside a combo or spin box hands Tab to its owner.
    if (QWidget *p = from->parentWidget(); p && (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p)))
        target = p;
    QApplication::sendEvent(target, &tab);
}

void KeyboardRules::closeActiveWindow(QWidget *from)
{
    if (QWidget *modal = QApplication::activeModalWidget()) {
        if (auto *dlg = qobject_cast<QDialog *>(modal))
            dlg->reject();
        else
            modal->close();
        return;
    }
    // A child window of the main window: close it.
    for (QWidget *p = from; p; p = p->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(p)) {
            sub->close();
            return;
        }
    }
    if (QWidget *w = from->window())
        w->close();
}

bool KeyboardRules::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *ke = static_cast<QKeyEvent *>(event);
    QWidget *focus = QApplication::focusWidget();
    // Each key press reaches the filter once per receiver up the chain: act only at the
    // widget that has the focus (or the first receiver when nothing has it).
    if (focus && watched != focus)
        return QObject::eventFilter(watched, event);

    // F1 is taken here: passed on, the press would reach the edit's parents one by one after
    // the converter is closed (the focus is nowhere for a moment), and open it again at each.
    if (ke->key() == Qt::Key_F1 && onF1) {
        if (!inF1_) {
            inF1_ = true;
            onF1();
            inF1_ = false;
        }
        return true;
    }

    // The decimal key of the numeric pad types a comma everywhere.
    if ((ke->modifiers() & Qt::KeypadModifier)
        && (ke->key() == Qt::Key_Period || ke->key() == Qt::Key_Comma || ke->key() == Qt::Key_Delete)
        && (ke->text() == QLatin1String(".") || ke->text() == QLatin1String(","))) {
        if (focus) {
            QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, ke->modifiers() & ~Qt::KeypadModifier,
                            QStringLiteral(","));
            QApplication::sendEvent(focus, &comma);
        }
        return true;
    }

    if (!focus)
        return false;
    if (isMultiLine(focus))
        return false;

    if (isEditBox(focus)) {
        pulsoenter_ = false;
        pulsoescape_ = false;
        switch (ke->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            moveFocus(focus, true);
            // after the move: the Tab sent on the way clears the flags like any key
            pulsoenter_ = true;
            return true;
        case Qt::Key_Escape:
            pulsoescape_ = true;
            closeActiveWindow(focus);
            return true;
        case Qt::Key_Up:
            moveFocus(focus, false);
            return true;
        case Qt::Key_Down:
            moveFocus(focus, true);
            return true;
        default:
            return false;
        }
    }

    if (isChoice(focus) && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
        // an open combo list takes Enter to choose its item
        if (auto *combo = qobject_cast<QComboBox *>(focus); combo && combo->view() && combo->view()->isVisible())
            return false;
        moveFocus(focus, true);
        return true;
    }
    return false;
}

} // namespace core
