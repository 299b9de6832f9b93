// The month's direct-debit receipts of a real centre's members (centro.h: 100,000 in the
// database, the run over the first 10,000 and over all of them) and the Norma 19 file of
// their pending entries, against plain SQL doing the same reads and writes in one
// transaction: the members of the run read in code order, the same receipt and pending rows
// written (those the run wrote), the receipt counter moved on and the entries read back with
// their members' bank accounts for the file. The plain SQL is the fastest each engine offers
// (`BM_PlanoRapido`: SQLite's own prepared statements of a hundred rows, PostgreSQL's COPY in
// and out), and, for comparison, prepared statements through the Qt driver of one row each
// and of many rows each; on SQLite and, when a server is named (benchdb.h), on PostgreSQL.
// The medians, the ratio of the run to the fastest plain SQL and the growth from 10,000 to
// 100,000 of both are printed at the end.

#include "benchdb.h"
#include "billing/generacion.h"
#include "billing/remesa.h"
#include "centro.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <sqlite3.h>

namespace {

constexpr int kMembers = 100000;
constexpr int kTamanos[] = {10000, kMembers}; // members of the run

// The stored columns of a table (the counters too), quoted.
QStringList columnas(engine::Database &db, const QString &table)
{
    QStringList out;
    for (const engine::FieldDef &f : db.tableDef(table).fields)
        out << db.quote(f.name);
    return out;
}

// What one run wrote to a table, for the plain SQL to write again: the rows as read, and
// on PostgreSQL the same rows as COPY text.
struct Escrito {
    QList<QVariantList> filas;
    QByteArray copia;
};

struct Fixture : BenchDb {
    std::unique_ptr<core::Tdm1> dm;
    QVector<SocioDeCentro> socios = sociosDeCentro(kMembers);
    // What the last run of each size wrote, by table.
    std::map<int, std::map<QString, Escrito>> escrito;

    explicit Fixture(BenchEngine e) : BenchDb(QStringLiteral("b.sqlite"), e)
    {
        db->startTransaction();
        llenarCentro(*db, socios);
        db->commit();
        dm = std::make_unique<core::Tdm1>(*db);
    }

    double hasta(int n) const { return socios[n - 1].codigo; }

    void vaciar()
    {
        db->execDirect(QStringLiteral("DELETE FROM \"recibos\""));
        db->execDirect(QStringLiteral("DELETE FROM \"pendientea\""));
        db->execDirect(QStringLiteral("UPDATE \"params\" SET \"Reciboa\" = 0"));
        // The change log's housekeeping, which a desk does every ten minutes (every minute
        // after bulk work), is done here and not in the run that comes next: its cost is that
        // of what was logged since the last (the fill, the runs before and their plain SQL),
        // not of the run's members.
        db->pruneChanges();
        if (pg())
            db->execDirect(QStringLiteral("VACUUM ANALYZE \"recibos\", \"pendientea\", \"params\", \"__changes\""));
    }

    qint64 cuantas(const QString &table)
    {
        QSqlQuery q(db->sql());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(db->quote(table)));
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    void guardarEscrito(int n)
    {
        for (const QString table : {QStringLiteral("recibos"), QStringLiteral("pendientea")}) {
            const QStringList cols = columnas(*db, table);
            const QString select = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), db->quote(table));
            Escrito &e = escrito[n][table];
            e = {};
            QSqlQuery q(db->sql());
            q.setForwardOnly(true);
            q.exec(select);
            while (q.next()) {
                QVariantList v;
                for (int i = 0; i < cols.size(); ++i)
                    v << q.value(i);
                e.filas << v;
            }
            if (pg())
                db->copyOut(QStringLiteral("COPY (%1) TO STDOUT").arg(select), [&](const char *line, int len) {
                    e.copia.append(line, len);
                    e.copia.append('\n');
                });
        }
    }
};

PerEngine<Fixture> fixtures;
Fixture &fixture(BenchEngine e) { return fixtures(e); }
// The medians by engine and members of the run.
std::map<int, BenchTimes> generaciones, planos, planosVarias, planosRapidos;

// The members of the run as the plain SQL reads them: the columns the run needs.
const char *const kLeerSocios =
    "SELECT \"Codigo\", \"Nombre\", \"Eb\", \"Activo\", \"Pc\", \"Acti1\", \"Acti2\", \"Acti3\", \"Acti4\", "
    "\"Dto1\", \"Recargo\", \"Ene\", \"ENTIDAD\", \"OFICINA\", \"DC\", \"CCC\" FROM \"alumnos\" "
    "WHERE \"Codigo\" BETWEEN %1 AND %2 ORDER BY \"Codigo\"";
