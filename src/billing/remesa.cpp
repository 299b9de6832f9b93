#include "billing/remesa.h"

#include "billing/contador.h"
#include "billing/lineacaja.h"
#include "billing/norma19csb.h"
#include "core/datamodule/datamodule.h"
#include "core/routines.h"
#include "engine/bulk.h"
#include "engine/filter.h"
#include "engine/readeach.h"
#include "engine/table.h"
#include "engine/transaction.h"
#include "engine/values.h"

#include "engine/money.h"
#include "platform/privatefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>
#include <filesystem>

using engine::Table;

namespace billing {

namespace {

const QString kAlumnos = QStringLiteral("alumnos.db");

qint64 centimos(double importe) { return qint64(std::llround(core::redondea(importe, 2) * 100)); }
QString entero(double n) { return QString::number(qint64(n)); }

// A member's account, as the member record holds it.
struct CuentaSocio {
    bool existe = false;
    QString entidad, oficina, dc, cuenta;
};

const QStringList kCamposCuenta{QStringLiteral("Codigo"), QStringLiteral("ENTIDAD"), QStringLiteral("OFICINA"),
                                QStringLiteral("DC"), QStringLiteral("CCC")};

// The account of a member record read with kCamposCuenta.
CuentaSocio cuentaDe(const QVariantList &v)
{
    CuentaSocio c;
    c.existe = !v.value(0).isNull() && !v.value(0).toString().isEmpty();
    c.entidad = v.value(1).toString().trimmed();
    c.oficina = v.value(2).toString().trimmed();
    c.dc = v.value(3).toString().trimmed();
    c.cuenta = v.value(4).toString().trimmed();
    return c;
}

CuentaSocio cuentaSocio(engine::Database &db, double cliente)
{
    return cuentaDe(db.lookupValues(kAlumnos, {QStringLiteral("Codigo")}, {cliente}, kCamposCuenta));
}

// The account of a member record read with kCamposCuenta, as it comes.
CuentaSocio cuentaDe(const engine::RowValues &v)
{
    CuentaSocio c;
    c.existe = !v.isBlank(0);
    c.entidad = v.text(1).trimmed();
    c.oficina = v.text(2).trimmed();
    c.dc = v.text(3).trimmed();
    c.cuenta = v.text(4).trimmed();
    return c;
}

// The accounts of many members (one for each code given, in ascending order and each once),
// in their order. Where the members between the first code and the last are not many more
// than the codes (a remittance of most of the centre), their records are read in one
// statement, each account made as its record comes; otherwise a few hundred members a
// statement, each by its code.
QList<CuentaSocio> cuentasSocios(engine::Database &db, const QList<double> &codigos)
{
    QList<CuentaSocio> out;
    if (codigos.isEmpty())
        return out;
    const QString codigo = QStringLiteral("Codigo");
    const engine::Filter entre = engine::Filter::between(codigo, codigos.first(), codigos.last());
    if (codigos.size() >= 100 && engine::countRows(db, kAlumnos, entre) <= 2 * codigos.size()) {
        out.resize(codigos.size());
        // the code is the members' key: one record each
        engine::readEachRow(db, kAlumnos, entre, kCamposCuenta, [&](const engine::RowValues &v) {
            if (v.isBlank(0))
                return; // a blank code is no member's
            const double codigo = v.number(0);
            const auto at = std::lower_bound(codigos.cbegin(), codigos.cend(), codigo);
            if (at != codigos.cend() && *at == codigo)
                out[at - codigos.cbegin()] = cuentaDe(v);
        });
        return out;
    }
    out.reserve(codigos.size());
    QList<QVariantList> clientes;
    clientes.reserve(codigos.size());
    for (double c : codigos)
        clientes << QVariantList{c};
    for (const QVariantList &v : engine::lookupRows(db, kAlumnos, {codigo}, clientes, kCamposCuenta))
        out << cuentaDe(v);
    return out;
}

EstadoEntrada estado(const CuentaSocio &c, double pendiente)
{
    if (!c.existe)
        return EstadoEntrada::SocioNoExiste;
    if (!cuentaValida(c.entidad, c.oficina, c.dc, c.cuenta))
        return EstadoEntrada::DatosIncorrectos;
    if (centimos(pendiente) <= 0)
        return EstadoEntrada::SinPendiente;
    return EstadoEntrada::Valida;
}

// A pending entry as it goes to the bank.
struct Entrada {
    qint64 autonum = 0;
    qint64 fila = 0; // the row it was read from
    double cliente = 0, factura = 0, total = 0, pendiente = 0;
    QString serie, nomcli;
    QDate fechafra;
    QString descripcion[4];
    CuentaSocio cuenta;
};

const char *const kDescripciones[] = {"Descripcion", "Descripcion1", "Descripcion2", "Descripcion3"};
const char *const kConceptos[] = {"Concepto", "Concepto1", "Concepto2", "Concepto3"};

QString texto(const engine::DataSet &t, const char *campo) { return t.field(QLatin1String(campo)).asString(); }
double numero(const engine::DataSet &t, const char *campo) { return t.field(QLatin1String(campo)).asFloat(); }
void poner(Table &t, const char *campo, const QVariant &v) { t.field(QLatin1String(campo)).setValue(v); }

// The fields of a table of pending entries, found once for a walk through it.
struct CamposEntrada {
    engine::Field *autonum, *cliente, *factura, *total, *pendiente, *serie, *nomcli, *fechafra, *eb, *descripcion[4];

