// Bookings of 10,000 and 100,000 rows of a real centre's members (centro.h) on SQLite and, when a
// server is named (benchdb.h), on PostgreSQL: undoing a remittance of that many collections (each
// back to a pending entry, its receipt owing again, its cash-book line gone) and "Borrar recibos"
// of that many receipts with their pending entries, collections and cash-book lines; each beside
// the plain SQL doing the same work in one transaction, a few set-based statements. The amounts
// differ by the cent from member to member (some 9,000 amounts), as prorated and discounted fees
// give. Run it on a server with its default settings (64 locks a connection in the server's lock
// table).

#include "benchdb.h"
#include "billing/borrarrecibos.h"
#include "billing/remesa.h"
#include "centro.h"
#include "core/datamodule/datamodule.h"
#include "engine/bulk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// One member row per member; the largest booking (100,000 receipts) takes each member exactly
// once, because `preparar` picks members by `i % socios.size()`.
constexpr int kSocios = 100000;
// Each size is a separate benchmark argument, read back through `state.range(0)`; times and
// printed ratios are kept per size.
const int kTamanos[] = {10000, 100000}; // receipts booked

// One centre per engine, built once and reused by every benchmark and size; each run rebuilds only
// the booking tables through `preparar`.
struct Fixture : BenchDb {
    std::unique_ptr<core::Tdm1> dm;

    // The members are loaded in one transaction before the data module is built on the database,
    // so the module starts on a full centre.
    explicit Fixture(BenchEngine e) : BenchDb(QStringLiteral("d.sqlite"), e)
    {
        db->startTransaction();
        llenarCentro(*db, sociosDeCentro(kSocios));
        db->commit();
        dm = std::make_unique<core::Tdm1>(*db);
    }

