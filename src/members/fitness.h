#pragma once
// Fitness records: the exercise pictures, the measure names, the lines of routines and of
// member trainings (deleted with their document, removed when a new document is not kept,
// copied from a routine into a training).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

class QImage;

namespace engine {
class Database;
class DataSet;
class Table;
} // namespace engine

namespace members {

// Numbers of the fitness tables (weights, measures, times, loads) show with two decimals.
void dosDecimales(engine::DataSet &ds, const QStringList &fields);

// ---- exercise pictures
// The picture kinds an exercise slot loads (GIF, bitmap, icon), as an open-file filter.
QString filtroFiguras();
// A picture as the slots store it: a Windows bitmap (empty when there is no picture).
QByteArray bitmapDeImagen(const QImage &image);
// The picture of a file as a Windows bitmap; empty when the file is not a picture or no
// plain file (a folder, a named pipe, a device).
QByteArray bitmapDeFichero(const QString &path);

// ---- measure names
// The measures that have a caption in the one measure-names record: (n, caption), n 1..20.
QList<QPair<int, QString>> medidasDefinidas(engine::DataSet &defmed);
// Puts the measure-names record in edit, making it when the table is empty.
void editarDefmed(engine::Table &defmed);

// ---- lines of routines and trainings
// Where the lines of a document are: their table, and its index whose leading field is
// the document key (the key field of the lines).
struct TablaLineas {
    QString file;     // "lrutinas.db", "entrenamientos_socios.db"
    QString index;    // empty: the primary index
    QString keyField; // the document key in the lines
};
// Lines written for a document still being made, by row id.
struct LineasEscritas {
    TablaLineas tabla;
    QSet<qint64> rids;
};
// Removes the lines written (when the new document is not kept).
void borrarLineasEscritas(engine::Database &db, const LineasEscritas &lines, double key);
// Gives the lines written the document's new key (the key was changed before saving).
void moverLineasEscritas(engine::Database &db, const LineasEscritas &lines, double from, double to);

// Deletes the current record of `master` (its key in `keyField`) and every line of it, read
// from the database, in one transaction; `shown` (the lines on screen) is read again.
// Throws what failed, with nothing deleted.
void borrarConLineas(engine::Table &master, const QString &keyField, const TablaLineas &lines, engine::DataSet *shown);

// Appends the lines of a routine, in the routine's order, to a training's lines of one day
// and posts each (the master link gives the member). Returns the row ids written.
QList<qint64> copiarRutina(engine::Table &lineasEntrenamiento, double rutina, const QString &nombreRutina, int dia);

} // namespace members
