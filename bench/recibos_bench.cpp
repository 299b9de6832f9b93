// Member receipts at scale on SQLite: 1,000,000 receipts of 20,000 members over 100 months
// (10,000 a month), each with its pending entry, one in four collected at the desk (a
// collection and a cash-book line), and cash-book lines of another series with the same
// numbers. Run by hand, offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/recibos_bench
// Set RECIBOS_BENCH_DB to a file name to keep the big database between runs (built when
// missing; the deletions take receipts not taken before).
//
// Goals: the receipts browser shows its first rows in under 200 ms and within 3x of the bare
// browse base over the same table (a plain SELECT of the first page is printed beside); a
// typed receipt number, or one member's receipts, in under 50 ms; one receipt deleted with
// its cascade in under 50 ms. Each receipt report for one month (10,000 receipts) to PDF in
// under 3 s, its selection within 2x of the same one over a database holding only that month.

#include "benchcheck.h"
#include "billing/borrarrecibos.h"
#include "billing/forms/recibrw.h"
#include "controls/asker.h"
#include "controls/dbgrid.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/seed.h"
#include "core/forms/browse.h"
#include "core/schema/tables.h"
#include "engine/database.h"
#include "engine/table.h"
#include "reports/dialogs/reportrun.h"
#include "reports/predefined/recibodlgs.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

constexpr int kRecibos = 1000000;
constexpr int kSocios = 20000;
constexpr int kPorMes = 10000;
const QDate kPrimerMes(2018, 1, 1);

// Receipt n (1-based): issued in month (n-1)/kPorMes on one of its first 27 days and due the
// next day, so that a month's receipts by issue date and by due date are the same ones;
// member 1 + n % kSocios.
QDate emision(int n) { return kPrimerMes.addMonths((n - 1) / kPorMes).addDays((n - 1) % 27); }
QDate vencimiento(int n) { return emision(n).addDays(1); }
double socio(int n) { return 1 + n % kSocios; }
bool cobrado(int n) { return n % 4 == 0; }

