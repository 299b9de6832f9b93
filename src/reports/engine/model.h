#pragma once
// The report model: page, bands and elements, measured in millimetres. Both the fixed
// report forms and the layouts users keep as files are described with it. A model names
// datasets and fields only; it never holds SQL or scripts.

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QVector>
#include <optional>
#include <stdexcept>

namespace reports {

// Errors of the report engine; the message is for the user, in Spanish.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString &message() const { return message_; }

private:
    QString message_;
};

enum class Paper { A4, Letter, Custom };
enum class Orientation { Portrait, Landscape };

struct PageSetup {
    Paper paper = Paper::A4;
    double width = 210;  // custom paper only, millimetres
    double height = 297; // custom paper only
    Orientation orientation = Orientation::Portrait;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    int columns = 1;       // detail bands across the page (labels)
    double columnGap = 0;  // between two columns

    // The sheet as drawn, orientation applied.
    double sheetWidth() const;
    double sheetHeight() const;
    // Paper size before orientation.
    double paperWidth() const;
    double paperHeight() const;

    bool operator==(const PageSetup &) const = default;
};

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = QColor(Qt::black);

    bool operator==(const FontSpec &) const = default;
};

enum class ElementKind {
    Text,    // static caption
    Field,   // a field of a dataset
    Sum,     // sum of a numeric field over the rows printed since the last reset
    Count,   // number of rows printed since the last reset
    System,  // date, time, page number, "página X de Y", title
    Image,   // a picture file, a blob field or a picture set while printing
    Shape,   // lines, boxes, ellipses
    Barcode, // Code 128 or EAN-13 drawn from a field or a fixed text
    Calculated, // the value of an expression over the row's fields
};

enum class SystemData { Date, Time, DateTime, PageNumber, PageOfPages, Title, RecordNumber };
enum class ShapeKind { Rectangle, RoundedRectangle, Ellipse, HorizontalLine, VerticalLine, DiagonalDown, DiagonalUp };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
enum class BarcodeType { Code128, Ean13 };

struct Element {
    QString name;
    ElementKind kind = ElementKind::Text;
    double x = 0, y = 0, width = 30, height = 5; // relative to the band

    QString text;    // caption; prefix of system data; fixed barcode data; picture file (with a
                     // text field: the file shown when the one the field names is missing)
    QString dataSet; // empty: the band's dataset (the report's, or a sub-detail's own)
    QString field;   // field, summed field, barcode data field; a picture's blob field, or its
                     // text field naming a file (bare name) in the picture folder
    QString mask;    // "#,0.00", "#,0", "0.00" for numbers; "dd/MM/yy" and the like for dates
    QString expression; // calculated elements: what they show; sums and counts: what they total
                        // (in place of the field; a count takes the rows where it holds)
    SystemData system = SystemData::Date;
    bool resetAfterPrint = true; // sums and counts start again after their band prints

    FontSpec font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool autoSize = false; // width follows the text
    bool wordWrap = false;
    bool stretch = false;  // with word wrap: the height (and the band's) grows to fit
    bool frame = false;    // a thin box around the element

    ShapeKind shape = ShapeKind::Rectangle;
    double penWidth = 0.2; // millimetres
    QColor penColor = QColor(Qt::black);
    QColor fillColor;      // invalid: not filled

    bool keepAspect = true; // pictures

    BarcodeType barcode = BarcodeType::Code128;
    bool showText = true;

    bool enabled = true;

    bool operator==(const Element &) const = default;
};

enum class BandType {
    Title,        // once, at the start of the report
    PageHeader,
    ColumnHeader, // under the page header on every page
    GroupHeader,  // when the group's expression changes (groups nest in model order)
    Detail,       // once per row of the report's dataset
    SubDetail,    // once per row of a linked dataset, after its master band
    Child,        // right after its parent band, whenever the parent prints
    GroupFooter,  // after the last row of its group (parent = the group header)
    Summary,      // once, at the end
    PageFooter,
};

struct Band {
    QString name;
    BandType type = BandType::Detail;
    double height = 6;
    bool enabled = true;
    QString expression; // group header: a field name or copy(field,start,length)
    QString parent;     // child: its band; group footer: its group header; sub-detail: its master band
    QString dataSet;    // sub-detail: the linked dataset walked for each master row
    bool forceNewPage = false;     // group header: every group on a new page
    bool printOnFirstPage = true;  // page header and footer
    bool printOnLastPage = true;   // page header and footer
    QVector<Element> elements;

    bool operator==(const Band &) const = default;
};

struct ReportModel {
    QString title;
    QString dataSet; // the dataset whose rows drive the detail band
    PageSetup page;
    bool printIfEmpty = false; // print headers and summary when the dataset has no rows
    QVector<Band> bands;

    Band *findBand(const QString &name);
    const Band *findBand(const QString &name) const;
    Element *findElement(const QString &name);
    const Element *findElement(const QString &name) const;

    bool operator==(const ReportModel &) const = default;
};

// ---- layout files: JSON with a format mark, a version and a title.
QByteArray toJson(const ReportModel &model);
// Throws ReportError with a message for the user when the text is not a layout of ours.
ReportModel fromJson(const QByteArray &data, const QString &fileName = QString());

// Writes the layout atomically; on failure returns false with a message in *error and
// leaves any previous file as it was.
bool saveLayout(const ReportModel &model, const QString &path, QString *error = nullptr);
// Reads a layout; a missing, foreign or damaged file gives nullopt and a message.
std::optional<ReportModel> loadLayout(const QString &path, QString *error = nullptr);
// The title stored in a layout file; empty when the file cannot be read.
QString readLayoutTitle(const QString &path);

QString bandTypeName(BandType t);

// One element as the layout files keep it (the designer's clipboard uses the same form).
QJsonObject elementToJson(const Element &e);
// Throws ReportError when the object is not a valid element.
Element elementFromJson(const QJsonObject &o);

} // namespace reports