    explicit CamposEntrada(const engine::DataSet &t)
    {
        const auto campo = [&t](const char *nombre) { return &t.field(QLatin1String(nombre)); };
        autonum = campo("Autonum");
        cliente = campo("Cliente");
        factura = campo("Factura");
        total = campo("Total");
        pendiente = campo("Pendiente");
        serie = campo("Serie");
        nomcli = campo("Nomcli");
        fechafra = campo("Fechafra");
        eb = campo("Eb");
        for (int k = 0; k < 4; ++k)
            descripcion[k] = campo(kDescripciones[k]);
    }
    // The current row of the table.
    Entrada leer(Table &t) const
    {
        Entrada e;
        e.autonum = qint64(autonum->asFloat());
        e.fila = t.currentRid();
        e.cliente = cliente->asFloat();
        e.factura = factura->asFloat();
        e.total = total->asFloat();
        e.pendiente = core::redondea(pendiente->asFloat(), 2);
        e.serie = serie->asString();
        e.nomcli = nomcli->asString();
        e.fechafra = fechafra->asDate();
        for (int k = 0; k < 4; ++k)
            e.descripcion[k] = descripcion[k]->asString();
        return e;
    }
    bool porBanco() const { return eb->asString() == QLatin1String("B"); }
};

// The fields of a pending entry read at once for select-all, in the order entradaDe takes them.
const QStringList kCamposLectura{QStringLiteral("Autonum"),      QStringLiteral("Cliente"),      QStringLiteral("Factura"),
                                 QStringLiteral("Total"),        QStringLiteral("Pendiente"),    QStringLiteral("Serie"),
                                 QStringLiteral("Nomcli"),       QStringLiteral("Fechafra"),     QStringLiteral("Eb"),
                                 QStringLiteral("Descripcion"),  QStringLiteral("Descripcion1"), QStringLiteral("Descripcion2"),
                                 QStringLiteral("Descripcion3")};

// An entry read with kCamposLectura, as it comes, each value as the table's field gives it.
Entrada entradaDe(const engine::RowValues &v)
{
    Entrada e;
    e.autonum = qint64(v.number(0));
    e.fila = v.rid();
    e.cliente = v.number(1);
    e.factura = v.number(2);
    e.total = v.number(3);
    e.pendiente = core::redondea(v.number(4), 2);
    e.serie = v.text(5);
    e.nomcli = v.text(6);
    e.fechafra = v.date(7);
    for (int k = 0; k < 4; ++k)
        e.descripcion[k] = v.text(9 + k);
    return e;
}

// Every entry may go: the first that cannot, in the table's order, is told.
void comprobarEntradas(const QList<Entrada> &entradas)
{
    for (const Entrada &e : entradas) {
        const EstadoEntrada st = estado(e.cuenta, e.pendiente);
        if (st != EstadoEntrada::Valida)
            throw RemesaError(QStringLiteral("Recibo %1 %2 del socio %3: %4")
                                  .arg(e.serie.trimmed(), entero(e.factura), entero(e.cliente), mensajeEntrada(st)));
    }
}

// The members' accounts of the entries, read together: each member's once, in the order of
// their codes (the members' table's own order), however many entries he has.
void leerCuentas(engine::Database &db, QList<Entrada> &entradas)
{
    QList<double> codigos;
    codigos.reserve(entradas.size());
    for (const Entrada &e : entradas)
        codigos << e.cliente;
    std::sort(codigos.begin(), codigos.end());
    codigos.erase(std::unique(codigos.begin(), codigos.end()), codigos.end());
    const QList<CuentaSocio> cuentas = cuentasSocios(db, codigos);
    for (Entrada &e : entradas)
        e.cuenta = cuentas[std::lower_bound(codigos.cbegin(), codigos.cend(), e.cliente) - codigos.cbegin()];
}

// The chosen entries still pending by bank, in the table's order, each checked.
QList<Entrada> leerEntradas(core::Tdm1 &dm, const QList<qint64> &elegidas)
{
    QSet<qint64> faltan(elegidas.cbegin(), elegidas.cend());
    auto penda = dm.ownTable(QStringLiteral("penda"));
    penda->setFilter(engine::Filter::eq(QStringLiteral("Eb"), QStringLiteral("B")));
    penda->open();
    const CamposEntrada campos(*penda);
    QList<Entrada> out;
    for (penda->first(); !penda->eof() && !faltan.isEmpty(); penda->next()) {
        if (faltan.remove(qint64(campos.autonum->asFloat())))
            out << campos.leer(*penda);
    }
    leerCuentas(dm.database(), out);
    comprobarEntradas(out);
    if (!faltan.isEmpty())
        throw RemesaError(QStringLiteral("Alguno de los vencimientos seleccionados ya no está pendiente; "
                                         "vuelva a seleccionarlos"));
    return out;
}

const QString kNoPendiente = QStringLiteral("Alguno de los vencimientos seleccionados ya no está pendiente o se ha "
                                           "cobrado en parte en otro puesto; vuelva a seleccionarlos. No se ha "
                                           "guardado la remesa.");

// What the remittance holds from its start and writes only as it read it: the chosen
// entries (each deleted once it is a collection) and their receipts (paid by it).
struct Retenidas {
    engine::RowsRead entradas, recibos;
    QStringList camposEntradas; // the entries' fields held as read (none when the change log vouches for them)
};

// The fields of an entry the remittance takes (the file, the collection and the cash-book
// line are made of them) and of a receipt it writes, with their key.
const QStringList kCamposEntrada{QStringLiteral("Cliente"),      QStringLiteral("Autonum"),      QStringLiteral("Serie"),
                                 QStringLiteral("Factura"),      QStringLiteral("Nomcli"),       QStringLiteral("Fechafra"),
                                 QStringLiteral("Pendiente"),    QStringLiteral("Eb"),           QStringLiteral("Descripcion"),
                                 QStringLiteral("Descripcion1"), QStringLiteral("Descripcion2"), QStringLiteral("Descripcion3")};
const QStringList kClaveRecibo{QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Cliente")};
const QStringList kCamposRecibo = kClaveRecibo + QStringList{QStringLiteral("Pendiente"), QStringLiteral("Remesa")};

// Whether an entry held (read with kCamposEntrada) is still the entry as it was read before:
// what it has pending compared in cents, as it goes to the bank.
bool comoSeLeyo(const QVariantList &v, const Entrada &e)
{
    const auto txt = [&v](int i) { return v.value(i).toString(); };
    if (v.value(0).toDouble() != e.cliente || qint64(v.value(1).toDouble()) != e.autonum || txt(2) != e.serie
        || v.value(3).toDouble() != e.factura || txt(4) != e.nomcli || v.value(5).toDate() != e.fechafra
        || centimos(v.value(6).toDouble()) != centimos(e.pendiente) || txt(7) != QLatin1String("B"))
        return false;
    for (int k = 0; k < 4; ++k)
        if (txt(8 + k) != e.descripcion[k])
            return false;
    return true;
}

} // namespace

struct SeleccionRemesa::Lectura {
    engine::Database *db = nullptr;
    engine::ChangeMark marca;        // the change log before the entries were read
    QHash<qint64, Entrada> entradas; // by running number, with the member's account
};

namespace {

// The chosen entries as select-all read them, held: on SQLite the remittance's transaction
// keeps every other program from writing from its start, so entries the change log shows
// untouched since they were read are as read, and are not read again (their row ids name
// them; no field of theirs is compared again when they are written, the log having done it).
// Nothing when one of them changed, or the log cannot tell: they are then read again.
std::optional<engine::RowsRead> retenidasComoSeLeyeron(engine::Database &db, const QList<Entrada> &entradas,
                                                       const SeleccionRemesa::Lectura *l)
{
    if (!l || l->db != &db || db.dialect() != engine::Dialect::SQLite || !db.inTransaction())
        return std::nullopt;
    engine::ChangeMark marca = l->marca;
    const engine::Changes cambios = db.changesSince(marca);
    if (cambios.everything)
        return std::nullopt;
    const QSet<qint64> cambiadas = cambios.rows.value(db.tableDef(QStringLiteral("pendientea.DB")).sqlName);
    engine::RowsRead out;
    out.rids.reserve(entradas.size());
    for (const Entrada &e : entradas) {
        if (e.fila <= 0 || cambiadas.contains(e.fila))
            return std::nullopt;
        out.rids << e.fila;
    }
    std::sort(out.rids.begin(), out.rids.end());
    if (std::adjacent_find(out.rids.cbegin(), out.rids.cend()) != out.rids.cend())
        return std::nullopt;
    out.rows.resize(out.rids.size());
    out.transaction = db.transactionNumber();
    out.changeMark = marca.seq;
    return out;
}

// Holds, inside the remittance's transaction, every entry chosen and every receipt of them
// (on PostgreSQL the server locks them as it reads them, so that another workstation's edit
// of one is refused until the remittance ends), a few hundred a statement. An entry gone or
// changed since it was read refuses the remittance: it would go to the bank as it no longer is.
// Entries select-all read (`l`) are held without a second read where the change log vouches
// for them.
Retenidas retener(engine::Database &db, const QList<Entrada> &entradas, const SeleccionRemesa::Lectura *l)
{
    Retenidas out;
    QHash<qint64, qsizetype> donde; // an entry's place by its running number
    QSet<std::pair<QString, std::pair<double, double>>> vistos;
    vistos.reserve(entradas.size());
    QList<QVariantList> claves, recibos;
    recibos.reserve(entradas.size());
    std::optional<engine::RowsRead> comoSeLeyeron = retenidasComoSeLeyeron(db, entradas, l);
    if (!comoSeLeyeron) {
        donde.reserve(entradas.size());
        claves.reserve(entradas.size());
    }
    for (qsizetype i = 0; i < entradas.size(); ++i) {
        const Entrada &e = entradas[i];
        if (!comoSeLeyeron) {
            donde.insert(e.autonum, i);
            claves << QVariantList{e.cliente, double(e.autonum)};
        }
        // an entry of a receipt paid in instalments shares it with the others
        const qsizetype antes = vistos.size();
        vistos.insert({e.serie, {e.factura, e.cliente}});
        if (vistos.size() != antes)
            recibos << QVariantList{e.serie, e.factura, e.cliente};
    }
    if (comoSeLeyeron) {
        out.entradas = std::move(*comoSeLeyeron);
    } else {
        out.camposEntradas = kCamposEntrada;
        out.entradas = engine::readRowsByKey(db, QStringLiteral("pendientea.DB"),
                                             {QStringLiteral("Cliente"), QStringLiteral("Autonum")}, claves,
                                             kCamposEntrada, true);
        if (out.entradas.rows.size() != entradas.size())
            throw RemesaError(kNoPendiente);
        for (const QVariantList &v : out.entradas.rows) {
            const qsizetype i = donde.value(qint64(v.value(1).toDouble()), -1);
            if (i < 0 || !comoSeLeyo(v, entradas[i]))
                throw RemesaError(kNoPendiente);
        }
    }
    out.recibos = engine::readRowsByKey(db, QStringLiteral("recibos.db"), kClaveRecibo, recibos, kCamposRecibo, true);
    return out;
}

// The file's total as the writer gives it ("35.00", point and no grouping), the way the
// screen shows money ("35,00").
QString importeFichero(const QString &total)
{
    bool ok = false;
    const double v = total.trimmed().toDouble(&ok);
    return ok ? engine::formatMoney(v) : total.trimmed();
}

// The writer set up with the presenter and its ordering party, file started. Errors of the
// writer stop the run (no handler): the file is discarded.
void empezarFichero(TDaxNorma19CSB &n19, const DatosRemesa &d, QString *aviso)
{
    n19.Euros = true;
    n19.Procedimiento = TProcedimiento::prPrimero;
    n19.NomFichero = d.fichero;
    n19.AlTerminar = [aviso](TDaxNorma19CSB &, const QString &nif, const QString &nombre, const QString &total) {
        *aviso = QStringLiteral("Doc.Ordenante: ") + nif + QLatin1Char('\n') + QStringLiteral("Nombre       : ")
            + nombre + QLatin1Char('\n') + QStringLiteral("Importe      : ") + importeFichero(total);
    };
    const CuentaPresentador &p = d.presentador;
    n19.NIFPresentador = p.nif;
    n19.NombrePresentador = p.titular;
    n19.FechaConfeccion = d.hoy;
    n19.EntidadPresentador = p.entidad;
    n19.OficinaPresentador = p.oficina;
    n19.IniciarFichero();
    n19.EscribirPresentador();
    n19.IniciarOrdenante();
    n19.CodigoProcedimiento = QStringLiteral("01");
    n19.NIFOrdenante = p.nif;
    n19.NombreOrdenante = p.titular;
    n19.EntidadOrdenante = p.entidad;
    n19.OficinaOrdenante = p.oficina;
    n19.DCOrdenante = p.dc;
    n19.CuentaOrdenante = p.cuenta;
    n19.FechaCargo = d.fechaCargo;
    n19.FechaConfeccion = d.fechaCargo;
    n19.EscribirOrdenante();
}

void escribirDebito(TDaxNorma19CSB &n19, double cliente, const QString &titular, const CuentaSocio &c, double importe,
                    double factura, const QString (&conceptos)[4])
{
    n19.IniciarRecibo();
    n19.Referencia = entero(cliente);
    n19.Titular = titular;
    n19.Entidad = c.entidad;
    n19.Oficina = c.oficina;
    n19.DC = c.dc;
    n19.Cuenta = c.cuenta;
    n19.ImporteEuros = importe;
    n19.ReferenciaInterna = entero(factura);
    for (int k = 0; k < 4; ++k)
        n19.Conceptos(k + 1) = conceptos[k];
    n19.EscribirRecibo();
}

// The receipt a debit of the file comes from, as messages name it.
QString queRecibo(const QString &serie, double factura, double cliente, const QString &nombre)
{
    return QStringLiteral("Recibo %1 %2 del socio %3 (%4)")
        .arg(serie.trimmed(), entero(factura), entero(cliente), nombre.trimmed());
}

const QString kProvisional = QStringLiteral(".sin-confirmar");

// Where the file is written until the remittance is booked: beside its place, under a
// name of its own, so that a program stopped before the booking leaves no bank file.
QString ficheroProvisional(const QString &fichero)
{
    const QFileInfo fi(fichero);
    return fi.dir().filePath(QLatin1Char('.') + fi.fileName() + kProvisional);
}

// The file the user chose, for a name the file is written under until the booking.
QString ficheroElegido(const QString &fichero)
{
    const QFileInfo fi(fichero);
    QString nombre = fi.fileName();
    if (!nombre.startsWith(QLatin1Char('.')) || !nombre.endsWith(kProvisional))
        return fichero;
    nombre = nombre.mid(1).chopped(kProvisional.size());
    return fi.dir().filePath(nombre);
}

// Runs a step of the writer; an error is told by what it refuses (the receipt `recibo` names,
// when it is a debit) and why, and names the file the user chose.
template <class R, class F>
void conFichero(TDaxNorma19CSB &n19, R recibo, F paso)
{
    try {
        paso();
    } catch (const Norma19Error &e) {
        if (n19.CodigoError == 0)
            throw RemesaError(QString(e.message()).replace(QDir::toNativeSeparators(n19.NomFichero),
                                                           QDir::toNativeSeparators(ficheroElegido(n19.NomFichero))));
        const QString motivo = motivoNorma19(n19.CodigoError), quien = recibo();
        throw RemesaError(quien.isEmpty() ? QStringLiteral("No se puede hacer el fichero del banco: ") + motivo
                                          : quien + QStringLiteral(": ") + motivo);
    }
}
template <class F>
void conFichero(TDaxNorma19CSB &n19, F paso)
{
    conFichero(n19, [] { return QString(); }, paso);
}


// Gives the file written under its provisional name its place; empty when done, otherwise
// why not (the provisional file is removed: the history writes the file again).
QString darNombre(const QString &provisional, const QString &fichero)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(provisional).toStdString()),
                            std::filesystem::path(QFile::encodeName(fichero).toStdString()), ec);
    if (!ec)
        return QString();
    qWarning("%s: %s", qPrintable(fichero), ec.message().c_str());
    QFile::remove(provisional);
    return platform::fileFailure(fichero);
}

