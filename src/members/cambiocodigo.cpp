/*
 * Gives a member a new code inside one database transaction. It first checks that the member
 * exists and that the new code is free: codigoOcupado looks in alumnos, then bajas, then every
 * table of rastrosSocio. It then rewrites the member's Codigo (and Photo, with its group-list
 * copies, when the photograph is named after the old code), and then the code field of each traced
 * table. The photograph file is renamed only once the commit is known to have taken effect: right
 * after a normal commit, or in the whenSettled callback when the commit's answer was lost. In that
 * second case the change is booked under the row filaCambioCodigo builds, the same row
 * cambioYaHecho later asks about.
 */
#include "cambiocodigo.h"

#include "core/datamodule/reserva.h"
#include "engine/bulk.h"
#include "engine/database.h"
#include "engine/errors.h"
#include "engine/filter.h"
#include "engine/table.h"
#include "memberrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace members {

using engine::Filter;

namespace {

const QString kCodigo = QStringLiteral("Codigo");
const QString kNombre = QStringLiteral("Nombre");
const QString kPhoto = QStringLiteral("Photo");

// Codes are held as doubles; truncating to a 64-bit integer prints them without decimals, so
// 1234.0 becomes "1234".
QString codeText(double code) { return QString::number(qint64(code)); }

// The name of the record with that code in a member-like table; empty when there is none.
bool nameOf(engine::Database &db, const QString &table, double code, QString *name)
{
    // Opens the table and searches its primary key for the code. On a miss it returns false and
    // leaves *name untouched; otherwise it writes the row's Nombre into it.
    engine::Table t(db, table);
    t.open();
    if (!t.findKey({code}))
        return false;
    *name = t.field(kNombre).asString();
    return true;
}

// The member's photograph, named after his old code, takes the name of the new one; false
// when it could not.
bool moverFoto(const QString &photoFolder, const QString &oldPhoto, const QString &newPhoto)
{
    // An empty path from ficheroFoto counts as success, so the caller reports no photograph
    // failure.
    const QString file = ficheroFoto(photoFolder, oldPhoto);
    if (file.isEmpty())
        return true; // no photograph to move
    const QString target = QDir(photoFolder).filePath(newPhoto);
    // a picture left by a deleted member under the new code is not this member's
    if (QFileInfo::exists(target))
        QFile::remove(target);
    // QFile::rename does not overwrite an existing file, which is why the target is removed first.
    // Its result is what the caller turns into *photoFailed.
    return QFile::rename(file, target);
}

} // namespace

const QList<RastroSocio> &rastrosSocio()
{
    // Each entry gives the table file, the field holding the member code and the phrase used in
    // messages. The order matters: codigoOcupado reports the first table holding the code, and
    // cambiarCodigoSocio rewrites them in this order.
    static const QList<RastroSocio> list{
        {"recibos.db", "Cliente", "los recibos"},
        {"pendientea.DB", "Cliente", "los pendientes de los recibos"},
        {"cobrosa.db", "Cliente", "los cobros de los recibos"},
        {"factucli.DB", "Cliente", "las facturas"},
        {"cabalb.DB", "Cliente", "los albaranes y ventas"},
        {"pendient.DB", "Cliente", "los vencimientos de las facturas"},
        {"cobros.DB", "Cliente", "los cobros de las facturas"},
        {"lalubonos.db", "Codigo", "los bonos de los socios"},
        {"restric.db", "Codigo", "las restricciones de acceso"},
        {"tarjetas.db", "Codigo", "las tarjetas adicionales"},
        {"pesosmedidas.DB", "Codigo", "los pesos y medidas"},
        {"acceso.db", "Socio", "los accesos"},
        {"entrenamientos.db", "Socio", "los entrenamientos"},
        {"entrenamientos_socios.db", "Socio", "las líneas de los entrenamientos"},
        {"taquillas.db", "Socio", "las taquillas"},
        {"lgrupos.DB", "Alumno", "los grupos"},
    };
    return list;
}

QString codigoOcupado(engine::Database &db, double code)
{
    const QString head = QStringLiteral("El código %1 ya existe").arg(codeText(code));
    QString name;
    // The first hit decides the message. For example, code 42 found only in taquillas.db gives "El
    // código 42 ya existe en las taquillas". An empty string means no table holds the code.
    if (nameOf(db, QStringLiteral("alumnos.db"), code, &name))
        return head + QStringLiteral(", corresponde a :\r") + name;
    if (nameOf(db, QStringLiteral("bajas.DB"), code, &name))
        return head + QStringLiteral(", corresponde al socio de baja :\r") + name;
    for (const RastroSocio &r : rastrosSocio()) {
        const QString field = QString::fromLatin1(r.field);
        // Any row carrying the code makes it taken, even when no member or former member has it.
        if (engine::countRows(db, QString::fromLatin1(r.file), Filter::eq(field, code)) > 0)
            return head + QStringLiteral(" en ") + QString::fromUtf8(r.where);
    }
    return QString();
}

QString filaCambioCodigo(double from, double to)
{
    // The row depends only on the fixed label and the two codes, so the same from/to pair always
    // gives the same row; cambioYaHecho relies on this to find an earlier attempt.
    return core::filaReservada(QStringLiteral("alumnos cambio de codigo"), {from, to});
}

