#pragma once
// Small routines every screen uses: rounding of money, the cash-book sub-account, bank
// account IBAN, ages, folders and file lists, the delete confirmation and the close rule
// of edit dialogs.

#include <QDate>
#include <QString>
#include <QStringList>

namespace engine {
class DataSet;
}
class QWidget;

namespace core {

// Rounding half away from zero on the decimal value: 2.675 -> 2.68, -2.675 -> -2.68.
double redondea(double value, int decimals = 2);

} // namespace core
