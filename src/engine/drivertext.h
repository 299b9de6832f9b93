#pragma once
// Failures of the database driver are told by a Spanish sentence followed by the driver's
// own text (in English). What a screen shows the user is the sentence; the driver's text
// is for the log.

#include "errors.h"

#include <QString>

namespace engine {

// A failure told as the sentence, ": " and the driver's text, which is remembered.
DbError driverError(const QString &sentence, const QString &text, const QString &table = QString());

// The driver's text behind one of the last failures made by driverError; empty for any
// other error.
QString driverText(const DbError &e);

} // namespace engine
