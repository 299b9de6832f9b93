// The pass access window (Tdlgaccesobonos) over the 100,000 members of a real centre
// (centro.h), about 300,000 passes they hold and 1,000,000 access rows of six years (run by
// hand, offscreen: QT_QPA_PLATFORM=offscreen build/bench/accesobonos_bench), on SQLite and,
// when a server is named (benchdb.h), on PostgreSQL. Each case through the window and the
// data module stands beside plain prepared statements doing the same reads and writes in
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
// Each within 5x of its plain statements. The medians of each engine are printed at the
// end; figures are in bench/README.md.

#include "benchdb.h"
#include "centro.h"
#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/refresh/refresher.h"
#include "engine/table.h"
#include "lotes.h"
#include "members/forms/passes.h"
#include "members/passrules.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTime>
#include <benchmark/benchmark.h>
#include <cstdio>

using engine::Table;

namespace {

constexpr int kMembers = 100000;
constexpr int kAccesses = 1000000;

const QVector<SocioDeCentro> &socios()
{
    static const QVector<SocioDeCentro> s = sociosDeCentro(kMembers);
    return s;
}

struct Bono {
    const char *nombre;
    double pvp, unidades;
};
const Bono kBonos[] = {
    {"BONO 10 SESIONES SPINNING", 45, 10}, {"BONO 20 SESIONES SPINNING", 80, 20}, {"BONO 10 PÁDEL", 60, 10},
    {"BONO 5 CLASES PILATES", 35, 5},      {"BONO 10 PILATES", 65, 10},           {"BONO PISCINA 10 BAÑOS", 30, 10},
    {"BONO PISCINA 30 BAÑOS", 75, 30},     {"BONO SAUNA 10", 25, 10},             {"BONO 8 YOGA", 48, 8},
    {"BONO 10 ZUMBA", 40, 10},             {"BONO ESCALADA 5", 30, 5},            {"BONO TENIS 10 HORAS", 90, 10},
    {"BONO AQUAGYM 12", 54, 12},           {"BONO 10 CROSSFIT", 70, 10},          {"BONO MAÑANAS 20", 50, 20},
    {"BONO FAMILIAR 40", 120, 40},         {"BONO ENTRENADOR 5", 150, 5},         {"BONO 10 BOXEO", 55, 10},
    {"BONO VERANO 30 DÍAS", 65, 30},       {"BONO FIN DE SEMANA 8", 32, 8},
};
constexpr int kPassKinds = int(std::size(kBonos));

// A pass a member holds with uses left, for the bookings of the run: each booking takes the
// next one, so no pass runs out however many iterations there are.
struct Tenencia {
    double socio, bono;
    int cuantos; // the passes the member holds
};

struct World : BenchDb {
    std::unique_ptr<engine::Database> other;
    std::unique_ptr<core::Tdm1> dm, otherDm;
    core::TRefresher otherRefresher; // the other workstation's
    controls::ScriptedAsker asker;
    QVector<Tenencia> vigentes;
    int usadas = 0;

