#include "billing/generacion.h"

#include "billing/contador.h"
#include "billing/letras.h"
#include "core/datamodule/calcfields.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/reserva.h"
#include "core/routines.h"
#include "engine/bulk.h"
#include "engine/database.h"
#include "engine/query.h"
#include "engine/table.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <utility>

using engine::Table;

namespace billing {

namespace {

const char *const kMeses[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

QString texto(const Table &t, const char *field) { return t.field(QLatin1String(field)).asString(); }

// A member of the range with what a run charges them.
struct Socio {
    double codigo = 0;
    QString nombre, eb;
    bool activo = false;
    QString acti[4], nacti[4];
    double cargo = 0;
    bool deCuota = false; // the charge is the member's fee
};

// The month flag a run looks at (1..12), 0 when none: direct debit looks at the chosen
// month, cash at this month's.
int mesMarcado(const Generacion &g)
{
    const int mes = g.tipo == TipoGeneracion::Domiciliacion ? g.mes : g.hoy.month();
    return mes >= 1 && mes <= 12 ? mes : 0;
}

// What a run charges a member: the fee as the member's record computes it (their
// activities' prices for their periodicity and payment kind, less discounts, plus the
// surcharge), or the fixed amount of a cash run.
void cargar(engine::Database &db, const Generacion &g, bool marcado, core::CuotaInput &in, Socio &s)
{
    const auto cuota = [&] {
        in.eb = s.eb;
        for (int k = 0; k < 4; ++k)
            in.acti[k] = s.acti[k];
        return core::calculaCuota(db, in);
    };
    if (g.tipo == TipoGeneracion::Domiciliacion) {
        if (s.eb == QLatin1String("B") && marcado) {
            s.cargo = cuota();
            s.deCuota = true;
        }
    } else if (s.activo) {
        if (g.importeFijo) {
            s.cargo = core::redondea(g.fijo, 2);
        } else if (s.eb == QLatin1String("E") && marcado) {
            s.cargo = cuota();
            s.deCuota = true;
        }
    }
}

// The members of the range in code order, read a page of a few thousand at a time with
// one statement each (the columns a run needs, the month flag it looks at), their
// activities' names and fees from the lookups the member record uses. A page is read
// whole before its members are charged, so the run's own statements never cut a read short.
class SociosDelRango {
public:
    SociosDelRango(core::Tdm1 &dm, const Generacion &g) : db_(dm.database()), g_(g), mes_(mesMarcado(g))
    {
        const engine::TableDef &def = db_.tableDef(QStringLiteral("alumnos.db"));
        QStringList cols;
        for (const char *c : {"Codigo", "Nombre", "Eb", "Activo", "Acti1", "Acti2", "Acti3", "Acti4", "Pc", "Dto1", "Dto2",
                              "Dto3", "Dto4", "Recargo"})
            cols << db_.quote(QString::fromLatin1(c));
        if (mes_)
            cols << db_.quote(QString::fromLatin1(kMeses[mes_ - 1]));
        const QString codigo = db_.quote(QStringLiteral("Codigo"));
        const QString desde = QStringLiteral("SELECT %1 FROM %2 WHERE %3 %4 :desde AND %3 <= :hasta ORDER BY %3 LIMIT %5")
                                  .arg(cols.join(QStringLiteral(", ")), db_.quote(def.sqlName), codigo);
        primera_ = desde.arg(QStringLiteral(">=")).arg(porLectura_);
        siguientes_ = desde.arg(QStringLiteral(">")).arg(porLectura_);
        nombres_ = db_.lookupSource(QStringLiteral("actividades.db"), {QStringLiteral("Codigo")}, {QStringLiteral("Nombre")});
        nombre_ = db_.tableDef(QStringLiteral("actividades.db")).findField(QStringLiteral("Nombre"));
    }

    // Members of the range.
    int cuantos()
    {
        engine::RowReader r(db_,
                            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 >= :desde AND %2 <= :hasta")
                                .arg(db_.quote(db_.tableDef(QStringLiteral("alumnos.db")).sqlName),
                                     db_.quote(QStringLiteral("Codigo"))),
                            {{QStringLiteral(":desde"), g_.desde}, {QStringLiteral(":hasta"), g_.hasta}});
        return r.next() ? int(r.number(0)) : 0;
    }

    // The next member, false past the last.
    bool siguiente(Socio *out)
    {
        if (en_ == pagina_.size()) {
            if (fin_)
                return false;
            leerPagina();
            if (pagina_.isEmpty())
                return false;
        }
        *out = std::move(pagina_[en_++]);
        return true;
    }

private:
    void leerPagina()
    {
        pagina_.clear();
        en_ = 0;
        QList<Socio> leidos;
        struct Entrada {
            core::CuotaInput in;
            bool marcado = false;
        };
        QList<Entrada> entradas;
        {
            engine::RowReader r(db_, empezado_ ? siguientes_ : primera_,
                                {{QStringLiteral(":desde"), empezado_ ? ultimo_ : g_.desde},
                                 {QStringLiteral(":hasta"), g_.hasta}});
            while (r.next()) {
                Socio s;
                s.codigo = r.number(0);
                s.nombre = r.text(1);
                s.eb = r.text(2);
                s.activo = r.text(3) == QLatin1String("S");
                for (int k = 0; k < 4; ++k)
                    s.acti[k] = r.text(4 + k);
                core::CuotaInput in;
                in.pc = static_cast<int>(std::trunc(r.number(8)));
                for (int k = 0; k < 4; ++k)
                    in.dto[k] = r.number(9 + k);
                in.recargo = r.number(13);
                const bool marcado = mes_ && r.text(14) == QLatin1String("S");
                leidos.append(std::move(s));
                entradas.append({in, marcado});
            }
        }
        empezado_ = true;
        fin_ = leidos.size() < porLectura_;
        if (!leidos.isEmpty())
            ultimo_ = leidos.last().codigo;
        // the lookups and fees after the page is read: they may run statements of their own
        for (qsizetype i = 0; i < leidos.size(); ++i) {
            Socio &s = leidos[i];
            for (int k = 0; k < 4; ++k) {
                const QVariant clave(s.acti[k]);
                s.nacti[k] = engine::valueToString(engine::coerce(*nombre_, db_.lookupRow(nombres_, &clave, 1).value(0)));
            }
            cargar(db_, g_, entradas[i].marcado, entradas[i].in, s);
        }
        pagina_ = std::move(leidos);
    }

    engine::Database &db_;
    const Generacion &g_;
    const int mes_;
    const int porLectura_ = qMax(1, sociosPorLectura);
    QString primera_, siguientes_;
    engine::LookupSource *nombres_ = nullptr; // an activity's name, as the member record shows it
    const engine::FieldDef *nombre_ = nullptr;
    QList<Socio> pagina_;
    qsizetype en_ = 0;
    bool empezado_ = false, fin_ = false;
    double ultimo_ = 0;
};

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
    SociosDelRango socios(dm, g);
    for (Socio s; socios.siguiente(&s);)
        if (s.cargo > 0 && yaCobrado(cobrados, s))
            out << s.codigo;
    return out;
}

int sociosYaCobrados(core::Tdm1 &dm, const Generacion &g) { return int(sociosCobradosEnElMes(dm, g).size()); }

ResultadoGeneracion generarRecibos(core::Tdm1 &dm, const Generacion &g, const ProgresoGeneracion &progreso)
{
    if (const QString mala = fechaGeneracionNoValida(g); !mala.isEmpty())
        throw engine::DbError(engine::ErrorKind::Other, mala);
    ResultadoGeneracion r;
    engine::Database &db = dm.database();
    SociosDelRango socios(dm, g);
    const bool domiciliacion = g.tipo == TipoGeneracion::Domiciliacion;
    const QString mesRecibo = core::nombremes(g.fecha.month());

    db.startTransaction();
    try {
        ContadorRecibos contador(dm);
        r.socios = socios.cuantos();
        // Who is charged this month already is read under the counter's lock: a run of
        // another workstation that committed since the user was asked is seen here.
        const QSet<QString> cobrados = cobradosDelMes(dm, g);
        // The receipts and entries go to the database many rows a statement, some thousands at
        // a time: on PostgreSQL each batch is a stream the server stores while the next rows of
        // it are made, so that a batch of a few rows would leave it waiting on the desk.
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
        // the amount in words, once for each amount: most members pay one of a few fees
        QHash<double, QString> enLetras;
        const auto letrasDe = [&enLetras](double importe) {
            auto it = enLetras.constFind(importe);
            if (it == enLetras.constEnd())
                it = enLetras.insert(importe, importeEnLetras(importe));
            return it.value();
        };
        const auto escribir = [&] {
            engine::insertRows(db, QStringLiteral("recibos.db"), camposRecibo, std::exchange(recibos, {}));
            engine::insertRows(db, QStringLiteral("pendientea.DB"), camposPendiente, std::exchange(pendientes, {}));
        };
        int hechos = 0;
        for (Socio s; socios.siguiente(&s);) {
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
                                    letrasDe(s.cargo),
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
            if (recibos.size() >= qMax(1, recibosPorEscritura))
                escribir();
        }
        escribir();
        contador.guardar();
        // should the answer be lost, the desk is told once it is known what the run left
        const ResultadoGeneracion hecho = r;
        core::confirmaReserva(
            db, core::Reserva{QStringLiteral("la generación de recibos del %1 de los socios %2 a %3")
                                  .arg(g.fecha.toString(QStringLiteral("dd/MM/yyyy")), numeroTexto(g.desde),
                                       numeroTexto(g.hasta)),
                              {},
                              [hecho](bool guardada) {
                                  if (!guardada)
                                      return QString();
                                  if (hecho.recibos == 0)
                                      return QStringLiteral("No ha generado ningún recibo.");
                                  return QStringLiteral("Ha generado %1 recibos, del %2 al %3.")
                                      .arg(hecho.recibos)
                                      .arg(numeroTexto(hecho.primero), numeroTexto(hecho.ultimo));
                              }});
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