    // Remittance 1 of `recibos` receipts of the members (series A, numbers 1 to `recibos`):
    // each receipt paid by it, with its collection and its cash-book line; with `pendientes`,
    // each receipt also has a pending entry (what the deletion takes as well).
    void preparar(int kRecibos, bool pendientes)
    {
        // Built on first call and then shared by every engine's fixture, so the member list is
        // generated only once.
        static const QVector<SocioDeCentro> socios = sociosDeCentro(kSocios);
        db->startTransaction();
        // All four tables are emptied, `pendientea` included even when no entries are wanted. Each
        // run therefore starts from exactly its own booking. The undo check relies on this: it
        // counts every pending entry and expects exactly `kRecibos`, so leftovers from an earlier
        // run would break it.
        for (const char *t : {"recibos", "pendientea", "cobrosa", "caixa"})
            db->execDirect(QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1String(t)));
        QList<QVariantList> recibos, entradas, cobros, lineas;
        const QDate fecha(2026, 3, 1), cargo(2026, 3, 5);
        for (int i = 0; i < kRecibos; ++i) {
            const SocioDeCentro &s = socios[i % socios.size()];
            // The amount varies by the cent with the member code, giving up to 9,000 values. For
            // example, code 1234 gives 8638 % 9000 = 8638, so 86.38 + 19.9 = 106.28. Receipt
            // numbers run from 1 to `kRecibos` in series A.
            const double factura = i + 1, importe = 19.9 + int(s.codigo * 7) % 9000 / 100.0;
            const QString concepto = s.acti[0] + QStringLiteral(" MARZO");
            // These value lists must follow the column order given to each `insertRows` call
            // below. The receipt is marked fully paid (`Pendiente` 0) and tied to remittance 1.
            // Its pending entry, when present, still owes the full amount.
            recibos << QVariantList{QStringLiteral("A"), factura, s.codigo, s.nombre, fecha, importe, 0.0, 1.0, QStringLiteral("B")};
            entradas << QVariantList{QStringLiteral("A"), factura, s.codigo, s.nombre, fecha, importe, importe, QStringLiteral("B")};
            cobros << QVariantList{QStringLiteral("A"), factura, s.codigo, concepto, importe, cargo,
                                   QStringLiteral("N/REMESA Nº 1"), 1.0, QStringLiteral("B")};
            // The cash-book line carries the receipt in `Serie`/`Numero` rather than in `Factura`,
            // with `Tipo` 'C' and remittance 1. The plain deletion matches these lines on those
            // columns.
            lineas << QVariantList{cargo, QStringLiteral("COB REC Nº A%1").arg(i + 1), importe, QStringLiteral("C"),
                                   QStringLiteral("A"), factura, 2.0, 1.0};
        }
        engine::insertRows(*db, QStringLiteral("recibos.db"),
                           {QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Cliente"), QStringLiteral("Nomcli"),
                            QStringLiteral("Fechafra"), QStringLiteral("Total"), QStringLiteral("Pendiente"),
                            QStringLiteral("Remesa"), QStringLiteral("Eb")},
                           recibos);
        // Only the deletion benchmarks ask for pending entries. For the undo, the entries are what
        // the work itself must create.
        if (pendientes)
            engine::insertRows(*db, QStringLiteral("pendientea.DB"),
                               {QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Cliente"),
                                QStringLiteral("Nomcli"), QStringLiteral("Fechafra"), QStringLiteral("Total"),
                                QStringLiteral("Pendiente"), QStringLiteral("Eb")},
                               entradas);
        engine::insertRows(*db, QStringLiteral("cobrosa.db"),
                           {QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Cliente"), QStringLiteral("Concepto"),
                            QStringLiteral("Importe"), QStringLiteral("Fecha"), QStringLiteral("Comentario"),
                            QStringLiteral("Remesa"), QStringLiteral("Eb")},
                           cobros);
        engine::insertRows(*db, QStringLiteral("caixa"),
                           {QStringLiteral("Fecha"), QStringLiteral("Concept"), QStringLiteral("Debe"), QStringLiteral("Tipo"),
                            QStringLiteral("Serie"), QStringLiteral("Numero"), QStringLiteral("Fpago"), QStringLiteral("Remesa")},
                           lineas);
        // The whole booking is committed at once, before timing resumes in `medir`.
        db->commit();
    }

    // Runs plain statements in one transaction; the rows each changed.
    QList<qint64> plano(const QStringList &sentencias)
    {
        // Each statement gets a fresh query. A failing statement is logged and recorded as -1,
        // which fails any row-count check, and the remaining statements still run. The transaction
        // is committed either way.
        QList<qint64> filas;
        db->startTransaction();
        for (const QString &s : sentencias) {
            QSqlQuery q(db->sql());
            if (!q.exec(s)) {
                std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
                filas << -1;
                continue;
            }
            filas << q.numRowsAffected();
        }
        db->commit();
        return filas;
    }
};

PerEngine<Fixture> fixtures;

// by the number of receipts
std::map<int, BenchTimes> deshacer, deshacerPlano, borrar, borrarPlano;

// One run of a booking of the program or of its plain statements, timed; false when its
// figures do not add up.
bool medir(benchmark::State &state, BenchEngine e, bool pendientes, std::map<int, BenchTimes> &porTamano,
           const char *nombre, const std::function<bool()> &run)
{
    // The fixture is looked up per engine; `fixtures(e)` is the same object the benchmark body
    // uses.
    Fixture &f = fixtures(e);
    const int kRecibos = int(state.range(0));
    BenchTimes &tiempos = porTamano[kRecibos];
    // Rebuilding the booking is left out of Google Benchmark's timing. The QElapsedTimer below
    // measures only `run`.
    state.PauseTiming();
    f.preparar(kRecibos, pendientes);
    state.ResumeTiming();
    QElapsedTimer t;
    t.start();
    const bool ok = run();
    // Milliseconds become seconds; for example, 2350 ms is recorded as 2.35.
    const double s = double(t.elapsed()) / 1000.0;
    tiempos.add(e, s);
    // Every run is also printed to stderr as it ends, so a long 100,000-row run shows its time
    // before the summary.
    std::fprintf(stderr, "%s, %d (%s): %.2f s\n", nombre, kRecibos, benchEngineName(e), s);
    return ok;
}

