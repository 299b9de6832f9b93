/*
 * Draws a layout document as a page of bands in print order, each band a caption strip above its
 * body, with a draggable lower edge and element boxes placed in millimetres from the band's
 * top-left corner. The whole scene is rebuilt from the document on each change, and the selection
 * is carried across by name. Mouse moves and resizes of boxes, drags of band edges, and drops of
 * fields or element kinds become document calls or signals. Document calls run queued after the
 * mouse event ends, and a refused change rebuilds the scene to put the items back. The order in
 * which elements were selected is kept apart from Qt's selection, in order_.
 */
#include "designscene.h"

#include <QCursor>
#include <QGraphicsRectItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QStyleOptionGraphicsItem>
#include <cmath>

namespace reports::designer {

namespace {

const char *kFieldMime = "application/x-kestrova-campo";
const char *kKindMime = "application/x-kestrova-elemento";
constexpr double kHandle = 1.5; // millimetres of the resize corner

// The caption shown between angle brackets for a system datum; a value outside the switch gives an
// empty caption.
QString systemCaption(SystemData s)
{
    switch (s) {
    case SystemData::Date: return QStringLiteral("Fecha");
    case SystemData::Time: return QStringLiteral("Hora");
    case SystemData::DateTime: return QStringLiteral("Fecha y hora");
    case SystemData::PageNumber: return QStringLiteral("Página");
    case SystemData::PageOfPages: return QStringLiteral("Página X de Y");
    case SystemData::Title: return QStringLiteral("Título");
    case SystemData::RecordNumber: return QStringLiteral("Nº registro");
    }
    return QString();
}

// What a box shows of its element while designing.
QString caption(const Element &e)
{
    // The field is qualified by its data set only when one is set: data set "Clientes" and field
    // "nombre" give "Clientes.nombre". A sum shows its expression when it has one, else that
    // field.
    const QString field = e.dataSet.isEmpty() ? e.field : e.dataSet + QLatin1Char('.') + e.field;
    switch (e.kind) {
    case ElementKind::Text: return e.text;
    case ElementKind::Field: return e.text + QLatin1Char('[') + field + QLatin1Char(']');
    case ElementKind::Calculated: return e.text + QLatin1Char('=') + e.expression;
    case ElementKind::Sum: return e.text + QStringLiteral("Σ ") + (e.expression.isEmpty() ? field : e.expression);
    case ElementKind::Count: return e.text + QStringLiteral("Cuenta ") + e.expression;
    case ElementKind::System: return e.text + QLatin1Char('<') + systemCaption(e.system) + QLatin1Char('>');
    case ElementKind::Image: return QStringLiteral("Imagen ") + (e.field.isEmpty() ? e.text : field);
    case ElementKind::Barcode: return QStringLiteral("||| ") + (e.field.isEmpty() ? e.text : field);
    case ElementKind::Shape: return QString();
    }
    return QString();
}

// Pixel sizes are whole numbers, so the painter is scaled to tenths of a millimetre and the
// rectangle is multiplied by 10 to match. A 10 point font is 10 × 25.4 / 72 = 3.528 mm, which
// becomes 35 pixels, drawn 3.5 mm high; the size is never below 1. Every kind but Text is drawn in
// a fixed dark blue rather than its font colour.
void drawText(QPainter *p, const QRectF &r, const Element &e, const QString &text)
{
    // fonts are sized in tenths of a millimetre to keep their fraction
    p->save();
    p->scale(0.1, 0.1);
    QFont f(e.font.family);
    f.setPixelSize(std::max(1, int(std::lround(e.font.size * 25.4 / 72 * 10))));
    f.setBold(e.font.bold);
    f.setItalic(e.font.italic);
    f.setUnderline(e.font.underline);
    p->setFont(f);
    p->setPen(e.kind == ElementKind::Text ? e.font.color : QColor(0, 0, 160));
    int flags = e.align == HAlign::Left ? Qt::AlignLeft : e.align == HAlign::Right ? Qt::AlignRight : Qt::AlignHCenter;
    flags |= e.valign == VAlign::Top ? Qt::AlignTop : e.valign == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignVCenter;
    if (e.wordWrap)
        flags |= Qt::TextWordWrap;
    const QRectF big(r.x() * 10, r.y() * 10, r.width() * 10, r.height() * 10);
    p->drawText(big, flags, text);
    p->restore();
}

// An element as the page shows it: a shape, or the caption of its box.
void paintElement(QPainter *p, const Element &element, const QRectF &r)
{
    // An invalid pen colour falls back to black, and a pen under 0.1 mm is widened to 0.1. An
    // invalid fill colour leaves the shape hollow. Horizontal and vertical lines start at
    // coordinate 0, which is the box's edge because both callers pass a rectangle starting at the
    // origin.
    p->setRenderHint(QPainter::Antialiasing, true);
    if (element.kind == ElementKind::Shape) {
        QPen pen(element.penColor.isValid() ? element.penColor : QColor(Qt::black));
        pen.setWidthF(std::max(0.1, element.penWidth));
        p->setPen(pen);
        p->setBrush(element.fillColor.isValid() ? QBrush(element.fillColor) : Qt::NoBrush);
        switch (element.shape) {
        case ShapeKind::Rectangle: p->drawRect(r); break;
        case ShapeKind::RoundedRectangle: p->drawRoundedRect(r, 1, 1); break;
        case ShapeKind::Ellipse: p->drawEllipse(r); break;
        case ShapeKind::HorizontalLine: p->drawLine(QPointF(0, r.center().y()), QPointF(r.right(), r.center().y())); break;
        case ShapeKind::VerticalLine: p->drawLine(QPointF(r.center().x(), 0), QPointF(r.center().x(), r.bottom())); break;
        case ShapeKind::DiagonalDown: p->drawLine(r.topLeft(), r.bottomRight()); break;
        case ShapeKind::DiagonalUp: p->drawLine(r.bottomLeft(), r.topRight()); break;
        }
    } else {
        drawText(p, r, element, caption(element));
    }
}

} // namespace

// ---------------------------------------------------------------- items

class ElementItem : public QGraphicsItem {
public:
    // Z value 2 puts boxes above bands (0), band edges (1) and column copies (1.5), so they take
    // the clicks first. The size is kept apart from the element, so a resize can change it live
    // before the document hears of it. ItemSendsGeometryChanges is what makes Qt call itemChange
    // with position changes.
    ElementItem(const Element &e, const QString &band) : element(e), band(band)
    {
        setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
        setAcceptHoverEvents(true);
        setZValue(2);
        size = QSizeF(e.width, e.height);
    }

