// The pass access window (Tdlgaccesobonos) on SQLite with 100,000 members, 300,000 member
// passes and 1,000,000 access rows (run by hand, offscreen:
// QT_QPA_PLATFORM=offscreen build/bench/accesobonos_bench). Each case through the window and
// the data module stands beside plain prepared statements doing the same reads and writes in
// the same run:
//   BM_SocioToVerdict / BM_PlainSocioToVerdict: a member code entered (member looked up,
//     photo shown, pass list filled) and a pass typed and checked (goal: under 50 ms).
//   BM_OkStoresAccess / BM_PlainOkStoresAccess: OK stores the access row and counts one use
//     of the pass, in one transaction (goal: under 20 ms).
//   BM_OpenWindow / BM_PlainOpenWindow: the menu's new access row and the window shown
//     (goal: under 100 ms).
//   BM_OtherDeskRefresh / BM_PlainOtherDeskReread: another workstation, with its own data
//     module whose tables follow the others' changes, takes in one access stored here
//     (goal: under 20 ms).
// Each within 5x of its plain statements. Figures are in bench/README.md.

#include "benchcheck.h"
#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/seed.h"
#include "core/refresh/refresher.h"
#include "core/schema/tables.h"
#include "engine/database.h"
#include "engine/table.h"
#include "members/forms/passes.h"
#include "members/passrules.h"

#include <QApplication>
#include <QDate>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTime>
#include <benchmark/benchmark.h>

using engine::Table;

