// Report engine benchmark (run by hand: build/bench/report_bench), on SQLite and, when a
// server is named (benchdb.h), on PostgreSQL.
//   BM_MemberListToPdf: a list of 5,000 members of a real centre (centro.h), about 100 pages of A4
//   with page header, column titles, a group per main activity with its footer summing the
//   fees, summary and "página X de Y", run from a table in activity and name order and
//   written to PDF. Goal: under 3 s on both engines.
//   BM_PlainSelect: the same rows in the same order by a plain prepared SELECT, the groups'
//   sums added up, which must read the 5,000 rows. Medians per engine printed at the end;
//   figures in bench/README.md.

#include "benchdb.h"
#include "centro.h"
#include "engine/database.h"
#include "engine/table.h"
#include "reports/engine/report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace reports;

namespace {

// BM_PlainSelect expects exactly this many rows, and the PDF run fails below 90 pages for this
// count.
constexpr int kMembers = 5000;

// The list's own table beside the program's: code, name, town, main activity, joining date
// and the month's fee, with an index in activity and name order.
engine::TableDef listTable()
{
    // The definition is named "listsoc.db", while the INSERT and SELECT below use "listsoc". The
    // IGRUPO index gives the Grupo-then-Nombre order that the group bands rely on.
    return engine::TableDef(QStringLiteral("listsoc.db"))
        .flt(QStringLiteral("Codigo"))
        .str(QStringLiteral("Nombre"), 35)
        .str(QStringLiteral("POBLACION"), 35)
        .str(QStringLiteral("Grupo"), 15)
        .date(QStringLiteral("Falta"))
        .flt(QStringLiteral("Cuota"))
        .key({QStringLiteral("Codigo")})
        .index(QStringLiteral("IGRUPO"), {QStringLiteral("Grupo"), QStringLiteral("Nombre")});
}

// Every field made here is 9-point, 4.5 high and 0.3 down in its band. Only position, width,
// source field, optional mask and alignment vary, and alignment defaults to left.
Element field(const QString &name, double x, double w, const QString &f, const QString &mask = QString(),
              HAlign align = HAlign::Left)
{
    Element e;
    e.name = name;
    e.kind = ElementKind::Field;
    e.x = x;
    e.y = 0.3;
    e.width = w;
    e.height = 4.5;
    e.field = f;
    e.mask = mask;
    e.align = align;
    e.font.size = 9;
    return e;
}

// The elements are moved into the band rather than copied element by element.
Band band(const QString &name, BandType type, double h, QVector<Element> els)
{
    Band b;
    b.name = name;
    b.type = type;
    b.height = h;
    b.elements = std::move(els);
    return b;
}

// The group header has expression "Grupo", so it starts a new group whenever Grupo changes between
// rows, which assumes rows sorted by Grupo. The footer names "grupo" as its parent, which ties its
// sum of Cuota to that group.
ReportModel memberList()
{
    ReportModel m;
    m.title = QStringLiteral("LISTADO DE SOCIOS");
    m.dataSet = QStringLiteral("alumnos");
    Element title = field(QStringLiteral("titulo"), 0, 100, QString());
    title.kind = ElementKind::System;
    title.system = SystemData::Title;
    // The page element starts as a copy of the title, so it keeps the System kind, font, y and
    // height. Only the system datum, prefix text, x and width are changed.
    Element page = title;
    page.name = QStringLiteral("pagina");
    page.system = SystemData::PageOfPages;
    page.text = QStringLiteral("Página ");
    page.x = 140;
    page.width = 50;
    Element line;
    line.name = QStringLiteral("linea");
    line.kind = ElementKind::Shape;
    line.shape = ShapeKind::HorizontalLine;
    line.y = 10;
    line.width = 190;
    line.height = 1;
    Element group = field(QStringLiteral("g"), 0, 60, QStringLiteral("Grupo"));
    group.text = QStringLiteral("Grupo ");
    Element sum = field(QStringLiteral("s"), 150, 30, QStringLiteral("Cuota"), QStringLiteral("#,0.00"), HAlign::Right);
    sum.kind = ElementKind::Sum;
    Band gh = band(QStringLiteral("grupo"), BandType::GroupHeader, 6, {group});
    gh.expression = QStringLiteral("Grupo");
    Band gf = band(QStringLiteral("pgrupo"), BandType::GroupFooter, 6, {sum});
    gf.parent = QStringLiteral("grupo");
    // The total is a copy of the group sum (same Cuota field, mask, alignment and Sum kind) under
    // another name, placed in the summary band.
    Element total = sum;
    total.name = QStringLiteral("total");
    m.bands = {band(QStringLiteral("piepag"), BandType::PageHeader, 12, {title, page, line}),
               band(QStringLiteral("cabecera"), BandType::ColumnHeader, 6, {}),
               gh,
               band(QStringLiteral("detalle"), BandType::Detail, 5.1,
                    {field(QStringLiteral("c"), 0, 15, QStringLiteral("Codigo"), QStringLiteral("#,0"), HAlign::Right),
                     field(QStringLiteral("n"), 20, 70, QStringLiteral("Nombre")),
                     field(QStringLiteral("p"), 92, 40, QStringLiteral("POBLACION")),
                     field(QStringLiteral("f"), 132, 20, QStringLiteral("Falta")),
                     field(QStringLiteral("q"), 155, 25, QStringLiteral("Cuota"), QStringLiteral("#,0.00"), HAlign::Right)}),
               gf,
               band(QStringLiteral("resumen"), BandType::Summary, 8, {total})};
    return m;
}

struct World : BenchDb {
    // The constructor builds the list table and fills it with kMembers rows in one transaction.
    explicit World(BenchEngine e) : BenchDb(QStringLiteral("b.sqlite"), e)
    {
        catalog.add(listTable());
        db->ensureTable(*catalog.find(QStringLiteral("listsoc.db")));
        // each activity's name and monthly price, its price table chosen as llenarCentro does
        const double monthly[] = {29.9, 35, 24.5, 42, 19.9, 55, 31.5, 27, 38, 45.5, 22, 33};
        QHash<QString, QString> activityNames;
        QHash<QString, double> activityPrices;
        int i = 0;
        for (const ActividadDeCentro &a : actividadesDeCentro()) {
            activityNames.insert(QString::fromUtf8(a.codigo), QString::fromUtf8(a.nombre));
            // Prices are picked by i*5 % 12; since 5 and 12 share no factor, the first 12
            // activities get 12 different prices (indices 0, 5, 10, 3, ...). Later activities
            // repeat them.
            activityPrices.insert(QString::fromUtf8(a.codigo), monthly[i++ * 5 % 12]);
        }
        QSqlQuery q(db->sql());
        q.prepare(QStringLiteral("INSERT INTO \"listsoc\" (\"Codigo\", \"Nombre\", \"POBLACION\", \"Grupo\", \"Falta\", "
                                 "\"Cuota\") VALUES (?, ?, ?, ?, ?, ?)"));
        db->startTransaction();
        for (const SocioDeCentro &m : sociosDeCentro(kMembers)) {
            double fee = 0;
            for (const QString &a : m.acti)
                if (!a.isEmpty())
                    fee += activityPrices.value(a);
            // The fee is rounded to cents. For example, one activity at 29.9 with dto1 10 and
            // recargo 0 gives 29.9*90 = 2691, which becomes 26.91.
            fee = qRound(fee * (100 - m.dto1) * (1 + m.recargo / 100)) / 100.0;
            q.addBindValue(m.codigo);
            q.addBindValue(m.nombre);
            q.addBindValue(m.poblacion);
            // Grupo holds the first activity's name, not its code. A code missing from the hash
            // gives an empty name.
            q.addBindValue(activityNames.value(m.acti[0]));
            q.addBindValue(engine::toSql(engine::FieldType::Date, m.falta, db->dialect()));
            q.addBindValue(fee);
            q.exec();
        }
        db->commit();
        // Refreshes PostgreSQL's planner statistics after the bulk insert, before anything is
        // timed.
        if (pg())
            db->execDirect(QStringLiteral("VACUUM ANALYZE"));
    }
};

PerEngine<World> worlds;
BenchTimes report, plain;
std::map<BenchEngine, int> pagesMade;

// Uses nanoseconds, so even sub-millisecond runs give nonzero times.
double seconds(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

void BM_MemberListToPdf(benchmark::State &state, BenchEngine e)
{
    World &w = worlds(e);
    // Opening on IGRUPO gives rows in Grupo, Nombre order, as the group bands need.
    engine::Table t(*w.db, QStringLiteral("listsoc.db"));
    t.setIndexName(QStringLiteral("IGRUPO"));
    t.open();
    Report r(memberList());
    r.setDataSet(QStringLiteral("alumnos"), &t);
    const QString path = w.dir.filePath(QStringLiteral("socios.pdf"));
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Each timing covers both running the report and writing the PDF. A failed write stops the
        // loop before any time is recorded.
        const Document doc = r.run();
        pages = doc.pageCount();
        QString error;
        if (!doc.writePdf(path, &error)) {
            failBench(state, error.toStdString());
            break;
        }
        report.add(e, seconds(timer));
    }
    // The page count comes from the last iteration only.
    pagesMade[e] = pages;
    state.counters["pages"] = pages;
    if (pages < 90)
        failBench(state, "too few pages: " + std::to_string(pages));
}

void BM_PlainSelect(benchmark::State &state, BenchEngine e)
{
    World &w = worlds(e);
    QSqlQuery q(w.db->sql());
    // Rows are read once in order, so the query need not keep them for scrolling back.
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT \"Codigo\", \"Nombre\", \"POBLACION\", \"Grupo\", \"Falta\", \"Cuota\" FROM \"listsoc\" "
                             "ORDER BY \"Grupo\", \"Nombre\""));
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        q.exec();
        n = 0;
        QString group;
        double sum = 0, total = 0;
        while (q.next()) {
            // A change of Grupo plays the part of the group footer. DoNotOptimize keeps the
            // group's sum from being optimised away.
            if (q.value(3).toString() != group) {
                benchmark::DoNotOptimize(sum);
                group = q.value(3).toString();
                sum = 0;
            }
            // The first five columns are turned into text, as a report would, and the sixth is
            // summed.
            for (int c = 0; c < 5; ++c)
                benchmark::DoNotOptimize(q.value(c).toString());
            sum += q.value(5).toDouble();
            total += q.value(5).toDouble();
            ++n;
        }
        // Releases the result set so the same prepared query can run again in the next iteration.
        q.finish();
        plain.add(e, seconds(timer));
        benchmark::DoNotOptimize(total);
    }
    // n is the row count of the last iteration.
    expectRows(state, n, kMembers, "members read by the plain SELECT");
}

} // namespace

int main(int argc, char **argv)
{
    // When QT_QPA_PLATFORM is unset it defaults to offscreen, so the QApplication needed for PDF
    // output starts without a display. A value already set is kept. This must happen before
    // QApplication is built.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const auto &[name, fn] :
         {std::pair{"BM_MemberListToPdf", &BM_MemberListToPdf}, std::pair{"BM_PlainSelect", &BM_PlainSelect}})
        for (auto *b : registerOnEngines(name, fn))
            b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The databases are dropped after the benchmarks finish and before the summary is printed.
    worlds.clear();
    // One summary line per engine: median times, plus the page count from that engine's last PDF
    // run.
    for (BenchEngine e : benchEngines())
        std::printf("%s: %d members, %d pages to PDF %.3f s (goal < 3 s); plain SELECT %.4f s; medians\n",
                    benchEngineName(e), kMembers, pagesMade[e], report.median(e), plain.median(e));
    // The exit status is 1 if any benchmark check failed.
    return benchFailed() ? 1 : 0;
}