    // The margin of 0.3 mm on each side covers the half of the selected outline's 0.3 mm pen that
    // lies outside the box, so the outline is not clipped.
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), size).adjusted(-0.3, -0.3, 0.3, 0.3); }

    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QRectF r(QPointF(0, 0), size);
        paintElement(p, element, r);
        QPen outline(isSelected() ? QColor(0, 90, 220) : QColor(170, 170, 170));
        outline.setWidthF(isSelected() ? 0.3 : 0.15);
        outline.setStyle(isSelected() ? Qt::SolidLine : Qt::DotLine);
        p->setPen(outline);
        p->setBrush(Qt::NoBrush);
        p->drawRect(r);
        if (isSelected()) {
            p->setBrush(QColor(0, 90, 220));
            p->drawRect(QRectF(r.right() - kHandle, r.bottom() - kHandle, kHandle, kHandle));
        }
    }

    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override
    {
        // Each position proposed while dragging goes through the scene's grid snap before the box
        // moves there.
        if (change == ItemPositionChange && scene())
            return static_cast<DesignScene *>(scene())->snapItemPosition(this, value.toPointF());
        return QGraphicsItem::itemChange(change, value);
    }

    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override
    {
        setCursor(onHandle(event->pos()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    }

    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        // A resize starts only on an already selected box, with the left button, on the handle.
        // pressPos lets the release tell whether the box moved at all. Accepting without calling
        // the base class keeps Qt from starting a move.
        resizing = isSelected() && event->button() == Qt::LeftButton && onHandle(event->pos());
        pressPos = pos();
        if (resizing) {
            event->accept();
            return;
        }
        QGraphicsItem::mousePressEvent(event);
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override
    {
        if (!resizing) {
            QGraphicsItem::mouseMoveEvent(event);
            return;
        }
        // The corner under the mouse, in the box's own coordinates, becomes the new size, snapped
        // and never below one grid step (0.5 mm with no grid). With grid 2, a corner at (13.1,
        // 4.9) gives 14 × 4. prepareGeometryChange must come first because the bounding rectangle
        // follows the size.
        auto *s = static_cast<DesignScene *>(scene());
        const QPointF corner = event->pos();
        prepareGeometryChange();
        size = QSizeF(std::max(s->grid() > 0 ? s->grid() : 0.5, s->snap(corner.x())),
                      std::max(s->grid() > 0 ? s->grid() : 0.5, s->snap(corner.y())));
        update();
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        // The base release is skipped after a resize, because the press never reached it. A resize
        // or a real change of position is reported to the scene, and a plain click reports
        // nothing.
        const bool wasResizing = resizing;
        resizing = false;
        if (!wasResizing)
            QGraphicsItem::mouseReleaseEvent(event);
        if (wasResizing || pos() != pressPos)
            static_cast<DesignScene *>(scene())->itemsMoved();
    }

    bool onHandle(QPointF p) const
    {
        // The zone that starts a resize is 1.5 times the painted handle: the last 2.25 mm of the
        // box in both directions.
        return p.x() >= size.width() - kHandle * 1.5 && p.y() >= size.height() - kHandle * 1.5;
    }

    Element element;
    QString band;
    QSizeF size;
    bool resizing = false;
    QPointF pressPos;
};

// An element of a label repeated in a later column: drawn paler, for seeing the sheet of
// labels as it prints; it is edited through the first column only.
class ColumnCopyItem : public QGraphicsItem {
public:
    explicit ColumnCopyItem(const Element &e) : element(e)
    {
        // Taking no mouse buttons lets clicks pass through to what lies beneath, so these copies
        // cannot be selected or moved.
        setAcceptedMouseButtons(Qt::NoButton);
        setOpacity(0.45);
        setZValue(1.5);
    }
    QRectF boundingRect() const override { return QRectF(0, 0, element.width, element.height); }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        paintElement(p, element, boundingRect());
    }
    Element element;
};

