#include "billing/generacion.h"

#include "billing/contador.h"
#include "billing/letras.h"
#include "core/datamodule/datamodule.h"
#include "core/routines.h"
#include "engine/table.h"

#include <QSet>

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

void set(Table &t, const char *field, const QVariant &v) { t.field(QLatin1String(field)).setValue(v); }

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
        auto recibos = dm.ownTable(QStringLiteral("pena"));
        auto pendientes = dm.ownTable(QStringLiteral("penda"));
        recibos->open();
        pendientes->open();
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
            recibos->append();
            set(*recibos, "Serie", QStringLiteral("A"));
            set(*recibos, "Factura", numero);
            set(*recibos, "Cliente", s.codigo);
            set(*recibos, "Fechafra", g.fecha);
            set(*recibos, "Vto", g.fecha);
            if (!domiciliacion)
                set(*recibos, "Descripcion", g.concepto);
            if (domiciliacion || g.conActividades)
                for (int k = 0; k < 4; ++k)
                    recibos->field(QStringLiteral("Des%1").arg(k + 1)).setValue(s.nacti[k]);
            // The activities charged, for the reports by activity.
            if (s.deCuota)
                for (int k = 0; k < 4; ++k)
                    recibos->field(QStringLiteral("Acti%1").arg(k + 1)).setValue(s.acti[k]);
            set(*recibos, "Total", s.cargo);
            set(*recibos, "Pendiente", s.cargo);
            set(*recibos, "Enletra", importeEnLetras(s.cargo));
            set(*recibos, "Nomcli", s.nombre);
            set(*recibos, "Eb", s.eb);
            recibos->post();
            ++r.recibos;
            if (r.primero == 0)
                r.primero = numero;
            r.ultimo = numero;

            // Direct debit: only active members are sent to the bank.
            if (domiciliacion && !s.activo)
                continue;
            pendientes->append();
            set(*pendientes, "Serie", QStringLiteral("A"));
            set(*pendientes, "Cliente", s.codigo);
            set(*pendientes, "Factura", numero);
            set(*pendientes, "Nomcli", s.nombre);
            set(*pendientes, "Descripcion", QStringLiteral("N/Recibo: ") + numeroTexto(numero));
            set(*pendientes, "Total", s.cargo);
            set(*pendientes, "Pendiente", s.cargo);
            if (domiciliacion) {
                set(*pendientes, "Fechafra", g.hoy);
                set(*pendientes, "Vto", g.hoy);
                set(*pendientes, "Eb", QStringLiteral("B"));
                static const char *const lineas[] = {"Descripcion", "Descripcion1", "Descripcion2", "Descripcion3"};
                for (int k = 0; k < 4; ++k)
                    if (!s.nacti[k].isEmpty())
                        set(*pendientes, lineas[k], s.nacti[k] + QLatin1Char(' ') + mesRecibo);
            } else {
                set(*pendientes, "Fechafra", g.fecha);
                set(*pendientes, "Vto", g.fecha);
            }
            pendientes->post();
            ++r.pendientes;
        }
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