void llenar(engine::Database &db, int desde, int hasta)
{
    db.startTransaction();
    QSqlQuery q(db.sql());
    q.prepare(QStringLiteral("INSERT INTO \"alumnos\" (\"Codigo\", \"Nombre\", \"Eb\", \"Activo\", \"Acti1\", "
                             "\"EMAIL\") VALUES (?, ?, 'E', 'S', ?, ?)"));
    for (int i = 1; i <= kSocios; ++i) {
        q.addBindValue(double(i));
        q.addBindValue(QStringLiteral("SOCIO %1").arg(i));
        q.addBindValue(QStringLiteral("A%1").arg(i % 20));
        q.addBindValue(QStringLiteral("socio%1@example.com").arg(i));
        q.exec();
    }
    q.prepare(QStringLiteral("INSERT INTO \"actividades\" (\"Codigo\", \"Nombre\") VALUES (?, ?)"));
    for (int i = 0; i < 20; ++i) {
        q.addBindValue(QStringLiteral("A%1").arg(i));
        q.addBindValue(QStringLiteral("ACTIVIDAD %1").arg(i));
        q.exec();
    }
    QSqlQuery rec(db.sql()), pen(db.sql()), cob(db.sql()), caja(db.sql());
    rec.prepare(QStringLiteral("INSERT INTO \"recibos\" (\"Serie\", \"Factura\", \"Cliente\", \"Fechafra\", \"Vto\", "
                               "\"Descripcion\", \"Des1\", \"Total\", \"Pendiente\", \"Enletra\", \"Nomcli\", \"Eb\", "
                               "\"Acti1\", \"Remesa\") VALUES ('A', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"));
    pen.prepare(QStringLiteral("INSERT INTO \"pendientea\" (\"Serie\", \"Cliente\", \"Factura\", \"Nomcli\", "
                               "\"Descripcion\", \"Total\", \"Pendiente\", \"Fechafra\", \"Vto\", \"Eb\") "
                               "VALUES ('A', ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    cob.prepare(QStringLiteral("INSERT INTO \"cobrosa\" (\"Serie\", \"Factura\", \"Concepto\", \"Fecha\", \"Importe\", "
                               "\"Fpago\", \"Remesa\", \"Cliente\", \"Eb\") VALUES ('A', ?, ?, ?, ?, 1, 0, ?, 'E')"));
    caja.prepare(QStringLiteral("INSERT INTO \"caixa\" (\"Fecha\", \"Concept\", \"Debe\", \"Haber\", \"Cuenta\", "
                                "\"Tipo\", \"Numero\", \"Serie\", \"Fpago\", \"Tipocta\") "
                                "VALUES (?, ?, ?, 0, '570000', 'C', ?, ?, 1, 'O')"));
    for (int n = desde; n <= hasta; ++n) {
        const QString fecha = emision(n).toString(Qt::ISODate);
        const QString vto = vencimiento(n).toString(Qt::ISODate);
        const double total = 20 + n % 40;
        const QString nombre = QStringLiteral("SOCIO %1").arg(socio(n));
        const QString acti = QStringLiteral("A%1").arg(n % 20);
        const QString eb = n % 3 ? QStringLiteral("B") : QStringLiteral("E");
        for (const QVariant &v : QVariantList{double(n), socio(n), fecha, vto, QStringLiteral("CUOTA MENSUAL"),
                                              QStringLiteral("ACTIVIDAD %1").arg(n % 20), total,
                                              cobrado(n) ? 0.0 : total, QStringLiteral("veinte euros"), nombre, eb,
                                              acti})
            rec.addBindValue(v);
        rec.exec();
        for (const QVariant &v : QVariantList{socio(n), double(n), nombre, QStringLiteral("CUOTA MENSUAL"), total,
                                              cobrado(n) ? 0.0 : total, fecha, vto, eb})
            pen.addBindValue(v);
        pen.exec();
        if (cobrado(n)) {
            for (const QVariant &v : QVariantList{double(n), QStringLiteral("COBRO RECIBO"), fecha, total, socio(n)})
                cob.addBindValue(v);
            cob.exec();
            for (const QVariant &v : QVariantList{fecha, QStringLiteral("COBRO RECIBO %1").arg(n), total, double(n),
                                                  QStringLiteral("A")})
                caja.addBindValue(v);
            caja.exec();
        }
        if (n % 10 == 0) { // a sale numbered like the receipt, in another series: it stays
            for (const QVariant &v : QVariantList{fecha, QStringLiteral("VENTA %1").arg(n), 5.0, double(n),
                                                  QStringLiteral("C")})
                caja.addBindValue(v);
            caja.exec();
        }
    }
    db.commit();
}

struct World {
    QTemporaryDir dir;
    QString file;
    engine::Catalog catalog;
    std::unique_ptr<engine::Database> db;
    std::unique_ptr<core::Tdm1> dm;
    World()
    {
        core::declareTables(catalog);
        file = qEnvironmentVariable("RECIBOS_BENCH_DB");
        const bool built = !file.isEmpty() && QFileInfo::exists(file);
        if (file.isEmpty())
            file = dir.filePath(QStringLiteral("r.sqlite"));
        db = std::make_unique<engine::Database>(engine::ConnectionParams::sqlite(file), &catalog);
        db->ensureSchema();
        if (!built) {
            QElapsedTimer t;
            t.start();
            core::seedDatabase(*db);
            llenar(*db, 1, kRecibos);
            std::fprintf(stderr, "fixture: %d receipts in %.1f s\n", kRecibos, t.elapsed() / 1000.0);
        }
        dm = std::make_unique<core::Tdm1>(*db);
    }
    // The next receipt not deleted before: the deletions walk the numbers from the top,
    // collected receipts (with their collection and cash-book lines) only.
    int siguienteBorrable()
    {
        QSqlQuery q(db->sql());
        q.exec(QStringLiteral("SELECT \"Factura\" FROM \"recibos\" WHERE \"Serie\" = 'A' AND \"Pendiente\" = 0 "
                              "ORDER BY \"Serie\" DESC, \"Factura\" DESC LIMIT 1"));
        q.next();
        return q.value(0).toInt();
    }
};

