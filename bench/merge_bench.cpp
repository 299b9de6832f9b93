// Letters from a one-page DOCX template to the active members of one town among the 100,000
// members of a real centre (centro.h; about 11,600 letters), on SQLite and, when a server is
// named (benchdb.h), on PostgreSQL: the members chosen by the merge's conditions and read from
// the member table, the data source written and read back, the template filled and the zip
// written. Beside it in the same run: a plain prepared SELECT of the same members and fields,
// which must find as many as the letters written. Goal: well under five seconds for 10,000
// letters. Run by hand: build/bench/merge_bench; medians per engine printed at the end.

#include "benchdb.h"
#include "centro.h"
#include "comms/mailmerge.h"
#include "comms/mergeselection.h"
#include "comms/ziparchive.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kMembers = 100000;
const QString kTown = QStringLiteral("MÓSTOLES");

struct World : BenchDb {
    explicit World(BenchEngine e) : BenchDb(QStringLiteral("b.sqlite"), e)
    {
        const QVector<SocioDeCentro> socios = sociosDeCentro(kMembers);
        db->startTransaction();
        llenarCentro(*db, socios);
        // the addresses of the town's members, who get the letters
        static const char *const calles[] = {"C/ MAYOR", "AVDA. DE LA CONSTITUCIÓN", "C/ SAN ANTÓN", "PZA. DE ESPAÑA",
                                             "C/ DE LA PEÑA", "C/ ALFONSO XII", "PASEO DE GOYA", "C/ NÚÑEZ DE BALBOA",
                                             "C/ DEL CAÑO", "AVDA. DE PORTUGAL", "C/ CIGÜEÑA", "TRAVESÍA DEL OLIVO"};
        QRandomGenerator rng(20261216);
        QSqlQuery q(db->sql());
        q.prepare(QStringLiteral("UPDATE \"alumnos\" SET \"DOMICILIO\" = ?, \"PROVINCIA\" = 'MADRID' WHERE \"Codigo\" = ?"));
        for (const SocioDeCentro &s : socios) {
            if (s.poblacion != kTown)
                continue;
            QString calle = QString::fromUtf8(calles[rng.bounded(int(std::size(calles)))]) + QStringLiteral(", %1")
                                                                                                  .arg(1 + rng.bounded(140));
            if (rng.bounded(3) == 0)
                calle += QStringLiteral(" %1º %2").arg(1 + rng.bounded(9)).arg(QChar('A' + rng.bounded(4)));
            q.addBindValue(calle);
            q.addBindValue(s.codigo);
            q.exec();
        }
        db->commit();
        if (pg())
            db->execDirect(QStringLiteral("VACUUM ANALYZE"));

        QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                          "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
        for (const char *f : {"nombre", "direccion", "cp", "poblacion", "provincia", "nombreempresa"})
            body += QByteArray("<w:p><w:r><w:t xml:space=\"preserve\">Campo: </w:t></w:r><w:fldSimple w:instr=\" MERGEFIELD ")
                    + f + " \"><w:r><w:t>x</w:t></w:r></w:fldSimple></w:p>";
        for (int i = 0; i < 30; ++i)
            body += "<w:p><w:r><w:t>Le comunicamos que el gimnasio abrirá también los domingos por la mañana.</w:t></w:r></w:p>";
        body += "<w:sectPr/></w:body></w:document>";
        QString error;
        comms::writeZip(dir.filePath(QStringLiteral("carta.docx")), {{QStringLiteral("word/document.xml"), body}}, &error);
    }
};

PerEngine<World> worlds;
BenchTimes whole, choosing, plain;
std::map<BenchEngine, int> letters;

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

void BM_CartasASocios(benchmark::State &state, BenchEngine e)
{
    World &w = worlds(e);
    const QList<comms::MergeCondition> conditions{{QStringLiteral("Activo"), QStringLiteral("≠"), QStringLiteral("N")},
                                                  {QStringLiteral("POBLACION"), QStringLiteral("="), kTown}};
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        engine::Table alumnos(*w.db, QStringLiteral("alumnos.db"));
        alumnos.open();
        comms::MailMerge m;
        m.setDocument(w.dir.filePath(QStringLiteral("carta.docx")));
        n = comms::fillLetters(alumnos, conditions, QStringLiteral("Gimnasio Peñalara"), m);
        choosing.add(e, seconds(t));
        const QString out = m.merge(w.dir.path());
        whole.add(e, seconds(t));
        if (out.isEmpty() || !QFile::exists(out) || m.rowCount() != n) {
            failBench(state, "no letters written");
            break;
        }
        QFile::remove(out);
    }
    letters[e] = n;
    state.counters["letters"] = n;
    if (n < 10000)
        failBench(state, "fewer than 10,000 letters: " + std::to_string(n));
}

// The same members and fields as a plain prepared SELECT, read to the end.
void BM_PlainSelect(benchmark::State &state, BenchEngine e)
{
    World &w = worlds(e);
    QSqlQuery q(w.db->sql());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT \"Nombre\", \"DOMICILIO\", \"CPOSTAL\", \"POBLACION\", \"PROVINCIA\" FROM \"alumnos\" "
                             "WHERE (\"Activo\" IS NULL OR \"Activo\" <> 'N') AND \"POBLACION\" = ? ORDER BY \"Codigo\""));
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        q.addBindValue(kTown);
        q.exec();
        n = 0;
        while (q.next()) {
            for (int c = 0; c < 5; ++c)
                benchmark::DoNotOptimize(q.value(c).toString());
            ++n;
        }
        q.finish();
        plain.add(e, seconds(t));
    }
    state.counters["rows"] = n;
    expectRows(state, n, letters.count(e) ? letters[e] : n, "members read by the plain SELECT");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto &[name, fn] :
         {std::pair{"BM_CartasASocios", &BM_CartasASocios}, std::pair{"BM_PlainSelect", &BM_PlainSelect}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    worlds.clear();
    for (BenchEngine e : benchEngines())
        std::printf("%s: %d letters %.2f s (goal well under 5 s), of which the members chosen and read %.3f s; "
                    "plain SELECT %.3f s; medians\n",
                    benchEngineName(e), letters[e], whole.median(e), choosing.median(e), plain.median(e));
    return benchFailed() ? 1 : 0;
}
