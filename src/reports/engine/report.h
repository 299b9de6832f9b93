#pragma once
// Runs a report model over datasets into pages, and sends the pages to a painter, a PDF
// file or a printer.
//
// Rows come from a dataset as it stands: it is walked with first/next under
// disableControls and its cursor is put back afterwards. Other datasets named by
// elements are read at their current record (company data and the like). Group footers
// and the summary show the last row of their group; sums and counts take every row of
// their dataset and start again after their band prints.

#include "barcode.h"
#include "model.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <memory>
#include <stdexcept>

class QPainter;

namespace engine {
class DataSet;
}

namespace reports {

struct PageItem {
    enum class Kind { Text, Shape, Image, Barcode };
    Kind kind = Kind::Text;
    QRectF rect; // millimetres on the sheet
    QString text;
    FontSpec font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wordWrap = false;
    bool number = false; // a number fitted to its box: painted whole, never cut
    bool frame = false;
    ShapeKind shape = ShapeKind::Rectangle;
    double penWidth = 0.2;
    QColor penColor;
    QColor fillColor;
    QImage image;
    bool keepAspect = true;
    std::shared_ptr<const BarcodeShape> barcode;
    int band = -1; // index of the band in the model
};

struct RenderedPage {
    QVector<PageItem> items;
};

// The pages of one run.
class Document {
public:
    PageSetup page;
    QString title;
    QVector<RenderedPage> pages;
    int rowCount = 0; // rows of the report's dataset

    bool isEmpty() const { return pages.isEmpty(); }
    int pageCount() const { return int(pages.size()); }

    // Paints page index at the painter's origin, millimetres scaled by the device's
    // resolution.
    void paintPage(QPainter &p, int index) const;
    // The page as a picture at the given resolution (white paper).
    QImage pageImage(int index, double dpi = 96) const;
    // Writes every page to a PDF file, atomically. An empty document writes nothing.
    bool writePdf(const QString &path, QString *error = nullptr) const;
    // Prints on the printer of that name (letter case ignored); an unknown or empty
    // name uses the system's default printer. progress(page, pages) runs before each page.
    bool print(const QString &printerName, QString *error = nullptr,
               const std::function<void(int, int)> &progress = {}) const;
};

// A PDF file written page by page as the pages come, so that a long report never holds
// more than the page being made. The file appears (atomically, for its owner only) when
// finish() succeeds; a file left unfinished, failed or without pages is never written, and
// an older file of that name stays as it was.
class PdfFile {
public:
    PdfFile(const QString &path, const PageSetup &page, const QString &title);
    ~PdfFile();
    PdfFile(const PdfFile &) = delete;
    PdfFile &operator=(const PdfFile &) = delete;

    // Paints the next page; the file is opened with the first. A failure is kept for finish().
    void add(const RenderedPage &page);
    // Closes and writes the file; false with a message when it failed or no page came.
    bool finish(QString *error = nullptr);
    int pageCount() const { return pages_; }

private:
    struct Output;
    bool open();
    QString writeFailure() const;

    QString path_;
    PageSetup page_;
    QString title_;
    std::unique_ptr<Output> out_;
    int pages_ = 0;
    QString error_;
};

class Report;

// What a before-print hook sees. Band hooks return false to leave the band out; element
// hooks may change the text or the picture, or return false to leave the element out.
struct PrintContext {
    Report &report;
    const Band &band;
    const Element *element = nullptr; // element hooks only
    int page = 0;                     // 1-based
    int recordNumber = 0;             // 1-based number of the current row, 0 before the first
    bool dataAtEnd = false;           // every row of the report's dataset has been printed
    QString text;                     // element hooks: the text about to print
    QImage image;                     // element hooks on pictures
};
using BeforePrint = std::function<bool(PrintContext &)>;

class Report {
public:
    Report() = default;
    explicit Report(ReportModel model) : model_(std::move(model)) {}

    // Loads a layout file; false with a message for the user when it cannot be used.
    bool load(const QString &path, QString *error = nullptr);
    bool save(const QString &path, QString *error = nullptr) const { return saveLayout(model_, path, error); }

    ReportModel &model() { return model_; }
    const ReportModel &model() const { return model_; }

    // Datasets by the names the model uses (letter case ignored). Not owned.
    void setDataSet(const QString &name, engine::DataSet *ds);
    engine::DataSet *dataSet(const QString &name) const;
    // The dataset that drives the detail band (the model's dataSet name).
    engine::DataSet *mainDataSet() const { return dataSet(model_.dataSet); }

    // ---- run-time changes by band or element name; false when no such name
    bool setEnabled(const QString &name, bool on);
    bool setCaption(const QString &elementName, const QString &text);
    bool setField(const QString &elementName, const QString &field);
    bool setImage(const QString &elementName, const QImage &image); // null image: back to file or field
    bool setBeforePrint(const QString &name, BeforePrint hook);
    // Folder that relative picture files are read from.
    void setPictureFolder(const QString &folder) { pictureFolder_ = folder; }

    // Whether the report's dataset has rows (a report without a dataset always has).
    bool hasData() const;

    // Generates the pages. Throws ReportError (unknown dataset or field and the like).
    Document run();
    // The same, handing each page to `out` in order as soon as it is complete and keeping
    // none of them: the document returned has no pages. Pages from the first that shows
    // the total of pages ("página X de Y") on are kept until the end, when the total is known.
    Document run(const std::function<void(RenderedPage &&)> &out);

    // Run and output in one step; false with a message on failure or when there is
    // nothing to print. The PDF is written page by page as the run makes them.
    bool exportPdf(const QString &path, QString *error = nullptr);
    bool print(const QString &printerName, QString *error = nullptr);

private:
    friend class Runner;
    ReportModel model_;
    QHash<QString, QPointer<engine::DataSet>> dataSets_;
    QHash<QString, BeforePrint> bandHooks_, elementHooks_;
    QHash<QString, QImage> images_;
    QString pictureFolder_;
};

// The message for the user of whatever a run threw: the report's or the database's own
// message, nothing for a silent abort (engine::Abort), the text of anything else.
QString runErrorMessage(const std::exception &e);

} // namespace reports
