/*
 * Keeps a report layout under edit and applies each designer operation to it as one undoable step.
 * Most mutating methods build a lambda and hand it to edit(). edit() copies the whole model, runs
 * the lambda, and then either restores the copy (when the lambda returns false or changes nothing)
 * or pushes a before/after Step and emits changed(). Undo and redo move whole model copies between
 * the two Step stacks, and cleanDepth_ remembers the undo depth of the last save. Names are
 * compared in lower case throughout, and takeFreeName and stem keep new band and element names
 * unique.
 */
#include "layoutdocument.h"

#include "properties.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace reports::designer {

namespace {

// Name comparisons in this file go through lower(), so "Texto1" and "texto1" count as the same
// name.
QString lower(const QString &s) { return s.toLower(); }

// Bands and elements share one namespace, so the lowercased names of every band and every element
// land in a single set.
QSet<QString> takenNames(const ReportModel &m)
{
    QSet<QString> s;
    for (const Band &b : m.bands) {
        s.insert(lower(b.name));
        for (const Element &e : b.elements)
            s.insert(lower(e.name));
    }
    return s;
}

// base + the smallest number that makes it free ("Texto1"); a name taken is marked so.
QString takeFreeName(QSet<QString> &taken, const QString &base, bool plainFirst = false)
{
    // An empty base falls back to "Elemento". With taken {"texto1","texto2"} and base "Texto", the
    // loop tries Texto1 and Texto2, then returns Texto3. The chosen name is inserted into taken,
    // so naming several items in a row never hands out the same name twice.
    QString b = base;
    if (b.isEmpty())
        b = QStringLiteral("Elemento");
    // With plainFirst, the bare base is tried before any numbered form, so a dropped field
    // "Precio" keeps that name while it is free.
    if (plainFirst && !taken.contains(lower(b))) {
        taken.insert(lower(b));
        return b;
    }
    for (int n = 1;; ++n) {
        const QString name = b + QString::number(n);
        if (!taken.contains(lower(name))) {
            taken.insert(lower(name));
            return name;
        }
    }
}

// "Texto12" → "Texto": copies are named after what they copy.
QString stem(const QString &name)
{
    // The regex is static, so it is built once. "Texto12" loses its trailing digits. A name made
    // only of digits, such as "123", would become empty, so it is returned unchanged.
    static const QRegularExpression digits(QStringLiteral("\\d+$"));
    QString s = name;
    s.remove(digits);
    return s.isEmpty() ? name : s;
}

// Returns the index of the first band whose name matches ignoring case, or -1, which callers use
// to refuse the operation.
int bandIndex(const ReportModel &m, const QString &name)
{
    for (int i = 0; i < m.bands.size(); ++i)
        if (m.bands[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Lowercases a selection so the membership tests in the element loops ignore case; repeated names
// collapse into one entry.
QSet<QString> nameSet(const QStringList &names)
{
    QSet<QString> s;
    for (const QString &n : names)
        s.insert(lower(n));
    return s;
}

// Gives align() the anchor's left, right, top, bottom and centre.
QRectF rectOf(const Element &e) { return QRectF(e.x, e.y, e.width, e.height); }

} // namespace

// Unlike the captions below, these bases have no accents or spaces. The return after the switch
// covers values outside the listed enumerators.
QString elementBaseName(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Text: return QStringLiteral("Texto");
    case ElementKind::Field: return QStringLiteral("Campo");
    case ElementKind::Sum: return QStringLiteral("Suma");
    case ElementKind::Count: return QStringLiteral("Cuenta");
    case ElementKind::System: return QStringLiteral("Sistema");
    case ElementKind::Image: return QStringLiteral("Imagen");
    case ElementKind::Shape: return QStringLiteral("Figura");
    case ElementKind::Barcode: return QStringLiteral("Barras");
    case ElementKind::Calculated: return QStringLiteral("Calculo");
    }
    return QStringLiteral("Elemento");
}

// addElement lowercases this caption to build its undo label, e.g. "Añadir texto". A kind outside
// the switch yields an empty caption.
QString elementKindCaption(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Text: return QStringLiteral("Texto");
    case ElementKind::Field: return QStringLiteral("Campo");
    case ElementKind::Sum: return QStringLiteral("Suma");
    case ElementKind::Count: return QStringLiteral("Cuenta");
    case ElementKind::System: return QStringLiteral("Dato del sistema");
    case ElementKind::Image: return QStringLiteral("Imagen");
    case ElementKind::Shape: return QStringLiteral("Figura");
    case ElementKind::Barcode: return QStringLiteral("Código de barras");
    case ElementKind::Calculated: return QStringLiteral("Cálculo");
    }
    return QString();
}

// newModel appends "1" to these, so a fresh layout has Cabecera1, Detalle1 and Pie1.
QString bandBaseName(BandType type)
{
    switch (type) {
    case BandType::Title: return QStringLiteral("Titulo");
    case BandType::PageHeader: return QStringLiteral("Cabecera");
    case BandType::ColumnHeader: return QStringLiteral("Columnas");
    case BandType::GroupHeader: return QStringLiteral("Grupo");
    case BandType::Detail: return QStringLiteral("Detalle");
    case BandType::SubDetail: return QStringLiteral("Subdetalle");
    case BandType::Child: return QStringLiteral("Anexa");
    case BandType::GroupFooter: return QStringLiteral("PieGrupo");
    case BandType::Summary: return QStringLiteral("Resumen");
    case BandType::PageFooter: return QStringLiteral("Pie");
    }
    return QStringLiteral("Banda");
}

// Also fills the "type" choice list in bandProperties. A type outside the switch yields an empty
// string.
QString bandTypeCaption(BandType type)
{
    switch (type) {
    case BandType::Title: return QStringLiteral("Título");
    case BandType::PageHeader: return QStringLiteral("Cabecera de página");
    case BandType::ColumnHeader: return QStringLiteral("Cabecera de columnas");
    case BandType::GroupHeader: return QStringLiteral("Cabecera de grupo");
    case BandType::Detail: return QStringLiteral("Detalle");
    case BandType::SubDetail: return QStringLiteral("Subdetalle");
    case BandType::Child: return QStringLiteral("Banda anexa");
    case BandType::GroupFooter: return QStringLiteral("Pie de grupo");
    case BandType::Summary: return QStringLiteral("Resumen");
    case BandType::PageFooter: return QStringLiteral("Pie de página");
    }
    return QString();
}

LayoutDocument::LayoutDocument(QObject *parent) : QObject(parent) {}

// Builds page header, detail and page footer in that order. They are numbered directly rather than
// through takeFreeName, since the model starts empty. The detail is 6 high and the other two are
// 12.
ReportModel LayoutDocument::newModel()
{
    ReportModel m;
    m.printIfEmpty = true;
    for (BandType t : {BandType::PageHeader, BandType::Detail, BandType::PageFooter}) {
        Band b;
        b.type = t;
        b.name = bandBaseName(t) + QStringLiteral("1");
        b.height = t == BandType::Detail ? 6 : 12;
        m.bands.append(b);
    }
    return m;
}

// Replaces the model and drops both histories. A cleanDepth_ of 0 equals the empty undo stack's
// size, so isModified() is false until the next edit.
void LayoutDocument::reset(const ReportModel &model)
{
    model_ = model;
    undo_.clear();
    redo_.clear();
    cleanDepth_ = 0;
    emit changed();
}

// The change works on model_ in place; before is a full copy taken first, so a refused change can
// be restored. A change that returns true but leaves the model equal to before is also dropped.
// For example, moveElements with unknown names records no step and emits nothing.
bool LayoutDocument::edit(const QString &label, const std::function<bool(ReportModel &)> &change)
{
    ReportModel before = model_;
    if (!change(model_) || model_ == before) {
        model_ = std::move(before);
        return false;
    }
    // Example: the layout is saved at depth 3, and two undos bring the stack to 1 while the saved
    // state sits in redo_. This new step clears redo_, so 3 > 1 and cleanDepth_ becomes -1, which
    // no stack size matches.
    if (cleanDepth_ > undo_.size())
        cleanDepth_ = -1; // the saved state was undone and is now out of reach
    undo_.append(Step{label, std::move(before), model_});
    // A new step discards every redoable state, which is why the depth check above runs first.
    redo_.clear();
    emit changed();
    return true;
}

// Restores the stored before snapshot whole rather than reversing the change. An empty stack is a
// no-op with no signal.
void LayoutDocument::undo()
{
    if (undo_.isEmpty())
        return;
    Step s = undo_.takeLast();
    model_ = s.before;
    redo_.append(std::move(s));
    emit changed();
}

// Mirrors undo(): it reapplies the after snapshot and moves the step back onto undo_.
void LayoutDocument::redo()
{
    if (redo_.isEmpty())
        return;
    Step s = redo_.takeLast();
    model_ = s.after;
    undo_.append(std::move(s));
    emit changed();
}

// Works on a copy of the taken set, so the returned name is not reserved. Two calls without an
// edit in between return the same name.
QString LayoutDocument::freeName(const QString &base) const
{
    QSet<QString> taken = takenNames(model_);
    return takeFreeName(taken, base);
}

// The candidate is trimmed before the lookup. except lets a band or element keep its own name, so
// renaming "Texto1" to "TEXTO1" is not a clash.
bool LayoutDocument::nameTaken(const QString &name, const QString &except) const
{
    const QString n = lower(name.trimmed());
    if (!except.isEmpty() && n == lower(except))
        return false;
    return takenNames(model_).contains(n);
}

// Scans bands, then their elements, in model order and returns the first match ignoring case. The
// indices hold only until the next edit.
std::pair<int, int> LayoutDocument::locate(const QString &element) const
{
    for (int b = 0; b < model_.bands.size(); ++b) {
        const auto &els = model_.bands[b].elements;
        for (int i = 0; i < els.size(); ++i)
            if (els[i].name.compare(element, Qt::CaseInsensitive) == 0)
                return {b, i};
    }
    return {-1, -1};
}

// A band index appears at most once, because emitBand marks a band done before recursing. This
// also stops parent cycles among child and sub-detail bands.
QVector<int> LayoutDocument::printOrder() const
{
    const QVector<Band> &bands = model_.bands;
    QVector<int> out;
    QVector<bool> done(bands.size(), false);
    // Sub-details with an empty parent attach to this first detail band.
    int firstDetail = -1;
    for (int i = 0; i < bands.size(); ++i)
        if (bands[i].type == BandType::Detail && firstDetail < 0)
            firstDetail = i;
    // A std::function is used so the lambda can call itself. After a band it emits that band's
    // child bands, then its sub-details, each recursively with their own children.
    std::function<void(int)> emitBand = [&](int i) {
        if (done[i])
            return;
        done[i] = true;
        out.append(i);
        const QString &name = bands[i].name;
        for (int j = 0; j < bands.size(); ++j)
            if (bands[j].type == BandType::Child && bands[j].parent.compare(name, Qt::CaseInsensitive) == 0)
                emitBand(j);
        for (int j = 0; j < bands.size(); ++j) {
            if (bands[j].type != BandType::SubDetail)
                continue;
            const bool mine = bands[j].parent.isEmpty() ? i == firstDetail
                                                        : bands[j].parent.compare(name, Qt::CaseInsensitive) == 0;
            if (mine)
                emitBand(j);
        }
    };
    // Emits every band of one type in model order.
    auto pass = [&](BandType t) {
        for (int i = 0; i < bands.size(); ++i)
            if (bands[i].type == t)
                emitBand(i);
    };
    pass(BandType::PageHeader);
    pass(BandType::Title);
    pass(BandType::ColumnHeader);
    // Group headers are remembered in model order so their footers can be emitted in reverse. With
    // headers G1 then G2, the order is G1, G2, detail, the footer of G2, then the footer of G1.
    QVector<int> headers;
    for (int i = 0; i < bands.size(); ++i)
        if (bands[i].type == BandType::GroupHeader) {
            headers.append(i);
            emitBand(i);
        }
    pass(BandType::Detail);
    // footers close their groups innermost first
    for (int h = int(headers.size()) - 1; h >= 0; --h)
        for (int i = 0; i < bands.size(); ++i)
            if (bands[i].type == BandType::GroupFooter
                && bands[i].parent.compare(bands[headers[h]].name, Qt::CaseInsensitive) == 0)
                emitBand(i);
    // Catches group footers whose parent names no group header.
    pass(BandType::GroupFooter);
    pass(BandType::Summary);
    pass(BandType::PageFooter);
    for (int i = 0; i < bands.size(); ++i) // children and sub-details of no band
        emitBand(i);
    return out;
}

// ---------------------------------------------------------------- bands

QString LayoutDocument::addBand(BandType type, const QString &after)
{
    // Filled inside the lambda with the free name it chose.
    QString name;
    edit(QStringLiteral("Añadir banda"), [&](ReportModel &m) {
        QSet<QString> taken = takenNames(m);
        Band b;
        b.type = type;
        b.name = takeFreeName(taken, bandBaseName(type));
        // New bands start 8 high wherever they are inserted.
        b.height = 8;
        // at is the index of the band to insert after; -1, for an empty or unknown after, appends
        // at the end.
        const int at = bandIndex(m, after);
        if (type == BandType::GroupFooter) {
            // the innermost group still without a footer
            for (int i = int(m.bands.size()) - 1; i >= 0 && b.parent.isEmpty(); --i) {
                if (m.bands[i].type != BandType::GroupHeader)
                    continue;
                // The walk starts at the last band and stops once a parent is set. With headers A
                // and B where B already has a footer, the new footer goes to A. With no header
                // left without a footer, the parent stays empty.
                const bool hasFooter = std::any_of(m.bands.begin(), m.bands.end(), [&](const Band &o) {
                    return o.type == BandType::GroupFooter && o.parent.compare(m.bands[i].name, Qt::CaseInsensitive) == 0;
                });
                if (!hasFooter)
                    b.parent = m.bands[i].name;
            }
        } else if ((type == BandType::Child || type == BandType::SubDetail) && at >= 0) {
            // A child or sub-detail hangs from the band it is inserted after.
            b.parent = m.bands[at].name;
        }
        if (at >= 0)
            m.bands.insert(at + 1, b);
        else
            m.bands.append(b);
        name = b.name;
        return true;
    });
    return name;
}

bool LayoutDocument::removeBand(const QString &name)
{
    // Returns false when no band has that name, so no history step is recorded.
    return edit(QStringLiteral("Borrar banda"), [&](ReportModel &m) {
        const int i = bandIndex(m, name);
        if (i < 0)
            return false;
        m.bands.removeAt(i);
        return true;
    });
}

bool LayoutDocument::moveBand(const QString &name, int direction)
{
    return edit(QStringLiteral("Mover banda"), [&](ReportModel &m) {
        const int i = bandIndex(m, name);
        if (i < 0 || direction == 0)
            return false;
        // Only the sign of direction matters. QVector::move puts the band at the index of the next
        // band of its type and shifts the ones between. For example, [GroupA, Detail, GroupB] with
        // GroupA moved +1 becomes [Detail, GroupB, GroupA].
        const int step = direction < 0 ? -1 : 1;
        for (int j = i + step; j >= 0 && j < m.bands.size(); j += step)
            if (m.bands[j].type == m.bands[i].type) {
                m.bands.move(i, j);
                return true;
            }
        return false;
    });
}

bool LayoutDocument::setBandHeight(const QString &name, double height)
{
    // Uses the property path, so the height gets the same 1 to 2000 check and undo step as the
    // property editor; success is an empty message.
    return setBandProperty(name, QStringLiteral("height"), height).isEmpty();
}

// ---------------------------------------------------------------- elements

QString LayoutDocument::addElement(const QString &band, Element element)
{
    // element is taken by value so the lambda can rename it before appending.
    QString name;
    edit(QStringLiteral("Añadir %1").arg(elementKindCaption(element.kind).toLower()), [&](ReportModel &m) {
        const int b = bandIndex(m, band);
        if (b < 0)
            return false;
        QSet<QString> taken = takenNames(m);
        // An empty name becomes the kind's base plus a number, such as "Texto1". A taken "Total"
        // becomes "Total1". A taken "Texto7" is stemmed to "Texto" and gets the lowest free
        // number.
        if (element.name.trimmed().isEmpty() || taken.contains(lower(element.name.trimmed())))
            element.name = takeFreeName(taken, element.name.trimmed().isEmpty() ? elementBaseName(element.kind)
                                                                                 : stem(element.name.trimmed()));
        // Also trims a typed name that was free and kept as typed.
        element.name = element.name.trimmed();
        m.bands[b].elements.append(element);
        name = element.name;
        return true;
    });
    return name;
}

QString LayoutDocument::dropField(const QString &band, const QString &dataSet, const QString &field, QPointF pos)
{
    QString name;
    edit(QStringLiteral("Añadir campo"), [&](ReportModel &m) {
        const int b = bandIndex(m, band);
        if (b < 0 || field.isEmpty())
            return false;
        Band &target = m.bands[b];
        if (m.dataSet.isEmpty() && target.type == BandType::Detail && !dataSet.isEmpty())
            m.dataSet = dataSet; // the first field on the detail names the report's data
        // A sub-detail reads its own data set, and every other band reads the report's. The
        // element keeps a data set of its own only when the dropped one differs, ignoring case.
        const QString bandData = target.type == BandType::SubDetail ? target.dataSet : m.dataSet;
        Element e;
        e.kind = ElementKind::Field;
        e.field = field;
        if (dataSet.compare(bandData, Qt::CaseInsensitive) != 0)
            e.dataSet = dataSet;
        // Negative drop coordinates are clamped to 0, and the field gets a fixed 30 by 5 size.
        e.x = std::max(0.0, pos.x());
        e.y = std::max(0.0, pos.y());
        e.width = 30;
        e.height = 5;
        QString base = field;
        // Characters outside the \w class are stripped, so "Fecha alta" gives "Fechaalta". A field
        // made only of such characters falls back to the kind's base, "Campo".
        base.remove(QRegularExpression(QStringLiteral("[^\\w]")));
        QSet<QString> taken = takenNames(m);
        // plainFirst keeps the bare field name while it is free, then gives Fechaalta1, Fechaalta2
        // and so on.
        e.name = takeFreeName(taken, base.isEmpty() ? elementBaseName(e.kind) : base, true);
        target.elements.append(e);
        name = e.name;
        return true;
    });
    return name;
}

bool LayoutDocument::removeElements(const QStringList &names)
{
    // any becomes true only if some band actually lost an element, so unknown names leave no step.
    const QSet<QString> set = nameSet(names);
    return edit(QStringLiteral("Borrar"), [&](ReportModel &m) {
        bool any = false;
        for (Band &b : m.bands) {
            const auto n = b.elements.size();
            b.elements.removeIf([&](const Element &e) { return set.contains(lower(e.name)); });
            any = any || n != b.elements.size();
        }
        return any;
    });
}

bool LayoutDocument::moveElements(const QStringList &names, double dx, double dy)
{
    const QSet<QString> set = nameSet(names);
    return edit(QStringLiteral("Mover"), [&](ReportModel &m) {
        for (Band &b : m.bands)
            for (Element &e : b.elements)
                if (set.contains(lower(e.name))) {
                    // Moves are clamped at 0: an element at x 3 dragged by -5 ends at 0, not -2.
                    e.x = std::max(0.0, e.x + dx);
                    e.y = std::max(0.0, e.y + dy);
                }
        return true;
    });
}

bool LayoutDocument::place(const QVector<Placement> &placements)
{
    return edit(QStringLiteral("Mover"), [&](ReportModel &m) {
        // Placements are keyed by lowercased element name, and a repeated name keeps the last one,
        // since QHash::insert replaces. The pointers point into placements, which outlives this
        // call.
        QHash<QString, const Placement *> wanted;
        for (const Placement &p : placements)
            wanted.insert(lower(p.element), &p);
        QVector<std::pair<int, Element>> moving; // to another band
        for (int bi = 0; bi < m.bands.size(); ++bi) {
            auto &els = m.bands[bi].elements;
            // i advances only when the element stays, because removeAt shifts the next element
            // into slot i.
            for (int i = 0; i < els.size();) {
                const Placement *p = wanted.value(lower(els[i].name));
                if (!p) {
                    ++i;
                    continue;
                }
                // An empty band keeps the element in its band. A band name that matches nothing
                // refuses the whole step, and edit restores the model.
                const int target = p->band.isEmpty() ? bi : bandIndex(m, p->band);
                if (target < 0)
                    return false;
                Element &e = els[i];
                e.x = std::max(0.0, p->rect.x());
                e.y = std::max(0.0, p->rect.y());
                // Sizes stay at least 0.1, the same minimum setElementValue demands for width and
                // height.
                e.width = std::max(0.1, p->rect.width());
                e.height = std::max(0.1, p->rect.height());
                if (target == bi) {
                    ++i;
                    continue;
                }
                // Moved elements are appended only after the scan, so they are not revisited in
                // their new band and do not shift indices still being walked.
                moving.append({target, e});
                els.removeAt(i);
            }
        }
        for (auto &[target, e] : moving)
            m.bands[target].elements.append(std::move(e));
        return true;
    });
}

bool LayoutDocument::align(const QStringList &names, AlignMode mode)
{
    // Fewer than two names leave nothing to align against.
    if (names.size() < 2)
        return false;
    const auto [ab, ai] = locate(names.first());
    if (ab < 0)
        return false;
    // The anchor rectangle is read from model_ before edit runs. The anchor is then removed from
    // the set, so it never moves.
    const QRectF a = rectOf(model_.bands[ab].elements[ai]);
    QSet<QString> others = nameSet(names);
    others.remove(lower(names.first()));
    return edit(QStringLiteral("Alinear"), [&](ReportModel &m) {
        for (Band &b : m.bands)
            for (Element &e : b.elements) {
                if (!others.contains(lower(e.name)))
                    continue;
                switch (mode) {
                case AlignMode::Left: e.x = a.left(); break;
                // Right edges line up: an anchor at x 10 with width 40 has right 50, so an element
                // 20 wide goes to x 30. Results below 0 are clamped.
                case AlignMode::Right: e.x = std::max(0.0, a.right() - e.width); break;
                case AlignMode::Top: e.y = a.top(); break;
                case AlignMode::Bottom: e.y = std::max(0.0, a.bottom() - e.height); break;
                // Centring subtracts half the element's own size: an anchor centre at x 30 and an
                // element width of 10 give x 25.
                case AlignMode::CenterHorizontal: e.x = std::max(0.0, a.center().x() - e.width / 2); break;
                case AlignMode::CenterVertical: e.y = std::max(0.0, a.center().y() - e.height / 2); break;
                }
            }
        return true;
    });
}

bool LayoutDocument::sameSize(const QStringList &names, SizeMode mode)
{
    if (names.size() < 2)
        return false;
    const auto [ab, ai] = locate(names.first());
    if (ab < 0)
        return false;
    // The anchor is copied before edit runs, like align()'s rectangle.
    const Element a = model_.bands[ab].elements[ai];
    QSet<QString> others = nameSet(names);
    others.remove(lower(names.first()));
    return edit(QStringLiteral("Igualar tamaño"), [&](ReportModel &m) {
        for (Band &b : m.bands)
            for (Element &e : b.elements) {
                if (!others.contains(lower(e.name)))
                    continue;
                // Width mode sets only the width, Height mode only the height, and Both sets the
                // two.
                if (mode != SizeMode::Height)
                    e.width = a.width;
                if (mode != SizeMode::Width)
                    e.height = a.height;
            }
        return true;
    });
}

QByteArray LayoutDocument::copy(const QStringList &names) const
{
    // Bands are walked in model order, so items follow the model rather than the order of names.
    const QSet<QString> set = nameSet(names);
    QJsonArray items;
    for (const Band &b : model_.bands)
        for (const Element &e : b.elements)
            if (set.contains(lower(e.name)))
                items.append(QJsonObject{{QStringLiteral("band"), b.name}, {QStringLiteral("element"), elementToJson(e)}});
    // When nothing matched, an empty byte array is returned rather than a document with no items.
    if (items.isEmpty())
        return QByteArray();
    // Each item stores its band name next to the element JSON, so paste() can put it back in that
    // band.
    return QJsonDocument(QJsonObject{{QStringLiteral("elementosKestrova"), items}}).toJson(QJsonDocument::Compact);
}

QStringList LayoutDocument::paste(const QString &band, const QByteArray &data, QPointF offset)
{
    // Data that is not JSON, or lacks the expected key, gives an empty array and returns without
    // an edit.
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    const QJsonArray items = doc.object().value(QStringLiteral("elementosKestrova")).toArray();
    QStringList names;
    if (items.isEmpty())
        return names;
    edit(QStringLiteral("Pegar"), [&](ReportModel &m) {
        // One set is shared by all items, so pasting Texto1 twice yields Texto2 and Texto3 while
        // Texto1 is still present.
        QSet<QString> taken = takenNames(m);
        for (const QJsonValue &v : items) {
            const QJsonObject o = v.toObject();
            // An explicit band wins over the band stored in the item. An unknown band falls back
            // to the first band, and a layout with no bands refuses the paste.
            int b = bandIndex(m, band.isEmpty() ? o.value(QStringLiteral("band")).toString() : band);
            if (b < 0)
                b = m.bands.isEmpty() ? -1 : 0;
            if (b < 0)
                return false;
            Element e;
            // An element that elementFromJson rejects with ReportError refuses the whole edit, so
            // the model keeps none of the pasted elements.
            try {
                e = elementFromJson(o.value(QStringLiteral("element")).toObject());
            } catch (const ReportError &) {
                return false;
            }
            e.name = takeFreeName(taken, stem(e.name.isEmpty() ? elementBaseName(e.kind) : e.name));
            // offset shifts the copies, and the result is clamped at 0.
            e.x = std::max(0.0, e.x + offset.x());
            e.y = std::max(0.0, e.y + offset.y());
            m.bands[b].elements.append(e);
            names << e.name;
        }
        return true;
    });
    return names;
}

QStringList LayoutDocument::duplicate(const QStringList &names)
{
    // An empty band sends each copy to its original band, 2 mm right and 2 mm down from its
    // source.
    return paste(QString(), copy(names), QPointF(2, 2));
}

// ---------------------------------------------------------------- properties

QString LayoutDocument::setElementProperty(const QStringList &names, const QString &key, const QVariant &value)
{
    QString error;
    // Renames are checked before edit runs. They must be unique and apply to one element, and each
    // refusal returns its message without touching history.
    if (key == QLatin1String("name")) {
        const QString name = value.toString().trimmed();
        if (names.size() != 1)
            return QStringLiteral("Cada elemento tiene su propio nombre: seleccione uno solo.");
        if (name.isEmpty())
            return QStringLiteral("Escriba un nombre.");
        // The element's current name is excepted, so a change of case alone passes.
        if (nameTaken(name, names.first()))
            return QStringLiteral("Ya hay una banda o un elemento llamado «%1».").arg(name);
        // A name that matches no element returns no error and changes nothing.
        const auto [b, i] = locate(names.first());
        if (b < 0)
            return QString();
        edit(QStringLiteral("Cambiar nombre"), [&](ReportModel &m) {
            m.bands[b].elements[i].name = name;
            return true;
        });
        return QString();
    }
    // Every selected element gets the value. The first error from setElementValue makes the lambda
    // return false, so edit restores the elements already changed and the message is returned.
    const QSet<QString> set = nameSet(names);
    edit(QStringLiteral("Cambiar propiedad"), [&](ReportModel &m) {
        for (Band &b : m.bands)
            for (Element &e : b.elements)
                if (set.contains(lower(e.name))) {
                    error = setElementValue(e, key, value);
                    if (!error.isEmpty())
                        return false;
                }
        return true;
    });
    return error;
}

QString LayoutDocument::setBandProperty(const QString &band, const QString &key, const QVariant &value)
{
    QString error;
    // The index is found on model_ and reused inside edit, which works on that same model. An
    // unknown band returns an empty message.
    const int i = bandIndex(model_, band);
    if (i < 0)
        return QString();
    if (key == QLatin1String("name")) {
        const QString name = value.toString().trimmed();
        if (name.isEmpty())
            return QStringLiteral("Escriba un nombre.");
        if (nameTaken(name, band))
            return QStringLiteral("Ya hay una banda o un elemento llamado «%1».").arg(name);
        edit(QStringLiteral("Cambiar nombre"), [&](ReportModel &m) {
            // The old name is kept before it is overwritten, so parent references that match it,
            // ignoring case, can be rewritten.
            const QString old = m.bands[i].name;
            m.bands[i].name = name;
            for (Band &o : m.bands) // the bands that hang from it follow it
                if (o.parent.compare(old, Qt::CaseInsensitive) == 0)
                    o.parent = name;
            return true;
        });
        return QString();
    }
    if (key == QLatin1String("parent")) {
        const QString parent = value.toString().trimmed();
        // An empty parent is accepted and detaches the band. A non-empty one must name an existing
        // band other than this one, ignoring case.
        if (!parent.isEmpty() && (bandIndex(model_, parent) < 0 || parent.compare(band, Qt::CaseInsensitive) == 0))
            return QStringLiteral("«%1» no es otra banda del informe.").arg(parent);
    }
    edit(QStringLiteral("Cambiar banda"), [&](ReportModel &m) {
        // The message doubles as the lambda's result, so a refused value restores the model.
        error = setBandValue(m.bands[i], key, value);
        return error.isEmpty();
    });
    return error;
}

QString LayoutDocument::setReportProperty(const QString &key, const QVariant &value)
{
    QString error;
    // An error message from setReportValue restores the model and is returned to the caller.
    edit(QStringLiteral("Cambiar informe"), [&](ReportModel &m) {
        error = setReportValue(m, key, value);
        return error.isEmpty();
    });
    return error;
}

} // namespace reports::designer
