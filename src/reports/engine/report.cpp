/*
 * Turns a ReportModel and the datasets registered on a Report into rendered pages. Runner::prepare
 * resolves the datasets, sorts the bands into lists by type, pairs group footers with their
 * headers, and checks every field and expression the elements read. Runner::run then walks the
 * report's dataset row by row: it copies the row's fields, closes and opens groups, adds to sums
 * and counts, and places the detail and sub-detail bands, with startPage and endPage adding
 * headers and footers around each page. Completed pages go to an optional callback unless a
 * "página X de Y" element forces them to wait for the total. Report is the public side: it holds
 * the model, datasets, images and hooks, and runs, exports or prints.
 */
#include "report.h"

#include "expression.h"
#include "textfit.h"
#include <functional>

#include "engine/dataset.h"
#include "engine/errors.h"
#include "engine/values.h"
#include "platform/privatefile.h"
#include "platform/printers.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>

namespace reports {

namespace {

// Dataset, field, band and element names are matched without regard to case; every hash below is
// keyed by the lower-cased name.
QString key(const QString &name) { return name.toLower(); }

bool isNumeric(engine::FieldType t)
{
    using engine::FieldType;
    // The field types that are formatted with number masks and that barcodes print as whole
    // numbers.
    return t == FieldType::Float || t == FieldType::Integer || t == FieldType::SmallInt || t == FieldType::AutoInc;
}

// Null or invalid values print as nothing. Numbers use the element's mask, else the field's
// display format; with neither, the plain text with its point turned into a comma (3.5 gives
// "3,5"). Dates, times and date-times have default patterns, and blobs print nothing.
QString formatValue(const QVariant &v, engine::FieldType type, const QString &mask, const QString &fieldFormat)
{
    using engine::FieldType;
    if (!v.isValid() || v.isNull())
        return QString();
    if (isNumeric(type)) {
        const QString m = mask.isEmpty() ? fieldFormat : mask;
        if (m.isEmpty()) {
            QString s = engine::valueToString(v);
            s.replace(QLatin1Char('.'), QLatin1Char(','));
            return s;
        }
        return engine::formatNumber(engine::valueToDouble(v), m);
    }
    switch (type) {
    case FieldType::Date:
        return engine::valueToDate(v).toString(mask.isEmpty() ? QStringLiteral("dd/MM/yyyy") : mask);
    case FieldType::Time:
        return engine::valueToTime(v).toString(mask.isEmpty() ? QStringLiteral("HH:mm") : mask);
    case FieldType::DateTime:
        return engine::valueToDateTime(v).toString(mask.isEmpty() ? QStringLiteral("dd/MM/yyyy HH:mm") : mask);
    case FieldType::Blob:
        return QString();
    default:
        return engine::valueToString(v);
    }
}

// Totals: without a mask, up to 15 significant digits with a decimal comma, so 1234.5 gives
// "1234,5" and a count of 3 gives "3".
QString formatAmount(double v, const QString &mask)
{
    if (mask.isEmpty()) {
        QString s = QString::number(v, 'g', 15);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    return engine::formatNumber(v, mask);
}

// A field's value as expressions see it: a number, a text, a date, true/false or blank.
QVariant expressionValue(const QVariant &v, engine::FieldType type)
{
    using engine::FieldType;
    if (!v.isValid() || v.isNull())
        return QVariant();
    if (isNumeric(type))
        return engine::valueToDouble(v);
    switch (type) {
    case FieldType::Date:
        return engine::valueToDate(v);
    case FieldType::DateTime:
        return engine::valueToDateTime(v);
    case FieldType::Time:
        // Times reach expressions as "HH:mm" text, not as time values; blobs reach them as blank.
        return engine::valueToTime(v).toString(QStringLiteral("HH:mm"));
    case FieldType::Boolean:
        return v.toBool();
    case FieldType::Blob:
        return QVariant();
    default:
        return engine::valueToString(v);
    }
}

// A marker put where the page total belongs while it is not yet known; run replaces it in every
// page once the last page is done.
const QString kPageTotal = QStringLiteral("\x01total\x01");

// Only a plain name, with no "/", "\\" or ":" and not "." or "..", so that joining it to the
// picture folder yields a file inside that folder.
bool isBarePictureName(const QString &name)
{
    return name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':'));
}

} // namespace

// ================================================================ runner

class Runner {
public:
    using PageOut = std::function<void(RenderedPage &&)>;
    // m_ refers to the report's own model. With no callback, every page stays in the Document that
    // run returns.
    Runner(Report &r, PageOut out = {}) : r_(r), m_(r.model_), out_(std::move(out)) {}
    Document run();

private:
    // One per group header, in model order, which is also the nesting order. The footer may be
    // missing; expr stays null when the report has no dataset.
    struct Group {
        const Band *header = nullptr;
        const Band *footer = nullptr;
        Expression expr;
    };
    // count is the rows added, or for a count of an expression the rows where it held.
    struct Agg {
        double sum = 0;
        int count = 0;
    };
    // height starts at the band's height and only grows, when an element reaches lower.
    struct Layout {
        QVector<PageItem> items; // relative to the band's top-left
        double height = 0;
    };

    void prepare();
    int snapField(const QString &name, const QString &context);
    bool isMain(const QString &dsName) const;
    QString effectiveDataSet(const Element &e, const Band &b) const;
    engine::DataSet *otherDataSet(const QString &name) const;
    engine::Field *liveField(const QString &dsName, const QString &field) const;
    QVariant fieldValue(const Element &e, const Band &b, engine::FieldType *type, QString *fmt);
    QString groupKey(const Group &g);
    // Parses an expression and checks the fields it reads (those of the report's dataset
    // are copied for each row); context names where it is for the message.
    Expression prepareExpression(const QString &text, const QString &dataSet, const QString &context);
    QVariant evaluate(const Expression &e, const QString &dataSet);
    void takeSnapshot();
    // A picture file, read once per run; a relative path is in the picture folder.
    QImage picture(const QString &path);
    QString picturePath(const QString &file) const;

