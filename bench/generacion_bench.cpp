// The month's direct-debit receipts of 10,000 members and their Norma 19 file, against
// inserting the same receipt and pending rows with plain prepared statements in one
// transaction; on SQLite and, when a server is named (benchdb.h), on PostgreSQL.

#include "benchdb.h"
#include "billing/generacion.h"
#include "billing/norma19csb.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace {

constexpr int kMembers = 10000;

struct Fixture : BenchDb {
    std::unique_ptr<core::Tdm1> dm;

    explicit Fixture(BenchEngine e) : BenchDb(QStringLiteral("b.sqlite"), e)
    {
        db->startTransaction();
        QSqlQuery q(db->sql());
        q.prepare(QStringLiteral("INSERT INTO \"precacti\" (\"Codigo\", \"Pe1\", \"Pd1\") VALUES (?, ?, ?)"));
        for (int i = 0; i < 10; ++i) {
            q.addBindValue(QStringLiteral("P%1").arg(i));
            q.addBindValue(20.0 + i);
            q.addBindValue(18.5 + i);
            q.exec();
        }
        q.prepare(QStringLiteral("INSERT INTO \"actividades\" (\"Codigo\", \"Precio\", \"Nombre\") VALUES (?, ?, ?)"));
        for (int i = 0; i < 20; ++i) {
            q.addBindValue(QStringLiteral("A%1").arg(i));
            q.addBindValue(QStringLiteral("P%1").arg(i % 10));
            q.addBindValue(QStringLiteral("ACTIVIDAD %1").arg(i));
            q.exec();
        }
        q.prepare(QStringLiteral("INSERT INTO \"alumnos\" (\"Codigo\", \"Nombre\", \"Eb\", \"Pc\", \"Acti1\", \"Acti2\", "
                                 "\"Activo\", \"Ene\", \"ENTIDAD\", \"OFICINA\", \"DC\", \"CCC\") "
                                 "VALUES (?, ?, 'B', 1, ?, ?, 'S', 'S', '2100', '0418', '45', '0200051332')"));
        for (int i = 1; i <= kMembers; ++i) {
            q.addBindValue(double(i));
            q.addBindValue(QStringLiteral("SOCIO %1").arg(i));
            q.addBindValue(QStringLiteral("A%1").arg(i % 20));
            q.addBindValue(QStringLiteral("A%1").arg((i * 7) % 20));
            q.exec();
        }
        db->commit();
        dm = std::make_unique<core::Tdm1>(*db);
    }

    void vaciar()
    {
        db->execDirect(QStringLiteral("DELETE FROM \"recibos\""));
        db->execDirect(QStringLiteral("DELETE FROM \"pendientea\""));
        db->execDirect(QStringLiteral("UPDATE \"params\" SET \"Reciboa\" = 0"));
    }
};

PerEngine<Fixture> fixtures;
Fixture &fixture(BenchEngine e) { return fixtures(e); }

// The generation and the bank file of its pending entries.
void BM_GeneracionYFichero(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixture(e);
    billing::Generacion g;
    g.desde = 1;
    g.hasta = kMembers;
    g.fecha = g.hoy = QDate(2026, 1, 5);
    g.mes = 1;
    for (auto _ : state) {
        state.PauseTiming();
        f.vaciar();
        state.ResumeTiming();
        const auto r = billing::generarRecibos(*f.dm, g);
        if (r.recibos != kMembers)
            state.SkipWithError("not every member was charged");

        billing::TDaxNorma19CSB n19;
        n19.NomFichero = f.dir.filePath(QStringLiteral("GIMNASIO.DAT"));
        n19.Euros = true;
        n19.IniciarFichero();
        n19.NIFPresentador = n19.NombrePresentador = QStringLiteral("B12345678");
        n19.EntidadPresentador = n19.OficinaPresentador = QStringLiteral("2100");
        n19.EscribirPresentador();
        n19.NIFOrdenante = n19.NombreOrdenante = QStringLiteral("B12345678");
        n19.EntidadOrdenante = n19.OficinaOrdenante = n19.CuentaOrdenante = QStringLiteral("2100");
        n19.EscribirOrdenante();
        auto penda = f.dm->ownTable(QStringLiteral("penda"));
        penda->open();
        for (penda->first(); !penda->eof(); penda->next()) {
            n19.Referencia = penda->field(QStringLiteral("Cliente")).asString();
            n19.Titular = penda->field(QStringLiteral("Nomcli")).asString();
            n19.Entidad = penda->field(QStringLiteral("mentidad")).asString();
            n19.Oficina = penda->field(QStringLiteral("moficina")).asString();
            n19.DC = penda->field(QStringLiteral("mdc")).asString();
            n19.Cuenta = penda->field(QStringLiteral("mccclib")).asString();
            n19.ImporteEuros = penda->field(QStringLiteral("Pendiente")).asFloat();
            n19.ReferenciaInterna = penda->field(QStringLiteral("Factura")).asString();
            n19.Conceptos(1) = penda->field(QStringLiteral("Descripcion")).asString();
            n19.EscribirRecibo();
        }
        n19.EscribirTotalOrdenante();
        n19.CerrarFichero();
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// The same receipt and pending rows through plain prepared statements in one transaction.
void BM_InsertsPlanos(benchmark::State &state, BenchEngine e)
{
    Fixture &f = fixture(e);
    for (auto _ : state) {
        state.PauseTiming();
        f.vaciar();
        state.ResumeTiming();
        f.db->startTransaction();
        QSqlQuery rec(f.db->sql()), pen(f.db->sql());
        rec.prepare(QStringLiteral("INSERT INTO \"recibos\" (\"Serie\", \"Factura\", \"Cliente\", \"Fechafra\", \"Vto\", "
                                   "\"Des1\", \"Des2\", \"Total\", \"Pendiente\", \"Enletra\", \"Nomcli\", \"Eb\", "
                                   "\"Acti1\", \"Acti2\") VALUES ('A', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'B', ?, ?)"));
        pen.prepare(QStringLiteral("INSERT INTO \"pendientea\" (\"Serie\", \"Cliente\", \"Factura\", \"Nomcli\", "
                                   "\"Descripcion\", \"Descripcion1\", \"Total\", \"Pendiente\", \"Fechafra\", \"Vto\", "
                                   "\"Eb\") VALUES ('A', ?, ?, ?, ?, ?, ?, ?, ?, ?, 'B')"));
        for (int i = 1; i <= kMembers; ++i) {
            const QString fecha = QStringLiteral("2026-01-05");
            for (const QVariant &v : QVariantList{double(i), double(i), fecha, fecha, QStringLiteral("ACTIVIDAD 1"),
                                                  QStringLiteral("ACTIVIDAD 7"), 40.0, 40.0,
                                                  QStringLiteral("cuarenta  euros"), QStringLiteral("SOCIO %1").arg(i),
                                                  QStringLiteral("A1"), QStringLiteral("A7")})
                rec.addBindValue(v);
            rec.exec();
            for (const QVariant &v : QVariantList{double(i), double(i), QStringLiteral("SOCIO %1").arg(i),
                                                  QStringLiteral("ACTIVIDAD 1 ENERO"), QStringLiteral("ACTIVIDAD 7 ENERO"),
                                                  40.0, 40.0, fecha, fecha})
                pen.addBindValue(v);
            pen.exec();
        }
        f.db->commit();
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto &[name, fn] : {std::pair{"BM_GeneracionYFichero", &BM_GeneracionYFichero},
                                   std::pair{"BM_InsertsPlanos", &BM_InsertsPlanos}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixtures.clear();
    return 0;
}
