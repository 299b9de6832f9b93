// Member receipts at scale, on SQLite and, when a server is named (benchdb.h), on PostgreSQL:
// 1,000,000 receipts of 20,000 members of a real centre (centro.h) over 100 months (10,000 a
// month: most issued with the month's fees on the first, the rest at the desk on other days;
// each member's fee from his activities, discounts here and there), each with its pending
// entry; the receipts of those paying at the desk mostly collected there (a collection and a
// cash-book line), and counter sales in the cash book numbered like some receipts in another
// series. Run by hand, offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/recibos_bench
//
// Goals: the receipts browser shows its first rows in under 200 ms and within 3x of the bare
// browse base over the same table (a plain SELECT of the first page is printed beside); a
// typed receipt number, or one member's receipts, in under 50 ms; one receipt deleted with
// its cascade in under 50 ms. Each receipt report for one month (10,000 receipts) to PDF in
// under 3 s, its selection within 2x of the same one over a database holding only that month.
// The medians of each engine, and their ratios, are printed at the end.

#include "benchdb.h"
#include "billing/borrarrecibos.h"
#include "billing/forms/recibrw.h"
#include "centro.h"
#include "controls/asker.h"
#include "controls/dbgrid.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/browse.h"
#include "engine/table.h"
#include "lotes.h"
#include "reports/dialogs/reportrun.h"
#include "reports/predefined/recibodlgs.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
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

const QVector<SocioDeCentro> &socios()
{
    static const QVector<SocioDeCentro> s = sociosDeCentro(kSocios);
    return s;
}