// The entries of the file with their members' accounts, in the entries' key order.
const char *const kLeerEntradas =
    "SELECT p.\"Cliente\", p.\"Nomcli\", a.\"ENTIDAD\", a.\"OFICINA\", a.\"DC\", a.\"CCC\", p.\"Pendiente\", "
    "p.\"Factura\", p.\"Descripcion\" FROM \"pendientea\" p LEFT JOIN \"alumnos\" a ON a.\"Codigo\" = p.\"Cliente\" "
    "ORDER BY p.\"Cliente\", p.\"Autonum\"";

// The generation and the bank file of its pending entries.
void BM_GeneracionYFichero(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixture(e);
    const int n = int(state.range(0));
    billing::Generacion g;
    g.desde = f.socios.first().codigo;
    g.hasta = f.hasta(n);
    g.fecha = g.hoy = QDate(2026, 1, 5);
    g.mes = 1;
    for (auto _ : state) {
        state.PauseTiming();
        f.vaciar();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const auto r = billing::generarRecibos(*f.dm, g);

        // the bank file as the remittance screen writes it: every entry chosen, the file only
        auto penda = f.dm->ownTable(QStringLiteral("penda"));
        penda->open();
        billing::SeleccionRemesa s;
        s.seleccionarTodas(*f.db, *penda);
        billing::DatosRemesa d;
        d.presentador = {QStringLiteral("0182"), QStringLiteral("6035"), QStringLiteral("49"), QStringLiteral("0201500123"),
                         QStringLiteral("GIMNASIO"), QStringLiteral("B12345678"), QStringLiteral("BANCO")};
        d.fechaCargo = d.hoy = QDate(2026, 1, 5);
        d.fichero = f.dir.filePath(QStringLiteral("GIMNASIO.DAT"));
        d.marcar = false;
        const qint64 enFichero = billing::remesarSeleccion(*f.dm, s, d).recibos;
        generaciones[n].add(e, double(t.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        const bool bien = expectRows(state, r.socios, n, "members of the run")
                          && expectRows(state, f.cuantas(QStringLiteral("recibos")), r.recibos, "receipts written")
                          && expectRows(state, f.cuantas(QStringLiteral("pendientea")), r.pendientes, "pending entries written")
                          && expectRows(state, enFichero, r.pendientes, "entries in the bank file");
        if (bien)
            f.guardarEscrito(n);
        state.ResumeTiming();
        if (!bien)
            break;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The checks every plain run ends with: the members read, the rows written and the
// entries read back for the file are those of the program's run.
bool plainCuadra(benchmark::State &state, Fixture &f, int n, qint64 leidos, std::map<QString, qint64> &hechas,
                 qint64 enFichero)
{
    if (!expectRows(state, leidos, n, "members read by the plain SQL"))
        return false;
    for (const auto &[table, e] : f.escrito[n])
        if (!expectRows(state, hechas[table], e.filas.size(), "rows written by the plain SQL"))
            return false;
    return expectRows(state, enFichero, f.escrito[n][QStringLiteral("pendientea")].filas.size(),
                      "entries read back by the plain SQL");
}

bool hayEscrito(benchmark::State &state, Fixture &f, int n)
{
    if (!f.escrito[n][QStringLiteral("recibos")].filas.isEmpty())
        return true;
    failBench(state, "no run of the generation to write again (run BM_GeneracionYFichero first)");
    return false;
}

// The plain SQL through the Qt driver: the same members read in code order, and the same
// receipt and pending rows written through plain prepared statements in one transaction:
// one row a statement, or (`porSentencia` above one) up to that many rows a statement,
// their values under the bound-value limit of either engine; then the counter and the
// entries read back with their members' accounts.
void insertsPlanos(benchmark::State &state, BenchEngine e, int porSentencia, std::map<int, BenchTimes> &tiempos)
{
    Fixture &f = fixture(e);
    const int n = int(state.range(0));
    if (!hayEscrito(state, f, n))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        f.vaciar();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        f.db->startTransaction();
        QSqlQuery leer(f.db->sql());
        leer.setForwardOnly(true);
        leer.prepare(QString::fromLatin1(kLeerSocios).arg(QStringLiteral("?"), QStringLiteral("?")));
        leer.addBindValue(f.socios.first().codigo);
        leer.addBindValue(f.hasta(n));
        leer.exec();
        qint64 leidos = 0;
        while (leer.next()) {
            for (int c = 0; c < 16; ++c)
                benchmark::DoNotOptimize(leer.value(c));
            ++leidos;
        }
        leer.finish();
        std::map<QString, qint64> hechas;
        for (const auto &[table, escrito] : f.escrito[n]) {
            const QList<QVariantList> &filas = escrito.filas;
            const QStringList cols = columnas(*f.db, table);
            const QString tupla = QStringLiteral("(") + QStringLiteral("?, ").repeated(int(cols.size()) - 1) + QStringLiteral("?)");
            const int k = porSentencia > 1 ? qBound(1, 30000 / int(cols.size()), porSentencia) : 1;
            QSqlQuery ins(f.db->sql());
            int preparadas = 0;
            for (qsizetype desde = 0; desde < filas.size(); desde += k) {
                const int estas = int(qMin<qsizetype>(k, filas.size() - desde));
                if (estas != preparadas) {
                    QStringList tuplas;
                    for (int i = 0; i < estas; ++i)
                        tuplas << tupla;
                    ins.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                    .arg(f.db->quote(table), cols.join(QStringLiteral(", ")), tuplas.join(QStringLiteral(", "))));
                    preparadas = estas;
                }
                for (int r = 0; r < estas; ++r)
                    for (const QVariant &x : filas[desde + r])
                        ins.addBindValue(x);
                ins.exec();
                hechas[table] += ins.numRowsAffected();
            }
        }
        QSqlQuery contador(f.db->sql());
        contador.prepare(QStringLiteral("UPDATE \"params\" SET \"Reciboa\" = \"Reciboa\" + ?"));
        contador.addBindValue(hechas[QStringLiteral("recibos")]);
        contador.exec();
        QSqlQuery entradas(f.db->sql());
        entradas.setForwardOnly(true);
        entradas.exec(QString::fromLatin1(kLeerEntradas));
        qint64 enFichero = 0;
        for (; entradas.next(); ++enFichero)
            for (int c = 0; c < 9; ++c)
                benchmark::DoNotOptimize(entradas.value(c));
        entradas.finish();
        f.db->commit();
        tiempos[n].add(e, double(t.nsecsElapsed()) / 1e9);
        if (!plainCuadra(state, f, n, leidos, hechas, enFichero))
            break;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_InsertsPlanos(benchmark::State &state, BenchEngine e) { insertsPlanos(state, e, 1, planos); }
void BM_InsertsPlanosVariasFilas(benchmark::State &state, BenchEngine e) { insertsPlanos(state, e, 1000, planosVarias); }

// SQLite: a statement of the library's own, prepared once, stepped and its columns read.
struct Sentencia {
    sqlite3 *con;
    sqlite3_stmt *st = nullptr;
    Sentencia(sqlite3 *c, const QString &sql) : con(c)
    {
        const QByteArray u = sql.toUtf8();
        if (sqlite3_prepare_v2(con, u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(con));
    }
    ~Sentencia() { sqlite3_finalize(st); }
    // Every row's columns read as the engine would (numbers as numbers, text as text); the rows.
    qint64 leer()
    {
        qint64 rows = 0;
        const int cols = sqlite3_column_count(st);
        for (; sqlite3_step(st) == SQLITE_ROW; ++rows)
            for (int c = 0; c < cols; ++c)
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                else
                    benchmark::DoNotOptimize(sqlite3_column_double(st, c));
        sqlite3_reset(st);
        return rows;
    }
    void bind(int at, const QVariant &v)
    {
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::UnknownType:
            sqlite3_bind_null(st, at);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            sqlite3_bind_int64(st, at, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(st, at, v.toDouble());
            break;
        default: {
            const QByteArray u = v.toString().toUtf8();
            sqlite3_bind_text(st, at, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        }
    }
    void paso()
    {
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(con));
        sqlite3_reset(st);
    }
};

// The fastest plain SQL of each engine for the same work. SQLite: the library's own
// statements, prepared once, the rows written a hundred a statement (under the bound-value
// limit) inside one transaction. PostgreSQL: the members and the entries read with COPY
// out, the rows written with COPY in (their text made before the clock starts).
void BM_PlanoRapido(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixture(e);
    const int n = int(state.range(0));
    if (!hayEscrito(state, f, n))
        return;
    const QString socios = QString::fromLatin1(kLeerSocios).arg(f.socios.first().codigo, 0, 'f', 0).arg(f.hasta(n), 0, 'f', 0);
    for (auto _ : state) {
        state.PauseTiming();
        f.vaciar();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        f.db->startTransaction();
        qint64 leidos = 0, enFichero = 0;
        std::map<QString, qint64> hechas;
        try {
            if (f.pg()) {
                const auto contar = [](qint64 &rows) {
                    return [&rows](const char *line, int len) {
                        benchmark::DoNotOptimize(line[len - 1]);
                        ++rows;
                    };
                };
                f.db->copyOut(QStringLiteral("COPY (%1) TO STDOUT").arg(socios), contar(leidos));
                for (const auto &[table, escrito] : f.escrito[n]) {
                    qsizetype desde = 0;
                    const QByteArray &copia = escrito.copia;
                    f.db->copyIn(QStringLiteral("COPY %1 (%2) FROM STDIN")
                                     .arg(f.db->quote(table), columnas(*f.db, table).join(QStringLiteral(", "))),
                                 [&](QByteArray &out) {
                                     const qsizetype k = qMin<qsizetype>(256 * 1024, copia.size() - desde);
                                     out.append(copia.constData() + desde, k);
                                     desde += k;
                                     return desde < copia.size();
                                 });
                    hechas[table] = escrito.filas.size();
                }
                f.db->execDirect(QStringLiteral("UPDATE \"params\" SET \"Reciboa\" = \"Reciboa\" + %1")
                                     .arg(hechas[QStringLiteral("recibos")]));
                f.db->copyOut(QStringLiteral("COPY (%1) TO STDOUT").arg(QString::fromLatin1(kLeerEntradas)), contar(enFichero));
            } else {
                sqlite3 *con = sqlite3_db_handle(f.db->sqliteStatement(QStringLiteral("SELECT 1")));
                leidos = Sentencia(con, socios).leer();
                for (const auto &[table, escrito] : f.escrito[n]) {
                    const QList<QVariantList> &filas = escrito.filas;
                    const QStringList cols = columnas(*f.db, table);
                    const QString tupla = QStringLiteral("(") + QStringLiteral("?,").repeated(int(cols.size()) - 1) + QStringLiteral("?)");
                    const auto sentencia = [&](int k) {
                        QStringList tuplas;
                        for (int i = 0; i < k; ++i)
                            tuplas << tupla;
                        return std::make_unique<Sentencia>(con, QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                                                    .arg(f.db->quote(table), cols.join(QLatin1Char(',')),
                                                                         tuplas.join(QLatin1Char(','))));
                    };
                    const int k = qMin(100, sqlite3_limit(con, SQLITE_LIMIT_VARIABLE_NUMBER, -1) / int(cols.size()));
                    auto muchas = sentencia(k), una = sentencia(1);
                    qsizetype desde = 0;
                    for (; desde + k <= filas.size(); desde += k) {
                        int at = 1;
                        for (int r = 0; r < k; ++r)
                            for (const QVariant &x : filas[desde + r])
                                muchas->bind(at++, x);
                        muchas->paso();
                    }
                    for (; desde < filas.size(); ++desde) {
                        int at = 1;
                        for (const QVariant &x : filas[desde])
                            una->bind(at++, x);
                        una->paso();
                    }
                    hechas[table] = desde;
                }
                Sentencia(con, QStringLiteral("UPDATE \"params\" SET \"Reciboa\" = \"Reciboa\" + %1")
                                   .arg(hechas[QStringLiteral("recibos")]))
                    .paso();
                enFichero = Sentencia(con, QString::fromLatin1(kLeerEntradas)).leer();
            }
            f.db->commit();
        } catch (const std::exception &x) {
            f.db->rollback();
            failBench(state, std::string("plain SQL failed: ") + x.what());
            break;
        }
        planosRapidos[n].add(e, double(t.nsecsElapsed()) / 1e9);
        if (!plainCuadra(state, f, n, leidos, hechas, enFichero))
            break;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto &[name, fn] : {std::pair{"BM_GeneracionYFichero", &BM_GeneracionYFichero},
                                   std::pair{"BM_PlanoRapido", &BM_PlanoRapido},
                                   std::pair{"BM_InsertsPlanos", &BM_InsertsPlanos},
                                   std::pair{"BM_InsertsPlanosVariasFilas", &BM_InsertsPlanosVariasFilas}})
        for (auto *b : registerOnEngines(name, fn)) {
            for (int n : kTamanos)
                b->Arg(n);
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
        }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtures.clear();
    const auto crece = [](std::map<int, BenchTimes> &t, BenchEngine e) {
        const double a = t[kTamanos[0]].median(e), b = t[kMembers].median(e);
        return a > 0 ? b / a : 0;
    };
    for (BenchEngine e : benchEngines()) {
        for (int n : kTamanos) {
            // the fastest plain SQL of the run
            double plano = 0;
            for (auto *t : {&planosRapidos, &planos, &planosVarias})
                if (const double m = (*t)[n].median(e); m > 0 && (plano == 0 || m < plano))
                    plano = m;
            std::printf("%s, %d members: generation and bank file %.2f s; plain SQL: fastest form %.2f s, one row a "
                        "statement %.2f s, many rows a statement %.2f s; ratio to the fastest plain %.2fx (goal: "
                        "within 3x)\n",
                        benchEngineName(e), n, generaciones[n].median(e), planosRapidos[n].median(e), planos[n].median(e),
                        planosVarias[n].median(e), plano > 0 ? generaciones[n].median(e) / plano : 0.0);
        }
        std::printf("%s, 10,000 to 100,000 members: generation grows %.1fx, fastest plain SQL %.1fx (goal: about 10x)\n",
                    benchEngineName(e), crece(generaciones, e), crece(planosRapidos, e));
    }
    return benchFailed() ? 1 : 0;
}
