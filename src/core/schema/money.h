#pragma once
// The stored fields that hold amounts of money. Screens show them with two decimals, a
// decimal comma and thousands points ("1.234,50"), whatever grid or edit shows them.

#include <QStringList>

namespace engine {
class DataSet;
}

namespace core {

// The money fields of a table, by its file name ("recibos.db"); letter case ignored.
QStringList camposDinero(const QString &tableFile);
// Gives the money fields of a dataset over that table the money display format.
void formatoDinero(engine::DataSet &ds, const QString &tableFile);

} // namespace core