// Receipt n (1-based) falls in month (n-1)/kPorMes, issued and due within it, so that a
// month's receipts by issue date and by due date are the same ones. Every receipt is drawn
// from a seed of its own number, so the month alone gets the same receipts as the whole.
void llenar(engine::Database &db, int desde, int hasta)
{
    static const char *const meses[] = {"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO", "JULIO",
                                        "AGOSTO", "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    QHash<QString, QString> nombreActividad;
    for (const ActividadDeCentro &a : actividadesDeCentro())
        nombreActividad[QString::fromUtf8(a.codigo)] = QString::fromUtf8(a.nombre);
    db.startTransaction();
    llenarCentro(db, socios());
    Lote rec(db, QStringLiteral("recibos.db"),
             {QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Cliente"), QStringLiteral("Fechafra"),
              QStringLiteral("Vto"), QStringLiteral("Descripcion"), QStringLiteral("Des1"), QStringLiteral("Total"),
              QStringLiteral("Pendiente"), QStringLiteral("Enletra"), QStringLiteral("Nomcli"), QStringLiteral("Eb"),
              QStringLiteral("Acti1"), QStringLiteral("Remesa")});
    Lote pen(db, QStringLiteral("pendientea.DB"),
             {QStringLiteral("Serie"), QStringLiteral("Cliente"), QStringLiteral("Factura"), QStringLiteral("Nomcli"),
              QStringLiteral("Descripcion"), QStringLiteral("Total"), QStringLiteral("Pendiente"),
              QStringLiteral("Fechafra"), QStringLiteral("Vto"), QStringLiteral("Eb")});
    Lote cob(db, QStringLiteral("cobrosa.db"),
             {QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Concepto"), QStringLiteral("Fecha"),
              QStringLiteral("Importe"), QStringLiteral("Fpago"), QStringLiteral("Remesa"), QStringLiteral("Cliente"),
              QStringLiteral("Eb")});
    Lote caja(db, QStringLiteral("caixa"),
              {QStringLiteral("Fecha"), QStringLiteral("Concept"), QStringLiteral("Debe"), QStringLiteral("Haber"),
               QStringLiteral("Cuenta"), QStringLiteral("Tipo"), QStringLiteral("Numero"), QStringLiteral("Serie"),
               QStringLiteral("Fpago"), QStringLiteral("Tipocta")});
    const double precios[] = {29.9, 35, 24.5, 42, 19.9, 55, 31.5, 27, 38, 45.5, 22, 33};
    for (int n = desde; n <= hasta; ++n) {
        QRandomGenerator g(quint32(n) * 2654435761u);
        const SocioDeCentro &s = socios()[g.bounded(kSocios)];
        const QDate mes = kPrimerMes.addMonths((n - 1) / kPorMes);
        const bool remesa = g.bounded(100) < 80; // the month's fees, on the first
        const QDate fecha = remesa ? mes : mes.addDays(1 + int(g.bounded(26)));
        const QDate vto = remesa ? mes.addDays(4) : fecha.addDays(int(g.bounded(2)));
        double total = 0;
        for (const QString &a : s.acti)
            if (!a.isEmpty())
                total += precios[qHash(a) % 12];
        total = std::round(total * (100 - s.dto1) + s.recargo * 100) / 100;
        const QString acti = s.acti[0];
        const QString des = QStringLiteral("CUOTA %1 %2").arg(QString::fromLatin1(meses[mes.month() - 1])).arg(mes.year());
        const bool cobrado = s.eb == QLatin1String("E") && g.bounded(100) < 90;
        rec.add({QStringLiteral("A"), double(n), s.codigo, fecha, vto, des, nombreActividad.value(acti), total,
                 cobrado ? 0.0 : total, QStringLiteral("%1 euros").arg(total), s.nombre, s.eb, acti, 0.0});
        pen.add({QStringLiteral("A"), s.codigo, double(n), s.nombre, des, total, cobrado ? 0.0 : total, fecha, vto, s.eb});
        if (cobrado) {
            const QDate dia = fecha.addDays(int(g.bounded(3)));
            const double fpago = g.bounded(100) < 60 ? 1 : 3; // cash or card
            cob.add({QStringLiteral("A"), double(n), QStringLiteral("COBRO RECIBO"), dia, total, fpago, 0.0, s.codigo,
                     s.eb});
            caja.add({dia, QStringLiteral("COBRO RECIBO %1 %2").arg(n).arg(s.nombre.left(20)), total, 0.0,
                      QStringLiteral("570000"), QStringLiteral("C"), double(n), QStringLiteral("A"), fpago,
                      QStringLiteral("O")});
        }
        if (g.bounded(100) < 10) // a sale numbered like the receipt, in another series: it stays
            caja.add({fecha, QStringLiteral("VENTA TICKET %1").arg(n), 0.5 + g.bounded(4000) / 100.0, 0.0,
                      QStringLiteral("570000"), QStringLiteral("C"), double(n), QStringLiteral("C"), 1.0,
                      QStringLiteral("O")});
    }
    rec.finish();
    pen.finish();
    cob.finish();
    caja.finish();
    db.commit();
    db.execDirect(QStringLiteral("ANALYZE"));
}

struct World : BenchDb {
    std::unique_ptr<core::Tdm1> dm;
    explicit World(BenchEngine e) : BenchDb(QStringLiteral("r.sqlite"), e)
    {
        QElapsedTimer t;
        t.start();
        llenar(*db, 1, kRecibos);
        std::fprintf(stderr, "fixture: %d receipts in %.1f s\n", kRecibos, t.elapsed() / 1000.0);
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

PerEngine<World> worlds;

// The engine's world, its data module the program's.
World &world(BenchEngine e)
{
    World &w = worlds(e);
    core::dm1 = w.dm.get();
    return w;
}

std::map<std::string, double> medido; // median ms per benchmark, for the ratios printed at the end

void anotar(benchmark::State &state, BenchEngine e, const std::string &name, std::vector<double> veces)
{
    if (veces.empty())
        return;
    std::sort(veces.begin(), veces.end());
    const size_t n = veces.size();
    const double ms = n % 2 ? veces[n / 2] : (veces[n / 2 - 1] + veces[n / 2]) / 2;
    state.counters["median_ms"] = ms;
    medido[name + (e == BenchEngine::PostgreSQL ? "/postgresql" : "/sqlite")] = ms;
}

core::BrowseSetup baseDesnuda()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Recibos");
    s.table = core::dm1->pena;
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

template <class W> void BM_AbrirPrimerasFilas(benchmark::State &state, BenchEngine e)
{
    world(e);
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
        world(e).dm->pena->setIndexName(QString());
        world(e).dm->pena->cancelRange();
        state.ResumeTiming();
    }
    anotar(state, e, std::is_same_v<W, billing::Tbrwreci> ? "Tbrwreci" : "base", veces);
}

// The first page of the browser (50 rows, its columns) in number order, as a plain SELECT.
void BM_SelectPrimeraPagina(benchmark::State &state, BenchEngine e)
{
    World &w = world(e);
    std::vector<double> veces; // ms of each run
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q(w.db->sql());
        q.exec(QStringLiteral("SELECT \"__rid\", \"Serie\", \"Factura\", \"Fechafra\", \"Cliente\", \"Nomcli\", "
                              "\"Descripcion\", \"Total\" FROM \"recibos\" ORDER BY \"Serie\" NULLS FIRST, \"Factura\" NULLS FIRST, \"__rid\" "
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
    anotar(state, e, "select", veces);
}

// Every row id of the table in the browser's order, as a plain SELECT (what a browser
// reading its whole view would have to do before showing anything).
void BM_SelectTodosLosIds(benchmark::State &state, BenchEngine e)
{
    World &w = world(e);
    std::vector<double> veces; // ms of each run
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q(w.db->sql());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT \"__rid\" FROM \"recibos\" ORDER BY \"Serie\" NULLS FIRST, \"Factura\" NULLS FIRST, \"__rid\""));
        qint64 n = 0;
        while (q.next())
            n += q.value(0).toLongLong() != 0;
        benchmark::DoNotOptimize(n);
        if (!expectRows(state, n, kRecibos, "row ids read by the plain SELECT"))
            break;
        veces.push_back(t.nsecsElapsed() / 1e6);
    }
    anotar(state, e, "ids", veces);
}

// The browser open on "Recibo"; a number typed into mremesa and the box left: the grid
// repainted on that receipt.
void BM_NumeroTecleado(benchmark::State &state, BenchEngine e)
{
    world(e);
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
        if (world(e).dm->pena->field(QStringLiteral("Factura")).asFloat() != n)
            failBench(state, "the typed receipt was not reached");
    }
    anotar(state, e, "numero", veces);
    w.close();
}