    PrintContext context(const Band &b);
    bool bandAllowed(const Band &b);
    Layout layoutBand(const Band &b, double width);
    void layoutElement(const Band &b, int bandIndex, const Element &e, double width, Layout &out);
    void put(const Layout &l, double x, double y);
    void resetAggregates(const Band &b);
    void accumulate(const QString &dsKey);

    void startPage();
    void endPage(bool last);
    // Hands the pages held so far to the caller's output, when there is one.
    void sendPages();
    void flushRow();
    bool placeBand(const Band &b);
    void placeChildren(const Band &b);
    void placeDetail(const Band &b);
    void placeSubDetails(const Band &master);
    double bodyBottom() const;
    double printableWidth() const { return m_.page.sheetWidth() - m_.page.marginLeft - m_.page.marginRight; }

    Report &r_;
    ReportModel &m_;
    PageOut out_;
    // Pages stay in doc_ until they are sent; from the first that shows the total of pages
    // on, until the end.
    bool holdPages_ = false;
    Document doc_;
    engine::DataSet *main_ = nullptr;

    // the report's dataset: fields copied for each row
    QVector<engine::Field *> snapFields_;
    QHash<QString, int> snapIndex_;
    // The copied fields of the current and the previous row, in snapFields_ order; prev_ is what
    // group footers print, since they belong to the group that just ended.
    QVector<QVariant> cur_, prev_;
    const QVector<QVariant> *shown_ = &cur_; // the row bands print from

    QVector<Group> groups_;
    QVector<const Band *> titles_, pageHeaders_, columnHeaders_, details_, summaries_, pageFooters_;
    QHash<QString, QVector<const Band *>> children_, subDetails_;
    // Keyed by element address, which is why prepare makes the band storage stay put for the run.
    QHash<const Element *, Agg> aggs_;
    QHash<const Element *, Expression> exprs_;     // calculated elements, totals of expressions
    QHash<const Element *, QString> exprDataSets_; // the dataset their bare fields belong to
    // Lower-cased dataset name to the totals fed each time a row of that dataset is walked.
    QHash<QString, QVector<const Element *>> aggsByDataSet_;
    QHash<QString, QImage> pictureCache_;

    // 1-based once the first page has started; also the total of pages at the end.
    int pageNo_ = 0;
    int recordNo_ = 0;
    // Set before the summaries and the last group footers, and passed to hooks.
    bool dataAtEnd_ = false;
    bool pageOpen_ = false;
    double y_ = 0;
    double bodyTop_ = 0;
    // columns of the detail band
    int col_ = 0;
    double rowTop_ = 0;
    double rowHeight_ = 0;
    QDateTime started_;
};

// False whenever the report has no dataset, so no field is ever taken as one of its rows then.
bool Runner::isMain(const QString &dsName) const
{
    return main_ && dsName.compare(m_.dataSet, Qt::CaseInsensitive) == 0;
}

// An element's own dataset first, then a sub-detail band's, then the report's, which may be empty.
QString Runner::effectiveDataSet(const Element &e, const Band &b) const
{
    if (!e.dataSet.isEmpty())
        return e.dataSet;
    if (b.type == BandType::SubDetail)
        return b.dataSet;
    return m_.dataSet;
}

engine::DataSet *Runner::otherDataSet(const QString &name) const
{
    engine::DataSet *ds = r_.dataSet(name);
    if (!ds)
        throw ReportError(QStringLiteral("El informe usa el conjunto de datos «%1», que no está disponible.").arg(name));
    return ds;
}

// Opens the dataset on first use; the field returned reads the dataset's current record, not a
// copy.
engine::Field *Runner::liveField(const QString &dsName, const QString &field) const
{
    engine::DataSet *ds = otherDataSet(dsName);
    if (!ds->active())
        ds->open();
    engine::Field *f = ds->findField(field);
    if (!f)
        throw ReportError(QStringLiteral("El campo «%1» no existe en «%2».").arg(field, dsName));
    return f;
}

// Registers a field of the report's dataset once and returns its slot in snapFields_, cur_ and
// prev_; "Total" and "TOTAL" give the same slot. Unknown fields throw with the context in the
// message.
int Runner::snapField(const QString &name, const QString &context)
{
    const QString k = key(name);
    auto it = snapIndex_.find(k);
    if (it != snapIndex_.end())
        return *it;
    engine::Field *f = main_->findField(name);
    if (!f)
        throw ReportError(QStringLiteral("El campo «%1» (%2) no existe en «%3».").arg(name, context, m_.dataSet));
    snapFields_.append(f);
    snapIndex_.insert(k, int(snapFields_.size()) - 1);
    return int(snapFields_.size()) - 1;
}

