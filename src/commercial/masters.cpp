/*
 * Writes master records that must go together, each inside one transaction on the table's own
 * database: an article removed with its supplier-price rows and picture rows, and a new customer
 * posted with the shared customer counter. Any exception rolls the transaction back and is shown
 * in a warning dialog, while engine::Abort stays silent. Afterwards the tables are re-read, or the
 * customer being typed is put back into insert state, so the screen matches what was kept.
 */
#include "commercial/masters.h"

#include "controls/asker.h"
#include "core/datamodule/reserva.h"
#include "core/routines.h"
#include "engine/database.h"
#include "engine/table.h"
#include "engine/transaction.h"

#include <QVariantList>

namespace commercial {

namespace {

void warn(const QString &text) { controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning); }

void tellError(const std::exception &e)
{
    // A database error shows its own message, an Abort shows nothing, and any other exception
    // shows its what() text.
    if (const auto *db = dynamic_cast<const engine::DbError *>(&e))
        warn(db->message());
    else if (!dynamic_cast<const engine::Abort *>(&e))
        warn(QString::fromUtf8(e.what()));
}

// A failure of a booking: what was not saved, then why (silent when a handler has spoken).
void tellNotSaved(const QString &notDone, const std::exception &e)
{
    if (!dynamic_cast<const engine::Abort *>(&e))
        warn(engine::failureText(notDone, e));
}

} // namespace

bool borrarArticulo(engine::Table &art, engine::Table &artp)
{
    engine::Database &db = art.database();
    const QString ref = art.field(QStringLiteral("Ref")).asString();
    bool ok = false;
    try {
        db.startTransaction();
        // The inner catch only rolls back and rethrows, so the single outer catch reports every
        // failure, including one raised while starting the transaction.
        try {
            // With no index name, findKey searches the primary index by the reference alone; each
            // matching row is removed and the search repeated until none is found.
            artp.setIndexName(QString());
            while (artp.findKey({ref}))
                artp.remove();
            // a new article reusing the reference must not inherit the pictures
            engine::Table imagenes(db, QStringLiteral("imagenes.db"));
            imagenes.open();
            imagenes.setRange({ref}, {ref});
            while (!imagenes.isEmpty()) {
                imagenes.first();
                imagenes.remove();
            }
            art.remove();
            core::confirmaReserva(db, core::Reserva{QStringLiteral("el borrado del artículo ") + ref.trimmed(), {}, {}});
            ok = true;
        } catch (const std::exception &) {
            db.rollback();
            throw;
        }
    } catch (const std::exception &e) {
        warn(engine::inDoubt(e) ? engine::failureReason(e) : QStringLiteral("Error al borrar registro"));
    }
    // Re-read on success and on failure alike; an error here is told but does not change the
    // returned result.
    try {
        art.refresh();
        artp.refresh();
    } catch (const std::exception &e) {
        tellError(e);
    }
    return ok;
}

double codigoClienteNuevo(engine::Table &params)
{
    params.first();
    return params.field(QStringLiteral("CLIENTE")).asFloat();
}

bool grabarClienteNuevo(engine::Table &cli, engine::Table &params)
{
    engine::Database &db = cli.database();
    // what was typed, to be put back when the transaction cannot be kept
    QVariantList typed;
    // Copied before the post because after a rollback the record has left insert state and the
    // typed values would otherwise be lost.
    for (int i = 0; i < cli.dataFieldCount(); ++i)
        typed << cli.field(i).value();
    const double code = cli.field(QStringLiteral("CODIGO")).asFloat();
    const QString notSaved = QStringLiteral("No se ha guardado el cliente %1.").arg(qint64(code));
    try {
        db.startTransaction();
    } catch (const std::exception &e) {
        tellNotSaved(notSaved, e);
        return false;
    }
    bool posted = false, ok = false;
    try {
        posted = core::terminaedicion(1 /* accepted */, cli);
        if (posted) {
            params.first();
            // Checked twice, on the row as first read and again after edit reads it under lock. If
            // code 57 was offered but another workstation already moved the counter to 58, the
            // edit is cancelled and the counter left alone, while the customer is still saved.
            if (params.field(QStringLiteral("CLIENTE")).asFloat() == code) {
                params.edit(); // reads the shared counter again and locks it
                if (params.field(QStringLiteral("CLIENTE")).asFloat() == code) {
                    params.field(QStringLiteral("CLIENTE")).setValue(code + 1);
                    params.post();
                } else {
                    params.cancel();
                }
            }
            core::confirmaReserva(db, core::Reserva{QStringLiteral("el cliente %1").arg(qint64(code)), {}, {}});
            ok = true;
        }
    } catch (const std::exception &e) {
        tellNotSaved(notSaved, e);
    }
    if (ok)
        return true;
    // Undo path: drop any counter edit, roll back, and when the customer had been posted append a
    // fresh record and copy back every non-null typed value.
    try {
        if (params.editing())
            params.cancel();
        db.rollback();
        if (posted) {
            cli.append();
            for (int i = 0; i < typed.size(); ++i)
                if (!typed[i].isNull())
                    cli.field(i).setValue(typed[i]);
        }
    } catch (const std::exception &e) {
        tellError(e);
    }
    return false;
}

QString textoPortapapeles(const engine::DataSet &cli)
{
    QString text;
    // Each field, the last included, ends with CR LF; an empty field still gives an empty line.
    for (const char *f : {"NOMBRE", "RAZONSOCIAL", "CIF", "DOMICILIO", "CPOSTAL", "POBLACION", "TELEFONO", "TELEFONO1"})
        text += cli.field(QString::fromLatin1(f)).asString() + QStringLiteral("\r\n");
    return text;
}

} // namespace commercial
