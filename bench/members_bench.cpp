// The member browser over 100,000 full member rows with activities and prices, so the
// fee is computed for the rows shown (run by hand, offscreen:
// QT_QPA_PLATFORM=offscreen build/bench/members_bench). Each case is measured on
// Tbrwalum1 and on the bare browse base over the same table, in the same run.
// Goals: open to the first page painted, and the picker on names, under 100 ms; a typed
// letter under 30 ms; a letter tab under 100 ms; each within 2x of the bare base.

#include "benchdb.h"
#include "controls/dbgrid.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/seed.h"
#include "core/forms/browse.h"
#include "core/schema/tables.h"
#include "engine/database.h"
#include "engine/table.h"
#include "members/forms/alum1brw.h"
#include "members/forms/lettertabs.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

struct World : BenchDb {
    std::unique_ptr<core::Tdm1> dm;
    World() : BenchDb(QStringLiteral("m.sqlite"))
    {
        engine::Table prea(*db, QStringLiteral("precacti.db")), acti(*db, QStringLiteral("actividades.db")),
            al(*db, QStringLiteral("alumnos.db"));
        prea.open();
        acti.open();
        al.open();
        static const char *last[] = {"GARCÍA", "LÓPEZ", "MUÑOZ", "PÉREZ", "SÁNCHEZ", "NÚÑEZ", "ORTEGA", "RUIZ", "DÍAZ", "CHÁVEZ"};
        db->startTransaction();
        for (int p = 1; p <= 5; ++p) {
            prea.append();
            prea[QStringLiteral("Codigo")].setValue(QStringLiteral("P%1").arg(p));
            for (int i = 1; i <= 6; ++i) {
                prea[QStringLiteral("Pe%1").arg(i)].setValue(10.0 * p * i);
                prea[QStringLiteral("Pd%1").arg(i)].setValue(9.0 * p * i);
            }
            prea.post();
            acti.append();
            acti[QStringLiteral("Codigo")].setValue(QStringLiteral("A%1").arg(p));
            acti[QStringLiteral("Nombre")].setValue(QStringLiteral("ACTIVIDAD %1").arg(p));
            acti[QStringLiteral("Precio")].setValue(QStringLiteral("P%1").arg(p));
            acti.post();
        }
        QRandomGenerator g(5);
        for (int i = 1; i <= 100000; ++i) {
            al.append();
            al[QStringLiteral("Codigo")].setValue(i);
            al[QStringLiteral("Nombre")].setValue(QString::fromUtf8(last[g.bounded(10)]) + QLatin1Char(' ')
                                                  + QString::fromUtf8(last[g.bounded(10)]) + QLatin1Char(' ')
                                                  + QString::number(g.bounded(1000000)));
            al[QStringLiteral("DOMICILIO")].setValue(QStringLiteral("CALLE MAYOR %1").arg(i % 300));
            al[QStringLiteral("POBLACION")].setValue(QStringLiteral("VALENCIA"));
            al[QStringLiteral("TELEFONO")].setValue(QStringLiteral("96%1").arg(1000000 + i));
            al[QStringLiteral("Acti1")].setValue(QStringLiteral("A%1").arg(1 + i % 5));
            al[QStringLiteral("Acti2")].setValue(QStringLiteral("A%1").arg(1 + (i / 5) % 5));
            al[QStringLiteral("Eb")].setValue(i % 2 ? QStringLiteral("E") : QStringLiteral("B"));
            al[QStringLiteral("Pc")].setValue(1 + i % 6);
            al[QStringLiteral("Dto1")].setValue(1.5);
            al.post();
        }
        db->commit();
        dm = std::make_unique<core::Tdm1>(*db);
    }
};

World &world()
{
    static World w;
    return w;
}