void Runner::prepare()
{
    // QVector shares its storage between copies; detaching here gives m_.bands storage of its own
    // before any Band or Element address is taken below.
    m_.bands.detach(); // band and element addresses stay put during the run
    // No dataset name: a form that prints once without rows. A name with no registered dataset is
    // an error.
    main_ = m_.dataSet.isEmpty() ? nullptr : r_.dataSet(m_.dataSet);
    if (!m_.dataSet.isEmpty() && !main_)
        throw ReportError(
            QStringLiteral("El informe usa el conjunto de datos «%1», que no está disponible.").arg(m_.dataSet));
    if (main_ && !main_->active())
        main_->open();

    QHash<QString, const Band *> byName;
    for (const Band &b : m_.bands)
        byName.insert(key(b.name), &b);
    // The first detail band in model order is the master of sub-details that name no parent.
    const Band *firstDetail = nullptr;
    for (const Band &b : m_.bands)
        if (b.type == BandType::Detail && !firstDetail)
            firstDetail = &b;

    for (const Band &b : m_.bands) {
        switch (b.type) {
        case BandType::Title:
            titles_.append(&b);
            break;
        case BandType::PageHeader:
            pageHeaders_.append(&b);
            break;
        case BandType::ColumnHeader:
            columnHeaders_.append(&b);
            break;
        case BandType::GroupHeader: {
            Group g;
            g.header = &b;
            if (b.expression.trimmed().isEmpty())
                throw ReportError(QStringLiteral("El grupo «%1» no tiene expresión.").arg(b.name));
            if (main_) {
                // older layouts name the field alone, blanks and all
                const QString name = b.expression.trimmed();
                // When the trimmed text is an existing field whose name contains a blank, it is
                // read as that field directly instead of being parsed. Without a dataset, expr
                // stays null and the group never changes.
                if (main_->findField(name) && name.contains(QLatin1Char(' '))) {
                    snapField(name, QStringLiteral("grupo %1").arg(b.name));
                    g.expr = Expression::ofField({QString(), name});
                } else {
                    g.expr = prepareExpression(b.expression, m_.dataSet, QStringLiteral("grupo %1").arg(b.name));
                }
            }
            groups_.append(g);
            break;
        }
        case BandType::Detail:
            details_.append(&b);
            break;
        case BandType::SubDetail: {
            if (b.dataSet.isEmpty())
                throw ReportError(QStringLiteral("La banda «%1» no indica su conjunto de datos.").arg(b.name));
            // Called only for its check: a sub-detail whose dataset is not registered fails before
            // anything prints.
            otherDataSet(b.dataSet);
            const QString master = b.parent.isEmpty() && firstDetail ? firstDetail->name : b.parent;
            subDetails_[key(master)].append(&b);
            break;
        }
        case BandType::Child:
            // Children are filed under their parent's lower-cased name; the parent is not looked
            // up here.
            children_[key(b.parent)].append(&b);
            break;
        case BandType::GroupFooter:
            break;
        case BandType::Summary:
            summaries_.append(&b);
            break;
        case BandType::PageFooter:
            pageFooters_.append(&b);
            break;
        }
    }
    // A second pass, so a footer may come before its header in the model. Names compare without
    // case; when two footers name the same header, the later one is kept.
    for (const Band &b : m_.bands) {
        if (b.type != BandType::GroupFooter)
            continue;
        for (Group &g : groups_)
            if (g.header->name.compare(b.parent, Qt::CaseInsensitive) == 0)
                g.footer = &b;
    }

    // Fields of the report's dataset that the elements read; sums by their dataset.
    for (const Band &b : m_.bands) {
        for (const Element &e : b.elements) {
            const QString ds = effectiveDataSet(e, b);
            // A sum or count with an expression totals the expression; its field is then not read.
            const bool totalsExpression = (e.kind == ElementKind::Sum || e.kind == ElementKind::Count)
                                          && !e.expression.trimmed().isEmpty();
            const bool needsField = e.kind == ElementKind::Field || (e.kind == ElementKind::Sum && !totalsExpression) ||
                                    ((e.kind == ElementKind::Image || e.kind == ElementKind::Barcode) && !e.field.isEmpty());
            // Every sum and count gets a zero total, filed under its effective dataset so that
            // walking that dataset's rows feeds it.
            if (e.kind == ElementKind::Sum || e.kind == ElementKind::Count) {
                aggs_.insert(&e, Agg{});
                aggsByDataSet_[key(ds)].append(&e);
            }
            if (e.kind == ElementKind::Calculated || totalsExpression) {
                if (e.expression.trimmed().isEmpty())
                    throw ReportError(QStringLiteral("El elemento «%1» no tiene expresión.").arg(e.name));
                exprs_.insert(&e, prepareExpression(e.expression, ds, QStringLiteral("elemento %1").arg(e.name)));
                exprDataSets_.insert(&e, ds);
            }
            if (!needsField)
                continue;
            if (e.field.isEmpty())
                throw ReportError(QStringLiteral("El elemento «%1» no indica su campo.").arg(e.name));
            // A field of the report's dataset gets a slot copied for each row; a field of another
            // dataset is checked now; with no dataset at all the element is an error.
            if (isMain(ds))
                snapField(e.field, QStringLiteral("elemento %1").arg(e.name));
            else if (!ds.isEmpty())
                liveField(ds, e.field);
            else
                throw ReportError(
                    QStringLiteral("El elemento «%1» lee el campo «%2» pero el informe no tiene datos.").arg(e.name, e.field));
        }
    }
}

// Copies the current record's values of every registered field into cur_, in slot order.
void Runner::takeSnapshot()
{
    cur_.resize(snapFields_.size());
    for (int i = 0; i < snapFields_.size(); ++i)
        cur_[i] = snapFields_[i]->value();
}

QImage Runner::picture(const QString &path)
{
    // Failures are cached as null images too, so each path is read at most once per run.
    auto c = pictureCache_.find(path);
    if (c == pictureCache_.end())
        // only a file of data: a named pipe or a device would keep the reader waiting
        c = pictureCache_.insert(path, QFileInfo(path).isFile() ? QImage(path) : QImage());
    return *c;
}

QString Runner::picturePath(const QString &file) const
{
    // A relative name is taken inside the picture folder when one is set; absolute paths are used
    // as they are.
    if (QFileInfo(file).isRelative() && !r_.pictureFolder_.isEmpty())
        return QDir(r_.pictureFolder_).filePath(file);
    return file;
}

QString Runner::groupKey(const Group &g)
{
    // With no expression every row gives the same empty key, so the group's header prints only
    // once, on the first row.
    if (g.expr.isNull())
        return QString();
    const QVariant v = evaluate(g.expr, m_.dataSet);
    // the kind of value is part of the key: blank and "" are different groups only when
    // the values themselves differ
    return expressionText(v, QString());
}

