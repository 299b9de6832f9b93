/*
 * Creates a named, hinted, focusless tool button and adds it to a toolbar, at the end or before a
 * given action.
 */
#include "toolbutton.h"

#include <QToolBar>
#include <QToolButton>

namespace controls {

QToolButton *addToolButton(QToolBar *bar, const QString &name, const QString &hint, const QString &text,
                           QAction *before)
{
    auto *b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setText(text);
    b->setFocusPolicy(Qt::NoFocus);
    // With no `before` action, the button goes at the end of the bar; the toolbar takes the button
    // as its child.
    if (before)
        bar->insertWidget(before, b);
    else
        bar->addWidget(b);
    return b;
}

} // namespace controls