    explicit World(BenchEngine e) : BenchDb(QStringLiteral("p.sqlite"), e)
    {
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        photo.save(dir.filePath(QStringLiteral("socio.jpg")));

        QRandomGenerator g(20200101);
        db->startTransaction();
        llenarCentro(*db, socios());
        // the member card's barcode is the code; most members have their photograph
        db->execDirect(pg() ? QStringLiteral("UPDATE \"alumnos\" SET \"Barra\" = lpad(CAST(CAST(\"Codigo\" AS bigint) AS "
                                             "text), 8, '0'), \"Photo\" = CASE WHEN CAST(\"Codigo\" AS bigint) % 5 <> 0 "
                                             "THEN 'socio.jpg' END")
                            : QStringLiteral("UPDATE \"alumnos\" SET \"Barra\" = printf('%08d', \"Codigo\"), \"Photo\" = "
                                             "CASE WHEN CAST(\"Codigo\" AS INTEGER) % 5 <> 0 THEN 'socio.jpg' END"));
        Lote bonos(*db, QStringLiteral("bonos.db"),
                   {QStringLiteral("Codigo"), QStringLiteral("Nombre"), QStringLiteral("Pvp"), QStringLiteral("Unidades")});
        for (int k = 0; k < kPassKinds; ++k)
            bonos.add({double(k + 1), QString::fromUtf8(kBonos[k].nombre), kBonos[k].pvp, kBonos[k].unidades});
        bonos.finish();
        // one to six passes a member (three on average), some spent, some bought twice over
        Lote tenencias(*db, QStringLiteral("lalubonos.db"),
                       {QStringLiteral("Codigo"), QStringLiteral("Codigob"), QStringLiteral("Max"),
                        QStringLiteral("Utilizado"), QStringLiteral("Caduca")});
        QVector<QVector<double>> held(kMembers);
        for (int m = 0; m < kMembers; ++m) {
            const int r = int(g.bounded(100));
            const int n = r < 15 ? 1 : r < 35 ? 2 : r < 65 ? 3 : r < 85 ? 4 : r < 95 ? 5 : 6;
            for (int j = 0; j < n; ++j) {
                double kind = 1 + g.bounded(kPassKinds);
                while (held[m].contains(kind))
                    kind = 1 + g.bounded(kPassKinds);
                held[m] << kind;
                const double max = kBonos[int(kind) - 1].unidades * (g.bounded(100) < 20 ? 2 : 1);
                const double used = g.bounded(100) < 15 ? max : double(g.bounded(int(max)));
                tenencias.add({socios()[m].codigo, kind, max, used, QDate(2026, 1, 1).addDays(int(g.bounded(700)))});
                if (max - used >= 3)
                    vigentes << Tenencia{socios()[m].codigo, kind, 0};
            }
            for (int k = int(vigentes.size()) - 1; k >= 0 && vigentes[k].socio == socios()[m].codigo; --k)
                vigentes[k].cuantos = n;
        }
        tenencias.finish();
        // the log: a fifth of the members come most days; visits from seven to ten
        Lote log(*db, QStringLiteral("acceso.db"),
                 {QStringLiteral("Barras"), QStringLiteral("Socio"), QStringLiteral("Fecha"), QStringLiteral("Hora"),
                  QStringLiteral("Bono")});
        const QDate inicio(2020, 1, 1);
        for (int i = 0; i < kAccesses; ++i) {
            const int m = g.bounded(100) < 70 ? int(g.bounded(kMembers / 5)) * 5 : int(g.bounded(kMembers));
            const double bono = g.bounded(100) < 25 ? held[m][g.bounded(held[m].size())] : 0.0;
            log.add({QStringLiteral("%1").arg(qint64(socios()[m].codigo), 8, 10, QLatin1Char('0')), socios()[m].codigo,
                     inicio.addDays(int(qint64(i) * 2190 / kAccesses)), QTime(7, 0).addSecs(int(g.bounded(15 * 3600))),
                     bono});
        }
        log.finish();
        db->commit();
        db->execDirect(QStringLiteral("ANALYZE"));
        // shuffled, so that the bookings fall all over the members
        for (int i = int(vigentes.size()) - 1; i > 0; --i)
            std::swap(vigentes[i], vigentes[g.bounded(i + 1)]);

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
    // The next pass with uses left, and its member.
    const Tenencia &siguiente() { return vigentes[usadas++ % vigentes.size()]; }
};

PerEngine<World> worlds;
BenchTimes verdict, plainVerdict, ok, plainOk, opening, plainOpening, otherDesk, plainOtherDesk;

double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

// The engine's world, made the program's: its data module and its photographs.
World &world(BenchEngine e)
{
    World &w = worlds(e);
    core::dm1 = w.dm.get();
    core::dirfotosoc = w.dir.path();
    return w;
}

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
bool enterMemberAndPass(members::Tdlgaccesobonos &w, const Tenencia &t)
{
    core::dm1->accesog->field(QStringLiteral("Socio")).setValue(t.socio);
    if (!w.checkLookup(w.findChild<QLineEdit *>(QStringLiteral("valumno"))))
        return false;
    core::dm1->accesog->field(QStringLiteral("Bono")).setValue(t.bono);
    return w.vbonoExit();
}

void BM_SocioToVerdict(benchmark::State &state, BenchEngine e)
{
    World &wd = world(e);
    auto w = openWindow();
    for (auto _ : state) {
        const Tenencia &t = wd.siguiente();
        QElapsedTimer timer;
        timer.start();
        const bool valid = enterMemberAndPass(*w, t);
        w->repaint();
        verdict.add(e, seconds(timer));
        if (!valid) {
            failBench(state, "pass refused");
            break;
        }
    }
    closeWindow(w);
}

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

void BM_PlainSocioToVerdict(benchmark::State &state, BenchEngine e)
{
    World &wd = world(e);
    PlainReads r(*wd.db);
    for (auto _ : state) {
        const Tenencia &t = wd.siguiente();
        QElapsedTimer timer;
        timer.start();
        r.member.bindValue(0, t.socio);
        r.member.exec();
        if (!r.member.next()) {
            failBench(state, "the member was not read by the plain SELECT");
            break;
        }
        const QString photoName = r.member.value(2).toString();
        if (!photoName.isEmpty()) {
            QPixmap photo(wd.dir.filePath(photoName));
            benchmark::DoNotOptimize(photo.scaled(200, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        r.member.finish();
        r.passes.bindValue(0, t.socio);
        r.passes.exec();
        int passes = 0;
        for (; r.passes.next(); ++passes)
            benchmark::DoNotOptimize(r.passes.value(1).toString());
        r.passes.finish();
        r.pass.bindValue(0, t.bono);
        r.pass.exec();
        r.pass.next();
        r.pass.finish();
        r.holding.bindValue(0, t.socio);
        r.holding.bindValue(1, t.bono);
        r.holding.exec();
        const bool valid = r.holding.next() && r.holding.value(0).toDouble() > r.holding.value(1).toDouble();
        r.holding.finish();
        plainVerdict.add(e, seconds(timer));
        if (!expectRows(state, passes, t.cuantos, "passes of the member read by the plain SELECT"))
            break;
        if (!valid) {
            failBench(state, "pass refused by the plain statements");
            break;
        }
    }
}

void BM_OkStoresAccess(benchmark::State &state, BenchEngine e)
{
    World &wd = world(e);
    for (auto _ : state) {
        state.PauseTiming();
        auto w = openWindow();
        if (!enterMemberAndPass(*w, wd.siguiente())) {
            failBench(state, "pass refused");
            break;
        }
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        w->accept();
        ok.add(e, seconds(timer));
        state.PauseTiming();
        const bool stored = !w->isVisible();
        closeWindow(w);
        state.ResumeTiming();
        if (!stored) {
            failBench(state, "access not stored");
            break;
        }
    }
}

void BM_PlainOkStoresAccess(benchmark::State &state, BenchEngine e)
{
    World &wd = world(e);
    engine::Database &db = *wd.db;
    QSqlQuery insert(db.sql()), holding(db.sql()), use(db.sql());
    insert.prepare(QStringLiteral("INSERT INTO \"acceso\" (\"Barras\", \"Socio\", \"Fecha\", \"Hora\", \"Bono\") "
                                  "VALUES (?, ?, ?, ?, ?)"));
    holding.prepare(QStringLiteral("SELECT \"__rid\", \"Max\", \"Utilizado\" FROM \"lalubonos\" "
                                   "WHERE \"Codigo\" = ? AND \"Codigob\" = ?%1")
                        .arg(wd.pg() ? QStringLiteral(" FOR UPDATE") : QString()));
    use.prepare(QStringLiteral("UPDATE \"lalubonos\" SET \"Utilizado\" = ? WHERE \"__rid\" = ?"));
    holding.setForwardOnly(true);
    for (auto _ : state) {
        const Tenencia &t = wd.siguiente();
        QElapsedTimer timer;
        timer.start();
        db.startTransaction();
        insert.addBindValue(QStringLiteral("%1").arg(qint64(t.socio), 8, 10, QLatin1Char('0')));
        insert.addBindValue(t.socio);
        insert.addBindValue(engine::toSql(engine::FieldType::Date, QDate::currentDate(), db.dialect()));
        insert.addBindValue(engine::toSql(engine::FieldType::Time, QTime::currentTime(), db.dialect()));
        insert.addBindValue(t.bono);
        insert.exec();
        holding.bindValue(0, t.socio);
        holding.bindValue(1, t.bono);
        holding.exec();
        if (insert.numRowsAffected() != 1 || !holding.next()) {
            db.rollback();
            failBench(state, "the access or the pass was not found by the plain statements");
            break;
        }
        const qint64 rid = holding.value(0).toLongLong();
        const double used = holding.value(2).toDouble();
        holding.finish();
        use.bindValue(0, used + 1);
        use.bindValue(1, rid);
        use.exec();
        const int changed = use.numRowsAffected();
        db.commit();
        plainOk.add(e, seconds(timer));
        if (!expectRows(state, changed, 1, "pass rows counted by the plain UPDATE"))
            break;
    }
}

void BM_OpenWindow(benchmark::State &state, BenchEngine e)
{
    world(e);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto w = openWindow();
        w->repaint();
        opening.add(e, seconds(timer));
        state.PauseTiming();
        closeWindow(w);
        state.ResumeTiming();
    }
}

// The reads the window shows on opening: the new row's member name (none yet) and the
// last access rows of the log, as a window over the table would.
void BM_PlainOpenWindow(benchmark::State &state, BenchEngine e)
{
    World &wd = world(e);
    QSqlQuery rows(wd.db->sql()), name(wd.db->sql());
    rows.setForwardOnly(true);
    name.setForwardOnly(true);
    rows.prepare(QStringLiteral("SELECT \"Barras\", \"Socio\", \"Fecha\", \"Hora\", \"Bono\" FROM \"acceso\" "
                                "ORDER BY \"__rid\" DESC LIMIT 50"));
    name.prepare(QStringLiteral("SELECT \"Nombre\" FROM \"alumnos\" WHERE \"Codigo\" = ?"));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        rows.exec();
        int n = 0;
        for (; rows.next(); ++n)
            benchmark::DoNotOptimize(rows.value(1).toDouble());
        rows.finish();
        name.bindValue(0, 0.0);
        name.exec();
        name.next();
        name.finish();
        plainOpening.add(e, seconds(timer));
        if (!expectRows(state, n, 50, "access rows read by the plain SELECT"))
            break;
    }
}

// One access stored at this desk, as OK stores it.
void storeOneAccess(World &wd)
{
    Table *a = core::dm1->accesog;
    const Tenencia &t = wd.siguiente();
    a->append();
    a->field(QStringLiteral("Socio")).setValue(t.socio);
    a->field(QStringLiteral("Fecha")).setValue(QDate::currentDate());
    a->field(QStringLiteral("Hora")).setValue(QTime::currentTime());
    a->field(QStringLiteral("Bono")).setValue(t.bono);
    if (!members::registrarAcceso(core::dm1->database(), *a, true).isEmpty())
        std::abort();
}

void BM_OtherDeskRefresh(benchmark::State &state, BenchEngine e)
{
    World &wd = world(e);
    wd.otherRefresher.tick();
    for (auto _ : state) {
        state.PauseTiming();
        storeOneAccess(wd);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        wd.otherRefresher.tick();
        otherDesk.add(e, seconds(timer));
    }
}

// The other desk's reads by hand: the change log past its mark, then the changed access
// row and pass row.
void BM_PlainOtherDeskReread(benchmark::State &state, BenchEngine e)
{
    World &wd = world(e);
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
    top.finish();
    for (auto _ : state) {
        state.PauseTiming();
        storeOneAccess(wd);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        log.bindValue(0, mark);
        log.exec();
        // the log read to its end first: PostgreSQL's driver streams a forward-only result,
        // and another statement on the connection would cut it short
        QList<std::pair<bool, QVariant>> changed; // an access row?, its row id
        while (log.next()) {
            mark = log.value(0).toLongLong();
            changed.append({log.value(1).toString() == QLatin1String("acceso"), log.value(2)});
        }
        log.finish();
        int rows = 0;
        for (const auto &[isAccess, rid] : changed) {
            QSqlQuery &q = isAccess ? access : holding;
            q.bindValue(0, rid);
            q.exec();
            for (; q.next(); ++rows)
                benchmark::DoNotOptimize(q.value(0));
            q.finish();
        }
        plainOtherDesk.add(e, seconds(timer));
        // the access row and the pass row it counted
        if (!expectRows(state, rows, 2, "changed rows read again by the plain statements"))
            break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    using Fn = void (*)(benchmark::State &, BenchEngine);
    for (const auto &[name, fn] : std::initializer_list<std::pair<const char *, Fn>>{
             {"BM_SocioToVerdict", &BM_SocioToVerdict},
             {"BM_PlainSocioToVerdict", &BM_PlainSocioToVerdict},
             {"BM_OkStoresAccess", &BM_OkStoresAccess},
             {"BM_PlainOkStoresAccess", &BM_PlainOkStoresAccess},
             {"BM_OpenWindow", &BM_OpenWindow},
             {"BM_PlainOpenWindow", &BM_PlainOpenWindow},
             {"BM_OtherDeskRefresh", &BM_OtherDeskRefresh},
             {"BM_PlainOtherDeskReread", &BM_PlainOtherDeskReread}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    core::dm1 = nullptr;
    worlds.clear();
    auto line = [](BenchEngine e, const char *what, const BenchTimes &t, const BenchTimes &plain, const char *goal) {
        const double a = t.median(e) * 1e3, b = plain.median(e) * 1e3;
        std::printf("%s: %s %.2f ms, plain %.2f ms, %.1fx (goal: %s, within 5x), medians\n", benchEngineName(e), what, a, b,
                    b > 0 ? a / b : 0.0, goal);
    };
    for (BenchEngine e : benchEngines()) {
        line(e, "member and pass to verdict", verdict, plainVerdict, "under 50 ms");
        line(e, "OK stores the access", ok, plainOk, "under 20 ms");
        line(e, "window opened", opening, plainOpening, "under 100 ms");
        line(e, "other desk takes the access in", otherDesk, plainOtherDesk, "under 20 ms");
    }
    return benchFailed() ? 1 : 0;
}
