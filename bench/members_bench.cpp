// The member browser over the 100,000 members of a real centre (centro.h: one to four
// activities over twelve price tables, so the fee is computed for the rows shown), on SQLite
// and, when a server is named (benchdb.h), on PostgreSQL (run by hand, offscreen:
// QT_QPA_PLATFORM=offscreen build/bench/members_bench). Each case is measured on Tbrwalum1,
// on the bare browse base over the same table, and as a plain prepared SELECT reading the
// rows the grid shows, in the same run; the medians of each engine are printed at the end.
// Goals: open to the first page painted, and the picker on names, under 100 ms; a typed
// letter under 30 ms; a letter tab under 100 ms; each within 2x of the bare base.

#include "benchdb.h"
#include "centro.h"
#include "controls/dbgrid.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/browse.h"
#include "engine/sortkey.h"
#include "engine/table.h"
#include "members/forms/alum1brw.h"
#include "members/forms/lettertabs.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kMembers = 100000;
constexpr int kShown = 25; // the rows of the grid in a 900 x 600 window

const QVector<SocioDeCentro> &socios()
{
    static const QVector<SocioDeCentro> s = sociosDeCentro(kMembers);
    return s;
}

struct World : BenchDb {
    std::unique_ptr<core::Tdm1> dm;
    explicit World(BenchEngine e) : BenchDb(QStringLiteral("m.sqlite"), e)
    {
        db->startTransaction();
        llenarCentro(*db, socios());
        db->commit();
        if (pg())
            db->execDirect(QStringLiteral("VACUUM ANALYZE")); // as autovacuum leaves a table after a bulk load
        dm = std::make_unique<core::Tdm1>(*db);
    }
};

PerEngine<World> worlds;

// The world of an engine, its data module the program's own while the benchmark runs.
World &world(BenchEngine e)
{
    World &w = worlds(e);
    core::dm1 = w.dm.get();
    return w;
}

core::BrowseSetup bareSetup(BenchEngine e)
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Socios");
    s.table = world(e).dm->alumnos;
    s.keyField = QStringLiteral("Codigo");
    s.indexItems = {QStringLiteral("Código"), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = {{QStringLiteral("Codigo"), QString()}, {QStringLiteral("Nombre"), QString()},
                 {QStringLiteral("cuota"), QString()}, {QStringLiteral("DOMICILIO"), QString()},
                 {QStringLiteral("POBLACION"), QString()}, {QStringLiteral("TELEFONO"), QString()}};
    s.pickedNumber = &core::selalumno;
    return s;
}

enum Window { Bare, Tbrwalum1, kWindows };
const char *const kWindowNames[kWindows] = {"bare base", "Tbrwalum1"};

std::unique_ptr<core::Twndbrowers> make(Window w, BenchEngine e)
{
    if (w == Bare)
        return std::make_unique<core::Twndbrowers>(bareSetup(e));
    world(e);
    return std::make_unique<members::Tbrwalum1>();
}

enum Case { Open, Picker, Letter, Tab, kCases };
const char *const kCaseNames[kCases] = {"open to the first page", "picker on names", "a letter typed in clave",
                                        "a letter tab"};
const double kGoalMs[kCases] = {100, 100, 30, 100};
BenchTimes times[kCases][kWindows], plain[kCases];

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

const QStringList kTabs{QStringLiteral("D"), QStringLiteral("M"), QStringLiteral("G"), QStringLiteral("*")};