// A parse error gets the context appended, as "message (grupo Clientes)". Each field read is then
// registered or checked against its own dataset prefix, else the dataset given.
Expression Runner::prepareExpression(const QString &text, const QString &dataSet, const QString &context)
{
    Expression e;
    try {
        e = Expression::parse(text);
    } catch (const ReportError &error) {
        throw ReportError(QStringLiteral("%1 (%2)").arg(error.message(), context));
    }
    for (const FieldRef &f : e.fields()) {
        const QString ds = f.dataSet.isEmpty() ? dataSet : f.dataSet;
        if (isMain(ds))
            snapField(f.field, context);
        else if (!ds.isEmpty())
            liveField(ds, f.field);
        else
            throw ReportError(
                QStringLiteral("La expresión «%1» (%2) lee el campo «%3» pero el informe no tiene datos.").arg(text, context, f.field));
    }
    return e;
}

QVariant Runner::evaluate(const Expression &e, const QString &dataSet)
{
    // Fields of the report's dataset come from shown_, the current row or, while group footers
    // print, the previous one; an unregistered one is blank. Other datasets are read live, and one
    // in browse state that is empty or past its end gives blank.
    return e.evaluate([&](const FieldRef &f) -> QVariant {
        const QString ds = f.dataSet.isEmpty() ? dataSet : f.dataSet;
        if (isMain(ds)) {
            const int i = snapIndex_.value(key(f.field), -1);
            engine::Field *field = snapFields_.value(i);
            return field ? expressionValue(shown_->value(i), field->type()) : QVariant();
        }
        engine::Field *field = liveField(ds, f.field);
        engine::DataSet &d = field->dataSet();
        if (d.state() == engine::State::Browse && (d.isEmpty() || d.eof()))
            return QVariant();
        return expressionValue(field->value(), field->type());
    });
}

QVariant Runner::fieldValue(const Element &e, const Band &b, engine::FieldType *type, QString *fmt)
{
    // Same rule as evaluate, but also returns the field's type and display format for formatting;
    // a field of the report's dataset was registered in prepare.
    const QString ds = effectiveDataSet(e, b);
    if (isMain(ds)) {
        const int i = snapIndex_.value(key(e.field), -1);
        engine::Field *f = snapFields_.value(i);
        *type = f->type();
        *fmt = f->displayFormat;
        return shown_->value(i);
    }
    engine::Field *f = liveField(ds, e.field);
    *type = f->type();
    *fmt = f->displayFormat;
    engine::DataSet &d = f->dataSet();
    if (d.state() == engine::State::Browse && (d.isEmpty() || d.eof()))
        return QVariant();
    return f->value();
}

// Called once per walked row of a dataset, before that row's bands print, so a total shown on the
// detail already includes its own row.
void Runner::accumulate(const QString &dsKey)
{
    const auto it = aggsByDataSet_.constFind(dsKey);
    if (it == aggsByDataSet_.constEnd())
        return;
    for (const Element *e : *it) {
        Agg &a = aggs_[e];
        const auto expr = exprs_.constFind(e);
        if (expr != exprs_.constEnd()) {
            // a total of an expression: sums add its value, counts take the rows where it holds
            const QVariant v = evaluate(*expr, exprDataSets_.value(e));
            // A sum of an expression also counts its rows; a count of one counts only the rows
            // where the value is true.
            if (e->kind == ElementKind::Sum) {
                ++a.count;
                a.sum += expressionNumber(v);
            } else if (expressionTruth(v)) {
                ++a.count;
            }
            continue;
        }
        ++a.count;
        if (e->kind == ElementKind::Sum) {
            double v = 0;
            // A plain sum over the report's dataset reads the copied row; any other dataset's
            // field is read live as a float.
            if (main_ && dsKey == key(m_.dataSet))
                v = engine::valueToDouble(cur_.value(snapIndex_.value(key(e->field), -1)));
            else
                v = liveField(e->dataSet.isEmpty() ? dsKey : e->dataSet, e->field)->asFloat();
            a.sum += v;
        }
    }
}

// After a band prints, its own totals marked to reset start again at zero; a sum in a group footer
// thus shows each group's total and then restarts.
void Runner::resetAggregates(const Band &b)
{
    for (const Element &e : b.elements)
        if ((e.kind == ElementKind::Sum || e.kind == ElementKind::Count) && e.resetAfterPrint)
            aggs_[&e] = Agg{};
}

// What a hook sees: the page number, the row number and whether the rows are done, as they are
// right now.
PrintContext Runner::context(const Band &b)
{
    PrintContext c{r_, b};
    c.page = pageNo_;
    c.recordNumber = recordNo_;
    c.dataAtEnd = dataAtEnd_;
    return c;
}

// Disabled bands never print; otherwise a band's hook, if any, decides, and it is asked each time
// the band is about to print.
bool Runner::bandAllowed(const Band &b)
{
    if (!b.enabled)
        return false;
    const auto it = r_.bandHooks_.constFind(key(b.name));
    if (it == r_.bandHooks_.constEnd() || !*it)
        return true;
    PrintContext c = context(b);
    return (*it)(c);
}