class BandItem : public QGraphicsRectItem {
public:
    // The rectangle spans the whole sheet's width from the body's top. The caption strip above it
    // lies outside rect() but inside the bounding rectangle, so it is still painted and still
    // selects the band when clicked.
    BandItem(const Band &b, const QRectF &body, double pageWidth)
        : QGraphicsRectItem(QRectF(0, body.top(), pageWidth, body.height())), name(b.name), band(b), body(body)
    {
        setFlags(ItemIsSelectable);
        setZValue(0);
        setPen(Qt::NoPen);
    }

    QRectF boundingRect() const override
    {
        return rect().adjusted(0, -DesignScene::kCaption, 0, 0);
    }

    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QRectF caption(rect().left(), rect().top() - DesignScene::kCaption, rect().width(), DesignScene::kCaption);
        p->fillRect(caption, isSelected() ? QColor(200, 220, 250) : QColor(230, 230, 230));
        p->save();
        // Same tenths-of-a-millimetre scaling as drawText: 30 pixels at 0.1 make the caption text
        // 3 mm high, starting 1 mm in from the left.
        p->scale(0.1, 0.1);
        QFont f;
        f.setPixelSize(30);
        p->setFont(f);
        p->setPen(band.enabled ? Qt::black : Qt::gray);
        p->drawText(QRectF(caption.x() * 10 + 10, caption.y() * 10, caption.width() * 10, caption.height() * 10),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("%1 — %2").arg(band.name, bandTypeCaption(band.type)));
        p->restore();
        p->fillRect(rect(), Qt::white);
        QPen pen(QColor(150, 150, 150));
        pen.setWidthF(0.15);
        pen.setStyle(Qt::DashLine);
        p->setPen(pen);
        p->drawLine(QPointF(body.left(), rect().top()), QPointF(body.left(), rect().bottom()));
        p->drawLine(QPointF(body.right(), rect().top()), QPointF(body.right(), rect().bottom()));
        p->drawLine(rect().bottomLeft(), rect().bottomRight());
        // the edges of each label of a row
        pen.setStyle(Qt::DotLine);
        p->setPen(pen);
        for (const QRectF &cell : cells) {
            p->drawLine(QPointF(cell.left(), rect().top()), QPointF(cell.left(), rect().bottom()));
            p->drawLine(QPointF(cell.right(), rect().top()), QPointF(cell.right(), rect().bottom()));
        }
    }

    QString name;
    Band band;
    QRectF body;
    QVector<QRectF> cells; // label layouts: the columns of the row
};