QString cambioYaHecho(engine::Database &db, double from, double to)
{
    const auto propia = core::yaReservada(db, filaCambioCodigo(from, to),
                                          QStringLiteral("el cambio del código del socio %1 al %2")
                                              .arg(codeText(from), codeText(to)),
                                          QStringLiteral("No se ha vuelto a cambiar."));
    // Empty when yaReservada finds nothing for this pair; otherwise its message is passed on.
    return propia ? propia->message() : QString();
}

QString cambiarCodigoSocio(engine::Database &db, double from, double to, const QString &photoFolder,
                           bool *photoFailed)
{
    // Cleared first, so every early return leaves it false.
    if (photoFailed)
        *photoFailed = false;
    const QString unchanged = QStringLiteral("\rNo se ha cambiado el código.");
    // Only positive whole numbers pass, so 0, -5 and 12.5 are all refused before any transaction
    // starts.
    if (to <= 0 || to != std::floor(to))
        return QStringLiteral("Código no válido");
    try {
        db.startTransaction();
    } catch (const engine::DbError &e) {
        // Nothing has been written yet, so there is nothing to roll back.
        return e.message() + unchanged;
    }
    // Declared outside the try so both the rename after commit and the CommitInDoubt lambda can
    // use them. oldPhoto stays empty when no photograph is to be renamed.
    QString oldPhoto, newPhoto;
    try {
        engine::Table alumnos(db, QStringLiteral("alumnos.db"));
        alumnos.open();
        if (!alumnos.findKey({from})) {
            db.rollback();
            return QStringLiteral("Código no existe");
        }
        // looked at inside the transaction, so the code cannot be taken meanwhile
        const QString taken = codigoOcupado(db, to);
        if (!taken.isEmpty()) {
            db.rollback();
            return taken + unchanged;
        }
        alumnos.edit();
        alumnos.field(kCodigo).setValue(to);
        const QString photo = alumnos.field(kPhoto).asString();
        // Only a photograph named after the old code, compared without case, is renamed; a
        // photograph with any other name keeps it.
        if (photo.compare(nombreFoto(from), Qt::CaseInsensitive) == 0) {
            oldPhoto = photo;
            newPhoto = nombreFoto(to);
            alumnos.field(kPhoto).setValue(newPhoto);
        }
        alumnos.post();
        // The group lists keep a copy of Photo. Only this member's rows still holding the old name
        // are rewritten.
        if (!oldPhoto.isEmpty())
            engine::updateRows(db, QStringLiteral("lgrupos.DB"),
                               Filter::eq(QStringLiteral("Alumno"), from) && Filter::eq(kPhoto, oldPhoto),
                               {{kPhoto, newPhoto}});
        // Every row holding the old code in the traced field gets the new one. If any update
        // throws, the DbError handler rolls back everything, the member record included.
        for (const RastroSocio &r : rastrosSocio()) {
            const QString field = QString::fromLatin1(r.field);
            engine::updateRows(db, QString::fromLatin1(r.file), Filter::eq(field, from), {{field, to}});
        }
        db.commit();
    } catch (const engine::CommitInDoubt &e) {
        // The answer to the commit was lost, and the server cannot tell yet whether it took
        // effect: the photograph follows the code once it can.
        core::recuerdaReserva(db, e.transaction(), {filaCambioCodigo(from, to)});
        db.whenSettled(e.transaction(), [=](bool changed) {
            if (!changed)
                return QStringLiteral("El código del socio %1 no se ha cambiado al %2: se perdió la conexión con el "
                                      "servidor antes de guardarlo.")
                    .arg(codeText(from), codeText(to));
            QString told = QStringLiteral("El código del socio %1 se ha cambiado al %2.").arg(codeText(from), codeText(to));
            if (!oldPhoto.isEmpty() && !moverFoto(photoFolder, oldPhoto, newPhoto))
                told += QStringLiteral(" La fotografía no se ha podido renombrar a %1.").arg(newPhoto);
            return told;
        });
        // Returned at once, while the outcome is still unknown; the file is not touched here.
        return QStringLiteral("Se ha perdido la conexión con el servidor de base de datos mientras se cambiaba el código "
                              "del socio %1 al %2, y aún no se sabe si se ha cambiado. Cuando vuelva la conexión, busque "
                              "al socio por el código %2 antes de volver a cambiarlo.")
            .arg(codeText(from), codeText(to));
    } catch (const engine::DbError &e) {
        db.rollback();
        // A locked record gets a message naming the member; any other database error passes its
        // own message on.
        if (e.kind() == engine::ErrorKind::RecordLocked)
            return QStringLiteral("El socio %1 o alguno de sus registros está siendo modificado en otro puesto o "
                                  "ventana.")
                       .arg(codeText(from))
                   + unchanged;
        return e.message() + unchanged;
    } catch (const engine::Abort &) {
        db.rollback();
        // A dash rather than an empty string, so an abort is not read as success.
        return QStringLiteral("-");
    }
    // The rename happens only after a normal commit. A failed rename does not undo the code
    // change; it only sets *photoFailed when the caller passed a flag.
    if (!oldPhoto.isEmpty() && !moverFoto(photoFolder, oldPhoto, newPhoto) && photoFailed)
        *photoFailed = true;
    return QString();
}

} // namespace members
