/*
 * Implements the group-screen rules declared alongside: typed codes, the top group code, deleting
 * a group with its member list, removing or moving member-list rows by row number, the photo pager
 * and the picture of the printed list. Most functions open their own table on the database they
 * are given. borrarGrupo instead works on the data module's open group and group-line datasets and
 * their current rows. On failure it rolls back and puts the group dataset back on the group.
 */
#include "grouprules.h"

#include "core/datamodule/datamodule.h"
#include "core/datamodule/reserva.h"
#include "engine/errors.h"
#include "engine/transaction.h"
#include "engine/filter.h"
#include "engine/table.h"
#include "members/memberrules.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <cmath>

namespace members {

using engine::Filter;
using engine::Table;

double codigoTecleado(const QString &text)
{
    bool ok = false;
    // The text is trimmed before it is read: " 12 " gives 12, while "12a", "1.5" or an empty box
    // fail to read and give 0.
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok ? double(n) : 0;
}

double mayorValor(engine::Database &db, const QString &table, const QString &field)
{
    // The table is ordered by the field with blank values filtered out, so the last row holds the
    // highest value: for 3, blank and 7 it returns 7.
    Table t(db, table);
    t.setIndexFieldNames({field});
    t.setFilter(Filter::notBlank(field));
    t.open();
    if (t.isEmpty())
        return 0;
    t.last();
    return t.field(field).asFloat();
}

double proponerCodigoGrupo(engine::Database &db)
{
    double top = mayorValor(db, QStringLiteral("grupos.DB"), QStringLiteral("Codigo"));
    top = std::max(top, mayorValor(db, QStringLiteral("lgrupos.DB"), QStringLiteral("Codigo")));
    for (int k = 1; k <= 4; ++k)
        top = std::max(top, mayorValor(db, QStringLiteral("alumnos.db"), QStringLiteral("Grupo%1").arg(k)));
    // A top code of 7.0 gives 8, and with no groups anywhere 0 gives 1.
    return std::floor(top) + 1;
}

QString borrarGrupo(core::Tdm1 &dm)
{
    engine::Database &db = dm.database();
    Table &grupos = *dm.grupos;
    Table &lineas = *dm.lgrupos;
    const double code = grupos.field(QStringLiteral("Codigo")).asFloat();
    // The message is built before the transaction starts, so every failure reason below names the
    // group's code.
    const QString notDone = QStringLiteral("No se ha borrado el grupo %1.").arg(qint64(code));
    try {
        db.startTransaction();
    } catch (const engine::DbError &e) {
        return engine::failureText(notDone, e, QStringLiteral("\r"));
    }
    QString reason;
    try {
        // the member list first, from its first row until none is left
        lineas.first();
        while (!lineas.isEmpty())
            lineas.remove();
        // The group row is removed after its lines and in the same transaction, so a failure on
        // either leaves both in place.
        grupos.remove();
        // This is the last call inside the try, so if it throws, the removals above are rolled
        // back as well.
        core::confirmaReserva(db, core::Reserva{QStringLiteral("el borrado del grupo %1").arg(qint64(code)), {}, {}});
        return QString();
    } catch (const engine::Abort &) {
        reason = QStringLiteral("-");
    } catch (const engine::DbError &e) {
        reason = engine::failureText(notDone, e, QStringLiteral("\r"));
    }
    // After the rollback the group is found again by its code, so the dataset stands on the group
    // that was not deleted. A failure to find it is ignored so that the reason is still returned.
    db.rollback();
    try {
        grupos.locate(QStringLiteral("Codigo"), code);
    } catch (const engine::DbError &) {
    }
    return reason;
}

void quitarLineasGrupo(engine::Database &db, const QList<double> &autos)
{
    Table t(db, QStringLiteral("lgrupos.DB"));
    t.open();
    // Row numbers that are no longer found are skipped, so a number given twice or already removed
    // does no harm.
    for (double a : autos)
        if (t.locate(QStringLiteral("Auto"), a))
            t.remove();
}

void moverLineasGrupo(engine::Database &db, const QList<double> &autos, double codigo)
{
    Table t(db, QStringLiteral("lgrupos.DB"));
    t.open();
    for (double a : autos) {
        // Rows already carrying the new code are left without an edit.
        if (!t.locate(QStringLiteral("Auto"), a) || t.field(QStringLiteral("Codigo")).asFloat() == codigo)
            continue;
        t.edit();
        t.field(QStringLiteral("Codigo")).setValue(codigo);
        t.post();
    }
}

bool PaginadorFotos::siguiente()
{
    // With 25 rows from row 0, the calls give rows 0–9, then 10–19, then 20–24 (five shown,
    // position 25), and then false.
    if (pos_ >= total_)
        return false;
    first_ = pos_;
    shown_ = std::min(kFotosPagina, total_ - pos_);
    pos_ = first_ + shown_;
    return true;
}

bool PaginadorFotos::anterior()
{
    // back over the members shown and the ten before them
    pos_ = std::max(0, pos_ - shown_ - kFotosPagina);
    return siguiente();
}

QString fotoListado(const QString &folder, const QString &photo)
{
    const QString file = ficheroFoto(folder, photo);
    if (!file.isEmpty() && QImageReader(file).canRead())
        return file;
    // never a stand-in that is a named pipe or a device: its reader would wait on it
    const QString none = QDir(folder).filePath(QStringLiteral("sinimg.jpg"));
    const QFileInfo fi(none);
    return fi.exists() && !fi.isFile() ? QString() : none;
}

} // namespace members