// Each plain statement must have changed exactly as many rows as receipts were booked. The check
// stops at the first count that differs.
bool todasLasFilas(benchmark::State &state, const QList<qint64> &filas, const char *que)
{
    for (qint64 n : filas)
        if (!expectRows(state, n, state.range(0), que))
            return false;
    return true;
}

// Undoes remittance 1 through the program. It checks the count the program returns, and then
// counts all pending entries. Because `preparar` emptied `pendientea` and added none, every entry
// counted must come from the undo.
void BM_DeshacerRemesa(benchmark::State &state, BenchEngine e)
{
    const int kRecibos = int(state.range(0));
    for (auto _ : state) {
        Fixture &f = fixtures(e);
        if (!medir(state, e, false, deshacer, "deshacer remesa", [&] {
                return expectRows(state, billing::deshacerRemesa(*f.dm, 1), kRecibos, "collections undone")
                       && expectRows(state, engine::countRows(*f.db, QStringLiteral("pendientea.DB"), {}), kRecibos,
                                     "entries pending again");
            }))
            break;
    }
}

void BM_DeshacerRemesaPlano(benchmark::State &state, BenchEngine e)
{
    for (auto _ : state) {
        Fixture &f = fixtures(e);
        // On SQLite, the new entries' `Autonum` continues after the highest one already present.
        // With the table just emptied, COALESCE turns the missing maximum into 0, so numbering
        // starts at 1. On PostgreSQL, the row number is used as it stands.
        const QString autonum = f.pg() ? QStringLiteral("ROW_NUMBER() OVER (ORDER BY c.\"Clave\")")
                                       : QStringLiteral("(SELECT COALESCE(MAX(\"Autonum\"), 0) FROM \"pendientea\") + "
                                                        "ROW_NUMBER() OVER (ORDER BY c.\"Clave\")");
        // Four set-based statements in one transaction, each expected to touch `kRecibos` rows:
        // one pending entry inserted per collection, then collections and cash-book lines deleted,
        // then receipts made owing again. The LEFT JOIN keeps a collection whose member is
        // missing, leaving its name NULL.
        if (!medir(state, e, false, deshacerPlano, "deshacer remesa, SQL plano", [&] {
                return todasLasFilas(
                    state,
                    f.plano({QStringLiteral("INSERT INTO \"pendientea\" (\"Autonum\", \"Serie\", \"Cliente\", \"Factura\", "
                                            "\"Nomcli\", \"Fechafra\", \"Vto\", \"Descripcion\", \"Descripcion1\", "
                                            "\"Descripcion2\", \"Descripcion3\", \"Total\", \"Pendiente\", \"Eb\") "
                                            "SELECT %1, c.\"Serie\", c.\"Cliente\", c.\"Factura\", a.\"Nombre\", c.\"Fecha\", "
                                            "c.\"Fecha\", c.\"Concepto\", c.\"Concepto1\", c.\"Concepto2\", c.\"Concepto3\", "
                                            "c.\"Importe\", c.\"Importe\", c.\"Eb\" FROM \"cobrosa\" c "
                                            "LEFT JOIN \"alumnos\" a ON a.\"Codigo\" = c.\"Cliente\" WHERE c.\"Remesa\" = 1")
                                 .arg(autonum),
                             QStringLiteral("DELETE FROM \"cobrosa\" WHERE \"Remesa\" = 1"),
                             QStringLiteral("DELETE FROM \"caixa\" WHERE \"Remesa\" = 1"),
                             QStringLiteral("UPDATE \"recibos\" SET \"Pendiente\" = \"Total\", \"Remesa\" = NULL "
                                            "WHERE \"Remesa\" = 1")}),
                    "rows undone by the plain statements");
            }))
            break;
    }
}