// Builds one page item from an element, relative to its band. The text or picture is worked out
// from the element's kind, an element hook may change or drop it, and text items are then sized.
// Disabled elements add nothing.
void Runner::layoutElement(const Band &b, int bandIndex, const Element &e, double width, Layout &out)
{
    if (!e.enabled)
        return;
    PageItem it;
    it.band = bandIndex;
    it.rect = QRectF(e.x, e.y, e.width, e.height);
    it.font = e.font;
    it.align = e.align;
    it.valign = e.valign;
    it.wordWrap = e.wordWrap;
    it.frame = e.frame;
    it.penWidth = e.penWidth;
    it.penColor = e.penColor;
    it.fillColor = e.fillColor;
    it.keepAspect = e.keepAspect;

    QString text;
    QImage image;
    QString barcodeData;
    // Decides below whether the text gets the number fitting.
    bool numeric = false; // the value printed is a number
    switch (e.kind) {
    case ElementKind::Text:
        text = e.text;
        break;
    case ElementKind::Field: {
        engine::FieldType t;
        QString fmt;
        const QVariant v = fieldValue(e, b, &t, &fmt);
        text = e.text + formatValue(v, t, e.mask, fmt);
        numeric = isNumeric(t);
        break;
    }
    case ElementKind::Sum:
        text = e.text + formatAmount(aggs_.value(&e).sum, e.mask);
        numeric = true;
        break;
    case ElementKind::Calculated: {
        const QVariant v = evaluate(exprs_.value(&e), exprDataSets_.value(&e));
        text = e.text + expressionText(v, e.mask);
        // A calculated value is treated as a number only when the expression yields a double.
        numeric = v.typeId() == QMetaType::Double;
        break;
    }
    case ElementKind::Count:
        text = e.text + formatAmount(aggs_.value(&e).count, e.mask);
        numeric = true;
        break;
    case ElementKind::System:
        switch (e.system) {
        case SystemData::Date:
            // System date and time come from the run's start, so every page shows the same moment.
            text = e.text + started_.date().toString(QStringLiteral("dd/MM/yyyy"));
            break;
        case SystemData::Time:
            text = e.text + started_.time().toString(QStringLiteral("HH:mm"));
            break;
        case SystemData::DateTime:
            text = e.text + started_.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
            break;
        case SystemData::PageNumber:
            text = e.text + QString::number(pageNo_);
            break;
        case SystemData::PageOfPages:
            // The total is left as the marker; from here on pages are held until run knows the
            // total.
            text = e.text + QString::number(pageNo_) + QStringLiteral(" de ") + kPageTotal;
            holdPages_ = true;
            break;
        case SystemData::Title:
            text = e.text + m_.title;
            break;
        case SystemData::RecordNumber:
            text = e.text + QString::number(recordNo_);
            break;
        }
        break;
    case ElementKind::Image: {
        // A picture set on the report by setImage wins over the field and the element's file.
        image = r_.images_.value(key(e.name));
        if (!image.isNull())
            break;
        if (!e.field.isEmpty()) {
            engine::FieldType t;
            QString fmt;
            const QVariant v = fieldValue(e, b, &t, &fmt);
            // A blob field is decoded as an image; an empty blob leaves no picture, and the
            // element's own file is not tried then.
            if (t == engine::FieldType::Blob) {
                const QByteArray bytes = v.toByteArray();
                if (!bytes.isEmpty())
                    image = QImage::fromData(bytes);
                break;
            }
            // a text field names the picture: a bare file name in the picture folder, as
            // the photographs are kept; a path of any other form is not followed
            const QString name = engine::valueToString(v).trimmed();
            if (!name.isEmpty() && isBarePictureName(name) && !r_.pictureFolder_.isEmpty())
                image = picture(QDir(r_.pictureFolder_).filePath(name));
            // the element's own file stands for a missing one ("sinimg.jpg")
            if (image.isNull() && !e.text.isEmpty())
                image = picture(picturePath(e.text));
        } else if (!e.text.isEmpty()) {
            image = picture(picturePath(e.text));
        }
        break;
    }
    case ElementKind::Barcode:
        if (!e.field.isEmpty()) {
            engine::FieldType t;
            QString fmt;
            const QVariant v = fieldValue(e, b, &t, &fmt);
            // Numeric data becomes whole digits, rounded: 12345.0 gives "12345" and 12.6 gives
            // "13".
            barcodeData = isNumeric(t) ? QString::number(engine::valueToDouble(v), 'f', 0) : engine::valueToString(v);
        } else {
            barcodeData = e.text;
        }
        // The barcode data is offered to a hook as the text, and the text it leaves becomes the
        // data.
        text = barcodeData;
        break;
    case ElementKind::Shape:
        break;
    }

    const auto hook = r_.elementHooks_.constFind(key(e.name));
    if (hook != r_.elementHooks_.constEnd() && *hook) {
        PrintContext c = context(b);
        c.element = &e;
        c.text = text;
        c.image = image;
        // A hook returning false drops the element from this printing of the band.
        if (!(*hook)(c))
            return;
        text = c.text;
        image = c.image;
        if (e.kind == ElementKind::Barcode)
            barcodeData = c.text;
    }

    switch (e.kind) {
    case ElementKind::Shape:
        it.kind = PageItem::Kind::Shape;
        it.shape = e.shape;
        break;
    case ElementKind::Image:
        // Without a picture nothing is placed and the band's height is unaffected.
        if (image.isNull())
            return;
        it.kind = PageItem::Kind::Image;
        it.image = image;
        break;
    case ElementKind::Barcode:
        it.kind = PageItem::Kind::Barcode;
        it.barcode = std::make_shared<BarcodeShape>(encodeBarcode(e.barcode, barcodeData, e.showText));
        if (!it.barcode->ok()) {
            // Shown in place of the symbol so the wrong data can be seen and fixed.
            it.kind = PageItem::Kind::Text;
            it.text = it.barcode->error;
            it.font.color = QColor(Qt::red);
            it.font.size = std::min(it.font.size, 7.0);
            it.wordWrap = true;
            it.barcode.reset();
        }
        break;
    default:
        it.kind = PageItem::Kind::Text;
        it.text = text;
        if (e.autoSize || (e.wordWrap && e.stretch)) {
            if (e.autoSize && !e.wordWrap) {
                // The width is measured with "999" in place of the page total, leaving room for up
                // to three digits, plus 0.5 mm. Right alignment keeps the right edge, centring
                // keeps the centre and left keeps the left edge; the height is at least one line.
                const double w = textWidthMm(text.contains(kPageTotal)
                                                 ? QString(text).replace(kPageTotal, QStringLiteral("999"))
                                                 : text,
                                             e.font) + 0.5;
                if (e.align == HAlign::Right)
                    it.rect.setLeft(it.rect.right() - w);
                else if (e.align == HAlign::Center)
                    it.rect = QRectF(it.rect.center().x() - w / 2, it.rect.top(), w, it.rect.height());
                else
                    it.rect.setWidth(w);
                it.rect.setHeight(std::max(it.rect.height(), lineHeightMm(e.font)));
            }
            if (e.wordWrap && e.stretch)
                it.rect.setHeight(std::max(it.rect.height(), wrappedHeightMm(text, e.font, it.rect.width()) + 0.3));
        } else if (!e.wordWrap && (numeric || looksLikeNumber(text))) {
            // a number never loses digits at the element's edge
            const FittedText fit = fitNumber(text, e.font, it.rect.width());
            // The fitted text and font size replace the element's for this item only.
            it.text = fit.text;
            it.font.size = fit.size;
            it.number = true;
        }
        break;
    }
    Q_UNUSED(width);
    // The band's layout grows to the lowest element, so a stretched element makes the band taller.
    out.height = std::max(out.height, it.rect.bottom());
    out.items.append(std::move(it));
}

