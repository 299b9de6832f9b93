// A remittance of 10,000 and of 100,000 pending direct-debit entries of a real centre's
// members (centro.h: this month's receipt of every member paying by the bank, and last
// month's still owed by some; the first members' entries for 10,000): choosing them all, the Norma 19 file and every booking (collection, cash-book line,
// receipt paid, entry deleted, counter), against the same inserts, updates and deletes made
// in one transaction by plain SQL: set-based statements (the fastest plain SQL, the baseline),
// and prepared statements of one row each; on SQLite and, when a server is named
// (benchdb.h), on PostgreSQL. The medians of each engine and their ratios are printed.

#include "benchdb.h"
#include "billing/remesa.h"
#include "centro.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "engine/filter.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

constexpr int kEntradas = 100000;
constexpr int kSocios = 100000;
constexpr int kTamanos[] = {10000, kEntradas}; // entries of the bank remitted

struct Entrada {
    double factura, cliente, importe;
    QString nombre, eb, concepto, concepto1;
    QDate fecha;
};

// This month's receipt of every member, last month's of some paying by the bank, until the
// bank's entries are kEntradas; the desk's entries stay out of the remittance.
const QVector<Entrada> &entradas()
{
    static const QVector<Entrada> out = [] {
        const QVector<SocioDeCentro> socios = sociosDeCentro(kSocios);
        QVector<Entrada> e;
        int banco = 0;
        double factura = 50000;
        for (const SocioDeCentro &s : socios)
            banco += s.eb == QLatin1String("B");
        int atrasados = kEntradas - banco; // entries of last month still owed
        for (const SocioDeCentro &s : socios) {
            const bool porBanco = s.eb == QLatin1String("B");
            const double importe = 19.9 + int(s.codigo * 7) % 9000 / 100.0;
            const QString c0 = s.acti[0] + QStringLiteral(" MARZO"), c1 = s.acti[1].isEmpty() ? QString() : s.acti[1] + QStringLiteral(" MARZO");
            if (porBanco && atrasados > 0 && int(s.codigo) % 2 == 0) {
                e.append({++factura, s.codigo, importe, s.nombre, s.eb, s.acti[0] + QStringLiteral(" FEBRERO"), QString(),
                          QDate(2026, 2, 1)});
                --atrasados;
            }
            e.append({++factura, s.codigo, importe, s.nombre, s.eb, c0, c1, QDate(2026, 3, 1)});
        }
        return e;
    }();
    return out;
}

struct Fixture : BenchDb {
    std::unique_ptr<core::Tdm1> dm;

    explicit Fixture(BenchEngine e) : BenchDb(QStringLiteral("r.sqlite"), e)
    {
        db->startTransaction();
        llenarCentro(*db, sociosDeCentro(kSocios));
        db->commit();
        dm = std::make_unique<core::Tdm1>(*db);
    }