World &world()
{
    static World w;
    return w;
}

std::map<std::string, double> medido; // median ms per benchmark, for the ratios printed at the end

void anotar(benchmark::State &state, const std::string &name, std::vector<double> veces)
{
    if (veces.empty())
        return;
    std::sort(veces.begin(), veces.end());
    const size_t n = veces.size();
    const double ms = n % 2 ? veces[n / 2] : (veces[n / 2 - 1] + veces[n / 2]) / 2;
    state.counters["median_ms"] = ms;
    medido[name] = ms;
}

core::BrowseSetup baseDesnuda()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Recibos");
    s.table = world().dm->pena;
    s.keyField = QStringLiteral("Factura");
    s.indexItems = {QStringLiteral("Recibo"), QStringLiteral("Socio")};
    s.indexNames = {QStringLiteral("serfac"), QStringLiteral("pencli")};
    s.columns = {{QStringLiteral("Serie"), QString()},      {QStringLiteral("Factura"), QString()},
                 {QStringLiteral("Fechafra"), QString()},   {QStringLiteral("Cliente"), QString()},
                 {QStringLiteral("Nomcli"), QString()},     {QStringLiteral("Descripcion"), QString()},
                 {QStringLiteral("Total"), QString()}};
    return s;
}

controls::DBGrid *rejilla(QWidget *w) { return w->findChild<controls::DBGrid *>(); }

// The window opened, shown, and its grid painted with the first rows; closed untimed.
template <class W> std::unique_ptr<QWidget> crear();
template <> std::unique_ptr<QWidget> crear<core::Twndbrowers>()
{
    return std::make_unique<core::Twndbrowers>(baseDesnuda());
}
template <> std::unique_ptr<QWidget> crear<billing::Tbrwreci>() { return std::make_unique<billing::Tbrwreci>(); }

template <class W> void BM_AbrirPrimerasFilas(benchmark::State &state)
{
    world();
    std::vector<double> veces; // ms of each run
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto w = crear<W>();
        w->resize(900, 600);
        w->show();
        QCoreApplication::processEvents();
        rejilla(w.get())->repaint();
        veces.push_back(t.nsecsElapsed() / 1e6);
        state.PauseTiming();
        w->close();
        w.reset();
        QCoreApplication::processEvents();
        world().dm->pena->setIndexName(QString());
        world().dm->pena->cancelRange();
        state.ResumeTiming();
    }
    anotar(state, std::is_same_v<W, billing::Tbrwreci> ? "Tbrwreci" : "base", veces);
}
BENCHMARK_TEMPLATE(BM_AbrirPrimerasFilas, core::Twndbrowers)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_TEMPLATE(BM_AbrirPrimerasFilas, billing::Tbrwreci)->Unit(benchmark::kMillisecond)->Iterations(20);

// The first page of the browser (50 rows, its columns) in number order, as a plain SELECT.
void BM_SelectPrimeraPagina(benchmark::State &state)
{
    World &w = world();
    std::vector<double> veces; // ms of each run
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q(w.db->sql());
        q.exec(QStringLiteral("SELECT \"__rid\", \"Serie\", \"Factura\", \"Fechafra\", \"Cliente\", \"Nomcli\", "
                              "\"Descripcion\", \"Total\" FROM \"recibos\" ORDER BY \"Serie\", \"Factura\", \"__rid\" "
                              "LIMIT 50"));
        int n = 0;
        while (q.next()) {
            for (int i = 0; i < 8; ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++n;
        }
        if (!expectRows(state, n, 50, "rows of the first page read by the plain SELECT"))
            break;
        veces.push_back(t.nsecsElapsed() / 1e6);
    }
    anotar(state, "select", veces);
}
BENCHMARK(BM_SelectPrimeraPagina)->Unit(benchmark::kMillisecond)->Iterations(50);

