#pragma once
// Helpers of the report engine tests: a GUI application for fonts and painting, PDF
// text through pdftotext, and short builders for models.

#include "app_fixture.h"
#include "reports/engine/model.h"
#include "reports/engine/report.h"

#include <QImage>
#include <QPainter>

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

// One item of a page painted alone at dpi over an area of the page (millimetres, white
// paper).
inline QImage paintedAlone(const reports::Document &doc, const reports::PageItem &item, const QRectF &area,
                           double dpi = 600)
{
    reports::Document one;
    one.page = doc.page;
    one.pages.append(reports::RenderedPage{{item}});
    QImage img(int(area.width() * dpi / 25.4) + 1, int(area.height() * dpi / 25.4) + 1, QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    img.fill(Qt::white);
    QPainter p(&img);
    p.translate(-area.left() * dpi / 25.4, -area.top() * dpi / 25.4);
    one.paintPage(p, 0);
    return img;
}

// The box of the ink of an image made by paintedAlone over `area`, in millimetres on the
// page; an empty box when nothing was painted.
inline QRectF inkOf(const QImage &img, const QRectF &area, double dpi = 600)
{
    int left = img.width(), right = -1, top = img.height(), bottom = -1;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qGray(line[x]) < 200) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right < 0)
        return {};
    const double mm = 25.4 / dpi;
    return QRectF(area.left() + left * mm, area.top() + top * mm, (right - left + 1) * mm, (bottom - top + 1) * mm);
}

// Whether an item's text prints whole inside its box: painted as it is, it leaves the same
// ink as with room to spare on both sides (nothing cut at an edge), and that ink lies in
// the box.
inline ::testing::AssertionResult printsWholeInItsBox(const reports::Document &doc, const reports::PageItem &item)
{
    const QRectF area = item.rect.adjusted(-25, -2, 25, 2);
    reports::PageItem roomy = item;
    roomy.rect.adjust(-20, 0, 20, 0);
    const QRectF ink = inkOf(paintedAlone(doc, item, area), area);
    const QRectF whole = inkOf(paintedAlone(doc, roomy, area), area);
    const std::string at = QStringLiteral("«%1» in %2,%3 %4 x %5 mm")
                               .arg(item.text)
                               .arg(item.rect.x())
                               .arg(item.rect.y())
                               .arg(item.rect.width())
                               .arg(item.rect.height())
                               .toStdString();
    if (ink.isEmpty())
        return ::testing::AssertionFailure() << at << " prints nothing";
    if (std::abs(ink.width() - whole.width()) > 0.05)
        return ::testing::AssertionFailure() << at << " is cut: its whole text is " << whole.width()
                                             << " mm wide, the page shows " << ink.width() << " mm of it";
    if (ink.left() < item.rect.left() - 0.05 || ink.right() > item.rect.right() + 0.05)
        return ::testing::AssertionFailure() << at << " spills out of its box: ink from " << ink.left() << " to "
                                             << ink.right() << " mm";
    return ::testing::AssertionSuccess();
}

// The text items of a page whose text is exactly `text`.
inline QVector<reports::PageItem> itemsWithText(const reports::Document &doc, const QString &text, int page = 0)
{
    QVector<reports::PageItem> out;
    for (const reports::PageItem &it : doc.pages.value(page).items)
        if (it.kind == reports::PageItem::Kind::Text && it.text == text)
            out << it;
    return out;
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