// A remittance booked whose file could not take its name, and why.
QString sinFichero(double remesa, const QString &fichero, const QString &motivo)
{
    return QStringLiteral("La remesa %1 se ha guardado, pero no se ha podido crear el fichero %2: %3.\n"
                          "Vuelva a crearlo desde el mantenimiento de remesas (Crear fichero remesa).")
        .arg(entero(remesa), QDir::toNativeSeparators(fichero), motivo);
}

// The cash account of the settings, whose width the members' sub-accounts take.
QString cuentaCaja(core::Tdm1 &dm)
{
    auto params = dm.ownTable(QStringLiteral("params"));
    params->open();
    if (params->isEmpty())
        return QString();
    params->first();
    return params->field(QStringLiteral("CAJA")).asString();
}

void comprobarDatos(const DatosRemesa &d)
{
    const QString error = errorPresentador(d.presentador);
    if (!error.isEmpty())
        throw RemesaError(error);
    if (!d.fechaCargo.isValid())
        throw RemesaError(QStringLiteral("Fecha de presentación no válida"));
    if (d.fichero.trimmed().isEmpty())
        throw RemesaError(QStringLiteral("Debe indicar el nombre del fichero"));
}


// The chosen entries as select-all read them, in the table's order: when it read every one
// and the change log shows that none of their rows changed since. A member's record that
// changed has the accounts read again. Nothing when the entries are to be read again.
std::optional<QList<Entrada>> comoSeLeyeron(engine::Database &db, const QList<qint64> &elegidas,
                                            const SeleccionRemesa::Lectura *l)
{
    if (!l || l->db != &db)
        return std::nullopt;
    QList<const Entrada *> leidas;
    leidas.reserve(elegidas.size());
    for (qint64 a : elegidas) {
        const auto it = l->entradas.constFind(a);
        if (it == l->entradas.constEnd())
            return std::nullopt;
        leidas << &it.value();
    }
    engine::ChangeMark marca = l->marca;
    const engine::Changes cambios = db.changesSince(marca);
    if (cambios.everything)
        return std::nullopt;
    const QSet<qint64> cambiadas = cambios.rows.value(db.tableDef(QStringLiteral("pendientea.DB")).sqlName);
    for (const Entrada *e : leidas)
        if (cambiadas.contains(e->fila))
            return std::nullopt;
    std::sort(leidas.begin(), leidas.end(), [](const Entrada *a, const Entrada *b) {
        return a->cliente != b->cliente ? a->cliente < b->cliente : a->autonum < b->autonum;
    });
    QList<Entrada> out;
    out.reserve(leidas.size());
    for (const Entrada *e : leidas)
        out << *e;
    if (cambios.touches(db.tableDef(kAlumnos).sqlName))
        leerCuentas(db, out);
    comprobarEntradas(out);
    return out;
}

} // namespace