// Every row id of the table in the browser's order, as a plain SELECT (what a browser
// reading its whole view would have to do before showing anything).
void BM_SelectTodosLosIds(benchmark::State &state)
{
    World &w = world();
    std::vector<double> veces; // ms of each run
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q(w.db->sql());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT \"__rid\" FROM \"recibos\" ORDER BY \"Serie\", \"Factura\", \"__rid\""));
        qint64 n = 0;
        while (q.next())
            n += q.value(0).toLongLong() != 0;
        benchmark::DoNotOptimize(n);
        if (!expectRows(state, n, kRecibos, "row ids read by the plain SELECT"))
            break;
        veces.push_back(t.nsecsElapsed() / 1e6);
    }
    anotar(state, "ids", veces);
}
BENCHMARK(BM_SelectTodosLosIds)->Unit(benchmark::kMillisecond)->Iterations(3);

// The browser open on "Recibo"; a number typed into mremesa and the box left: the grid
// repainted on that receipt.
void BM_NumeroTecleado(benchmark::State &state)
{
    world();
    billing::Tbrwreci w;
    w.resize(900, 600);
    w.show();
    QCoreApplication::processEvents();
    auto *mremesa = w.findChild<QLineEdit *>(QStringLiteral("mremesa"));
    QRandomGenerator g(7);
    std::vector<double> veces; // ms of each run
    for (auto _ : state) {
        const int n = 1 + g.bounded(kRecibos - 10000);
        QElapsedTimer t;
        t.start();
        mremesa->setText(QString::number(n));
        w.mremesaExit();
        rejilla(&w)->repaint();
        veces.push_back(t.nsecsElapsed() / 1e6);
        if (world().dm->pena->field(QStringLiteral("Factura")).asFloat() != n)
            state.SkipWithError("the typed receipt was not reached");
    }
    anotar(state, "numero", veces);
    w.close();
}
BENCHMARK(BM_NumeroTecleado)->Unit(benchmark::kMillisecond)->Iterations(50);

// The browser on "Socio"; a member code typed into codcli and the box left: the grid shows
// that member's receipts.
void BM_SocioTecleado(benchmark::State &state)
{
    world();
    billing::Tbrwreci w;
    w.resize(900, 600);
    w.show();
    QCoreApplication::processEvents();
    auto *indice = w.findChild<QComboBox *>(QStringLiteral("indice"));
    indice->setCurrentIndex(1);
    w.indiceClick();
    auto *codcli = w.findChild<QLineEdit *>(QStringLiteral("codcli"));
    QRandomGenerator g(11);
    std::vector<double> veces; // ms of each run
    for (auto _ : state) {
        const int s = 1 + g.bounded(kSocios);
        QElapsedTimer t;
        t.start();
        codcli->setText(QString::number(s));
        w.codcliExit();
        rejilla(&w)->repaint();
        veces.push_back(t.nsecsElapsed() / 1e6);
        if (world().dm->pena->field(QStringLiteral("Cliente")).asFloat() != s)
            state.SkipWithError("the member's receipts are not shown");
    }
    anotar(state, "socio", veces);
    w.close();
}
BENCHMARK(BM_SocioTecleado)->Unit(benchmark::kMillisecond)->Iterations(50);