    // The entries of the first members with their receipts, until `banco` of them are of the
    // bank; no collections, no lines.
    void preparar(int banco)
    {
        db->startTransaction();
        for (const char *t : {"recibos", "pendientea", "cobrosa", "caixa"})
            db->execDirect(QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1String(t)));
        db->execDirect(QStringLiteral("UPDATE \"params\" SET \"Remesa\" = 0"));
        QSqlQuery rec(db->sql()), pen(db->sql());
        rec.prepare(QStringLiteral("INSERT INTO \"recibos\" (\"Serie\", \"Factura\", \"Cliente\", \"Fechafra\", \"Total\", "
                                   "\"Pendiente\", \"Nomcli\", \"Eb\") VALUES ('A', ?, ?, ?, ?, ?, ?, ?)"));
        pen.prepare(QStringLiteral("INSERT INTO \"pendientea\" (\"Autonum\", \"Serie\", \"Cliente\", \"Factura\", \"Nomcli\", "
                                   "\"Descripcion\", \"Descripcion1\", \"Total\", \"Pendiente\", \"Fechafra\", \"Vto\", "
                                   "\"Eb\") VALUES (?, 'A', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        double autonum = 0;
        for (const Entrada &x : entradas()) {
            if (banco == 0)
                break;
            banco -= x.eb == QLatin1String("B");
            const QVariant fecha = engine::toSql(engine::FieldType::Date, x.fecha, db->dialect());
            for (const QVariant &v : QVariantList{x.factura, x.cliente, fecha, x.importe, x.importe, x.nombre, x.eb})
                rec.addBindValue(v);
            rec.exec();
            for (const QVariant &v : QVariantList{++autonum, x.cliente, x.factura, x.nombre, x.concepto,
                                                  x.concepto1.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(x.concepto1),
                                                  x.importe, x.importe, fecha, fecha, x.eb})
                pen.addBindValue(v);
            pen.exec();
        }
        db->commit();
    }
};

PerEngine<Fixture> fixtures;
Fixture &fixture(BenchEngine e) { return fixtures(e); }

// by the number of entries of the bank
std::map<int, BenchTimes> remesas, planas, conjunto;

// The centre's remittance to the file named, made on 5 March 2026.
billing::DatosRemesa datos(Fixture &f, const char *fichero)
{
    billing::DatosRemesa d;
    d.presentador = {QStringLiteral("0182"), QStringLiteral("6035"), QStringLiteral("49"), QStringLiteral("0201500123"),
                     QStringLiteral("GIMNASIO"), QStringLiteral("B12345678"), QStringLiteral("BANCO")};
    d.fechaCargo = d.hoy = QDate(2026, 3, 5);
    d.fichero = f.dir.filePath(QString::fromLatin1(fichero));
    return d;
}

// Every entry of the bank chosen as "Seleccionar todos" does in the remittance's dialog.
int elegirTodas(Fixture &f, billing::SeleccionRemesa &s)
{
    auto pd = f.dm->ownTable(QStringLiteral("penda"));
    pd->setFilter(engine::Filter::eq(QStringLiteral("Eb"), QStringLiteral("B")));
    pd->open();
    return s.seleccionarTodas(*f.db, *pd);
}

void BM_Remesa(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixture(e);
    const int n = int(state.range(0));
    const billing::DatosRemesa d = datos(f, "GIMNASIO.DAT");
    for (auto _ : state) {
        state.PauseTiming();
        f.preparar(n);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        billing::SeleccionRemesa s;
        elegirTodas(f, s);
        const double eleccion = double(t.elapsed()) / 1000.0;
        const auto r = billing::remesarSeleccion(*f.dm, s, d);
        const double segundos = double(t.elapsed()) / 1000.0;
        remesas[n].add(e, segundos);
        std::fprintf(stderr, "remesa, %d (%s): %.2f s (%.2f s choosing the entries)\n", n, benchEngineName(e), segundos,
                     eleccion);
        if (!expectRows(state, r.recibos, n, "entries remitted") || r.numero != 1)
            break;
        QSqlQuery pagados(f.db->sql());
        pagados.exec(QStringLiteral("SELECT COUNT(*) FROM \"recibos\" WHERE \"Remesa\" = 1 AND \"Pendiente\" = 0"));
        if (!pagados.next() || !expectRows(state, pagados.value(0).toLongLong(), n, "receipts paid by the remittance"))
            break;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// by the number of entries of the bank: choosing them all, and the file alone of those chosen
std::map<int, BenchTimes> elecciones, ficheros;

// The two steps of the remittance before its bookings, apart: choosing every entry of the
// bank as "Seleccionar todos" does, and writing the Norma 19 file of them without booking
// (taking what was chosen as it was read, and the file).
void BM_EleccionYFichero(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixture(e);
    const int n = int(state.range(0));
    billing::DatosRemesa d = datos(f, "SOLOFICHERO.DAT");
    d.marcar = false;
    f.preparar(n); // nothing is booked: every run takes the same entries
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        billing::SeleccionRemesa s;
        const int elegidas = elegirTodas(f, s);
        const double eleccion = double(t.elapsed()) / 1000.0;
        t.restart();
        const auto r = billing::remesarSeleccion(*f.dm, s, d);
        const double fichero = double(t.elapsed()) / 1000.0;
        elecciones[n].add(e, eleccion);
        ficheros[n].add(e, fichero);
        std::fprintf(stderr, "choosing %d (%s): %.3f s; the file alone: %.3f s\n", n, benchEngineName(e), eleccion,
                     fichero);
        if (!expectRows(state, elegidas, n, "entries chosen") || !expectRows(state, r.recibos, n, "debits in the file"))
            break;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The same rows written with plain prepared statements in one transaction.
void BM_EscriturasPlanas(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixture(e);
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        f.preparar(n);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        f.db->startTransaction();
        QSqlQuery leer(f.db->sql()), cob(f.db->sql()), caja(f.db->sql()), rec(f.db->sql()), pen(f.db->sql()),
            par(f.db->sql());
        leer.prepare(QStringLiteral("SELECT \"Autonum\", \"Cliente\", \"Factura\", \"Serie\", \"Nomcli\", \"Pendiente\", "
                                    "\"Descripcion\", \"Descripcion1\", \"Fechafra\" FROM \"pendientea\" "
                                    "WHERE \"Eb\" = 'B' ORDER BY \"Cliente\", \"Autonum\""));
        cob.prepare(QStringLiteral("INSERT INTO \"cobrosa\" (\"Cliente\", \"Factura\", \"Serie\", \"Concepto\", "
                                   "\"Concepto1\", \"Importe\", \"Fecha\", \"Comentario\", \"Remesa\", \"Eb\") "
                                   "VALUES (?, ?, ?, ?, ?, ?, '2026-03-05', 'N/REMESA Nº 1', 1, 'B')"));
        caja.prepare(QStringLiteral("INSERT INTO \"caixa\" (\"Fecha\", \"Concept\", \"Debe\", \"Cuenta\", \"Tipo\", "
                                    "\"Tipocta\", \"Serie\", \"Numero\", \"Fpago\", \"Remesa\") "
                                    "VALUES (?, ?, ?, ?, 'C', 'A', ?, ?, 2, 1)"));
        rec.prepare(QStringLiteral("UPDATE \"recibos\" SET \"Pendiente\" = 0, \"Remesa\" = 1 "
                                   "WHERE \"Serie\" = ? AND \"Factura\" = ? AND \"Cliente\" = ?"));
        pen.prepare(QStringLiteral("DELETE FROM \"pendientea\" WHERE \"Cliente\" = ? AND \"Autonum\" = ?"));
        leer.exec();
        QList<QVariantList> filas;
        while (leer.next()) {
            QVariantList v;
            for (int i = 0; i < 9; ++i)
                v << leer.value(i);
            filas << v;
        }
        qint64 hechas = 0; // rows changed by the statements of each entry
        for (const QVariantList &v : filas) {
            for (const QVariant &x : {v[1], v[2], v[3], v[6], v[7], v[5]})
                cob.addBindValue(x);
            cob.exec();
            hechas += cob.numRowsAffected();
            for (const QVariant &x : QVariantList{v[8], QStringLiteral("COB REC Nº A") + v[2].toString(), v[5],
                                                  QStringLiteral("430000001"), v[3], v[2]})
                caja.addBindValue(x);
            caja.exec();
            hechas += caja.numRowsAffected();
            rec.addBindValue(v[3]);
            rec.addBindValue(v[2]);
            rec.addBindValue(v[1]);
            rec.exec();
            hechas += rec.numRowsAffected();
            pen.addBindValue(v[1]);
            pen.addBindValue(v[0]);
            pen.exec();
            hechas += pen.numRowsAffected();
        }
        par.exec(QStringLiteral("UPDATE \"params\" SET \"Remesa\" = 1"));
        f.db->commit();
        const double s = double(t.elapsed()) / 1000.0;
        planas[n].add(e, s);
        std::fprintf(stderr, "planas, %d (%s): %.2f s\n", n, benchEngineName(e), s);
        if (!expectRows(state, filas.size(), n, "entries read by the plain statements")
            || !expectRows(state, hechas, 4LL * n, "rows written by the plain statements"))
            break;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The same rows written set-based in one transaction: each statement takes every entry of
// the bank at once.
void BM_EscriturasConjunto(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixture(e);
    const int n = int(state.range(0));
    const QString delBanco = QStringLiteral("FROM \"pendientea\" WHERE \"Eb\" = 'B'");
    for (auto _ : state) {
        state.PauseTiming();
        f.preparar(n);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        f.db->startTransaction();
        QList<qint64> filas;
        for (const QString &sql :
             {QStringLiteral("INSERT INTO \"cobrosa\" (\"Cliente\", \"Factura\", \"Serie\", \"Concepto\", \"Concepto1\", "
                             "\"Importe\", \"Fecha\", \"Comentario\", \"Remesa\", \"Eb\") SELECT \"Cliente\", \"Factura\", "
                             "\"Serie\", \"Descripcion\", \"Descripcion1\", \"Pendiente\", '2026-03-05', 'N/REMESA Nº 1', 1, "
                             "'B' ")
                  + delBanco,
              QStringLiteral("INSERT INTO \"caixa\" (\"Fecha\", \"Concept\", \"Debe\", \"Cuenta\", \"Tipo\", \"Tipocta\", "
                             "\"Serie\", \"Numero\", \"Fpago\", \"Remesa\") SELECT \"Fechafra\", 'COB REC Nº A' || "
                             "CAST(CAST(\"Factura\" AS INTEGER) AS TEXT), \"Pendiente\", '430000001', 'C', 'A', \"Serie\", "
                             "\"Factura\", 2, 1 ")
                  + delBanco,
              QStringLiteral("UPDATE \"recibos\" SET \"Pendiente\" = 0, \"Remesa\" = 1 WHERE (\"Serie\", \"Factura\", "
                             "\"Cliente\") IN (SELECT \"Serie\", \"Factura\", \"Cliente\" ")
                  + delBanco + QLatin1Char(')'),
              QStringLiteral("DELETE ") + delBanco}) {
            QSqlQuery q(f.db->sql());
            filas << (q.exec(sql) ? q.numRowsAffected() : -1);
        }
        QSqlQuery par(f.db->sql());
        par.exec(QStringLiteral("UPDATE \"params\" SET \"Remesa\" = 1"));
        f.db->commit();
        const double s = double(t.elapsed()) / 1000.0;
        conjunto[n].add(e, s);
        std::fprintf(stderr, "conjunto, %d (%s): %.2f s\n", n, benchEngineName(e), s);
        bool ok = true;
        for (qint64 x : filas)
            ok = ok && expectRows(state, x, n, "rows written by the set-based statements");
        if (!ok)
            break;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto &[name, fn] : {std::pair{"BM_Remesa", &BM_Remesa}, std::pair{"BM_EscriturasConjunto", &BM_EscriturasConjunto},
                                   std::pair{"BM_EscriturasPlanas", &BM_EscriturasPlanas},
                                   std::pair{"BM_EleccionYFichero", &BM_EleccionYFichero}})
        for (auto *b : registerOnEngines(name, fn))
            for (int n : kTamanos)
                b->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtures.clear();
    for (BenchEngine e : benchEngines())
        for (int n : kTamanos) {
            const double remesa = remesas[n].median(e);
            if (conjunto[n].median(e) > 0 && remesa > 0)
                std::printf("%s, %d entradas: remesa %.2f s, SQL plano en conjunto %.2f s, razón %.1f (medianas; objetivo: 3 "
                            "como mucho)\n",
                            benchEngineName(e), n, remesa, conjunto[n].median(e), remesa / conjunto[n].median(e));
            if (elecciones[n].median(e) > 0)
                std::printf("%s, %d entradas: elección %.3f s, fichero sin marcar %.3f s (medianas)\n", benchEngineName(e), n,
                            elecciones[n].median(e), ficheros[n].median(e));
            if (planas[n].median(e) > 0 && remesa > 0)
                std::printf("%s, %d entradas: remesa %.2f s, sentencias de una fila %.2f s, razón %.1f (medianas)\n",
                            benchEngineName(e), n, remesa, planas[n].median(e), remesa / planas[n].median(e));
        }
    return benchFailed() ? 1 : 0;
}
