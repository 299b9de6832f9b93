/*
 * Helpers for the fitness screens: number formats, picture files turned into BMP bytes, the
 * measure captions of the single definition row, and line tables tied to a master key. Lines
 * written in a session are tracked by row id, so they can later be deleted or moved to another key
 * without touching lines written elsewhere. copiarRutina returns the row ids it appends, and
 * borrarConLineas deletes a master with all its stored lines in one transaction.
 */
#include "members/fitness.h"

#include "core/datamodule/reserva.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/table.h"

#include <QBuffer>
#include <QImage>
#include <QFileInfo>
#include <QImageReader>
#include <memory>

namespace members {

void dosDecimales(engine::DataSet &ds, const QStringList &fields)
{
    for (const QString &f : fields)
        ds.field(f).displayFormat = QStringLiteral("#,0.00");
}

QString filtroFiguras()
{
    // Metafiles (emf, wmf) cannot be read here, so they are not offered.
    return QStringLiteral("All (*.gif *.bmp *.ico);;CompuServe GIF Image (*.gif);;Bitmaps (*.bmp);;Icons (*.ico)");
}

QByteArray bitmapDeImagen(const QImage &image)
{
    // A null image and a failed save both give an empty array.
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        return {};
    return bytes;
}

QByteArray bitmapDeFichero(const QString &path)
{
    // only a file of data: a named pipe or a device would keep the reader waiting
    if (!QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    // The format is taken from the file's bytes rather than its extension.
    reader.setDecideFormatFromContent(true);
    return bitmapDeImagen(reader.read());
}

QList<QPair<int, QString>> medidasDefinidas(engine::DataSet &defmed)
{
    QList<QPair<int, QString>> out;
    // An inactive or empty table gives no captions.
    if (!defmed.active() || defmed.isEmpty())
        return out;
    // During an edit the cursor is not moved, so the row being edited is read as it stands.
    if (!defmed.editing())
        defmed.first();
    // Captions come from Campo1 to Campo20, and blank ones are skipped. If only Campo3 holds
    // "Peso", the result is {(3, "Peso")}.
    for (int n = 1; n <= 20; ++n) {
        const QString caption = defmed.field(QStringLiteral("Campo%1").arg(n)).asString();
        if (!caption.trimmed().isEmpty())
            out.append({n, caption});
    }
    return out;
}

void editarDefmed(engine::Table &defmed)
{
    // A pending edit is dropped first. Then an empty table gets its first row, and otherwise the
    // first row is edited.
    if (defmed.editing())
        defmed.cancel();
    if (defmed.isEmpty()) {
        defmed.append();
        return;
    }
    defmed.first();
    defmed.edit();
}

namespace {

std::unique_ptr<engine::Table> linesOf(engine::Database &db, const TablaLineas &lines, double key)
{
    auto t = std::make_unique<engine::Table>(db, lines.file);
    t->open();
    t->setIndexName(lines.index);
    t->setRange({key}, {key});
    return t;
}

// Walks to the first line of the range whose row id is in `rids`; false when none is left.
bool findWritten(engine::Table &t, const QSet<qint64> &rids)
{
    t.first();
    while (!t.eof()) {
        if (rids.contains(t.currentRid()))
            return true;
        t.next();
    }
    return false;
}

} // namespace

void borrarLineasEscritas(engine::Database &db, const LineasEscritas &lines, double key)
{
    if (lines.rids.isEmpty())
        return;
    auto t = linesOf(db, lines.tabla, key);
    QSet<qint64> left = lines.rids;
    // Each search starts again from the first line of the range. Every row id found is removed
    // from the set, so the loop ends when all are handled or no remaining line carries one.
    while (!left.isEmpty() && findWritten(*t, left)) {
        left.remove(t->currentRid());
        t->remove();
    }
}

void moverLineasEscritas(engine::Database &db, const LineasEscritas &lines, double from, double to)
{
    if (lines.rids.isEmpty() || from == to)
        return;
    auto t = linesOf(db, lines.tabla, from);
    QSet<qint64> left = lines.rids;
    // Ids already moved are dropped from the set, so a line is never rewritten twice even when a
    // search restarts from the first line.
    while (!left.isEmpty() && findWritten(*t, left)) {
        left.remove(t->currentRid());
        t->edit();
        t->field(lines.tabla.keyField).setValue(to);
        t->post();
    }
}

void borrarConLineas(engine::Table &master, const QString &keyField, const TablaLineas &lines, engine::DataSet *shown)
{
    engine::Database &db = master.database();
    const double key = master.field(keyField).asFloat();
    db.startTransaction();
    try {
        // every line as stored, also those another workstation wrote after this one read them
        auto t = linesOf(db, lines, key);
        // Lines are deleted straight from storage until the range is empty, not from any list
        // shown on screen.
        while (!t->isEmpty()) {
            t->first();
            t->remove();
        }
        master.remove();
        core::confirmaReserva(db, core::Reserva{QStringLiteral("el borrado del registro %1 y sus líneas")
                                                    .arg(QString::number(key, 'g', 15)),
                                                {},
                                                {}});
    } catch (...) {
        // Rolls back only if the transaction is still open. The master is then refreshed to match
        // storage; a refresh error is swallowed so that the original exception is the one
        // rethrown.
        if (db.inTransaction())
            db.rollback();
        try {
            master.refresh();
        } catch (const std::exception &) {
        }
        throw;
    }
    // Refreshed only when the deletion succeeded.
    if (shown)
        shown->refresh();
}

QList<qint64> copiarRutina(engine::Table &lineasEntrenamiento, double rutina, const QString &nombreRutina, int dia)
{
    engine::Table src(lineasEntrenamiento.database(), QStringLiteral("lrutinas.db"));
    src.open();
    src.setIndexName(QStringLiteral("icodigo"));
    src.setRange({rutina}, {rutina});
    QList<qint64> written;
    engine::Table &dst = lineasEntrenamiento;
    auto copy = [&](const char *to, const char *from) {
        dst.field(QString::fromLatin1(to)).setValue(src.field(QString::fromLatin1(from)).value());
    };
    // Dia, Rutina and Nombrer are the same on every copied line, and the other fields are renamed
    // from the routine's lines. The row id is read after post, so each written line can be deleted
    // or moved later.
    for (src.first(); !src.eof(); src.next()) {
        dst.append();
        dst.field(QStringLiteral("Dia")).setValue(double(dia));
        dst.field(QStringLiteral("Rutina")).setValue(rutina);
        dst.field(QStringLiteral("Nombrer")).setValue(nombreRutina);
        copy("Ejercicio", "Ejer");
        copy("Nombree", "Nombre");
        copy("Tiempo", "Tiempo");
        copy("Series", "Serie");
        copy("Repeticiones", "Repet");
        copy("Carga", "Carga");
        dst.post();
        written << dst.currentRid();
    }
    return written;
}

} // namespace members
