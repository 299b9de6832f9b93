// "Socios-Actividades" in name order to PDF over 5,000 and 100,000 members of a real centre
// (centro.h: one to four activities over twelve price tables, the fee computed for every
// row), on SQLite and, when a server is named (benchdb.h), on PostgreSQL, run by hand,
// offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/sociosact_bench [members ...]
// Each size runs in a child process of its own so that its peak memory is its own: the
// members are written first, then the peak is set back to what the process holds and the
// report is written to PDF three times. Printed per size: the median time, the time per
// page, the peak resident memory over the exports (VmHWM) and what the process held before
// them, and, in the same run, a plain SELECT of the same columns (member joined to its two
// activities' names) read to the end, which must read every member. Each size runs twice: "streamed" as the program
// writes a PDF (Report::exportPdf, pages written as they are made), and "whole" with every
// page made first and then written (Report::run, then Document::writePdf), as a preview
// holds them.
// Goals: 100,000 members under 30 s, per page within 1.5x of 5,000 members, and memory
// that stays flat as the list grows, on both engines.

#include "benchdb.h"
#include "centro.h"
#include "peakmemory.h"
#include "core/datamodule/datamodule.h"
#include "engine/table.h"
#include "reports/engine/report.h"
#include "reports/predefined/listdlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <malloc.h>

namespace {

const QString kTitle = QStringLiteral("Socios-Actividades");

void fill(engine::Database &db, int members)
{
    db.startTransaction();
    llenarCentro(db, sociosDeCentro(members));
    db.commit();
}

// The same columns the list prints, read to the end.
double plainSelect(engine::Database &db, int &rows)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db.sql());
    q.setForwardOnly(true);
    q.exec(QStringLiteral("SELECT a.\"Codigo\", a.\"Nombre\", a1.\"Nombre\", a2.\"Nombre\", a.\"Pc\" FROM \"alumnos\" a "
                          "LEFT JOIN \"actividades\" a1 ON a1.\"Codigo\" = a.\"Acti1\" "
                          "LEFT JOIN \"actividades\" a2 ON a2.\"Codigo\" = a.\"Acti2\" ORDER BY a.\"Nombre\""));
    qint64 chars = 0;
    rows = 0;
    while (q.next()) {
        for (int i = 0; i < 5; ++i)
            chars += q.value(i).toString().size();
        ++rows;
    }
    return chars > 0 ? t.nsecsElapsed() / 1e9 : -1;
}

int child(int members, bool whole, BenchEngine e)
{
    BenchDb world(QStringLiteral("socios.sqlite"), e);
    fill(*world.db, members);
    if (world.pg())
        world.db->execDirect(QStringLiteral("VACUUM ANALYZE")); // as autovacuum leaves a table after a bulk load
    core::Tdm1 dm(*world.db);
    auto table = dm.ownTable(QStringLiteral("alumnos"));
    table->setIndexName(QStringLiteral("INOMBRE"));
    table->open();
    const QString path = world.dir.filePath(QStringLiteral("socios.pdf"));

    malloc_trim(0); // what writing the members left to the allocator goes back, so that "held before" is what the export starts from
    const double before = benchmem::statusMb("VmRSS");
    if (!benchmem::resetPeak())
        std::fprintf(stderr, "the peak cannot be set back: it includes writing the members\n");
    QVector<double> times;
    int pages = 0;
    for (int run = 0; run < 3; ++run) {
        reports::Report r(reports::listForm(kTitle, true));
        reports::prepareListReport(r, kTitle, table.get());
        QElapsedTimer t;
        t.start();
        QString error;
        const bool ok = whole ? r.run().writePdf(path, &error) : r.exportPdf(path, &error);
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        times << t.nsecsElapsed() / 1e9;
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {path});
        info.waitForFinished();
        for (const QByteArray &line : info.readAllStandardOutput().split('\n'))
            if (line.startsWith("Pages:"))
                pages = line.mid(6).trimmed().toInt();
    }
    const double peak = benchmem::statusMb("VmHWM");
    std::sort(times.begin(), times.end());
    QVector<double> plain;
    for (int run = 0; run < 3; ++run) {
        int rows = 0;
        plain << plainSelect(*world.db, rows);
        if (rows != members) {
            std::fprintf(stderr, "ERROR: the plain SELECT read %d members of %d\n", rows, members);
            return 1;
        }
    }
    std::sort(plain.begin(), plain.end());
    std::printf("%-10s %-8s %7d members %5d pages  %7.2f s (runs %.2f-%.2f)  %6.2f ms a page  peak %6.1f MB (held before %5.1f MB)"
                "  PDF %6.1f MB  plain SELECT %.3f s\n",
                world.engineName(), whole ? "whole" : "streamed", members, pages, times[1], times[0], times[2], pages ? times[1] * 1000 / pages : 0.0, peak, before, QFile(path).size() / 1048576.0, plain[1]);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == QLatin1String("--child"))
        return child(args[1].toInt(), args[2] == QLatin1String("whole"),
                     args[3] == QLatin1String("postgresql") ? BenchEngine::PostgreSQL : BenchEngine::SQLite);
    QList<int> sizes;
    for (const QString &a : args)
        sizes << a.toInt();
    if (sizes.isEmpty())
        sizes = {5000, 100000};
    for (BenchEngine e : benchEngines())
        for (const char *mode : {"streamed", "whole"})
            for (int n : sizes) {
                QProcess p;
                p.setProcessChannelMode(QProcess::ForwardedChannels);
                p.start(app.applicationFilePath(),
                        {QStringLiteral("--child"), QString::number(n), QString::fromLatin1(mode),
                         e == BenchEngine::PostgreSQL ? QStringLiteral("postgresql") : QStringLiteral("sqlite")});
                if (!p.waitForFinished(-1) || p.exitCode() != 0)
                    return 1;
            }
    return 0;
}
