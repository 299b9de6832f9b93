#include "billing/generacion.h"

#include "billing/contador.h"
#include "billing/letras.h"
#include "core/datamodule/datamodule.h"
#include "core/routines.h"
#include "engine/bulk.h"
#include "engine/table.h"

#include <QSet>
#include <utility>

using engine::Table;

namespace billing {

namespace {

const char *const kMeses[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

// The member current in `alumnos` with what a run charges them.
struct Socio {
    double codigo = 0;
    QString nombre, eb;
    bool activo = false;
    QString acti[4], nacti[4];
    double cargo = 0;
    bool deCuota = false; // the charge is the member's fee
};

QString texto(const Table &t, const char *field) { return t.field(QLatin1String(field)).asString(); }

Socio leerSocio(Table &alumnos, const Generacion &g)
{
    Socio s;
    s.codigo = alumnos.field(QStringLiteral("Codigo")).asFloat();
    s.nombre = texto(alumnos, "Nombre");
    s.eb = texto(alumnos, "Eb");
    s.activo = texto(alumnos, "Activo") == QLatin1String("S");
    for (int k = 0; k < 4; ++k) {
        s.acti[k] = alumnos.field(QStringLiteral("Acti%1").arg(k + 1)).asString();
        s.nacti[k] = alumnos.field(QStringLiteral("nacti%1").arg(k + 1)).asString();
    }
    auto marcado = [&](int mes) {
        return mes >= 1 && mes <= 12 && texto(alumnos, kMeses[mes - 1]) == QLatin1String("S");
    };
    auto cuota = [&] { return alumnos.field(QStringLiteral("cuota")).asFloat(); };
    if (g.tipo == TipoGeneracion::Domiciliacion) {
        if (s.eb == QLatin1String("B") && marcado(g.mes)) {
            s.cargo = cuota();
            s.deCuota = true;
        }
    } else if (s.activo) {
        if (g.importeFijo) {
            s.cargo = core::redondea(g.fijo, 2);
        } else if (s.eb == QLatin1String("E") && marcado(g.hoy.month())) {
            s.cargo = cuota();
            s.deCuota = true;
        }
    }
    return s;
}

std::unique_ptr<Table> sociosDelRango(core::Tdm1 &dm, const Generacion &g)
{
    auto alumnos = dm.ownTable(QStringLiteral("alumnos"));
    alumnos->open();
    alumnos->setRange({g.desde}, {g.hasta});
    return alumnos;
}

QString numeroTexto(double n) { return QString::number(qint64(n)); }

} // namespace

QString fechaGeneracionNoValida(const Generacion &g)
{
    if (!g.fecha.isValid() || g.fecha.year() < 1900)
        return QStringLiteral("La fecha de los recibos no es válida");
    return QString();
}

namespace {

// Members of the range with a receipt of series A dated in the receipt date's month, by
// payment kind: "B|12" or "E|12".
QSet<QString> cobradosDelMes(core::Tdm1 &dm, const Generacion &g)
{
    QSet<QString> cobrados;
    if (!g.fecha.isValid())
        return cobrados;
    auto recibos = dm.ownTable(QStringLiteral("pena"));
    const QDate desde(g.fecha.year(), g.fecha.month(), 1);
    recibos->setFilter(engine::Filter::between(QStringLiteral("Fechafra"), desde, desde.addMonths(1).addDays(-1))
                       && engine::Filter::eq(QStringLiteral("Serie"), QStringLiteral("A"))
                       && engine::Filter::between(QStringLiteral("Cliente"), g.desde, g.hasta));
    recibos->open();
    for (recibos->first(); !recibos->eof(); recibos->next())
        cobrados.insert(texto(*recibos, "Eb") + QLatin1Char('|')
                        + numeroTexto(recibos->field(QStringLiteral("Cliente")).asFloat()));
    return cobrados;
}

bool yaCobrado(const QSet<QString> &cobrados, const Socio &s)
{
    return cobrados.contains(s.eb + QLatin1Char('|') + numeroTexto(s.codigo));
}

} // namespace

QList<double> sociosCobradosEnElMes(core::Tdm1 &dm, const Generacion &g)
{
    const QSet<QString> cobrados = cobradosDelMes(dm, g);
    QList<double> out;
    if (cobrados.isEmpty())
        return out;
    auto alumnos = sociosDelRango(dm, g);
    for (alumnos->first(); !alumnos->eof(); alumnos->next()) {
        const Socio s = leerSocio(*alumnos, g);
        if (s.cargo > 0 && yaCobrado(cobrados, s))
            out << s.codigo;
    }
    return out;
}

int sociosYaCobrados(core::Tdm1 &dm, const Generacion &g) { return int(sociosCobradosEnElMes(dm, g).size()); }

ResultadoGeneracion generarRecibos(core::Tdm1 &dm, const Generacion &g, const ProgresoGeneracion &progreso)
{
    if (const QString mala = fechaGeneracionNoValida(g); !mala.isEmpty())
        throw engine::DbError(engine::ErrorKind::Other, mala);
    ResultadoGeneracion r;
    engine::Database &db = dm.database();
    auto alumnos = sociosDelRango(dm, g);
    r.socios = alumnos->recordCount();
    const bool domiciliacion = g.tipo == TipoGeneracion::Domiciliacion;
    const QString mesRecibo = core::nombremes(g.fecha.month());

    db.startTransaction();
    try {
        ContadorRecibos contador(dm);
        // Who is charged this month already is read under the counter's lock: a run of
        // another workstation that committed since the user was asked is seen here.
        const QSet<QString> cobrados = cobradosDelMes(dm, g);
        // The receipts and entries go to the database many rows a statement.
        static const QStringList camposRecibo{
            QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Cliente"), QStringLiteral("Fechafra"),
            QStringLiteral("Vto"), QStringLiteral("Descripcion"), QStringLiteral("Des1"), QStringLiteral("Des2"),
            QStringLiteral("Des3"), QStringLiteral("Des4"), QStringLiteral("Acti1"), QStringLiteral("Acti2"),
            QStringLiteral("Acti3"), QStringLiteral("Acti4"), QStringLiteral("Total"), QStringLiteral("Pendiente"),
            QStringLiteral("Enletra"), QStringLiteral("Nomcli"), QStringLiteral("Eb")};
        static const QStringList camposPendiente{
            QStringLiteral("Serie"), QStringLiteral("Cliente"), QStringLiteral("Factura"), QStringLiteral("Nomcli"),
            QStringLiteral("Descripcion"), QStringLiteral("Descripcion1"), QStringLiteral("Descripcion2"),
            QStringLiteral("Descripcion3"), QStringLiteral("Total"), QStringLiteral("Pendiente"),
            QStringLiteral("Fechafra"), QStringLiteral("Vto"), QStringLiteral("Eb")};
        QList<QVariantList> recibos, pendientes;
        const auto escribir = [&] {
            engine::insertRows(db, QStringLiteral("recibos.db"), camposRecibo, std::exchange(recibos, {}));
            engine::insertRows(db, QStringLiteral("pendientea.DB"), camposPendiente, std::exchange(pendientes, {}));
        };
        int hechos = 0;
        for (alumnos->first(); !alumnos->eof(); alumnos->next()) {
            const Socio s = leerSocio(*alumnos, g);
            if (progreso)
                progreso(++hechos, r.socios, s.codigo, s.nombre);
            if (s.cargo < 0)
                ++r.negativos;
            if (s.cargo <= 0)
                continue;
            if (yaCobrado(cobrados, s) && !g.volverACobrar.contains(s.codigo)) {
                ++r.yaCobrados;
                continue;
            }

            const double numero = contador.siguiente();
            const bool conDescripciones = domiciliacion || g.conActividades;
            recibos << QVariantList{QStringLiteral("A"),
                                    numero,
                                    s.codigo,
                                    g.fecha,
                                    g.fecha,
                                    domiciliacion ? QVariant() : QVariant(g.concepto),
                                    conDescripciones ? s.nacti[0] : QString(),
                                    conDescripciones ? s.nacti[1] : QString(),
                                    conDescripciones ? s.nacti[2] : QString(),
                                    conDescripciones ? s.nacti[3] : QString(),
                                    // the activities charged, for the reports by activity
                                    s.deCuota ? s.acti[0] : QString(),
                                    s.deCuota ? s.acti[1] : QString(),
                                    s.deCuota ? s.acti[2] : QString(),
                                    s.deCuota ? s.acti[3] : QString(),
                                    s.cargo,
                                    s.cargo,
                                    importeEnLetras(s.cargo),
                                    s.nombre,
                                    s.eb};
            ++r.recibos;
            if (r.primero == 0)
                r.primero = numero;
            r.ultimo = numero;

            // Direct debit: only active members are sent to the bank.
            if (domiciliacion && !s.activo)
                continue;
            QString lineas[4] = {QStringLiteral("N/Recibo: ") + numeroTexto(numero)};
            if (domiciliacion)
                for (int k = 0; k < 4; ++k)
                    if (!s.nacti[k].isEmpty())
                        lineas[k] = s.nacti[k] + QLatin1Char(' ') + mesRecibo;
            const QDate fecha = domiciliacion ? g.hoy : g.fecha;
            pendientes << QVariantList{QStringLiteral("A"),
                                       s.codigo,
                                       numero,
                                       s.nombre,
                                       lineas[0],
                                       lineas[1],
                                       lineas[2],
                                       lineas[3],
                                       s.cargo,
                                       s.cargo,
                                       fecha,
                                       fecha,
                                       domiciliacion ? QStringLiteral("B") : QString()};
            ++r.pendientes;
            if (recibos.size() >= 1000)
                escribir();
        }
        escribir();
        contador.guardar();
        db.commit();
    } catch (...) {
        try {
            db.rollback();
        } catch (...) {
        } // the error that stopped the run is the one to tell
        throw;
    }
    return r;
}

} // namespace billing