namespace {

constexpr int kMembers = 100000;
constexpr int kPassKinds = 20;
constexpr int kPassesPerMember = 3; // 300,000 member passes
constexpr int kAccesses = 1000000;

// The passes member m holds: kinds 1 + (m + j * 7) % kPassKinds, j < kPassesPerMember.
double passOf(int member, int j) { return 1 + (member + j * 7) % kPassKinds; }

// Fills every sort-key column of a table with the value of the column it sorts.
void fillSortKeys(engine::Database &db, const QString &table)
{
    QSqlQuery q(db.sql());
    q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    QStringList cols;
    while (q.next())
        cols << q.value(1).toString();
    for (const QString &c : cols)
        if (c.startsWith(QLatin1String("__sk_")))
            for (const QString &src : cols)
                if (src.compare(c.mid(5), Qt::CaseInsensitive) == 0)
                    db.execDirect(QStringLiteral("UPDATE \"%1\" SET \"%2\" = \"%3\"").arg(table, c, src));
}

struct World {
    QTemporaryDir dir;
    engine::Catalog catalog;
    std::unique_ptr<engine::Database> db, other;
    std::unique_ptr<core::Tdm1> dm, otherDm;
    core::TRefresher otherRefresher; // the other workstation's
    controls::ScriptedAsker asker;
    World()
    {
        core::declareTables(catalog);
        const auto params = engine::ConnectionParams::sqlite(dir.filePath(QStringLiteral("p.sqlite")));
        db = std::make_unique<engine::Database>(params, &catalog);
        db->ensureSchema();
        core::seedDatabase(*db);
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        photo.save(dir.filePath(QStringLiteral("socio.jpg")));
        core::dirfotosoc = dir.path();

        const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
        db->startTransaction();
        db->execDirect(n.arg(kPassKinds) + QStringLiteral("INSERT INTO \"bonos\" (\"Codigo\", \"Nombre\", \"Pvp\", "
                                                          "\"Unidades\") SELECT i, 'BONO ' || i, 30, 10 FROM n"));
        db->execDirect(n.arg(kMembers)
                       + QStringLiteral("INSERT INTO \"alumnos\" (\"Codigo\", \"Nombre\", \"Barra\", \"Photo\") "
                                        "SELECT i, 'SOCIO ' || (100000000 + (i * 7919) % 1000003), "
                                        "printf('%08d', i), 'socio.jpg' FROM n"));
        for (int j = 0; j < kPassesPerMember; ++j)
            db->execDirect(n.arg(kMembers)
                           + QStringLiteral("INSERT INTO \"lalubonos\" (\"Codigo\", \"Codigob\", \"Max\", "
                                            "\"Utilizado\") SELECT i, 1 + (i + %1) % %2, 1000000000, 0 FROM n")
                                 .arg(j * 7)
                                 .arg(kPassKinds));
        db->execDirect(n.arg(kAccesses)
                       + QStringLiteral("INSERT INTO \"acceso\" (\"Barras\", \"Socio\", \"Fecha\", \"Hora\", \"Bono\") "
                                        "SELECT printf('%08d', 1 + i % %1), 1 + i % %1, "
                                        "date('2020-01-01', '+' || (i / 1000) || ' days'), '10:00:00', "
                                        "1 + (1 + i % %1) % %2 FROM n")
                             .arg(kMembers)
                             .arg(kPassKinds));
        for (const QString &t : {QStringLiteral("bonos"), QStringLiteral("alumnos"), QStringLiteral("lalubonos"),
                                 QStringLiteral("acceso")})
            fillSortKeys(*db, t);
        db->commit();
        db->execDirect(QStringLiteral("ANALYZE"));

        // the other workstation first, so this one's module is the program's
        other = std::make_unique<engine::Database>(params, &catalog);
        other->ensureSchema(); // its own work tables
        otherDm = std::make_unique<core::Tdm1>(*other);
        otherRefresher.stopTimer();
        for (const QString &name : otherDm->datasetNames())
            if (auto *t = qobject_cast<Table *>(otherDm->dataset(name)))
                core::TSelfRefreshTable::attach(t, &otherRefresher);
        dm = std::make_unique<core::Tdm1>(*db);
    }
};

World &world()
{
    static World w;
    return w;
}

int memberAt(int i) { return 1 + int((qint64(i) * 7919) % kMembers); }

// What the menu entry does before the window opens.
std::unique_ptr<members::Tdlgaccesobonos> openWindow()
{
    Table *a = core::dm1->accesog;
    a->append();
    a->field(QStringLiteral("Fecha")).setValue(QDate::currentDate());
    a->field(QStringLiteral("Hora")).setValue(QTime::currentTime());
    auto w = std::make_unique<members::Tdlgaccesobonos>();
    w->show();
    QCoreApplication::processEvents();
    return w;
}

void closeWindow(std::unique_ptr<members::Tdlgaccesobonos> &w)
{
    if (w->isVisible())
        w->reject();
    if (core::dm1->accesog->editing())
        core::dm1->accesog->cancel();
    w.reset();
    QCoreApplication::processEvents();
}

// The member typed and looked up, then the pass typed and checked.
bool enterMemberAndPass(members::Tdlgaccesobonos &w, int member, double pass)
{
    core::dm1->accesog->field(QStringLiteral("Socio")).setValue(double(member));
    if (!w.checkLookup(w.findChild<QLineEdit *>(QStringLiteral("valumno"))))
        return false;
    core::dm1->accesog->field(QStringLiteral("Bono")).setValue(pass);
    return w.vbonoExit();
}

void BM_SocioToVerdict(benchmark::State &state)
{
    world();
    auto w = openWindow();
    int i = 0;
    for (auto _ : state) {
        const int m = memberAt(++i);
        if (!enterMemberAndPass(*w, m, passOf(m, i % kPassesPerMember)))
            state.SkipWithError("pass refused");
        w->repaint();
    }
    closeWindow(w);
}
BENCHMARK(BM_SocioToVerdict)->Unit(benchmark::kMillisecond);

struct PlainReads {
    QSqlQuery member, passes, pass, holding;
    explicit PlainReads(engine::Database &db)
        : member(db.sql()), passes(db.sql()), pass(db.sql()), holding(db.sql())
    {
        member.prepare(QStringLiteral("SELECT \"Nombre\", \"Barra\", \"Photo\" FROM \"alumnos\" WHERE \"Codigo\" = ?"));
        passes.prepare(QStringLiteral("SELECT l.\"Codigob\", b.\"Nombre\", l.\"Max\", l.\"Utilizado\" "
                                      "FROM \"lalubonos\" l LEFT JOIN \"bonos\" b ON b.\"Codigo\" = l.\"Codigob\" "
                                      "WHERE l.\"Codigo\" = ? ORDER BY l.\"Codigob\""));
        pass.prepare(QStringLiteral("SELECT \"Nombre\" FROM \"bonos\" WHERE \"Codigo\" = ?"));
        holding.prepare(QStringLiteral("SELECT \"Max\", \"Utilizado\" FROM \"lalubonos\" "
                                       "WHERE \"Codigo\" = ? AND \"Codigob\" = ?"));
        for (QSqlQuery *q : {&member, &passes, &pass, &holding})
            q->setForwardOnly(true);
    }
};

void BM_PlainSocioToVerdict(benchmark::State &state)
{
    World &wd = world();
    PlainReads r(*wd.db);
    int i = 0;
    for (auto _ : state) {
        const int m = memberAt(++i);
        const double p = passOf(m, i % kPassesPerMember);
        r.member.bindValue(0, double(m));
        r.member.exec();
        if (!r.member.next()) {
            failBench(state, "the member was not read by the plain SELECT");
            break;
        }
        QPixmap photo(wd.dir.filePath(r.member.value(2).toString()));
        benchmark::DoNotOptimize(photo.scaled(200, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        r.member.finish();
        r.passes.bindValue(0, double(m));
        r.passes.exec();
        int passes = 0;
        for (; r.passes.next(); ++passes)
            benchmark::DoNotOptimize(r.passes.value(1).toString());
        if (!expectRows(state, passes, kPassesPerMember, "passes of the member read by the plain SELECT"))
            break;
        r.pass.bindValue(0, p);
        r.pass.exec();
        r.pass.next();
        r.pass.finish();
        r.holding.bindValue(0, double(m));
        r.holding.bindValue(1, p);
        r.holding.exec();
        if (!r.holding.next() || r.holding.value(0).toDouble() <= r.holding.value(1).toDouble()) {
            failBench(state, "pass refused by the plain statements");
            break;
        }
        r.holding.finish();
    }
}
BENCHMARK(BM_PlainSocioToVerdict)->Unit(benchmark::kMillisecond);

void BM_OkStoresAccess(benchmark::State &state)
{
    world();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = openWindow();
        const int m = memberAt(++i);
        if (!enterMemberAndPass(*w, m, passOf(m, 0)))
            state.SkipWithError("pass refused");
        state.ResumeTiming();
        w->accept();
        state.PauseTiming();
        if (w->isVisible())
            state.SkipWithError("access not stored");
        closeWindow(w);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OkStoresAccess)->Unit(benchmark::kMillisecond);

void BM_PlainOkStoresAccess(benchmark::State &state)
{
    World &wd = world();
    engine::Database &db = *wd.db;
    QSqlQuery insert(db.sql()), holding(db.sql()), use(db.sql());
    insert.prepare(QStringLiteral("INSERT INTO \"acceso\" (\"Barras\", \"Socio\", \"Fecha\", \"Hora\", \"Bono\") "
                                  "VALUES (?, ?, ?, ?, ?)"));
    holding.prepare(QStringLiteral("SELECT \"__rid\", \"Max\", \"Utilizado\" FROM \"lalubonos\" "
                                   "WHERE \"Codigo\" = ? AND \"Codigob\" = ?"));
    use.prepare(QStringLiteral("UPDATE \"lalubonos\" SET \"Utilizado\" = ? WHERE \"__rid\" = ?"));
    holding.setForwardOnly(true);
    int i = 0;
    for (auto _ : state) {
        const int m = memberAt(++i);
        const double p = passOf(m, 0);
        db.startTransaction();
        insert.addBindValue(QStringLiteral("%1").arg(m, 8, 10, QLatin1Char('0')));
        insert.addBindValue(double(m));
        insert.addBindValue(QDate::currentDate().toString(Qt::ISODate));
        insert.addBindValue(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
        insert.addBindValue(p);
        insert.exec();
        holding.bindValue(0, double(m));
        holding.bindValue(1, p);
        holding.exec();
        if (insert.numRowsAffected() != 1 || !holding.next()) {
            failBench(state, "the access or the pass was not found by the plain statements");
            break;
        }
        const qint64 rid = holding.value(0).toLongLong();
        const double used = holding.value(2).toDouble();
        holding.finish();
        use.bindValue(0, used + 1);
        use.bindValue(1, rid);
        use.exec();
        db.commit();
    }
}
BENCHMARK(BM_PlainOkStoresAccess)->Unit(benchmark::kMillisecond);

void BM_OpenWindow(benchmark::State &state)
{
    world();
    for (auto _ : state) {
        auto w = openWindow();
        w->repaint();
        state.PauseTiming();
        closeWindow(w);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);

// The reads the window shows on opening: the new row's member name (none yet) and the
// last access rows of the log, as a window over the table would.
void BM_PlainOpenWindow(benchmark::State &state)
{
    World &wd = world();
    QSqlQuery rows(wd.db->sql()), name(wd.db->sql());
    rows.setForwardOnly(true);
    name.setForwardOnly(true);
    rows.prepare(QStringLiteral("SELECT \"Barras\", \"Socio\", \"Fecha\", \"Hora\", \"Bono\" FROM \"acceso\" "
                                "ORDER BY \"__rid\" DESC LIMIT 50"));
    name.prepare(QStringLiteral("SELECT \"Nombre\" FROM \"alumnos\" WHERE \"Codigo\" = ?"));
    for (auto _ : state) {
        rows.exec();
        int n = 0;
        for (; rows.next(); ++n)
            benchmark::DoNotOptimize(rows.value(1).toDouble());
        if (!expectRows(state, n, 50, "access rows read by the plain SELECT"))
            break;
        name.bindValue(0, 0.0);
        name.exec();
        name.next();
        name.finish();
    }
}
BENCHMARK(BM_PlainOpenWindow)->Unit(benchmark::kMillisecond);

// One access stored at this desk, as OK stores it.
void storeOneAccess(int i)
{
    Table *a = core::dm1->accesog;
    const int m = memberAt(i);
    a->append();
    a->field(QStringLiteral("Socio")).setValue(double(m));
    a->field(QStringLiteral("Fecha")).setValue(QDate::currentDate());
    a->field(QStringLiteral("Hora")).setValue(QTime::currentTime());
    a->field(QStringLiteral("Bono")).setValue(passOf(m, 1));
    if (!members::registrarAcceso(core::dm1->database(), *a, true).isEmpty())
        std::abort();
}

void BM_OtherDeskRefresh(benchmark::State &state)
{
    World &wd = world();
    wd.otherRefresher.tick();
    int i = 500;
    for (auto _ : state) {
        state.PauseTiming();
        storeOneAccess(++i);
        state.ResumeTiming();
        wd.otherRefresher.tick();
    }
}
BENCHMARK(BM_OtherDeskRefresh)->Unit(benchmark::kMillisecond);

// The other desk's reads by hand: the change log past its mark, then the changed access
// row and pass row.
void BM_PlainOtherDeskReread(benchmark::State &state)
{
    World &wd = world();
    QSqlQuery log(wd.other->sql()), access(wd.other->sql()), holding(wd.other->sql());
    for (QSqlQuery *q : {&log, &access, &holding})
        q->setForwardOnly(true);
    log.prepare(QStringLiteral("SELECT \"seq\", \"tbl\", \"rid\" FROM \"__changes\" WHERE \"seq\" > ? ORDER BY \"seq\""));
    access.prepare(QStringLiteral("SELECT * FROM \"acceso\" WHERE \"__rid\" = ?"));
    holding.prepare(QStringLiteral("SELECT * FROM \"lalubonos\" WHERE \"__rid\" = ?"));
    QSqlQuery top(wd.other->sql());
    top.exec(QStringLiteral("SELECT max(\"seq\") FROM \"__changes\""));
    top.next();
    qint64 mark = top.value(0).toLongLong();
    int i = 900;
    for (auto _ : state) {
        state.PauseTiming();
        storeOneAccess(++i);
        state.ResumeTiming();
        log.bindValue(0, mark);
        log.exec();
        int changes = 0;
        for (; log.next(); ++changes) {
            mark = log.value(0).toLongLong();
            QSqlQuery &q = log.value(1).toString() == QLatin1String("acceso") ? access : holding;
            q.bindValue(0, log.value(2));
            q.exec();
            while (q.next())
                benchmark::DoNotOptimize(q.value(0));
        }
        if (changes == 0) {
            failBench(state, "no change read from the log by the plain statements");
            break;
        }
    }
}
BENCHMARK(BM_PlainOtherDeskReread)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return benchFailed() ? 1 : 0;
}
