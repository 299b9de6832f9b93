// Table verification and rebuilding against the bare SQLite commands, same file, same run
// (run by hand: build/bench/maintenance_bench [megabytes], default 1024).
//   "Verificar todo" (every table) should take at most twice a bare PRAGMA integrity_check;
//   "Reconstruir Todo" of sound tables (every table, then VACUUM) at most twice a bare
//   REINDEX; VACUUM.
// Figures are in bench/README.md.

#include "engine/database.h"
#include "engine/maintenance.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 1024;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    Catalog catalog;
    declare(catalog);
    Database db(ConnectionParams::sqlite(path), &catalog);
    db.ensureSchema();

    // rows as the program writes them, until the file has the size asked for
    QRandomGenerator g(7);
    int code = 0;
    while (QFileInfo(path).size() < megabytes * 1024 * 1024) {
        db.startTransaction();
        for (const TableDef &d : catalog.tables()) {
            Table t(db, d.fileName);
            t.open();
            for (int i = 0; i < 20000; ++i) {
                t.append();
                t.field(QStringLiteral("Codigo")).setValue(++code);
                t.field(QStringLiteral("Nombre")).setValue(QStringLiteral("Socio %1 %2").arg(g.bounded(100000)).arg(code));
                t.field(QStringLiteral("Domicilio")).setValue(QStringLiteral("Calle %1, %2").arg(g.bounded(500)).arg(g.bounded(90)));
                t.field(QStringLiteral("Fecha")).setValue(QDate(2020, 1, 1).addDays(g.bounded(1500)));
                t.field(QStringLiteral("Importe")).setValue(g.bounded(10000) / 100.0);
                t.post();
            }
        }
        db.commit();
        db.execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    std::printf("database: %lld MB, %d rows in %d tables\n", QFileInfo(path).size() / (1024 * 1024), code,
                int(catalog.tables().size()));

    TableMaintenance m(db, dir.filePath(QStringLiteral("temp")));
    QElapsedTimer t;
    t.start();
    db.execDirect(QStringLiteral("PRAGMA integrity_check"));
    const double bareCheck = seconds(t);
    t.restart();
    for (const QString &table : m.tables())
        if (m.verify(table).status != 0)
            std::printf("verify: %s not sound\n", qPrintable(table));
    const double verifyAll = seconds(t);
    std::printf("PRAGMA integrity_check: %.2f s; Verificar todo: %.2f s (%.2fx)\n", bareCheck, verifyAll,
                verifyAll / bareCheck);

    t.restart();
    db.execDirect(QStringLiteral("REINDEX"));
    db.execDirect(QStringLiteral("VACUUM"));
    const double bareRebuild = seconds(t);
    t.restart();
    for (const QString &table : m.tables())
        if (!m.rebuild(table).ok)
            std::printf("rebuild: %s failed\n", qPrintable(table));
    m.compact();
    const double rebuildAll = seconds(t);
    std::printf("REINDEX; VACUUM: %.2f s; Reconstruir Todo: %.2f s (%.2fx)\n", bareRebuild, rebuildAll,
                rebuildAll / bareRebuild);
    return 0;
}