// One collected receipt deleted with its pending entry, collection and cash-book line (one
// transaction), the rule alone.
void BM_BorrarRecibo(benchmark::State &state)
{
    World &w = world();
    std::vector<double> veces; // ms of each run
    for (auto _ : state) {
        state.PauseTiming();
        const int n = w.siguienteBorrable();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        const int borrados = billing::borrarRecibos(*w.dm, QStringLiteral("A"), n, n);
        veces.push_back(t.nsecsElapsed() / 1e6);
        if (borrados != 1)
            state.SkipWithError("the receipt was not deleted");
    }
    anotar(state, "borrar", veces);
}
BENCHMARK(BM_BorrarRecibo)->Unit(benchmark::kMillisecond)->Iterations(30);

// The same from the browser: the receipt reached by its number, "Suprimir" answered Yes,
// the grid repainted without it.
void BM_BorrarDesdeNavegador(benchmark::State &state)
{
    World &w = world();
    controls::ScriptedAsker asker;
    asker.defaultAnswer = controls::Button::Yes;
    billing::Tbrwreci b;
    b.resize(900, 600);
    b.show();
    QCoreApplication::processEvents();
    auto *mremesa = b.findChild<QLineEdit *>(QStringLiteral("mremesa"));
    std::vector<double> veces; // ms of each run
    for (auto _ : state) {
        state.PauseTiming();
        const int n = w.siguienteBorrable();
        mremesa->setText(QString::number(n));
        b.mremesaExit();
        rejilla(&b)->repaint();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        b.borrarClick();
        rejilla(&b)->repaint();
        veces.push_back(t.nsecsElapsed() / 1e6);
        if (w.siguienteBorrable() == n || !asker.told.isEmpty())
            state.SkipWithError("the receipt was not deleted");
    }
    anotar(state, "borrarnav", veces);
    b.close();
}
BENCHMARK(BM_BorrarDesdeNavegador)->Unit(benchmark::kMillisecond)->Iterations(30);

// ---------------------------------------------------------------- the receipt reports

// The month of the reports: receipts kMes * kPorMes + 1 to (kMes + 1) * kPorMes.
constexpr int kMes = 50;
const QDate kDesde = kPrimerMes.addMonths(kMes);
const QDate kHasta = kDesde.addMonths(1).addDays(-1);

// The same month's receipts alone in a database of their own, for the selections' comparison.
struct SoloMes {
    QTemporaryDir dir;
    engine::Catalog catalog;
    std::unique_ptr<engine::Database> db;
    std::unique_ptr<core::Tdm1> dm;
    SoloMes()
    {
        core::declareTables(catalog);
        db = std::make_unique<engine::Database>(
            engine::ConnectionParams::sqlite(dir.filePath(QStringLiteral("mes.sqlite"))), &catalog);
        db->ensureSchema();
        core::seedDatabase(*db);
        llenar(*db, kMes * kPorMes + 1, (kMes + 1) * kPorMes);
        dm = std::make_unique<core::Tdm1>(*db);
    }
};

SoloMes &soloMes()
{
    world();
    static SoloMes m;
    return m;
}

enum Informe { PorActividad, PorEmision, PorVencimiento };
const char *const kInformes[] = {"actividad", "emision", "vencimiento"};

// A report dialog whose selection can be run alone.
template <class D> struct Dialogo : D {
    engine::DataSet *seleccion() { return this->prepareData(); }
};

// Runs f on the dialog of the report, over the data module given, with the month's period.
template <class F> void conDialogo(Informe informe, core::Tdm1 &dm, F f)
{
    core::dm1 = &dm;
    auto periodo = [](reports::TReportDialog &d) {
        d.desdefecha()->setDate(kDesde);
        d.hastafecha()->setDate(kHasta);
    };
    if (informe == PorActividad) {
        Dialogo<reports::Tdlgrecialuacti> d; // every activity, first to last
        periodo(d);
        f(d, [&] { return d.seleccion(); });
    } else {
        Dialogo<reports::Tdlgrecicli> d;
        d.vencimiento->setChecked(informe == PorVencimiento);
        periodo(d);
        f(d, [&] { return d.seleccion(); });
    }
}

