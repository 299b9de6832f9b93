#pragma once
// The data module over a seeded database, in a program folder and a settings folder of
// the test's own, for the report screens' tests.

#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "db_fixture.h"
#include "report_test_util.h"
#include "engine/table.h"
#include "platform/inifile.h"
#include "platform/settingsfiles.h"
#include "reports/dialogs/reportrun.h"
#include "reports/export/exportdata.h"

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <functional>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

namespace reporttest {

// What the report sink received.
struct Output {
    reports::OutputKind kind;
    QString printer;
    reports::Document doc;
};

class DmFixture : public testutil::DbFixture {
protected:
    void declare(engine::Catalog &c) override { core::declareTables(c); }

    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(config_.isValid());
        qputenv("KESTROVA_HOME", QFile::encodeName(home_.path()));
        qputenv("KESTROVA_CONFIG_DIR", QFile::encodeName(config_.path()));
        DbFixture::SetUp();
        if (IsSkipped() || !db_)
            return;
        core::seedDatabase(*db_);
        dm_ = std::make_unique<core::Tdm1>(*db_);
        core::dirprograma = home_.path() + QLatin1Char('/');
        core::dirfotosoc = home_.filePath(QStringLiteral("fotosoc"));
        core::imprvisual = true;
        core::papellist = 0;
        core::ancholist = 0;
        core::altolist = 0;
        core::implistados.clear();
        core::impfacturas.clear();
        reports::setReportSink([this](const reports::Document &d, reports::OutputKind k, const QString &p, QString *) {
            outputs.append({k, p, d});
            return true;
        });
        reports::setFileOpener([this](const QString &p) { opened << p; });
    }

    void TearDown() override
    {
        reports::setReportSink({});
        reports::setFileOpener({});
        reports::setExportChooser({});
        dm_.reset();
        DbFixture::TearDown();
        qunsetenv("KESTROVA_HOME");
        qunsetenv("KESTROVA_CONFIG_DIR");
    }

    core::Tdm1 &dm() { return *dm_; }
    QString home() const { return home_.path(); }
    QString config() const { return config_.path(); }

    void addRow(engine::Table *t, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        t->append();
        for (const auto &[f, v] : values)
            t->field(QString::fromLatin1(f)).setValue(v);
        t->post();
    }

    // Writes a key of the program INI file, as the printer settings dialog does.
    void iniValue(const QString &section, const QString &key, const QString &value)
    {
        platform::SettingsFiles files(config());
        platform::IniFile ini = files.programIni();
        ini.writeString(section, key, value);
    }

    // Paper of lists: custom, with Ancho and Alto in the INI file.
    void customPaper(int ancho, int alto)
    {
        core::papellist = 2;
        iniValue(QStringLiteral("Listados"), QStringLiteral("Papel"), QStringLiteral("2"));
        iniValue(QStringLiteral("Listados"), QStringLiteral("Ancho"), QString::number(ancho));
        iniValue(QStringLiteral("Listados"), QStringLiteral("Alto"), QString::number(alto));
    }

    controls::ScriptedAsker asker;
    QList<Output> outputs;
    QStringList opened;

private:
    QTemporaryDir home_, config_;
    std::unique_ptr<core::Tdm1> dm_;
};

// Whether a top-level window that `is` picks is showing.
inline bool visibleWindow(const std::function<bool(QWidget *)> &is)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && is(w))
            return true;
    return false;
}

// The text of a document, page by page, through a PDF and pdftotext.
inline QStringList documentText(const reports::Document &doc, const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("salida.pdf"));
    QString error;
    EXPECT_TRUE(doc.writePdf(path, &error)) << error.toStdString();
    return pdfPages(path);
}

// The lines of a printout that hold one letter alone: the letter headings of a list.
inline QStringList letterHeadings(const QString &text)
{
    QStringList letters;
    for (const QString &l : text.split(QLatin1Char('\n')))
        if (l.trimmed().size() == 1)
            letters << l.trimmed();
    return letters;
}

// A word of a PDF page as pdftotext -bbox finds it, in millimetres from the sheet's
// top-left corner.
struct PdfWord {
    QString text;
    QRectF box;
};

// The words of each page of a document, through a PDF and pdftotext -bbox.
inline QVector<QVector<PdfWord>> documentWords(const reports::Document &doc, const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("palabras.pdf"));
    QString error;
    EXPECT_TRUE(doc.writePdf(path, &error)) << error.toStdString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QVector<QVector<PdfWord>> pages;
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const double mm = 25.4 / 72;
    auto it = tag.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            pages.append(QVector<PdfWord>());
            continue;
        }
        if (pages.isEmpty())
            continue;
        QString word = m.captured(5);
        word.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&quot;"), QLatin1String("\""));
        pages.last().append({word, QRectF(QPointF(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm),
                                          QPointF(m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm))});
    }
    return pages;
}

// The words of a page on the same line as a word (their middles within 1 mm), left to right.
inline QVector<PdfWord> lineOf(const QVector<PdfWord> &page, const PdfWord &w)
{
    QVector<PdfWord> line;
    for (const PdfWord &o : page)
        if (std::abs(o.box.center().y() - w.box.center().y()) < 1)
            line << o;
    std::sort(line.begin(), line.end(), [](const PdfWord &a, const PdfWord &b) { return a.box.left() < b.box.left(); });
    return line;
}

// The words of a page that read `text`.
inline QVector<PdfWord> wordsReading(const QVector<PdfWord> &page, const QString &text)
{
    QVector<PdfWord> out;
    for (const PdfWord &w : page)
        if (w.text == text)
            out << w;
    return out;
}

} // namespace reporttest
