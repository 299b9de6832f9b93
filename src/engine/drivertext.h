#pragma once
// Failures of the database driver are told by a Spanish sentence; the driver's own text (in
// English) goes to the log and stays with the error as its detail, never in its message.

#include "errors.h"

#include <QString>

namespace engine {

// A failure told by the sentence, the driver's text kept as its detail and written to the log.
DbError driverError(const QString &sentence, const QString &text, const QString &table = QString());

// The driver's text behind a failure made by driverError; empty for any other error.
QString driverText(const DbError &e);

} // namespace engine