// The report's selection, every row read, on the 1,000,000 receipts or on the month alone.
template <Informe I, bool kSoloMes> void BM_Seleccion(benchmark::State &state)
{
    core::Tdm1 &dm = kSoloMes ? *soloMes().dm : *world().dm;
    std::vector<double> veces; // ms of each run
    conDialogo(I, dm, [&](reports::TReportDialog &, auto seleccion) {
        for (auto _ : state) {
            QElapsedTimer t;
            t.start();
            engine::DataSet *ds = seleccion();
            int n = 0;
            double suma = 0;
            for (ds->first(); !ds->eof(); ds->next()) {
                suma += ds->field(QStringLiteral("Total")).asFloat();
                ++n;
            }
            benchmark::DoNotOptimize(suma);
            veces.push_back(t.nsecsElapsed() / 1e6);
            if (n != kPorMes)
                state.SkipWithError("the month's receipts were not selected");
        }
    });
    anotar(state, std::string("sel-") + kInformes[I] + (kSoloMes ? "-mes" : ""), veces);
}
BENCHMARK_TEMPLATE(BM_Seleccion, PorActividad, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(BM_Seleccion, PorActividad, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(BM_Seleccion, PorEmision, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(BM_Seleccion, PorEmision, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(BM_Seleccion, PorVencimiento, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_TEMPLATE(BM_Seleccion, PorVencimiento, true)->Unit(benchmark::kMillisecond)->Iterations(5);

// "Imprimir informe" on the 1,000,000 receipts for the month: the selection, the report and
// its PDF file.
template <Informe I> void BM_InformePdf(benchmark::State &state)
{
    World &w = world();
    const QString pdf = w.dir.filePath(QStringLiteral("informe.pdf"));
    int paginas = 0;
    reports::setReportSink([&](const reports::Document &doc, reports::OutputKind, const QString &, QString *error) {
        paginas = doc.pageCount();
        return doc.writePdf(pdf, error);
    });
    std::vector<double> veces; // ms of each run
    conDialogo(I, *w.dm, [&](reports::TReportDialog &d, auto) {
        for (auto _ : state) {
            QElapsedTimer t;
            t.start();
            if (!d.imprimirClick())
                state.SkipWithError("the report was not written");
            veces.push_back(t.nsecsElapsed() / 1e6);
        }
    });
    reports::setReportSink({});
    state.counters["pages"] = paginas;
    state.counters["pdf_KB"] = QFileInfo(pdf).size() / 1024.0;
    anotar(state, std::string("pdf-") + kInformes[I], veces);
}
BENCHMARK_TEMPLATE(BM_InformePdf, PorActividad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_InformePdf, PorEmision)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_InformePdf, PorVencimiento)->Unit(benchmark::kMillisecond)->Iterations(3);

void ratio(const char *text, const std::string &a, const std::string &b)
{
    if (medido.count(a) && medido.count(b) && medido[b] > 0)
        std::printf("%s: %.2f ms / %.2f ms = %.2fx\n", text, medido[a], medido[b], medido[a] / medido[b]);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // the program and settings folders of the run, so that no real settings are read or written
    QTemporaryDir home, config;
    qputenv("KESTROVA_HOME", QFile::encodeName(home.path()));
    qputenv("KESTROVA_CONFIG_DIR", QFile::encodeName(config.path()));
    core::dirprograma = home.path() + QLatin1Char('/');
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    ratio("Tbrwreci / bare browse base, first rows", "Tbrwreci", "base");
    ratio("Tbrwreci / plain SELECT of the first page", "Tbrwreci", "select");
    ratio("Tbrwreci / plain SELECT of every row id in its order", "Tbrwreci", "ids");
    for (const char *informe : kInformes)
        ratio((std::string("selection on 1,000,000 / on the month alone, ") + informe).c_str(),
              std::string("sel-") + informe, std::string("sel-") + informe + "-mes");
    benchmark::Shutdown();
    return benchFailed() ? 1 : 0;
}