QString errorPresentador(const CuentaPresentador &c)
{
    if (c.entidad.trimmed().isEmpty() && c.cuenta.trimmed().isEmpty())
        return QStringLiteral("Debe introducir los datos bancarios");
    if (!cuentaValida(c.entidad.trimmed(), c.oficina.trimmed(), c.dc.trimmed(), c.cuenta.trimmed()))
        return QStringLiteral("Los datos bancarios del presentador no son correctos");
    if (c.titular.trimmed().isEmpty())
        return QStringLiteral("Falta el titular de la cuenta del presentador");
    const int nif = int(c.nif.trimmed().size());
    if (nif < 1 || nif > 9)
        return QStringLiteral("El NIF del presentador debe tener de 1 a 9 caracteres");
    return QString();
}

EstadoEntrada estadoEntrada(engine::Database &db, double cliente, double pendiente)
{
    return estado(cuentaSocio(db, cliente), pendiente);
}

QString mensajeEntrada(EstadoEntrada e)
{
    switch (e) {
    case EstadoEntrada::Valida:
        return QString();
    case EstadoEntrada::SocioNoExiste:
        return QStringLiteral("Socio no existe");
    case EstadoEntrada::SinPendiente:
        return QStringLiteral("El importe pendiente es cero o negativo");
    case EstadoEntrada::DatosIncorrectos:
        break;
    }
    return QStringLiteral("Datos bancarios no son correctos");
}

