/*
 * Prints, or exports to PDF, the sales invoice fcli stands on. Both entry points take its series,
 * number and customer first (actual), read the notes and lines tables again and check the member
 * (preparar), and find the layout named in PARAMS for the series (plantilla). The report then runs
 * inside soloLaFactura, which narrows fcli to that single invoice while a VistaGuardada holds its
 * earlier view.
 */
#include "commercial/forms/facturaprint.h"

#include "commercial/forms/formhelpers.h"
#include "commercial/ventas.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "engine/table.h"
#include "reports/dialogs/reportrun.h"
#include "reports/layouts/storedlayouts.h"
#include "core/datamodule/views.h"

namespace commercial {

using forms::seguro;

namespace {


struct Factura {
    QString serie;
    double numero = 0;
    double cliente = 0;
};

// All three are read before anything moves or narrows fcli.
Factura actual()
{
    engine::Table *fcli = core::dm1->fcli;
    return {fcli->field(QStringLiteral("Serie")).asString(), fcli->field(QStringLiteral("Factura")).asFloat(),
            fcli->field(QStringLiteral("Cliente")).asFloat()};
}

// The invoice's notes and lines read again, the member on the customer (told when none).
void preparar(const Factura &f)
{
    core::Tdm1 *dm = core::dm1;
    seguro([dm] {
        dm->alb1->refresh();
        dm->lalb1->refresh();
    });
    bool socio = false;
    // A customer not found as a member is only warned about; printing goes on.
    seguro([&] { socio = core::localiza(*dm->alumnos, QStringLiteral("CODIGO"), f.cliente); });
    if (!socio)
        forms::warn(QStringLiteral("Cliente no existe"));
}

// Runs `op` with the invoice table holding only the invoice, then puts it back as it was.
void soloLaFactura(const Factura &f, const std::function<void()> &op)
{
    engine::Table *fcli = core::dm1->fcli;
    core::VistaGuardada vista(fcli);
    // The report runs only when seguro reports the range was set without failure.
    if (seguro([&] {
            fcli->setIndexName(QString());
            // The same key at both ends, so the range holds just that invoice.
            fcli->setRange({f.serie, f.numero}, {f.serie, f.numero});
            fcli->first();
        }))
        op();
}

QString plantilla(const QString &serie)
{
    QString nombre;
    seguro([&] {
        core::dm1->params->first();
        const QString campo = campoPlantillaFactura(serie);
        // Series other than A, B and C have no field, so the name stays empty.
        if (!campo.isEmpty())
            nombre = core::dm1->params->field(campo).asString().trimmed();
    });
    return nombre;
}

} // namespace

QString campoPlantillaFactura(const QString &serie)
{
    // Surrounding spaces are ignored: " A" gives PfacturaA; "D" gives an empty name.
    const QString s = serie.trimmed();
    if (s == QLatin1String("A") || s == QLatin1String("B") || s == QLatin1String("C"))
        return QStringLiteral("Pfactura") + s;
    return QString();
}

void imprimirFactura(QWidget *parent)
{
    const Factura f = actual();
    preparar(f);
    const QString layout = plantilla(f.serie);
    if (layout.isEmpty()) {
        core::abrirventana(QStringLiteral("Tbrwreport"), false);
        return;
    }
    soloLaFactura(
        f,
        [&] {
            reports::StoredLayoutOptions o;
            o.footerAtEnd = true; // the totals after the last line
            o.settings = reports::currentPrintSettings(reports::PaperRule::Designed, reports::RunRule::PerSetting,
                                                       core::impfacturas, true);
            QString error;
            if (!reports::runStoredLayout(layout, o, parent, &error))
                forms::warn(error);
        });
}

QString pdfFactura(QWidget *)
{
    const Factura f = actual();
    preparar(f);
    const QString layout = plantilla(f.serie);
    QString pdf;
    soloLaFactura(
        f,
        [&] {
            // A report error is warned about and the path stays empty.
            try {
                // two series may share a number: the series is part of the name
                pdf = reports::exportStoredLayoutPdf(layout, f.serie.trimmed() + QString::number(qint64(f.numero))
                                                                 + QStringLiteral(".pdf"),
                                                     true);
            } catch (const reports::ReportError &e) {
                forms::warn(e.message());
            }
        });
    return pdf;
}

} // namespace commercial
