#pragma once
// Access labels: the queue of members to print, and the label layout's photograph, which
// a picture named "foto" on the band "detalle" shows for each queued member.

#include <QImage>
#include <QString>
#include <QStringList>

namespace engine {
class Database;
class DataSet;
class Table;
}
namespace reports {
class Report;
}

namespace members {

// Empties the label queue and queues, in code order, every member with a barcode: code,
// barcode as a number, name, picture, photograph file and address. A barcode that is not
// a number cannot be queued: those members are returned ("code NAME (barcode)").
QStringList llenarEtiquetas(engine::Database &db, engine::Table &tmpeti);

// The photograph a label shows: the member's file in the folder, or "sinimg.jpg" there
// when he has none or it cannot be read; a null image when neither can.
QImage fotoEtiqueta(const QString &folder, const QString &photo);

// Makes the layout fill its picture "foto" on each "detalle" band from the queue row
// being printed. False (nothing attached) when the layout has no such band or picture.
bool enlazarFotoEtiqueta(reports::Report &report, engine::DataSet &tmpeti, const QString &folder);

} // namespace members