// Deletes receipts A 1..`kRecibos` through the program, booked with pending entries. The second
// check subtracts the remaining cash-book lines from `kRecibos`. For example, 10,000 - 0 = 10,000
// passes only if every line is gone.
void BM_BorrarRecibos(benchmark::State &state, BenchEngine e)
{
    const int kRecibos = int(state.range(0));
    for (auto _ : state) {
        Fixture &f = fixtures(e);
        if (!medir(state, e, true, borrar, "borrar recibos", [&] {
                return expectRows(state, billing::borrarRecibos(*f.dm, QStringLiteral("A"), 1, kRecibos), kRecibos,
                                  "receipts deleted")
                       && expectRows(state, kRecibos - engine::countRows(*f.db, QStringLiteral("caixa"), {}), kRecibos,
                                     "cash-book lines deleted");
            }))
            break;
    }
}

void BM_BorrarRecibosPlano(benchmark::State &state, BenchEngine e)
{
    const int kRecibos = int(state.range(0));
    // Receipts, pending entries and collections share this series-and-number test. The cash-book
    // statement below uses `Numero` and `Tipo` instead.
    const QString rango = QStringLiteral("\"Serie\" = 'A' AND \"Factura\" BETWEEN 1 AND %1").arg(kRecibos);
    for (auto _ : state) {
        Fixture &f = fixtures(e);
        // Each of the four deletions must remove exactly `kRecibos` rows.
        if (!medir(state, e, true, borrarPlano, "borrar recibos, SQL plano", [&] {
                return todasLasFilas(
                    state,
                    f.plano({QStringLiteral("DELETE FROM \"recibos\" WHERE ") + rango,
                             QStringLiteral("DELETE FROM \"pendientea\" WHERE ") + rango,
                             QStringLiteral("DELETE FROM \"cobrosa\" WHERE ") + rango,
                             QStringLiteral("DELETE FROM \"caixa\" WHERE \"Tipo\" = 'C' AND \"Numero\" BETWEEN 1 AND %1 "
                                            "AND \"Serie\" = 'A'")
                                 .arg(kRecibos)}),
                    "rows deleted by the plain statements");
            }))
            break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Every benchmark is registered per engine and per size, with one iteration each, since every
    // run needs a fresh booking of up to 100,000 receipts.
    for (const auto &[name, fn] : {std::pair{"BM_DeshacerRemesa", &BM_DeshacerRemesa},
                                   std::pair{"BM_DeshacerRemesaPlano", &BM_DeshacerRemesaPlano},
                                   std::pair{"BM_BorrarRecibos", &BM_BorrarRecibos},
                                   std::pair{"BM_BorrarRecibosPlano", &BM_BorrarRecibosPlano}})
        for (auto *b : registerOnEngines(name, fn))
            for (int n : kTamanos)
                b->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtures.clear();
    // A line is printed only when both the program and the plain SQL have a time for that engine
    // and size. The ratio is program over plain; for example, 12.0 s against 1.5 s prints 8.0.
    for (BenchEngine e : benchEngines())
        for (int n : kTamanos)
            for (const auto &[nombre, programa, planas] : {std::tuple{"deshacer remesa", &deshacer, &deshacerPlano},
                                                           std::tuple{"borrar recibos", &borrar, &borrarPlano}})
                if ((*programa)[n].median(e) > 0 && (*planas)[n].median(e) > 0)
                    std::printf("%s, %d recibos: %s %.2f s, SQL plano %.2f s, razón %.1f\n", benchEngineName(e), n,
                                nombre, (*programa)[n].median(e), (*planas)[n].median(e),
                                (*programa)[n].median(e) / (*planas)[n].median(e));
    // A failed row or figure check in any benchmark makes the process exit with 1.
    return benchFailed() ? 1 : 0;
}
