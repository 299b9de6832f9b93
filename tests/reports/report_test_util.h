#pragma once
// Helpers of the report engine tests: a GUI application for fonts and painting, PDF
// text through pdftotext, and short builders for models.

#include "app_fixture.h"
#include "reports/engine/model.h"

#include <QApplication>
#include <QProcess>
#include <QStringList>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace reporttest {

// While alive, no file of the process may grow past `bytes` (root included): a write that
// would is refused with EFBIG instead of a signal. For checking that a failed save keeps
// the file it was replacing.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = saved_;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// Painting and fonts need a GUI application; the shared one is never destroyed.
inline void ensureGuiApp() { testutil::ensureGuiApp(); }

// The text of each page of a PDF, as pdftotext -layout lays it out.
inline QStringList pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

inline reports::Element text(const QString &name, double x, double y, double w, const QString &caption)
{
    reports::Element e;
    e.name = name;
    e.kind = reports::ElementKind::Text;
    e.x = x;
    e.y = y;
    e.width = w;
    e.height = 5;
    e.text = caption;
    return e;
}

inline reports::Element field(const QString &name, double x, double w, const QString &fieldName,
                              const QString &mask = QString(), reports::HAlign align = reports::HAlign::Left)
{
    reports::Element e;
    e.name = name;
    e.kind = reports::ElementKind::Field;
    e.x = x;
    e.y = 0.5;
    e.width = w;
    e.height = 5;
    e.field = fieldName;
    e.mask = mask;
    e.align = align;
    return e;
}

inline reports::Element sum(const QString &name, double x, double w, const QString &fieldName, const QString &prefix,
                            const QString &mask = QStringLiteral("#,0.00"))
{
    reports::Element e = field(name, x, w, fieldName, mask, reports::HAlign::Right);
    e.kind = reports::ElementKind::Sum;
    e.text = prefix;
    return e;
}

inline reports::Element system(const QString &name, double x, double w, reports::SystemData what, const QString &prefix)
{
    reports::Element e = text(name, x, 0, w, prefix);
    e.kind = reports::ElementKind::System;
    e.system = what;
    return e;
}

inline reports::Band band(const QString &name, reports::BandType type, double height,
                          QVector<reports::Element> elements = {})
{
    reports::Band b;
    b.name = name;
    b.type = type;
    b.height = height;
    b.elements = std::move(elements);
    return b;
}

} // namespace reporttest