// The lower edge of a band: dragged up or down, it sets the band's height.
class BandEdgeItem : public QGraphicsRectItem {
public:
    // A strip 1.2 mm high centred on the body's bottom. Accepting the press is what gets this item
    // the move and release events.
    BandEdgeItem(const QString &band, const QRectF &body, double pageWidth)
        : QGraphicsRectItem(QRectF(0, body.bottom() - 0.6, pageWidth, 1.2)), band(band), top(body.top())
    {
        setPen(Qt::NoPen);
        setBrush(Qt::transparent);
        setCursor(Qt::SizeVerCursor);
        setZValue(1);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override { event->accept(); }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override
    {
        QRectF r = rect();
        // The strip follows the mouse but its centre stays at least 1 mm below the band's top.
        r.moveTop(std::max(top + 1, event->scenePos().y()) - 0.6);
        setRect(r);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *) override
    {
        auto *s = static_cast<DesignScene *>(scene());
        // The height is the strip's centre less the band's top, snapped, and at least 1. With the
        // top at 40 and the centre released at 57.3, grid 1 gives 17.
        s->bandResized(band, std::max(1.0, s->snap(rect().center().y() - top)));
    }
    QString band;
    double top;
};

// ---------------------------------------------------------------- scene

DesignScene::DesignScene(LayoutDocument &doc, QObject *parent) : QGraphicsScene(parent), doc_(doc)
{
    // Each document change rebuilds the scene; the direct call builds it the first time.
    connect(&doc_, &LayoutDocument::changed, this, &DesignScene::rebuild);
    connect(this, &QGraphicsScene::selectionChanged, this, &DesignScene::selectionOrder);
    rebuild();
}

DesignScene::~DesignScene()
{
    // the items go first, telling no one (their window is going too)
    blockSignals(true);
    clear();
}

// A negative step becomes 0, which turns snapping off.
void DesignScene::setGrid(double step) { grid_ = std::max(0.0, step); }

double DesignScene::snap(double value) const
{
    if (grid_ <= 0)
        return value;
    // Rounds to the nearest multiple: grid 2.5 and value 6.4 give 6.4 / 2.5 = 2.56, rounded to 3,
    // so 7.5.
    return std::round(value / grid_) * grid_;
}

void DesignScene::rebuild()
{
    // The selection is read by name before clear() deletes the items. rebuilding_ keeps
    // selectionOrder and the grid snap out of the way while the new items are added and placed.
    const QStringList selected = selectedElements();
    const QString band = selectedBand();
    rebuilding_ = true;
    clear();
    items_.clear();
    places_.clear();
    copies_.clear();
    const ReportModel &m = doc_.model();
    const double width = m.page.sheetWidth();
    const double left = m.page.marginLeft;
    const double right = width - m.page.marginRight;
    // labels: the detail band and its child bands make one label, repeated across the row
    const int columns = std::max(1, m.page.columns);
    // Width of one label. A 210 mm sheet with margins of 10 and 10, 3 columns and a 5 mm gap gives
    // (190 − 10) / 3 = 60, with columns at x = 10, 75 and 140.
    const double cellWidth = (right - left - (columns - 1) * m.page.columnGap) / columns;
    QSet<QString> details;
    for (const Band &b : m.bands)
        if (b.type == BandType::Detail)
            details.insert(b.name.toLower());
    // The page runs down from the top margin. Each band adds its caption height and then its body,
    // so the bands stack with no overlap.
    double y = m.page.marginTop;
    for (int i : doc_.printOrder()) {
        const Band &b = m.bands[i];
        y += kCaption;
        const QRectF body(left, y, right - left, b.height);
        places_.append({b.name, body});
        auto *bandItem = new BandItem(b, body, width);
        // A band is laid out as a label only when there is more than one column and it is a detail
        // band, or a child band whose parent names a detail band, compared without case.
        const bool label = columns > 1 && (b.type == BandType::Detail
                                           || (b.type == BandType::Child && details.contains(b.parent.toLower())));
        for (int c = 0; label && c < columns; ++c)
            bandItem->cells << QRectF(left + c * (cellWidth + m.page.columnGap), y, cellWidth, b.height);
        addItem(bandItem);
        addItem(new BandEdgeItem(b.name, body, width));
        for (const Element &e : b.elements) {
            auto *it = new ElementItem(e, b.name);
            it->setPos(body.left() + e.x, body.top() + e.y);
            addItem(it);
            items_.insert(e.name.toLower(), it);
            // Copies are made only for columns after the first. Their rectangles are kept in
            // copies_, and these are the only items made for them.
            for (int c = 1; label && c < columns; ++c) {
                auto *copy = new ColumnCopyItem(e);
                copy->setPos(body.left() + c * (cellWidth + m.page.columnGap) + e.x, body.top() + e.y);
                addItem(copy);
                copies_ << QRectF(copy->pos(), QSizeF(e.width, e.height));
            }
        }
        y = body.bottom();
    }
    // The scene is at least the sheet's height, and taller when the bands run past it.
    setSceneRect(QRectF(0, 0, width, std::max(y + m.page.marginBottom, m.page.sheetHeight())));
    rebuilding_ = false;
    order_.clear();
    // A band is reselected only when no element was selected, so a selection of elements wins over
    // one of a band.
    if (!band.isEmpty() && selected.isEmpty())
        selectBand(band);
    else
        selectElements(selected);
}

void DesignScene::selectionOrder()
{
    // selectElements and selectBand rebuild order_ themselves, and a rebuild resets it, so changes
    // seen during a rebuild are ignored here.
    if (rebuilding_)
        return;
    // the ones still selected keep their order; the newly selected follow
    QStringList now;
    QSet<QString> nowSet;
    for (QGraphicsItem *i : selectedItems())
        if (auto *e = dynamic_cast<ElementItem *>(i)) {
            now << e->element.name;
            nowSet.insert(e->element.name);
        }
    QStringList kept;
    QSet<QString> keptSet;
    for (const QString &n : order_)
        if (nowSet.contains(n)) {
            kept << n;
            keptSet.insert(n);
        }
    for (const QString &n : now)
        if (!keptSet.contains(n))
            kept << n;
    order_ = kept;
}

QStringList DesignScene::selectedElements() const { return order_; }

QString DesignScene::selectedBand() const
{
    for (QGraphicsItem *i : selectedItems())
        if (auto *b = dynamic_cast<BandItem *>(i))
            return b->name;
    return QString();
}

void DesignScene::selectElements(const QStringList &names)
{
    {
        // Blocking signals keeps selectionOrder from reordering order_ while it is filled in the
        // order given. Names that match no element are skipped. A single selectionChanged is
        // emitted once the blocker's scope has ended.
        const QSignalBlocker block(this);
        clearSelection();
        order_.clear();
        for (const QString &n : names)
            if (ElementItem *it = items_.value(n.toLower())) {
                it->setSelected(true);
                order_ << it->element.name;
            }
    }
    emit selectionChanged();
}

void DesignScene::selectBand(const QString &name)
{
    {
        // Matches the band by name without case, and clears the order of selected elements.
        const QSignalBlocker block(this);
        clearSelection();
        order_.clear();
        for (QGraphicsItem *i : items())
            if (auto *b = dynamic_cast<BandItem *>(i); b && b->name.compare(name, Qt::CaseInsensitive) == 0)
                b->setSelected(true);
    }
    emit selectionChanged();
}

QRectF DesignScene::elementRect(const QString &name) const
{
    const ElementItem *it = items_.value(name.toLower());
    // An unknown element gives an empty rectangle.
    return it ? QRectF(it->pos(), it->size) : QRectF();
}

QPointF DesignScene::bandOrigin(const QString &band) const
{
    for (const BandPlace &p : places_)
        if (p.name.compare(band, Qt::CaseInsensitive) == 0)
            return p.body.topLeft();
    return QPointF();
}

QString DesignScene::bandAt(QPointF scenePos, QPointF *local) const
{
    for (const BandPlace &p : places_) {
        // The zone reaches 1000 mm past either side of the body and takes in the caption above it,
        // so a point beside the page or on a caption still belongs to a band. The first band in
        // print order wins. The local offset is from the body's top-left corner, so it is negative
        // on the caption.
        const QRectF zone = p.body.adjusted(-1000, -kCaption, 1000, 0);
        if (zone.contains(scenePos)) {
            if (local)
                *local = scenePos - p.body.topLeft();
            return p.name;
        }
    }
    return QString();
}

QPointF DesignScene::snapItemPosition(const ElementItem *item, QPointF pos) const
{
    // Snapping is done from the origin of the band under the point, falling back to the box's own
    // band. Band origins are shifted by the captions, so snapping scene coordinates directly would
    // leave boxes off the band's grid.
    if (rebuilding_ || grid_ <= 0)
        return pos;
    QPointF local;
    QString band = bandAt(pos, &local);
    if (band.isEmpty())
        band = item->band;
    const QPointF origin = bandOrigin(band);
    local = pos - origin;
    return origin + QPointF(snap(local.x()), snap(local.y()));
}

void DesignScene::itemsMoved()
{
    QVector<Placement> moves;
    // A box whose top-left corner is over another band moves into that band; one off every band
    // stays in its own band, measured from that band's origin.
    for (QGraphicsItem *i : selectedItems()) {
        auto *e = dynamic_cast<ElementItem *>(i);
        if (!e)
            continue;
        QPointF local;
        // the band the element's top-left corner stands in takes it
        QString band = bandAt(e->pos(), &local);
        if (band.isEmpty()) {
            band = e->band;
            local = e->pos() - bandOrigin(band);
        }
        moves.append({e->element.name, band, QRectF(local, e->size)});
    }
    if (moves.isEmpty())
        return;
    // the items are drawn again once the mouse event that moved them is over
    QMetaObject::invokeMethod(
        this,
        [this, moves] {
            // The call is queued because place changes the document, and the rebuild that follows
            // deletes the items, including the one still handling this mouse event.
            if (!doc_.place(moves))
                rebuild(); // nothing changed: back where they were
        },
        Qt::QueuedConnection);
}

void DesignScene::bandResized(const QString &band, double height)
{
    // Queued for the same reason as itemsMoved: setBandHeight rebuilds the scene, which deletes
    // the edge item that is reporting the drag.
    QMetaObject::invokeMethod(
        this,
        [this, band, height] {
            if (!doc_.setBandHeight(band, height))
                rebuild();
        },
        Qt::QueuedConnection);
}

void DesignScene::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    const QMimeData *d = event->mimeData();
    // Only the two designer formats can be dragged in; anything else is refused at once.
    if (d->hasFormat(QLatin1String(kFieldMime)) || d->hasFormat(QLatin1String(kKindMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignScene::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    // Allowed only while the pointer is over a band's zone, so a drop always has a band.
    const bool onBand = !bandAt(event->scenePos()).isEmpty();
    event->setAccepted(onBand);
    if (onBand)
        event->acceptProposedAction();
}

void DesignScene::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    QPointF local;
    const QString band = bandAt(event->scenePos(), &local);
    if (band.isEmpty()) {
        event->ignore();
        return;
    }
    // The drop point is clamped to the band's top-left corner and then snapped, so a drop on the
    // caption lands at the band's top.
    local = QPointF(snap(std::max(0.0, local.x())), snap(std::max(0.0, local.y())));
    const QMimeData *d = event->mimeData();
    if (d->hasFormat(QLatin1String(kFieldMime))) {
        // The field payload is UTF-8 text, the data set and the field separated by a newline.
        // Anything not splitting into exactly two parts emits nothing, yet the drop is still
        // accepted.
        const QStringList parts = QString::fromUtf8(d->data(QLatin1String(kFieldMime))).split(QLatin1Char('\n'));
        if (parts.size() == 2)
            emit fieldDropped(band, parts[0], parts[1], local);
    } else if (d->hasFormat(QLatin1String(kKindMime))) {
        // The kind arrives as an integer in text, and toInt gives 0 when it is not a number.
        emit kindDropped(band, d->data(QLatin1String(kKindMime)).toInt(), local);
    }
    event->acceptProposedAction();
}

} // namespace reports::designer