Runner::Layout Runner::layoutBand(const Band &b, double width)
{
    Layout l;
    l.height = b.height;
    // The band's position in the model; run uses it at the end to find the items of page headers.
    const int index = int(&b - m_.bands.constData());
    for (const Element &e : b.elements)
        layoutElement(b, index, e, width, l);
    return l;
}

void Runner::put(const Layout &l, double x, double y)
{
    // Items are copied onto the newest page, moved from band coordinates to page coordinates.
    RenderedPage &page = doc_.pages.last();
    for (PageItem it : l.items) {
        it.rect.translate(x, y);
        page.items.append(std::move(it));
    }
}

double Runner::bodyBottom() const
{
    // Every enabled footer's height is reserved, including those left out on the first or last
    // page. On A4 with a 10 mm margin and one 8 mm footer the body ends at 297 - 10 - 8 = 279 mm.
    double footer = 0;
    for (const Band *b : pageFooters_)
        if (b->enabled)
            footer += b->height;
    return m_.page.sheetHeight() - m_.page.marginBottom - footer;
}

void Runner::sendPages()
{
    if (!out_)
        return;
    // Pages are moved into the callback and dropped from doc_; with no callback they all stay.
    for (RenderedPage &p : doc_.pages)
        out_(std::move(p));
    doc_.pages.clear();
}

void Runner::startPage()
{
    // the pages before this one are complete: none of them is the last
    if (!holdPages_)
        sendPages();
    doc_.pages.append(RenderedPage{});
    ++pageNo_;
    pageOpen_ = true;
    y_ = m_.page.marginTop;
    col_ = 0;
    rowHeight_ = 0;
    const double w = printableWidth();
    // a header band, then the child bands that follow it
    std::function<void(const Band *)> header = [&](const Band *b) {
        if (!bandAllowed(*b))
            return;
        const Layout l = layoutBand(*b, w);
        put(l, m_.page.marginLeft, y_);
        y_ += l.height;
        resetAggregates(*b);
        for (const Band *child : children_.value(key(b->name)))
            header(child);
    };
    // Page headers come first, then the title on page 1 only, then column headers; where they end
    // is the top of the body.
    for (const Band *b : pageHeaders_)
        if (pageNo_ > 1 || b->printOnFirstPage)
            header(b);
    if (pageNo_ == 1)
        for (const Band *b : titles_)
            header(b);
    for (const Band *b : columnHeaders_)
        header(b);
    bodyTop_ = y_;
}

void Runner::endPage(bool last)
{
    // Closes a half-filled row of labels first, so nothing is left pending across the page break.
    flushRow();
    double y = bodyBottom();
    const double w = printableWidth();
    for (const Band *b : pageFooters_) {
        if (!b->enabled)
            continue;
        // A footer left out still takes its height, so the remaining footers stay where they would
        // be.
        if ((pageNo_ == 1 && !b->printOnFirstPage) || (last && !b->printOnLastPage)) {
            y += b->height;
            continue;
        }
        if (bandAllowed(*b)) {
            const Layout l = layoutBand(*b, w);
            put(l, m_.page.marginLeft, y);
            resetAggregates(*b);
        }
        y += b->height;
    }
    pageOpen_ = false;
}

void Runner::flushRow()
{
    // Moves below the tallest cell of a row of labels that was left part-filled.
    if (col_ > 0) {
        y_ = rowTop_ + rowHeight_;
        col_ = 0;
        rowHeight_ = 0;
    }
}

bool Runner::placeBand(const Band &b)
{
    if (!b.enabled) {
        // a switched-off band's children still follow each of its rows
        placeChildren(b);
        return false;
    }
    // Returns whether the band printed; a band stopped by its hook prints no children.
    if (!bandAllowed(b))
        return false;
    if (!pageOpen_)
        startPage();
    flushRow();
    Layout l = layoutBand(b, printableWidth());
    // A new page only when the band does not fit and the body already holds something, so a band
    // taller than the whole body is placed anyway rather than breaking page after page.
    if (y_ + l.height > bodyBottom() + 1e-6 && y_ > bodyTop_ + 1e-6) {
        endPage(false);
        startPage();
        // Bands with system data are laid out again, so page numbers show the new page.
        const bool pageDependent = std::any_of(b.elements.begin(), b.elements.end(),
                                               [](const Element &e) { return e.kind == ElementKind::System; });
        if (pageDependent)
            l = layoutBand(b, printableWidth()); // page numbers of the new page
    }
    put(l, m_.page.marginLeft, y_);
    y_ += l.height;
    resetAggregates(b);
    placeChildren(b);
    return true;
}