// The browser on "Socio"; a member code typed into codcli and the box left: the grid shows
// that member's receipts.
void BM_SocioTecleado(benchmark::State &state, BenchEngine e)
{
    world(e);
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
        const double s = socios()[g.bounded(kSocios)].codigo;
        QElapsedTimer t;
        t.start();
        codcli->setText(QString::number(s));
        w.codcliExit();
        rejilla(&w)->repaint();
        veces.push_back(t.nsecsElapsed() / 1e6);
        if (world(e).dm->pena->field(QStringLiteral("Cliente")).asFloat() != s)
            failBench(state, "the member's receipts are not shown");
    }
    anotar(state, e, "socio", veces);
    w.close();
}

// One collected receipt deleted with its pending entry, collection and cash-book line (one
// transaction), the rule alone.
void BM_BorrarRecibo(benchmark::State &state, BenchEngine e)
{
    World &w = world(e);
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
            failBench(state, "the receipt was not deleted");
    }
    anotar(state, e, "borrar", veces);
}

// The same from the browser: the receipt reached by its number, "Suprimir" answered Yes,
// the grid repainted without it.
void BM_BorrarDesdeNavegador(benchmark::State &state, BenchEngine e)
{
    World &w = world(e);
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
            failBench(state, "the receipt was not deleted");
    }
    anotar(state, e, "borrarnav", veces);
    b.close();
}

// ---------------------------------------------------------------- the receipt reports

// The month of the reports: receipts kMes * kPorMes + 1 to (kMes + 1) * kPorMes.
constexpr int kMes = 50;
const QDate kDesde = kPrimerMes.addMonths(kMes);
const QDate kHasta = kDesde.addMonths(1).addDays(-1);

// The same month's receipts alone in a database of their own, for the selections' comparison.
struct SoloMes : BenchDb {
    std::unique_ptr<core::Tdm1> dm;
    explicit SoloMes(BenchEngine e) : BenchDb(QStringLiteral("mes.sqlite"), e)
    {
        llenar(*db, kMes * kPorMes + 1, (kMes + 1) * kPorMes);
        dm = std::make_unique<core::Tdm1>(*db);
    }
};

PerEngine<SoloMes> solos;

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
template <Informe I, bool kSoloMes> void BM_Seleccion(benchmark::State &state, BenchEngine e)
{
    core::Tdm1 &dm = kSoloMes ? *(world(e), solos(e)).dm : *world(e).dm;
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
                failBench(state, "the month's receipts were not selected");
        }
    });
    anotar(state, e, std::string("sel-") + kInformes[I] + (kSoloMes ? "-mes" : ""), veces);
}

