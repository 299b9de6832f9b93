#pragma once
// The tables the range fields of the predefined reports take their codes from, with
// their pickers, picked-key variables and the message for a code that is not there.

#include "reports/dialogs/reportdialog.h"

namespace reports {

RangeSource articleSource();  // "Artículo inexistente"
RangeSource supplierSource(); // "Proveedor inexistente"
RangeSource expenseGroupSource(); // "Grupo inexistente"
RangeSource activitySource(); // "Actividad inexistente"
RangeSource customerSource(); // "Cliente inexistente"
RangeSource memberSource(const QString &notFound = QStringLiteral("Cliente inexistente"));

} // namespace reports