core::BrowseSetup bareSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Socios");
    s.table = world().dm->alumnos;
    s.keyField = QStringLiteral("Codigo");
    s.indexItems = {QStringLiteral("Código"), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = {{QStringLiteral("Codigo"), QString()}, {QStringLiteral("Nombre"), QString()},
                 {QStringLiteral("cuota"), QString()}, {QStringLiteral("DOMICILIO"), QString()},
                 {QStringLiteral("POBLACION"), QString()}, {QStringLiteral("TELEFONO"), QString()}};
    s.pickedNumber = &core::selalumno;
    return s;
}

template <class W> std::unique_ptr<core::Twndbrowers> make();
template <> std::unique_ptr<core::Twndbrowers> make<core::Twndbrowers>()
{
    return std::make_unique<core::Twndbrowers>(bareSetup());
}
template <> std::unique_ptr<core::Twndbrowers> make<members::Tbrwalum1>() { return std::make_unique<members::Tbrwalum1>(); }

template <class W> void BM_OpenToFirstPage(benchmark::State &state)
{
    world();
    for (auto _ : state) {
        auto w = make<W>();
        w->resize(900, 600);
        w->show();
        QCoreApplication::processEvents();
        w->grid()->repaint();
        state.PauseTiming();
        w.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

template <class W> void BM_PickerOnNames(benchmark::State &state)
{
    world();
    for (auto _ : state) {
        core::enseleccion = true;
        core::selporcodigo = false;
        auto w = make<W>();
        w->resize(900, 600);
        w->show();
        QCoreApplication::processEvents();
        w->grid()->repaint();
        state.PauseTiming();
        w.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

template <class W> void BM_TypeALetter(benchmark::State &state)
{
    world();
    auto w = make<W>();
    w->resize(900, 600);
    w->show();
    w->indice()->setCurrentIndex(1);
    w->indiceClick();
    QCoreApplication::processEvents();
    const QString letters = QStringLiteral("MUÑOZ RUIZ 5");
    int i = 0;
    for (auto _ : state) {
        if (i == letters.size()) {
            state.PauseTiming();
            w->clave()->clear();
            i = 0;
            state.ResumeTiming();
        }
        QTest::keyClicks(w->clave(), letters.mid(i++, 1));
        w->grid()->repaint();
    }
}

void BM_LetterTab(benchmark::State &state)
{
    world();
    members::Tbrwalum1 w;
    w.resize(900, 600);
    w.show();
    QCoreApplication::processEvents();
    const QStringList tabs{QStringLiteral("Ch"), QStringLiteral("M"), QStringLiteral("G"), QStringLiteral("*")};
    int i = 0;
    for (auto _ : state) {
        w.tabs()->setCurrentIndex(members::LetterTabs::letters().indexOf(tabs[i++ % tabs.size()]));
        w.grid()->repaint();
    }
}

// The bare base restricted the same way, for comparison.
void BM_LetterTabBare(benchmark::State &state)
{
    world();
    core::Twndbrowers w(bareSetup());
    w.resize(900, 600);
    w.show();
    QCoreApplication::processEvents();
    engine::Table *t = world().dm->alumnos;
    const QStringList tabs{QStringLiteral("Ch"), QStringLiteral("M"), QStringLiteral("G"), QStringLiteral("*")};
    int i = 0;
    for (auto _ : state) {
        const QString tab = tabs[i++ % tabs.size()];
        t->setIndexName(QStringLiteral("INOMBRE"));
        if (tab == QLatin1String("*"))
            t->cancelRange();
        else
            t->setRange({tab}, {tab + QStringLiteral("zzz")});
        w.grid()->repaint();
    }
}

BENCHMARK_TEMPLATE(BM_OpenToFirstPage, core::Twndbrowers)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_OpenToFirstPage, members::Tbrwalum1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PickerOnNames, core::Twndbrowers)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PickerOnNames, members::Tbrwalum1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TypeALetter, core::Twndbrowers)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TypeALetter, members::Tbrwalum1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetterTabBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetterTab)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
