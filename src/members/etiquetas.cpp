/*
 * Fills the label queue from the members who have a barcode, and hooks the label layout so each
 * printed detail band shows its member's photograph. The print callback holds a pointer to the
 * queue and reads its current row's Photo. The queue must therefore outlive the printing, and the
 * report must move through that same data set.
 */
#include "etiquetas.h"

#include "engine/database.h"
#include "engine/query.h"
#include "engine/table.h"
#include "memberrules.h"
#include "reports/engine/report.h"

namespace members {

QStringList llenarEtiquetas(engine::Database &db, engine::Table &tmpeti)
{
    QStringList skipped;
    tmpeti.emptyTable();
    engine::Query q(db);
    q.setSql(QStringLiteral("SELECT \"Codigo\", \"Nombre\", \"Barra\", \"Foto\", \"Photo\", \"DOMICILIO\", \"POBLACION\", "
                            "\"CPOSTAL\" FROM %1 WHERE \"Barra\" IS NOT NULL ORDER BY \"Codigo\"")
                 .arg(db.quote(db.tableDef(QStringLiteral("alumnos.db")).sqlName)));
    q.open();
    // Controls are off while filling. The catch turns them back on before rethrowing, so an error
    // does not leave bound views frozen.
    tmpeti.disableControls();
    try {
        for (q.first(); !q.eof(); q.next()) {
            const QString barra = q.field(QStringLiteral("Barra")).asString().trimmed();
            // A blank barcode is skipped without a word, whereas a non-numeric one is returned.
            // For example, " 0012 " is queued as 12, while "A12" on member 7 is listed as "7 NAME
            // (A12)".
            if (barra.isEmpty())
                continue;
            bool ok = false;
            const qlonglong number = barra.toLongLong(&ok);
            if (!ok) {
                skipped << QStringLiteral("%1 %2 (%3)")
                               .arg(QString::number(q.field(QStringLiteral("Codigo")).asFloat(), 'f', 0),
                                    q.field(QStringLiteral("Nombre")).asString(), barra);
                continue;
            }
            tmpeti.append();
            tmpeti.field(QStringLiteral("Codigo")).setValue(q.field(QStringLiteral("Codigo")).value());
            tmpeti.field(QStringLiteral("Cbarras")).setValue(double(number));
            tmpeti.field(QStringLiteral("Descripcion")).setValue(q.field(QStringLiteral("Nombre")).value());
            tmpeti.field(QStringLiteral("Foto")).setValue(q.field(QStringLiteral("Foto")).value());
            tmpeti.field(QStringLiteral("Photo")).setValue(q.field(QStringLiteral("Photo")).value());
            tmpeti.field(QStringLiteral("Domicilio")).setValue(q.field(QStringLiteral("DOMICILIO")).value());
            tmpeti.field(QStringLiteral("Poblacion")).setValue(q.field(QStringLiteral("POBLACION")).value());
            tmpeti.field(QStringLiteral("Cpostal")).setValue(q.field(QStringLiteral("CPOSTAL")).value());
            tmpeti.post();
        }
    } catch (...) {
        tmpeti.enableControls();
        throw;
    }
    tmpeti.enableControls();
    // Leaves the queue on its first row, ready for printing.
    tmpeti.first();
    return skipped;
}

QImage fotoEtiqueta(const QString &folder, const QString &photo)
{
    QImage image;
    const QString file = ficheroFoto(folder, photo);
    if (!file.isEmpty())
        image.load(file);
    // The fallback is used both when there is no file and when loading it fails. If sinimg.jpg
    // also cannot be read, the image stays null.
    if (image.isNull()) {
        const QString none = ficheroFoto(folder, QStringLiteral("sinimg.jpg"));
        if (!none.isEmpty())
            image.load(none);
    }
    return image;
}

bool enlazarFotoEtiqueta(reports::Report &report, engine::DataSet &tmpeti, const QString &folder)
{
    if (!report.model().findBand(QStringLiteral("detalle")) || !report.model().findElement(QStringLiteral("foto")))
        return false;
    // Captured as a pointer, so the callback reads whichever row the queue is on at each band.
    engine::DataSet *queue = &tmpeti;
    report.setBeforePrint(QStringLiteral("detalle"), [queue, folder](reports::PrintContext &c) {
        c.report.setImage(QStringLiteral("foto"), fotoEtiqueta(folder, queue->field(QStringLiteral("Photo")).asString()));
        return true;
    });
    return true;
}

} // namespace members
