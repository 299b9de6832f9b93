#pragma once
// The system colours the screens name for their edits, as the centre's desktops showed
// them, and an edit that takes one of them while it is disabled.

#include <QColor>

class QWidget;

namespace controls {

QColor inactiveCaptionColour(); // "inactive caption"
QColor grayTextColour();        // "grey text"

// While disabled, `edit` is painted on `background` (a dark background gets its text in the
// window colour, so the value stays readable); enabled, it keeps the window colour.
void setDisabledBackground(QWidget *edit, const QColor &background);

} // namespace controls