EstadoEntrada SeleccionRemesa::seleccionar(engine::Database &db, qint64 entrada, double cliente, double pendiente)
{
    if (centimos_.contains(entrada))
        return EstadoEntrada::Valida;
    const EstadoEntrada e = estadoEntrada(db, cliente, pendiente);
    if (e == EstadoEntrada::Valida) {
        const qint64 c = centimos(pendiente);
        centimos_.insert(entrada, c);
        total_ += c;
    }
    return e;
}

int SeleccionRemesa::seleccionarTodas(engine::Database &db, engine::DataSet &pendientes)
{
    // On a table of the pending entries each entry chosen is kept as read, from the place in
    // the change log before the walk; an earlier select-all's place is older still.
    auto *tabla = qobject_cast<Table *>(&pendientes);
    const bool guardar = tabla && db.tableDef(tabla->tableFileName()).sqlName
                                      == db.tableDef(QStringLiteral("pendientea.DB")).sqlName;
    std::shared_ptr<Lectura> lectura;
    if (guardar) {
        lectura = lectura_ && lectura_->db == &db ? std::make_shared<Lectura>(*lectura_) : std::make_shared<Lectura>();
        if (!lectura->db) {
            lectura->db = &db;
            lectura->marca = db.changeMark();
        }
        // rows the table held from before the place are read again
        tabla->refresh();
    }
    // the entries not chosen yet, then their members' accounts read together
    QList<Entrada> entradas;
    QList<bool> porBanco;
    QSet<qint64> vistas;
    const bool deUnaVez = guardar && !tabla->hasRange() && !tabla->master();
    if (deUnaVez) {
        // The view is the rows its filter selects: they are read at once, in one statement,
        // rather than walked through the table's pages. Which entries are chosen does not
        // depend on their order.
        tabla->checkBrowseMode();
        // counted first, so that nothing grows (and is moved) while they are read
        const qsizetype filas = engine::countRows(db, tabla->tableFileName(), tabla->filter());
        entradas.reserve(filas);
        porBanco.reserve(filas);
        vistas.reserve(filas);
        engine::readEachRow(db, tabla->tableFileName(), tabla->filter(), kCamposLectura, [&](const engine::RowValues &v) {
            const qint64 entrada = qint64(v.number(0));
            if (contiene(entrada))
                return;
            const qsizetype antes = vistas.size();
            vistas.insert(entrada);
            if (vistas.size() == antes)
                return; // seen before in the view
            entradas << entradaDe(v);
            porBanco << (v.text(8) == QLatin1String("B"));
        });
    } else {
        std::optional<CamposEntrada> campos;
        if (guardar)
            campos.emplace(pendientes);
        engine::Field &autonum = pendientes.field(QStringLiteral("Autonum"));
        engine::Field &cliente = pendientes.field(QStringLiteral("Cliente"));
        engine::Field &pendiente = pendientes.field(QStringLiteral("Pendiente"));
        for (pendientes.first(); !pendientes.eof(); pendientes.next()) {
            const qint64 entrada = qint64(autonum.asFloat());
            if (contiene(entrada) || vistas.contains(entrada))
                continue;
            vistas.insert(entrada);
            if (campos) {
                entradas << campos->leer(*tabla);
                porBanco << campos->porBanco();
            } else {
                Entrada e;
                e.autonum = entrada;
                e.cliente = cliente.asFloat();
                e.pendiente = pendiente.asFloat();
                entradas << e;
            }
        }
    }
    leerCuentas(db, entradas);
    centimos_.reserve(centimos_.size() + entradas.size());
    if (lectura)
        lectura->entradas.reserve(lectura->entradas.size() + entradas.size());
    int n = 0;
    for (qsizetype i = 0; i < entradas.size(); ++i) {
        Entrada &e = entradas[i];
        if (estado(e.cuenta, e.pendiente) != EstadoEntrada::Valida)
            continue;
        const qint64 c = centimos(e.pendiente);
        centimos_.insert(e.autonum, c);
        total_ += c;
        ++n;
        if (lectura && porBanco[i])
            lectura->entradas.emplace(e.autonum, std::move(e));
    }
    if (lectura)
        lectura_ = lectura;
    return n;
}

