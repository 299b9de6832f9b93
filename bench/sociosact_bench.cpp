// "Socios-Actividades" in name order to PDF over 5,000 and 100,000 members (two activities
// each, the fee computed for every row), on SQLite, run by hand, offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/sociosact_bench [members ...]
// Each size runs in a child process of its own so that its peak memory is its own: the
// members are written first, then the peak is set back to what the process holds and the
// report is written to PDF three times. Printed per size: the median time, the time per
// page, the peak resident memory over the exports (VmHWM) and what the process held before
// them, and, in the same run, a plain SELECT of the same columns (member joined to its two
// activities' names) read to the end. Each size runs twice: "streamed" as the program
// writes a PDF (Report::exportPdf, pages written as they are made), and "whole" with every
// page made first and then written (Report::run, then Document::writePdf), as a preview
// holds them.
// Goals: 100,000 members under 30 s, per page within 1.5x of 5,000 members, and memory
// that stays flat as the list grows.

#include "benchdb.h"
#include "peakmemory.h"
#include "core/datamodule/datamodule.h"
#include "engine/bulk.h"
#include "engine/table.h"
#include "reports/engine/report.h"
#include "reports/predefined/listdlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace {

const QString kTitle = QStringLiteral("Socios-Actividades");

void fill(engine::Database &db, int members)
{
    db.startTransaction();
    QList<QVariantList> prices, activities;
    for (int p = 1; p <= 5; ++p) {
        QVariantList price{QStringLiteral("P%1").arg(p)};
        for (int i = 1; i <= 6; ++i)
            price << 10.0 * p * i << 9.0 * p * i;
        prices << price;
        activities << QVariantList{QStringLiteral("A%1").arg(p), QStringLiteral("ACTIVIDAD %1").arg(p), QStringLiteral("P%1").arg(p)};
    }
    QStringList priceFields{QStringLiteral("Codigo")};
    for (int i = 1; i <= 6; ++i)
        priceFields << QStringLiteral("Pe%1").arg(i) << QStringLiteral("Pd%1").arg(i);
    engine::insertRows(db, QStringLiteral("precacti.db"), priceFields, prices);
    engine::insertRows(db, QStringLiteral("actividades.db"),
                       {QStringLiteral("Codigo"), QStringLiteral("Nombre"), QStringLiteral("Precio")}, activities);

    static const char *last[] = {"GARCÍA", "LÓPEZ", "MUÑOZ", "PÉREZ", "SÁNCHEZ", "NÚÑEZ", "ORTEGA", "RUIZ", "DÍAZ", "CHÁVEZ"};
    const QStringList fields{QStringLiteral("Codigo"), QStringLiteral("Nombre"), QStringLiteral("DOMICILIO"),
                             QStringLiteral("POBLACION"), QStringLiteral("Acti1"), QStringLiteral("Acti2"),
                             QStringLiteral("Eb"), QStringLiteral("Pc"), QStringLiteral("Dto1")};
    QRandomGenerator g(5);
    QList<QVariantList> rows;
    for (int i = 1; i <= members; ++i) {
        rows << QVariantList{double(i),
                             QString::fromUtf8(last[g.bounded(10)]) + QLatin1Char(' ') + QString::fromUtf8(last[g.bounded(10)])
                                 + QLatin1Char(' ') + QString::number(g.bounded(1000000)),
                             QStringLiteral("CALLE MAYOR %1").arg(i % 300), QStringLiteral("VALENCIA"),
                             QStringLiteral("A%1").arg(1 + i % 5), QStringLiteral("A%1").arg(1 + (i / 5) % 5),
                             i % 2 ? QStringLiteral("E") : QStringLiteral("B"), 1 + i % 6, 1.5};
        if (rows.size() == 2000 || i == members) {
            engine::insertRows(db, QStringLiteral("alumnos.db"), fields, rows);
            rows.clear();
        }
    }
    db.commit();
}

// The same columns the list prints, read to the end.
double plainSelect(engine::Database &db)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db.sql());
    q.setForwardOnly(true);
    q.exec(QStringLiteral("SELECT a.\"Codigo\", a.\"Nombre\", a1.\"Nombre\", a2.\"Nombre\", a.\"Pc\" FROM \"alumnos\" a "
                          "LEFT JOIN \"actividades\" a1 ON a1.\"Codigo\" = a.\"Acti1\" "
                          "LEFT JOIN \"actividades\" a2 ON a2.\"Codigo\" = a.\"Acti2\" ORDER BY a.\"Nombre\""));
    qint64 chars = 0;
    while (q.next())
        for (int i = 0; i < 5; ++i)
            chars += q.value(i).toString().size();
    return chars > 0 ? t.nsecsElapsed() / 1e9 : -1;
}

int child(int members, bool whole)
{
    BenchDb world(QStringLiteral("socios.sqlite"));
    fill(*world.db, members);
    core::Tdm1 dm(*world.db);
    auto table = dm.ownTable(QStringLiteral("alumnos"));
    table->setIndexName(QStringLiteral("INOMBRE"));
    table->open();
    const QString path = world.dir.filePath(QStringLiteral("socios.pdf"));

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
    for (int run = 0; run < 3; ++run)
        plain << plainSelect(*world.db);
    std::sort(plain.begin(), plain.end());
    std::printf("%-8s %7d members %5d pages  %7.2f s (runs %.2f-%.2f)  %6.2f ms a page  peak %6.1f MB (held before %5.1f MB)"
                "  PDF %6.1f MB  plain SELECT %.3f s\n",
                whole ? "whole" : "streamed", members, pages, times[1], times[0], times[2], pages ? times[1] * 1000 / pages : 0.0, peak, before, QFile(path).size() / 1048576.0, plain[1]);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("--child"))
        return child(args[1].toInt(), args[2] == QLatin1String("whole"));
    QList<int> sizes;
    for (const QString &a : args)
        sizes << a.toInt();
    if (sizes.isEmpty())
        sizes = {5000, 100000};
    for (const char *mode : {"streamed", "whole"})
        for (int n : sizes) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedChannels);
            p.start(app.applicationFilePath(), {QStringLiteral("--child"), QString::number(n), QString::fromLatin1(mode)});
            if (!p.waitForFinished(-1) || p.exitCode() != 0)
                return 1;
        }
    return 0;
}
