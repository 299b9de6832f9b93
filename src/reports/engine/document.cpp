/*
 * Turns rendered pages into output. paintItems draws one page's items, placed in millimetres, on
 * any QPainter, scaling by the device's logical DPI; page images, PDF files and printers all use
 * it. PdfFile writes pages one at a time: the first add opens a private QSaveFile and a QPdfWriter
 * that writes through ChunkedOutput, and later adds start new pages. finish ends the painter,
 * writes the last chunk and commits the file. The first error is kept and stops all further work.
 * Document::print looks for a printer by name, then the default one, and calls printToPdfFile when
 * there is neither.
 */
#include "report.h"

#include "printtopdf.h"
#include "textfit.h"

#include "platform/privatefile.h"
#include "platform/printers.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <cmath>

namespace reports {

namespace {

QPageSize pageSizeOf(const PageSetup &p)
{
    // A4 and Letter use Qt's standard sizes; Custom falls through to an exact size in millimetres,
    // so Qt does not replace it with a nearby standard paper.
    switch (p.paper) {
    case Paper::A4:
        return QPageSize(QPageSize::A4);
    case Paper::Letter:
        return QPageSize(QPageSize::Letter);
    case Paper::Custom:
        break;
    }
    return QPageSize(QSizeF(p.width, p.height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

QPageLayout pageLayoutOf(const PageSetup &p)
{
    // Zero margins: item positions are measured from the edge of the sheet.
    return QPageLayout(pageSizeOf(p),
                       p.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Paints a page at the painter's origin, millimetres scaled by the device's resolution.
void paintItems(QPainter &p, const RenderedPage &page)
{
    // Millimetres to device units: at 600 dpi one millimetre is 600 / 25.4 ≈ 23.6 units.
    const double sx = p.device()->logicalDpiX() / 25.4;
    const double sy = p.device()->logicalDpiY() / 25.4;
    auto dev = [&](const QRectF &r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PageItem &it : page.items) {
        const QRectF r = dev(it.rect);
        switch (it.kind) {
        case PageItem::Kind::Text: {
            p.setFont(reportFont(it.font));
            p.setPen(it.font.color);
            // Any alignment other than Left or Right is centred horizontally; likewise, anything
            // but Top or Bottom is centred vertically.
            int flags = it.align == HAlign::Left ? Qt::AlignLeft : it.align == HAlign::Right ? Qt::AlignRight : Qt::AlignHCenter;
            flags |= it.valign == VAlign::Top ? Qt::AlignTop : it.valign == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignVCenter;
            if (it.wordWrap)
                flags |= Qt::TextWordWrap;
            if (it.number)
                flags |= Qt::TextDontClip; // fitted when laid out: no digit is ever cut
            p.drawText(r, flags, it.text);
            break;
        }
        case PageItem::Kind::Shape: {
            // An invalid pen colour means black; a width of zero or less means no outline at all.
            QPen pen(it.penColor.isValid() ? it.penColor : QColor(Qt::black));
            pen.setWidthF(std::max(0.0, it.penWidth) * sx);
            p.setPen(it.penWidth > 0 ? pen : QPen(Qt::NoPen));
            p.setBrush(it.fillColor.isValid() ? QBrush(it.fillColor) : QBrush(Qt::NoBrush));
            // Shrinking the rectangle by half the pen width keeps the stroke inside the item: a
            // 0.5 mm pen at 600 dpi is about 11.8 units, so each side moves in about 5.9.
            const double half = pen.widthF() / 2;
            const QRectF inner = r.adjusted(half, half, -half, -half);
            switch (it.shape) {
            case ShapeKind::Rectangle:
                p.drawRect(inner);
                break;
            case ShapeKind::RoundedRectangle:
                // The corner radius is a sixth of the shorter side.
                p.drawRoundedRect(inner, std::min(inner.width(), inner.height()) / 6,
                                  std::min(inner.width(), inner.height()) / 6);
                break;
            case ShapeKind::Ellipse:
                p.drawEllipse(inner);
                break;
            // Lines use the full rectangle rather than the inset one, and run through its centre.
            case ShapeKind::HorizontalLine:
                p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
                break;
            case ShapeKind::VerticalLine:
                p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
                break;
            case ShapeKind::DiagonalDown:
                p.drawLine(r.topLeft(), r.bottomRight());
                break;
            case ShapeKind::DiagonalUp:
                p.drawLine(r.bottomLeft(), r.topRight());
                break;
            }
            break;
        }
        case PageItem::Kind::Image: {
            QRectF target = r;
            // The zero-size check keeps an empty image away from the aspect scaling; a fitted
            // image is centred in the rectangle.
            if (it.keepAspect && it.image.width() > 0 && it.image.height() > 0) {
                const QSizeF s = QSizeF(it.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                target = QRectF(r.center().x() - s.width() / 2, r.center().y() - s.height() / 2, s.width(), s.height());
            }
            p.drawImage(target, it.image);
            break;
        }
        case PageItem::Kind::Barcode:
            if (it.barcode)
                drawBarcode(p, *it.barcode, r, it.font.family);
            break;
        }
        // A frame is a 0.2 mm black outline drawn over the item, after its content.
        if (it.frame) {
            QPen pen(Qt::black);
            pen.setWidthF(0.2 * sx);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
    }
    p.restore();
}

// Gathers the PDF writer's many small writes into large ones to the file, and keeps the
// first failure: the writer itself does not look at what its writes return.
class ChunkedOutput : public QIODevice {
public:
    // Opens itself write-only at construction, so QPdfWriter can write to it straight away.
    explicit ChunkedOutput(QFileDevice &file) : file_(file) { open(QIODevice::WriteOnly); }
    // Writes what is gathered; false when any write to the file has failed.
    bool drain()
    {
        // After a failure nothing more reaches the file; the gathered bytes are dropped either
        // way.
        if (!failed_ && !chunk_.isEmpty() && file_.write(chunk_) != chunk_.size())
            failed_ = true;
        chunk_.clear();
        return !failed_;
    }
    bool failed() const { return failed_; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Always reports every byte as written so the writer carries on; a failed file write shows up
    // later through failed() or drain().
    qint64 writeData(const char *data, qint64 len) override
    {
        chunk_.append(data, len);
        if (chunk_.size() >= kChunk)
            drain();
        return len;
    }

private:
    // 1 MiB: writeData sends the chunk to the file once this much has gathered.
    static constexpr qsizetype kChunk = 1 << 20;
    QFileDevice &file_;
    QByteArray chunk_;
    bool failed_ = false;
};

} // namespace

// Members are destroyed in reverse order, so the painter goes before the writer, the writer before
// the chunk device, and that device before the file it writes to.
struct PdfFile::Output {
    QSaveFile file;
    std::unique_ptr<ChunkedOutput> chunks;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    explicit Output(const QString &path) : file(path) {}
};

PdfFile::PdfFile(const QString &path, const PageSetup &page, const QString &title)
    : path_(path), page_(page), title_(title)
{
}

PdfFile::~PdfFile()
{
    // Ends an active painter before Output and its uncommitted QSaveFile are destroyed.
    if (out_ && out_->painter.isActive())
        out_->painter.end();
    // a file not finished is never committed: any older file of that name stays as it was
}

QString PdfFile::writeFailure() const
{
    return QStringLiteral("No se puede escribir «%1»: %2")
        .arg(QDir::toNativeSeparators(path_), platform::fileFailure(path_, out_ ? &out_->file : nullptr));
}

bool PdfFile::open()
{
    // A fresh Output for each open; add calls this only for the first page.
    out_ = std::make_unique<Output>(path_);
    // a report names members and customers: for the owner's eyes only
    if (!platform::openPrivately(out_->file, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error_ = writeFailure();
        return false;
    }
    out_->chunks = std::make_unique<ChunkedOutput>(out_->file);
    // The writer goes through ChunkedOutput rather than the file, so its many small writes become
    // few large ones and a failed write is remembered.
    out_->writer = std::make_unique<QPdfWriter>(out_->chunks.get());
    out_->writer->setCreator(QStringLiteral("Kestrova"));
    out_->writer->setTitle(title_);
    // paintItems reads this resolution as the device DPI, so page coordinates become 600 / 25.4
    // units per millimetre.
    out_->writer->setResolution(600);
    out_->writer->setPageLayout(pageLayoutOf(page_));
    if (!out_->painter.begin(out_->writer.get())) {
        error_ = QStringLiteral("No se puede crear el PDF «%1».").arg(path_);
        return false;
    }
    return true;
}

void PdfFile::add(const RenderedPage &page)
{
    // Once an error is kept, every later page is skipped; finish reports that error.
    if (!error_.isEmpty())
        return;
    if (out_ && out_->chunks->failed()) {
        error_ = writeFailure(); // a full disk: the pages still to come are not painted
        return;
    }
    // The file is opened only for the first page, so a run with no pages never creates one; pages_
    // grows only after open succeeds, so out_ is set in the else branch.
    if (pages_ == 0) {
        if (!open())
            return;
    } else {
        out_->writer->newPage();
    }
    paintItems(out_->painter, page);
    ++pages_;
}

bool PdfFile::finish(QString *error)
{
    // No pages counts as an error, so an empty PDF is never committed.
    if (error_.isEmpty() && pages_ == 0)
        error_ = QStringLiteral("El informe no tiene páginas: no se ha escrito «%1».").arg(path_);
    if (error_.isEmpty()) {
        out_->painter.end();
        // drain writes the last partial chunk; commit replaces the target only when every write
        // has succeeded.
        if (!out_->chunks->drain() || !out_->file.commit())
            error_ = writeFailure();
    }
    if (!error_.isEmpty() && error)
        *error = error_;
    return error_.isEmpty();
}

void Document::paintPage(QPainter &p, int index) const
{
    if (index >= 0 && index < pages.size())
        paintItems(p, pages[index]);
}

QImage Document::pageImage(int index, double dpi) const
{
    // The pixel size comes from the sheet in millimetres: 210 mm at 96 dpi is lround(793.7) = 794
    // pixels.
    const int w = int(std::lround(page.sheetWidth() * dpi / 25.4));
    const int h = int(std::lround(page.sheetHeight() * dpi / 25.4));
    QImage img(std::max(1, w), std::max(1, h), QImage::Format_ARGB32_Premultiplied);
    // Dots per metre give the image a logical DPI equal to dpi, which paintItems scales by; 96 dpi
    // becomes lround(3779.5) = 3780.
    img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    // The new image's pixels are undefined until filled, so a white sheet is painted first.
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, index);
    p.end();
    return img;
}

bool Document::writePdf(const QString &path, QString *error) const
{
    // Each page is painted as it is added; finish commits the file or reports the first error.
    PdfFile pdf(path, page, title);
    for (const RenderedPage &p : pages)
        pdf.add(p);
    return pdf.finish(error);
}

bool Document::print(const QString &printerName, QString *error, const std::function<void(int, int)> &progress) const
{
    if (isEmpty()) {
        if (error)
            *error = QStringLiteral("El informe no tiene páginas.");
        return false;
    }
    // The name is matched without regard to case, and with duplicates the last match wins; an
    // empty name matches nothing and goes to the default printer.
    QPrinterInfo info;
    for (const QPrinterInfo &pi : QPrinterInfo::availablePrinters())
        if (!printerName.isEmpty() && pi.printerName().compare(printerName, Qt::CaseInsensitive) == 0)
            info = pi;
    if (info.isNull())
        info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return printToPdfFile(*this, error); // no printer: a PDF file in its place
    // Full page: the layout has zero margins and paintItems places items from the paper's edge.
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(title);
    printer.setPageLayout(pageLayoutOf(page));
    platform::applyPrinterSetup(info.printerName(), printer); // copies, duplex ... chosen in this run
    QPainter p;
    if (!p.begin(&printer)) {
        if (error)
            *error = QStringLiteral("No se puede imprimir en «%1».").arg(info.printerName());
        return false;
    }
    for (int i = 0; i < pages.size(); ++i) {
        // newPage is called only between pages; if one fails, the print stops with the printer's
        // name in the message.
        if (i > 0 && !printer.newPage()) {
            if (error)
                *error = QStringLiteral("La impresora «%1» ha fallado.").arg(info.printerName());
            return false;
        }
        // progress gets 1-based numbers, for example 1 of 3 just before the first page is painted.
        if (progress)
            progress(i + 1, int(pages.size()));
        paintPage(p, i);
    }
    p.end();
    return true;
}

} // namespace reports