bool SeleccionRemesa::quitar(qint64 entrada)
{
    const auto it = centimos_.constFind(entrada);
    if (it == centimos_.constEnd())
        return false;
    total_ -= it.value();
    centimos_.erase(it);
    return true;
}

void SeleccionRemesa::ninguna()
{
    centimos_.clear();
    total_ = 0;
    lectura_.reset();
}

namespace {

ResultadoRemesa remesarEntradas(core::Tdm1 &dm, const QList<qint64> &elegidas, const SeleccionRemesa::Lectura *lectura,
                                const DatosRemesa &d)
{
    ResultadoRemesa r;
    if (elegidas.isEmpty())
        return r;
    comprobarDatos(d);
    std::optional<QList<Entrada>> leidas = comoSeLeyeron(dm.database(), elegidas, lectura);
    const QList<Entrada> entradas = leidas ? std::move(*leidas) : leerEntradas(dm, elegidas);
    if (trasLeerEntradasRemesa)
        trasLeerEntradasRemesa();

    engine::Database &db = dm.database();
    // Booked, the file takes its name only once the remittance is committed.
    DatosRemesa enFichero = d;
    if (d.marcar) {
        enFichero.fichero = ficheroProvisional(d.fichero);
        // one a run stopped before its booking left behind is no file of any remittance
        QFile::remove(enFichero.fichero);
    }
    // Booked, the remittance holds from here every entry and receipt it will write, in a
    // transaction committed to the disk before the file takes its name.
    std::optional<engine::Transaction> tr;
    Retenidas retenidas;
    if (d.marcar) {
        tr.emplace(db, engine::Transaction::Commit::Durable);
        retenidas = retener(db, entradas, leidas ? lectura : nullptr);
    }
    TDaxNorma19CSB n19;
    conFichero(n19, [&] { empezarFichero(n19, enFichero, &r.aviso); });
    for (const Entrada &e : entradas)
        conFichero(n19, [&e] { return queRecibo(e.serie, e.factura, e.cliente, e.nomcli); }, [&] {
            escribirDebito(n19, e.cliente, e.nomcli, e.cuenta, e.pendiente, e.factura, e.descripcion);
        });
    conFichero(n19, [&] { n19.EscribirTotalOrdenante(); });
    qint64 total = 0;
    for (const Entrada &e : entradas)
        total += centimos(e.pendiente);
    r.recibos = int(entradas.size());
    r.total = double(total) / 100.0;

    if (!d.marcar) {
        conFichero(n19, [&] { n19.CerrarFichero(); });
        return r;
    }

    ContadorRecibos contador(dm, QStringLiteral("Remesa"));
    const double n = contador.siguiente();
    const QString caja = cuentaCaja(dm);
    // A collection and a cash-book line for each entry, many rows a statement.
    static const QStringList camposCobro{
        QStringLiteral("Cliente"),   QStringLiteral("Factura"),   QStringLiteral("Serie"),
        QStringLiteral("Concepto"),  QStringLiteral("Concepto1"), QStringLiteral("Concepto2"),
        QStringLiteral("Concepto3"), QStringLiteral("Importe"),   QStringLiteral("Fecha"),
        QStringLiteral("Comentario"), QStringLiteral("Remesa"),   QStringLiteral("Eb")};
    const QString comentario = QStringLiteral("N/REMESA Nº ") + entero(n);
    QList<QVariantList> cobros;
    QList<LineaCaja> lineas;
    cobros.reserve(entradas.size());
    lineas.reserve(entradas.size());
    for (const Entrada &e : entradas) {
        cobros << QVariantList{e.cliente,        e.factura,        e.serie,       e.descripcion[0],
                               e.descripcion[1], e.descripcion[2], e.descripcion[3], e.pendiente,
                               d.hoy,            comentario,       n,             QStringLiteral("B")};
        LineaCaja l;
        QString serie = e.serie;
        while (serie.startsWith(QLatin1Char(' ')))
            serie.remove(0, 1);
        l.concepto = QStringLiteral("COB REC Nº ") + serie + entero(e.factura) + QLatin1Char(' ') + e.nomcli;
        l.fecha = e.fechafra;
        l.debe = e.pendiente; // what the bank debits, not the receipt's whole amount
        l.cuenta = core::calculasubcuenta(e.cliente, caja);
        l.tipo = QStringLiteral("C");
        l.tipocta = QStringLiteral("A");
        l.serie = e.serie;
        l.numero = e.factura;
        l.fpago = 2; // bank transfer
        l.remesa = n;
        lineas << l;
    }
    engine::insertRows(db, QStringLiteral("cobrosa.db"), camposCobro, cobros);
    escribeLineasCaja(db, lineas);
    if (entreRetenerYEscribirRemesa)
        entreRetenerYEscribirRemesa();
    // The receipts are paid by the remittance and the entries go, each written only as it was
    // held: one changed or gone meanwhile (only this connection can, the remittance holding
    // them) stops the remittance, which would write over the change.
    const qsizetype recibo = engine::updateRowsAsRead(db, QStringLiteral("recibos.db"), kCamposRecibo, retenidas.recibos,
                                                      {{QStringLiteral("Pendiente"), 0.0}, {QStringLiteral("Remesa"), n}});
    if (recibo >= 0) {
        const QVariantList &v = retenidas.recibos.rows[recibo];
        throw RemesaError(QStringLiteral("El recibo %1 %2 del socio %3 ha cambiado en otro puesto mientras se hacía la "
                                         "remesa; vuelva a intentarlo. No se ha guardado la remesa.")
                              .arg(v.value(0).toString().trimmed(), entero(v.value(1).toDouble()),
                                   entero(v.value(2).toDouble())));
    }
    if (engine::deleteRowsAsRead(db, QStringLiteral("pendientea.DB"), retenidas.camposEntradas, retenidas.entradas) >= 0)
        throw RemesaError(kNoPendiente);
    contador.guardar();
    r.numero = n;
    conFichero(n19, [&] { n19.CerrarFichero(); });
    try {
        if (antesDeConfirmarRemesa)
            antesDeConfirmarRemesa();
        tr->commit();
    } catch (const engine::CommitInDoubt &e) {
        // The answer to the commit was lost, and the server cannot tell yet whether it took
        // effect: the file stays under its provisional name until it can, and then takes its
        // name or goes.
        const QString provisional = enFichero.fichero, fichero = d.fichero;
        db.whenSettled(e.transaction(), [n, provisional, fichero](bool guardada) {
            if (!guardada) {
                QFile::remove(provisional);
                return QStringLiteral("La remesa %1 no se ha guardado y su fichero se ha borrado: se perdió la conexión "
                                      "con el servidor antes de guardarla. Vuelva a hacerla.")
                    .arg(entero(n));
            }
            const QString motivo = darNombre(provisional, fichero);
            return motivo.isEmpty() ? QStringLiteral("La remesa %1 se ha guardado: su fichero es %2.")
                                          .arg(entero(n), QDir::toNativeSeparators(fichero))
                                    : sinFichero(n, fichero, motivo);
        });
        throw engine::CommitInDoubt(
            QStringLiteral("Se ha perdido la conexión con el servidor de base de datos mientras se guardaba la remesa %1, "
                           "y aún no se sabe si se ha guardado. Su fichero queda como %2 hasta saberlo: cuando vuelva "
                           "la conexión tomará el nombre %3 si la remesa se ha guardado, o se borrará si no. Antes de "
                           "repetirla, mire en el mantenimiento de remesas si está la remesa %1.")
                .arg(entero(n), QDir::toNativeSeparators(provisional), QDir::toNativeSeparators(fichero)),
            e.transaction());
    } catch (...) {
        QFile::remove(enFichero.fichero);
        throw;
    }
    const QString motivo = darNombre(enFichero.fichero, d.fichero);
    if (!motivo.isEmpty())
        r.errorFichero = sinFichero(n, d.fichero, motivo);
    return r;
}

} // namespace