// "Imprimir informe" on the 1,000,000 receipts for the month: the selection, the report and
// its PDF file.
template <Informe I> void BM_InformePdf(benchmark::State &state, BenchEngine e)
{
    World &w = world(e);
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
                failBench(state, "the report was not written");
            veces.push_back(t.nsecsElapsed() / 1e6);
        }
    });
    reports::setReportSink({});
    state.counters["pages"] = paginas;
    state.counters["pdf_KB"] = QFileInfo(pdf).size() / 1024.0;
    anotar(state, e, std::string("pdf-") + kInformes[I], veces);
}

void ratio(const char *text, const std::string &a, const std::string &b)
{
    for (const char *engine : {"/sqlite", "/postgresql"}) {
        const std::string x = a + engine, y = b + engine;
        if (medido.count(x) && medido.count(y) && medido[y] > 0)
            std::printf("%s%s: %.2f ms / %.2f ms = %.2fx\n", text, engine, medido[x], medido[y], medido[x] / medido[y]);
    }
}

void median(const char *text, const std::string &a)
{
    for (const char *engine : {"/sqlite", "/postgresql"})
        if (medido.count(a + engine))
            std::printf("%s%s: %.2f ms\n", text, engine, medido[a + engine]);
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
    using Fn = void (*)(benchmark::State &, BenchEngine);
    auto reg = [](const char *name, Fn fn, int iterations) {
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    };
    reg("BM_AbrirPrimerasFilas<Twndbrowers>", &BM_AbrirPrimerasFilas<core::Twndbrowers>, 20);
    reg("BM_AbrirPrimerasFilas<Tbrwreci>", &BM_AbrirPrimerasFilas<billing::Tbrwreci>, 20);
    reg("BM_SelectPrimeraPagina", &BM_SelectPrimeraPagina, 50);
    reg("BM_SelectTodosLosIds", &BM_SelectTodosLosIds, 3);
    reg("BM_NumeroTecleado", &BM_NumeroTecleado, 50);
    reg("BM_SocioTecleado", &BM_SocioTecleado, 50);
    reg("BM_BorrarRecibo", &BM_BorrarRecibo, 30);
    reg("BM_BorrarDesdeNavegador", &BM_BorrarDesdeNavegador, 30);
    reg("BM_Seleccion<PorActividad>", &BM_Seleccion<PorActividad, false>, 5);
    reg("BM_Seleccion<PorActividad,mes>", &BM_Seleccion<PorActividad, true>, 5);
    reg("BM_Seleccion<PorEmision>", &BM_Seleccion<PorEmision, false>, 5);
    reg("BM_Seleccion<PorEmision,mes>", &BM_Seleccion<PorEmision, true>, 5);
    reg("BM_Seleccion<PorVencimiento>", &BM_Seleccion<PorVencimiento, false>, 5);
    reg("BM_Seleccion<PorVencimiento,mes>", &BM_Seleccion<PorVencimiento, true>, 5);
    reg("BM_InformePdf<PorActividad>", &BM_InformePdf<PorActividad>, 3);
    reg("BM_InformePdf<PorEmision>", &BM_InformePdf<PorEmision>, 3);
    reg("BM_InformePdf<PorVencimiento>", &BM_InformePdf<PorVencimiento>, 3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    core::dm1 = nullptr;
    solos.clear();
    worlds.clear();
    std::printf("medians:\n");
    ratio("Tbrwreci / bare browse base, first rows", "Tbrwreci", "base");
    ratio("Tbrwreci / plain SELECT of the first page", "Tbrwreci", "select");
    ratio("Tbrwreci / plain SELECT of every row id in its order", "Tbrwreci", "ids");
    median("a typed receipt number", "numero");
    median("a typed member code", "socio");
    median("a receipt deleted", "borrar");
    median("a receipt deleted from the browser", "borrarnav");
    for (const char *informe : kInformes) {
        ratio((std::string("selection on 1,000,000 / on the month alone, ") + informe).c_str(),
              std::string("sel-") + informe, std::string("sel-") + informe + "-mes");
        median((std::string("report to PDF, ") + informe).c_str(), std::string("pdf-") + informe);
    }
    return benchFailed() ? 1 : 0;
}