void openWindow(benchmark::State &state, BenchEngine e, Window which, bool picker)
{
    world(e);
    for (auto _ : state) {
        if (picker) {
            core::enseleccion = true;
            core::selporcodigo = false;
        }
        QElapsedTimer t;
        t.start();
        auto w = make(which, e);
        w->resize(900, 600);
        w->show();
        QCoreApplication::processEvents();
        w->grid()->repaint();
        times[picker ? Picker : Open][which].add(e, ms(t));
        state.PauseTiming();
        w.reset();
        core::enseleccion = false;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void typeLetters(benchmark::State &state, BenchEngine e, Window which)
{
    engine::Table *t = world(e).dm->alumnos;
    auto w = make(which, e);
    w->resize(900, 600);
    w->show();
    w->indice()->setCurrentIndex(1);
    w->indiceClick();
    QCoreApplication::processEvents();
    const QStringList names = nombresTecleados(socios());
    int name = 0, i = 0;
    for (auto _ : state) {
        if (i == names[name % names.size()].size()) {
            state.PauseTiming();
            w->clave()->clear();
            QCoreApplication::processEvents();
            i = 0;
            ++name;
            state.ResumeTiming();
        }
        const QString &now = names[name % names.size()];
        QElapsedTimer timer;
        timer.start();
        QTest::keyClicks(w->clave(), now.mid(i++, 1));
        w->grid()->repaint();
        times[Letter][which].add(e, ms(timer));
        if (!engine::nameSortKey(t->field(QStringLiteral("Nombre")).asString()).startsWith(engine::nameSortKey(now.left(i)))) {
            failBench(state, "the grid does not stand on the name typed");
            break;
        }
    }
}

void letterTabs(benchmark::State &state, BenchEngine e, Window which)
{
    engine::Table *t = world(e).dm->alumnos;
    auto w = make(which, e);
    w->resize(900, 600);
    w->show();
    QCoreApplication::processEvents();
    auto *tbrw = dynamic_cast<members::Tbrwalum1 *>(w.get());
    int i = 0;
    for (auto _ : state) {
        const QString tab = kTabs[i++ % kTabs.size()];
        QElapsedTimer timer;
        timer.start();
        if (tbrw) {
            tbrw->tabs()->setCurrentIndex(members::LetterTabs::letters().indexOf(tab));
        } else { // the bare base restricted the same way
            t->setIndexName(QStringLiteral("INOMBRE"));
            if (tab == QLatin1String("*"))
                t->cancelRange();
            else
                t->setRange({tab}, {tab + QStringLiteral("zzz")});
        }
        w->grid()->repaint();
        times[Tab][which].add(e, ms(timer));
        if (tab != QLatin1String("*")
            && !engine::nameSortKey(t->field(QStringLiteral("Nombre")).asString()).startsWith(engine::nameSortKey(tab))) {
            failBench(state, "the letter tab shows names of another letter");
            break;
        }
    }
}

// The rows the grid shows as plain prepared SELECTs: the columns shown and those the fee
// reads, in code order (open) or name order (picker, typed letter, letter tab), each
// seek in the name index's order (the row id last).
void plainSql(benchmark::State &state, BenchEngine e, Case c)
{
    World &w = world(e);
    const QString sk = w.db->quote(engine::TableDef::sortKeyColumn(QStringLiteral("Nombre")));
    const QString cols = QStringLiteral("SELECT \"Codigo\", \"Nombre\", \"DOMICILIO\", \"POBLACION\", \"TELEFONO\", \"Pc\", "
                                        "\"Acti1\", \"Acti2\", \"Acti3\", \"Acti4\", \"Dto1\", \"Recargo\", \"Fpago\" "
                                        "FROM \"alumnos\" ");
    const QString byName = QStringLiteral(" ORDER BY %1 NULLS FIRST, \"__rid\" LIMIT %2").arg(sk).arg(kShown);
    QSqlQuery q(w.db->sql());
    q.setForwardOnly(true);
    QSqlQuery all(w.db->sql());
    all.setForwardOnly(true);
    switch (c) {
    case Open:
        q.prepare(cols + QStringLiteral("ORDER BY \"Codigo\" LIMIT %1").arg(kShown));
        break;
    case Picker:
        q.prepare(cols + byName);
        break;
    case Letter:
        q.prepare(cols + QStringLiteral("WHERE %1 >= ?").arg(sk) + byName);
        break;
    case Tab:
        q.prepare(cols + QStringLiteral("WHERE %1 >= ? AND %1 < ?").arg(sk) + byName);
        all.prepare(cols + byName);
        break;
    default:
        break;
    }
    const QStringList names = nombresTecleados(socios());
    int name = 0, i = 0, k = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QSqlQuery *run = &q;
        if (c == Letter) {
            if (i == names[name % names.size()].size()) {
                i = 0;
                ++name;
            }
            q.addBindValue(engine::nameSortKey(names[name % names.size()].left(++i)));
        } else if (c == Tab) {
            const QString tab = kTabs[k++ % kTabs.size()];
            if (tab == QLatin1String("*")) {
                run = &all;
            } else {
                const QString from = engine::nameSortKey(tab);
                QString to = from;
                to[to.size() - 1] = QChar(to.back().unicode() + 1);
                q.addBindValue(from);
                q.addBindValue(to);
            }
        }
        run->exec();
        int n = 0;
        while (run->next()) {
            for (int col = 0; col < 13; ++col)
                benchmark::DoNotOptimize(run->value(col));
            ++n;
        }
        run->finish();
        plain[c].add(e, ms(t));
        if (!expectRows(state, n, kShown, "rows read by the plain SELECT"))
            break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const char *const names[kCases] = {"BM_OpenToFirstPage", "BM_PickerOnNames", "BM_TypeALetter", "BM_LetterTab"};
    for (int c = 0; c < kCases; ++c) {
        for (int which = 0; which < kWindows; ++which) {
            const std::string name = std::string(names[c]) + (which == Bare ? "Bare" : "");
            for (auto *b : registerOnEngines(name, [c, which](benchmark::State &s, BenchEngine e) {
                     if (c == Open || c == Picker)
                         openWindow(s, e, Window(which), c == Picker);
                     else if (c == Letter)
                         typeLetters(s, e, Window(which));
                     else
                         letterTabs(s, e, Window(which));
                 }))
                b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(c == Letter ? 60 : 20);
        }
        for (auto *b : registerOnEngines(std::string(names[c]) + "Plain",
                                         [c](benchmark::State &s, BenchEngine e) { plainSql(s, e, Case(c)); }))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    core::dm1 = nullptr;
    worlds.clear();
    for (BenchEngine e : benchEngines())
        for (int c = 0; c < kCases; ++c) {
            const double bare = times[c][Bare].median(e), own = times[c][Tbrwalum1].median(e);
            std::printf("%s: %s: %s %.2f ms, %s %.2f ms (%.2fx; goal < %.0f ms, within 2x), plain SELECT %.3f ms; medians\n",
                        benchEngineName(e), kCaseNames[c], kWindowNames[Tbrwalum1], own, kWindowNames[Bare], bare,
                        bare > 0 ? own / bare : 0.0, kGoalMs[c], plain[c].median(e));
        }
    return benchFailed() ? 1 : 0;
}