ResultadoRemesa remesar(core::Tdm1 &dm, const QList<qint64> &elegidas, const DatosRemesa &d)
{
    return remesarEntradas(dm, elegidas, nullptr, d);
}

ResultadoRemesa remesarSeleccion(core::Tdm1 &dm, const SeleccionRemesa &seleccion, const DatosRemesa &d)
{
    return remesarEntradas(dm, seleccion.entradas(), seleccion.lectura(), d);
}

double numeroRemesa(const QString &texto)
{
    bool ok = false;
    const qlonglong n = texto.trimmed().toLongLong(&ok);
    return ok && n > 0 ? double(n) : 0;
}

ResultadoRemesa regenerarRemesa(core::Tdm1 &dm, double remesa, const DatosRemesa &d)
{
    ResultadoRemesa r;
    if (remesa <= 0)
        throw RemesaError(QStringLiteral("Debe indicar el número de remesa"));
    comprobarDatos(d);
    auto coba = dm.ownTable(QStringLiteral("coba"));
    coba->setIndexName(QStringLiteral("iremesa"));
    coba->open();
    coba->setRange({remesa}, {remesa});
    coba->first();
    if (coba->eof())
        throw RemesaError(QStringLiteral("La remesa %1 no tiene cobros").arg(entero(remesa)));

    TDaxNorma19CSB n19;
    conFichero(n19, [&] { empezarFichero(n19, d, &r.aviso); });
    qint64 total = 0;
    for (; !coba->eof(); coba->next()) {
        const double cliente = numero(*coba, "Cliente");
        CuentaSocio c;
        c.existe = true;
        c.entidad = texto(*coba, "mentidad").trimmed();
        c.oficina = texto(*coba, "moficina").trimmed();
        c.dc = texto(*coba, "mdc").trimmed();
        c.cuenta = texto(*coba, "mccclib").trimmed();
        QString conceptos[4];
        for (int k = 0; k < 4; ++k)
            conceptos[k] = texto(*coba, kConceptos[k]);
        const double importe = core::redondea(numero(*coba, "Importe"), 2);
        const auto recibo = [&] {
            return queRecibo(texto(*coba, "Serie"), numero(*coba, "Factura"), cliente, texto(*coba, "nomcli"));
        };
        conFichero(n19, recibo, [&] {
            escribirDebito(n19, cliente, texto(*coba, "nomcli"), c, importe, numero(*coba, "Factura"), conceptos);
        });
        total += centimos(importe);
        ++r.recibos;
    }
    conFichero(n19, [&] {
        n19.EscribirTotalOrdenante();
        n19.CerrarFichero();
    });
    r.numero = remesa;
    r.total = double(total) / 100.0;
    return r;
}

