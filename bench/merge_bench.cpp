// Letters for 10,000 members from a one-page DOCX template (data source written and read
// back, template filled, zip written): must take well under five seconds.

#include "comms/mailmerge.h"
#include "comms/ziparchive.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void MergeTenThousandMembersIntoADocx(benchmark::State &state)
{
    QTemporaryDir dir;
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
                      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    for (const char *f : {"nombre", "direccion", "cp", "poblacion", "provincia", "nombreempresa"})
        body += QByteArray("<w:p><w:r><w:t xml:space=\"preserve\">Campo: </w:t></w:r><w:fldSimple w:instr=\" MERGEFIELD ") + f
                + " \"><w:r><w:t>x</w:t></w:r></w:fldSimple></w:p>";
    for (int i = 0; i < 30; ++i)
        body += "<w:p><w:r><w:t>Le comunicamos que el gimnasio abrirá también los domingos por la mañana.</w:t></w:r></w:p>";
    body += "<w:sectPr/></w:body></w:document>";
    QString error;
    comms::writeZip(dir.filePath(QStringLiteral("carta.docx")), {{QStringLiteral("word/document.xml"), body}}, &error);
    for (auto _ : state) {
        comms::MailMerge m;
        m.setDocument(dir.filePath(QStringLiteral("carta.docx")));
        m.setColumns(QStringLiteral("nombre;direccion;cp;poblacion;provincia;nombreempresa"));
        for (int i = 0; i < 10000; ++i) {
            m.addRow();
            m.setValue(QStringLiteral("nombre"), QStringLiteral("SOCIO NÚMERO %1").arg(i));
            m.setValue(QStringLiteral("direccion"), QStringLiteral("C/ Mayor, %1").arg(i));
            m.setValue(QStringLiteral("cp"), QStringLiteral("28001"));
            m.setValue(QStringLiteral("poblacion"), QStringLiteral("MADRID"));
            m.setValue(QStringLiteral("provincia"), QStringLiteral("MADRID"));
            m.setValue(QStringLiteral("nombreempresa"), QStringLiteral("Gimnasio Olimpo"));
        }
        QFile::remove(m.merge(dir.path()));
    }
}
BENCHMARK(MergeTenThousandMembersIntoADocx)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