void Runner::placeChildren(const Band &b)
{
    const auto it = children_.constFind(key(b.name));
    if (it == children_.constEnd())
        return;
    for (const Band *c : *it)
        placeBand(*c);
}

void Runner::placeDetail(const Band &b)
{
    // One column: the band prints as usual, then the sub-details of this row.
    const int columns = std::max(1, m_.page.columns);
    if (columns == 1) {
        placeBand(b);
        placeSubDetails(b);
        return;
    }
    // Labels: the detail band and its children make one cell; cells go across, then down.
    if (!bandAllowed(b))
        return;
    if (!pageOpen_)
        startPage();
    // Each label's width: 190 mm printable, 3 columns and a 5 mm gap give (190 - 10) / 3 = 60 mm.
    const double colWidth = (printableWidth() - (columns - 1) * m_.page.columnGap) / columns;
    Layout cell = layoutBand(b, colWidth);
    QVector<const Band *> placed{&b};
    const auto kids = children_.value(key(b.name));
    // Allowed children are stacked under the band inside the same cell, and their totals reset
    // with it.
    for (const Band *c : kids) {
        if (!bandAllowed(*c))
            continue;
        Layout l = layoutBand(*c, colWidth);
        for (PageItem &it : l.items)
            it.rect.translate(0, cell.height);
        cell.items += l.items;
        cell.height += l.height;
        placed.append(c);
    }
    // The page break is decided only at the start of a row; later cells share that row's top.
    if (col_ == 0) {
        if (y_ + cell.height > bodyBottom() + 1e-6 && y_ > bodyTop_ + 1e-6) {
            endPage(false);
            startPage();
        }
        rowTop_ = y_;
        rowHeight_ = 0;
    }
    put(cell, m_.page.marginLeft + col_ * (colWidth + m_.page.columnGap), rowTop_);
    rowHeight_ = std::max(rowHeight_, cell.height);
    for (const Band *p : placed)
        resetAggregates(*p);
    // A full row moves y_ below its tallest cell and starts the next row at column 0.
    if (++col_ == columns)
        flushRow();
}

void Runner::placeSubDetails(const Band &master)
{
    // For each master row, every record of each linked dataset is walked, recursing into
    // sub-details of sub-details, and the dataset is then put back on its record.
    const auto it = subDetails_.constFind(key(master.name));
    if (it == subDetails_.constEnd())
        return;
    for (const Band *sb : *it) {
        if (!sb->enabled)
            continue;
        engine::DataSet *ds = otherDataSet(sb->dataSet);
        if (!ds->active())
            ds->open();
        const int saved = ds->recNo();
        // Controls stay disabled during the walk and are enabled again even when a band throws.
        ds->disableControls();
        try {
            for (ds->first(); !ds->eof(); ds->next()) {
                accumulate(key(sb->dataSet));
                placeBand(*sb);
                placeSubDetails(*sb);
            }
        } catch (...) {
            ds->enableControls();
            throw;
        }
        // A negative record number means there is no record to return to.
        if (saved >= 0)
            ds->setRecNo(saved);
        ds->enableControls();
    }
}

Document Runner::run()
{
    // Taken once, so every date, time and page shows the same start time.
    started_ = QDateTime::currentDateTime();
    prepare();
    doc_.page = m_.page;
    doc_.title = m_.title;

    if (!main_) {
        // A form without rows: the detail prints once.
        startPage();
        for (const Band *d : details_)
            placeDetail(*d);
        dataAtEnd_ = true;
        for (const Band *s : summaries_)
            placeBand(*s);
        endPage(true);
    } else {
        const bool hasSubDetails = !subDetails_.isEmpty();
        const int saved = main_->recNo();
        main_->disableControls();
        // On every way out, early returns and exceptions included, puts the dataset back on its
        // starting record and enables its controls; an error while repositioning is swallowed so
        // the controls are still enabled.
        struct Restore {
            engine::DataSet *ds;
            int pos;
            ~Restore()
            {
                try {
                    if (pos >= 0 && ds->active())
                        ds->setRecNo(pos);
                } catch (...) {
                }
                ds->enableControls();
            }
        } restore{main_, saved};

        main_->first();
        // No rows and no printIfEmpty: a document with no pages, which callers report as no
        // information.
        if (main_->eof() && !m_.printIfEmpty)
            return std::move(doc_);
        // the first page's headers show the first row, as every later page shows its own
        if (!main_->eof())
            takeSnapshot();
        startPage();
        QVector<QString> keys(groups_.size());
        bool firstRow = true;
        const QString mainKey = key(m_.dataSet);
        while (!main_->eof()) {
            if (hasSubDetails) {
                // Linked datasets follow the master only while its controls are enabled.
                main_->enableControls();
                main_->disableControls();
            }
            takeSnapshot();
            ++recordNo_;
            QVector<QString> now(groups_.size());
            for (int i = 0; i < groups_.size(); ++i)
                now[i] = groupKey(groups_[i]);
            // Level is the outermost group whose key changed, or the number of groups when none
            // did. With groups A, B, C and a change at B, level is 1: the footers of C then B
            // print with the previous row's values, then the headers of B and C.
            int level = 0;
            if (!firstRow) {
                level = int(groups_.size());
                for (int i = 0; i < groups_.size(); ++i)
                    if (now[i] != keys[i]) {
                        level = i;
                        break;
                    }
                shown_ = &prev_;
                for (int i = int(groups_.size()) - 1; i >= level; --i)
                    if (groups_[i].footer)
                        placeBand(*groups_[i].footer);
                shown_ = &cur_;
            }
            for (int i = level; i < groups_.size(); ++i) {
                const Band &h = *groups_[i].header;
                // Not on the first row, so the first group does not leave a blank page.
                if (h.forceNewPage && !firstRow && h.enabled) {
                    if (pageOpen_)
                        endPage(false);
                    startPage();
                }
                placeBand(h);
            }
            // Before the detail, so totals shown on it include this row.
            accumulate(mainKey);
            for (const Band *d : details_)
                placeDetail(*d);
            prev_ = cur_;
            keys = now;
            firstRow = false;
            main_->next();
        }
        doc_.rowCount = recordNo_;
        dataAtEnd_ = true;
        if (!firstRow) {
            // The dataset is past its end here, so the last row's copy is made current for the
            // closing footers.
            cur_ = prev_;
            for (int i = int(groups_.size()) - 1; i >= 0; --i)
                if (groups_[i].footer)
                    placeBand(*groups_[i].footer);
        }
        // The summaries need an open page.
        if (!pageOpen_)
            startPage();
        for (const Band *s : summaries_)
            placeBand(*s);
        endPage(true);
    }

    // Page headers that must not show on the last page; the total of "página X de Y".
    if (pageNo_ > 1 && !doc_.pages.isEmpty()) {
        QVector<PageItem> &items = doc_.pages.last().items;
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const PageItem &it) {
                                       const Band &b = m_.bands.at(it.band);
                                       return b.type == BandType::PageHeader && !b.printOnLastPage;
                                   }),
                    items.end());
    }
    const QString total = QString::number(pageNo_);
    // Pages holding the marker were kept back, so every one of them is still here to receive the
    // total.
    for (RenderedPage &p : doc_.pages)
        for (PageItem &it : p.items)
            if (it.kind == PageItem::Kind::Text && it.text.contains(kPageTotal))
                it.text.replace(kPageTotal, total);
    sendPages();
    return std::move(doc_);
}