int deshacerRemesa(core::Tdm1 &dm, double remesa)
{
    if (remesa <= 0)
        return 0;
    engine::Database &db = dm.database();
    engine::Transaction tr(db);
    const auto cambiada = [remesa] {
        return engine::DbError(engine::ErrorKind::Other,
                               QStringLiteral("La remesa %1 ha cambiado en otro puesto; vuelva a intentarlo").arg(entero(remesa)),
                               QStringLiteral("cobrosa"));
    };

    // From its start the undo holds what it will write: the collections and the receipts of
    // the remittance (another desk's edit of one is refused while it runs), and its cash-book
    // lines, which go first.
    const engine::Filter deLaRemesa = engine::Filter::eq(QStringLiteral("Remesa"), remesa);
    static const QStringList camposCobro{
        QStringLiteral("Clave"),     QStringLiteral("Remesa"),    QStringLiteral("Serie"),     QStringLiteral("Factura"),
        QStringLiteral("Cliente"),   QStringLiteral("Fecha"),     QStringLiteral("Importe"),   QStringLiteral("Eb"),
        QStringLiteral("Concepto"),  QStringLiteral("Concepto1"), QStringLiteral("Concepto2"), QStringLiteral("Concepto3")};
    const engine::RowsRead cobrosLeidos = engine::readRows(db, QStringLiteral("cobrosa.db"), deLaRemesa, camposCobro, true);
    const QList<QVariantList> &cobros = cobrosLeidos.rows;
    // A receipt is written only while it holds what was read of it: its key, and what the
    // undo writes in it and from (its remittance, its amount and what it has pending).
    static const QStringList claveRecibo{QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Autonum")};
    static const QStringList camposRecibo =
        claveRecibo + QStringList{QStringLiteral("Remesa"), QStringLiteral("Total"), QStringLiteral("Pendiente")};
    const engine::RowsRead recibos = engine::readRows(db, QStringLiteral("recibos.db"), deLaRemesa, camposRecibo, true);
    engine::deleteRows(db, QStringLiteral("caixa"), deLaRemesa);

    // Each collection becomes a pending entry again, for what was debited, dated the day of
    // the remittance, with its member's name; the collections go only as they were read.
    static const QStringList camposEntrada{
        QStringLiteral("Serie"),        QStringLiteral("Cliente"),      QStringLiteral("Factura"),
        QStringLiteral("Nomcli"),       QStringLiteral("Fechafra"),     QStringLiteral("Vto"),
        QStringLiteral("Descripcion"),  QStringLiteral("Descripcion1"), QStringLiteral("Descripcion2"),
        QStringLiteral("Descripcion3"), QStringLiteral("Total"),        QStringLiteral("Pendiente"),
        QStringLiteral("Eb")};
    QList<QVariantList> clientes;
    clientes.reserve(cobros.size());
    for (const QVariantList &c : cobros)
        clientes << QVariantList{c[4]};
    const QList<QVariantList> nombres = engine::lookupRows(db, kAlumnos, {QStringLiteral("Codigo")}, clientes, {QStringLiteral("Nombre")});
    QList<QVariantList> entradas;
    entradas.reserve(cobros.size());
    const auto txt = [](const QVariant &v) { return v.toString(); };
    for (qsizetype i = 0; i < cobros.size(); ++i) {
        const QVariantList &c = cobros[i];
        const QDate fecha = c[5].toDate();
        const double importe = c[6].toDouble();
        entradas << QVariantList{txt(c[2]),  c[4].toDouble(), c[3].toDouble(), txt(nombres[i].value(0)),
                                 fecha,      fecha,           txt(c[8]),       txt(c[9]),
                                 txt(c[10]), txt(c[11]),      importe,         importe,
                                 txt(c[7])};
    }
    engine::insertRows(db, QStringLiteral("pendientea.DB"), camposEntrada, entradas);
    if (engine::deleteRowsAsRead(db, QStringLiteral("cobrosa.db"), camposCobro, cobrosLeidos) >= 0)
        throw cambiada();

    if (entreLeerYReponerRecibos)
        entreLeerYReponerRecibos();
    // Its receipts are pending again: a receipt is paid only as a whole, so what it has
    // pending is its amount. Each is written only as it was read: one deleted, taken out of
    // the remittance or otherwise changed meanwhile (only this connection can, the undo
    // holding them) stops the undoing, which would leave its collection as a second debt or
    // write over the change, and the receipt is named.
    const qsizetype cambiado =
        engine::updateRowsAsRead(db, QStringLiteral("recibos.db"), camposRecibo, recibos,
                                 {engine::Assignment::copied(QStringLiteral("Pendiente"), QStringLiteral("Total")),
                                  {QStringLiteral("Remesa"), QVariant()}}); // as before it was remitted
    if (cambiado >= 0) {
        const QVariantList &recibo = recibos.rows[cambiado];
        throw engine::DbError(engine::ErrorKind::Other,
                              QStringLiteral("El recibo %1 %2 de la remesa %3 ha cambiado en otro puesto; vuelva a intentarlo")
                                  .arg(recibo.value(0).toString().trimmed(), entero(recibo.value(1).toDouble()), entero(remesa)),
                              QStringLiteral("recibos"));
    }
    tr.commit();
    return int(cobros.size());
}

} // namespace billing
