// Table verification and rebuilding against the bare engine commands, same database, same
// run, on SQLite and, when a server is named (benchdb.h), on PostgreSQL (run by hand:
// build/bench/maintenance_bench [megabytes] [sqlite|postgresql], default 1024 MB on both).
//   "Verificar todo" (every table) should take at most twice the bare check: SQLite's
//   PRAGMA integrity_check; on PostgreSQL a full read of every table (what the verification
//   asks of the server when amcheck is not installed, as on a plain server).
//   "Reconstruir Todo" of sound tables (every table, then VACUUM or ANALYZE) at most twice a
//   bare REINDEX; VACUUM (SQLite) or REINDEX TABLE of every table; ANALYZE (PostgreSQL).
// The rows are a centre's: members of centro.h (names with accents, Ñ and compound surnames)
// in the member, receipt and access tables, addresses of every kind, dates over eight years
// busier in the autumn, fees and amounts with their cents. The bare read must read every row.
// Figures are in bench/README.md.

#include "benchdb.h"
#include "centro.h"
#include "engine/bulk.h"
#include "engine/database.h"
#include "engine/maintenance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <cstdio>

using namespace engine;

namespace {

void declare(Catalog &c)
{
    for (const char *name : {"socios.db", "recibos.db", "accesos.db"})
        c.add(TableDef(QString::fromLatin1(name))
                  .integer(QStringLiteral("Codigo"))
                  .str(QStringLiteral("Nombre"), 35)
                  .str(QStringLiteral("Domicilio"), 35)
                  .date(QStringLiteral("Fecha"))
                  .flt(QStringLiteral("Importe"))
                  .key({QStringLiteral("Codigo")})
                  .nameIndex(QStringLiteral("INOMBRE"), {QStringLiteral("Nombre")})
                  .index(QStringLiteral("IFECHA"), {QStringLiteral("Fecha")}));
}

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

qint64 databaseBytes(BenchDb &w, const QString &path)
{
    if (!w.pg())
        return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
    QSqlQuery q(w.db->sql());
    q.exec(QStringLiteral("SELECT sum(pg_total_relation_size(c.oid)) FROM pg_class c JOIN pg_namespace n ON n.oid = "
                          "c.relnamespace WHERE n.nspname = current_schema() AND c.relkind = 'r'"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

bool runOn(BenchEngine e, qint64 megabytes)
{
    BenchDb w(QStringLiteral("bench.sqlite"), e, declare);
    Database &db = *w.db;
    const QString path = w.dir.filePath(QStringLiteral("bench.sqlite"));
    const QVector<SocioDeCentro> socios = sociosDeCentro(100000);
    static const char *const vias[] = {"C/", "AVDA.", "PZA.", "PASEO", "CTRA.", "TRAVESÍA", "RONDA", "CAMINO"};
    static const char *const calles[] = {"MAYOR", "DE LA CONSTITUCIÓN", "SAN ANTÓN", "DE ESPAÑA", "DE LA PEÑA", "ALFONSO XII",
                                         "DE GOYA", "NÚÑEZ DE BALBOA", "DEL CAÑO", "DE PORTUGAL", "CIGÜEÑA", "DEL OLIVO",
                                         "REAL", "DE LOS MÁRTIRES", "DE TOLEDO", "DE CASTILLA", "ÁNGEL GANIVET", "MUÑOZ SECA"};
    const double cuotas[] = {29.9, 35, 24.5, 42, 19.9, 55, 31.5, 27, 38, 45.5, 22, 33};
    QRandomGenerator g(20261223);
    const QStringList fields{QStringLiteral("Codigo"), QStringLiteral("Nombre"), QStringLiteral("Domicilio"),
                             QStringLiteral("Fecha"), QStringLiteral("Importe")};
    // rows as the program writes them (name sort keys and all), until the database has the size asked for
    qint64 code = 0, written = 0;
    while (databaseBytes(w, path) < megabytes * 1024 * 1024) {
        db.startTransaction();
        for (const TableDef &d : w.catalog.tables()) {
            QList<QVariantList> rows;
            for (int i = 0; i < 20000; ++i) {
                code += g.bounded(100) < 8 ? 2 + g.bounded(5) : 1; // rows since deleted
                const SocioDeCentro &s = socios[int(g.bounded(socios.size()))];
                QString domicilio = QString::fromUtf8(vias[g.bounded(int(std::size(vias)))]) + QLatin1Char(' ')
                                    + QString::fromUtf8(calles[g.bounded(int(std::size(calles)))])
                                    + QStringLiteral(", %1").arg(1 + g.bounded(180));
                if (g.bounded(3) == 0)
                    domicilio += QStringLiteral(" %1º %2").arg(1 + g.bounded(12)).arg(QChar('A' + g.bounded(6)));
                // eight years, September to November the busiest
                QDate fecha = QDate(2018, 1, 1).addDays(g.bounded(8 * 365));
                if (g.bounded(4) == 0)
                    fecha = QDate(fecha.year(), 9 + g.bounded(3), 1 + g.bounded(28));
                const double importe = g.bounded(100) < 70 ? cuotas[g.bounded(12)] * (g.bounded(100) < 15 ? 0.9 : 1.0)
                                                           : g.bounded(20000) / 100.0;
                rows << QVariantList{code, s.nombre, domicilio.left(35), fecha, std::round(importe * 100) / 100};
            }
            written += insertRows(db, d.fileName, fields, rows);
        }
        db.commit();
        if (!w.pg())
            db.execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    if (w.pg())
        db.execDirect(QStringLiteral("VACUUM ANALYZE"));
    std::printf("%s: database %lld MB, %lld rows in %d tables\n", w.engineName(), databaseBytes(w, path) / (1024 * 1024),
                written, int(w.catalog.tables().size()));

    TableMaintenance m(db, w.dir.filePath(QStringLiteral("temp")));
    QElapsedTimer t;
    t.start();
    qint64 read = 0;
    if (!w.pg()) {
        db.execDirect(QStringLiteral("PRAGMA integrity_check"));
    } else {
        for (const TableDef &d : w.catalog.tables()) {
            QSqlQuery q(db.sql());
            q.exec(QStringLiteral("SELECT count(*), sum(length(t::text)) FROM %1 t").arg(db.quote(d.sqlName)));
            if (q.next())
                read += q.value(0).toLongLong();
        }
    }
    const double bareCheck = seconds(t);
    if (w.pg() && read != written) {
        std::fprintf(stderr, "ERROR: %s: the bare read read %lld rows of %lld\n", w.engineName(), read, written);
        benchFailed() = true;
        return false;
    }
    t.restart();
    for (const QString &table : m.tables())
        if (m.verify(table).status != 0) {
            std::fprintf(stderr, "ERROR: %s: verify: %s not sound\n", w.engineName(), qPrintable(table));
            benchFailed() = true;
        }
    const double verifyAll = seconds(t);
    std::printf("%s: %s: %.2f s; Verificar todo: %.2f s (%.2fx; goal within 2x)\n", w.engineName(),
                w.pg() ? "full read of every table" : "PRAGMA integrity_check", bareCheck, verifyAll, verifyAll / bareCheck);

    t.restart();
    if (!w.pg()) {
        db.execDirect(QStringLiteral("REINDEX"));
        db.execDirect(QStringLiteral("VACUUM"));
    } else {
        for (const TableDef &d : w.catalog.tables())
            db.execDirect(QStringLiteral("REINDEX TABLE %1").arg(db.quote(d.sqlName)));
        db.execDirect(QStringLiteral("ANALYZE"));
    }
    const double bareRebuild = seconds(t);
    t.restart();
    for (const QString &table : m.tables())
        if (!m.rebuild(table).ok) {
            std::fprintf(stderr, "ERROR: %s: rebuild: %s failed\n", w.engineName(), qPrintable(table));
            benchFailed() = true;
        }
    m.compact();
    const double rebuildAll = seconds(t);
    std::printf("%s: %s: %.2f s; Reconstruir Todo: %.2f s (%.2fx; goal within 2x)\n", w.engineName(),
                w.pg() ? "REINDEX TABLE; ANALYZE" : "REINDEX; VACUUM", bareRebuild, rebuildAll, rebuildAll / bareRebuild);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 1024;
    const QString only = argc > 2 ? QString::fromLatin1(argv[2]) : QString(); // sqlite or postgresql: that engine alone
    for (BenchEngine e : benchEngines())
        if (only.isEmpty() || only == QLatin1String(e == BenchEngine::PostgreSQL ? "postgresql" : "sqlite"))
            runOn(e, megabytes);
    return benchFailed() ? 1 : 0;
}