// ================================================================ report

bool Report::load(const QString &path, QString *error)
{
    // On failure the previous model is kept and error says why.
    auto m = loadLayout(path, error);
    if (!m)
        return false;
    model_ = std::move(*m);
    return true;
}

// Stored under the lower-cased name; a later call with the same name replaces the dataset.
void Report::setDataSet(const QString &name, engine::DataSet *ds) { dataSets_.insert(key(name), ds); }

engine::DataSet *Report::dataSet(const QString &name) const { return dataSets_.value(key(name)).data(); }

bool Report::setEnabled(const QString &name, bool on)
{
    // Bands are searched before elements, so a band and an element sharing a name resolve to the
    // band.
    if (Band *b = model_.findBand(name)) {
        b->enabled = on;
        return true;
    }
    if (Element *e = model_.findElement(name)) {
        e->enabled = on;
        return true;
    }
    return false;
}

bool Report::setCaption(const QString &elementName, const QString &text)
{
    Element *e = model_.findElement(elementName);
    if (!e)
        return false;
    e->text = text;
    return true;
}

bool Report::setField(const QString &elementName, const QString &field)
{
    Element *e = model_.findElement(elementName);
    if (!e)
        return false;
    e->field = field;
    return true;
}

bool Report::setImage(const QString &elementName, const QImage &image)
{
    if (!model_.findElement(elementName))
        return false;
    // A null image removes the override, so the element goes back to its field or file.
    if (image.isNull())
        images_.remove(key(elementName));
    else
        images_.insert(key(elementName), image);
    return true;
}

// Same order as setEnabled: a band of that name takes the hook before an element. A new hook
// replaces the old one.
bool Report::setBeforePrint(const QString &name, BeforePrint hook)
{
    if (model_.findBand(name)) {
        bandHooks_.insert(key(name), std::move(hook));
        return true;
    }
    if (model_.findElement(name)) {
        elementHooks_.insert(key(name), std::move(hook));
        return true;
    }
    return false;
}

bool Report::hasData() const
{
    // A report without a dataset prints once as a form, so it always has data.
    if (model_.dataSet.isEmpty())
        return true;
    engine::DataSet *ds = mainDataSet();
    if (!ds)
        return false;
    if (!ds->active())
        ds->open();
    return !ds->isEmpty();
}

Document Report::run()
{
    Runner runner(*this);
    return runner.run();
}

// Pages go to out as they complete; the Document returned keeps only the pages not handed on.
Document Report::run(const std::function<void(RenderedPage &&)> &out)
{
    Runner runner(*this, out);
    return runner.run();
}

bool Report::exportPdf(const QString &path, QString *error)
{
    try {
        // Pages are streamed into the file as they come, so they need not all stay in memory
        // unless held for the page total.
        PdfFile pdf(path, model_.page, model_.title);
        run([&pdf](RenderedPage &&page) { pdf.add(page); });
        if (pdf.pageCount() == 0) {
            if (error)
                *error = QStringLiteral("No hay información para el informe «%1».").arg(model_.title);
            return false;
        }
        return pdf.finish(error);
    } catch (const std::exception &e) {
        if (error)
            *error = runErrorMessage(e);
        return false;
    }
}

bool Report::print(const QString &printerName, QString *error)
{
    try {
        // The whole document is built in memory and then printed.
        const Document doc = run();
        if (doc.isEmpty()) {
            if (error)
                *error = QStringLiteral("No hay información para el informe «%1».").arg(model_.title);
            return false;
        }
        return doc.print(printerName, error);
    } catch (const std::exception &e) {
        if (error)
            *error = runErrorMessage(e);
        return false;
    }
}

QString runErrorMessage(const std::exception &e)
{
    // Report and database errors keep their messages; an abort gives an empty message, as a cancel
    // does; anything else uses what() decoded from the local 8-bit encoding.
    if (const auto *r = dynamic_cast<const ReportError *>(&e))
        return r->message();
    if (const auto *d = dynamic_cast<const engine::DbError *>(&e))
        return d->message();
    if (dynamic_cast<const engine::Abort *>(&e))
        return QString();
    return QString::fromLocal8Bit(e.what());
}

} // namespace reports
