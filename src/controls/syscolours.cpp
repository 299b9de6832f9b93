/*
 * Fixed colours for edits and a palette change that paints a disabled edit on a given background,
 * switching its text colour when that background is dark.
 */
#include "syscolours.h"

#include <QPalette>
#include <QWidget>

namespace controls {

QColor inactiveCaptionColour() { return QColor(191, 205, 219); }

QColor grayTextColour() { return QColor(109, 109, 109); }

void setDisabledBackground(QWidget *edit, const QColor &background)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Disabled, QPalette::Base, background);
    // Lightness runs from 0 to 255, so below 128 is the darker half; there the disabled text takes
    // the active Base colour.
    if (background.lightness() < 128)
        p.setColor(QPalette::Disabled, QPalette::Text, p.color(QPalette::Active, QPalette::Base));
    edit->setPalette(p);
}

} // namespace controls
