/*
 * Shows one declared table's rows as a DataSet. The rows follow an order (the key, an index or a
 * field list) and are narrowed by a range, a filter and a master dataset's current values. Row
 * positions are compared with SQL built from KeyPart lists: relSql renders one column's comparison
 * with blanks lowest, lexSql chains those comparisons in key order, and viewWhere joins the view's
 * conditions. Changing the order, range or filter reloads the rows around the current record. A
 * change in the master only marks the view, and doSync reloads it before the next read. Editing
 * locks the row through the database, posts an INSERT or UPDATE that also writes the hidden
 * sort-key columns, then releases the lock.
 */
#include "table.h"

#include "database.h"
#include "sortkey.h"
#include "sqlitevalues.h"

#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

namespace engine {

Table::Table(Database &db, const QString &tableName, QObject *parent) : DataSet(db, parent)
{
    def_ = &db.tableDef(tableName);
    setObjectName(def_->sqlName);
    defineDataFields(def_->fields);
    // Large fields are listed apart, and markUsed never marks them as read columns.
    for (int i = 0; i < def_->fields.size(); ++i)
        if (isLargeType(def_->fields[i].type))
            largeFields_.append(i);
    connect(&db, &Database::rolledBack, this, [this] { invalidateFromDatabase(); });
    // With no index chosen, the view is ordered by the primary key, ascending and on plain
    // columns.
    for (const QString &f : def_->primaryKey)
        keyOrder_.append(OrderPart{def_->fieldIndex(f), false, false});
    used_ = QBitArray(def_->fields.size());
    // The database keeps the columns read by earlier Tables of this name. They are reused only
    // when their count matches this declaration, so the first pages already bring them.
    const QBitArray read = db.columnsRead(def_->sqlName);
    if (read.size() == used_.size())
        used_ = read;
    useOrderFields();
}

void Table::markUsed(int field)
{
    // Only the first use of a column that is in range and not large has any effect; repeat calls
    // cost nothing.
    if (field < 0 || field >= used_.size() || used_.testBit(field) || isLargeType(def_->fields[field].type))
        return;
    used_.setBit(field);
    db_->noteColumnRead(def_->sqlName, field, used_.size());
    pageCols_.clear(); // the next pages bring this column too
    pageSql_.clear();
}

void Table::useOrderFields()
{
    // Key and order columns are always read, because positioning compares rows by them.
    for (const QString &f : def_->primaryKey)
        markUsed(def_->fieldIndex(f));
    for (const OrderPart &p : effectiveOrder())
        markUsed(p.field);
}

Table::~Table()
{
    doUnlock();
}

QString Table::q(const QString &ident) const { return db_->quote(ident); }

void Table::bindAll(QSqlQuery &qq, const QVariantList &binds)
{
    for (int i = 0; i < binds.size(); ++i)
        qq.bindValue(i, binds[i]);
}

// ---------------------------------------------------------------- order

QVector<Table::OrderPart> Table::effectiveOrder() const { return order_.isEmpty() ? keyOrder_ : order_; }

QString Table::orderColumn(const OrderPart &p) const
{
    const FieldDef &f = def_->fields[p.field];
    // A name-order part compares on the hidden key column: field Nombre reads __sk_nombre.
    return q(p.nameOrder ? TableDef::sortKeyColumn(f.name) : f.name);
}

// The view's order, or its reverse (blanks first in an ascending field, last in a
// descending one, the row id last).
QString Table::orderBy(bool reverse) const
{
    const bool pg = db_->dialect() == Dialect::PostgreSQL;
    QStringList parts;
    for (const OrderPart &p : effectiveOrder()) {
        QString c = orderColumn(p);
        // p.desc != reverse gives the direction actually used, so a descending field read in
        // reverse runs ascending. SQLite already puts NULLs lowest, so only PostgreSQL needs the
        // NULLS clauses to put blanks first ascending and last descending.
        if (p.desc != reverse)
            c += pg ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" DESC");
        else if (pg)
            c += QStringLiteral(" ASC NULLS FIRST");
        parts << c;
    }
    // Putting the row id last makes the order total, so rows with equal keys still keep one fixed
    // order.
    parts << (reverse ? QStringLiteral("\"__rid\" DESC") : QStringLiteral("\"__rid\""));
    return parts.join(QStringLiteral(", "));
}

QStringList Table::indexFields() const
{
    QStringList out;
    for (const OrderPart &p : effectiveOrder())
        out << def_->fields[p.field].name;
    return out;
}

void Table::setIndexName(const QString &name)
{
    QVector<OrderPart> order;
    if (!name.isEmpty()) {
        const IndexDef *idx = def_->findIndex(name);
        if (!idx)
            throw DbError(ErrorKind::Other,
                          QStringLiteral("Índice '%1' no encontrado en la tabla %2").arg(name, def_->fileName),
                          def_->sqlName);
        for (const QString &f : idx->fields) {
            const int fi = def_->fieldIndex(f);
            // Name order applies only to the index's text fields; its other fields compare on
            // their own columns.
            const bool nameOrder = idx->nameOrder && isTextType(def_->fields[fi].type);
            order.append(OrderPart{fi, nameOrder, idx->descending.contains(f, Qt::CaseInsensitive)});
        }
    }
    applyOrder(name, order);
}

void Table::setIndexFieldNames(const QStringList &fields)
{
    QVector<OrderPart> order;
    for (const QString &f : fields) {
        const int fi = def_->fieldIndex(f);
        // An unknown field throws before the order is changed.
        if (fi < 0)
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(f), def_->sqlName);
        // A field-list order is always ascending and plain, never in name order.
        order.append(OrderPart{fi, false, false});
    }
    applyOrder(QString(), order);
}

// A new order cancels the range and keeps the current record.
void Table::applyOrder(const QString &name, const QVector<OrderPart> &order)
{
    Entry current;
    bool have = false;
    if (active()) {
        checkBrowseMode();
        if (!masterDirty_ && !linkCheck_) // else the view goes to its first row when followed
            have = currentEntry(&current);
    }
    indexName_ = name;
    order_ = order;
    // The new order's fields are marked as read columns before the reload, so the reload brings
    // them.
    useOrderFields();
    hasRange_ = false;
    rangeLo_.clear();
    rangeHi_.clear();
    if (active()) {
        // The window is put back on the remembered row at its place in the new order; when no row
        // was remembered it gets null.
        reloadAround(have ? &current : nullptr, false);
        notifyDataSetChanged();
        notifyRecordChanged();
    }
}

QVariant Table::orderValue(const OrderPart &p, const QVariant &v) const
{
    const FieldDef &f = def_->fields[p.field];
    // Size 0 means the value is not cut. A name-order value becomes its sort key, to match the
    // hidden column: "Núñez" becomes "NUN{EZ". An empty key counts as blank.
    QVariant c = coerce(f.type, 0, v);
    if (p.nameOrder && c.isValid() && !c.isNull()) {
        const QString k = nameSortKey(c.toString());
        return k.isEmpty() ? QVariant() : QVariant(k);
    }
    return c;
}

QVector<Table::KeyPart> Table::keyParts(const QVariantList &values) const
{
    const QVector<OrderPart> order = effectiveOrder();
    QVector<KeyPart> parts;
    for (int i = 0; i < values.size() && i < order.size(); ++i) {
        const OrderPart &p = order[i];
        // A name-order part compares as String because the key column holds text. Values beyond
        // the order's length are ignored, and fewer values give a key prefix.
        const FieldType t = p.nameOrder ? FieldType::String : def_->fields[p.field].type;
        parts.append(KeyPart{orderColumn(p), t, p.desc, orderValue(p, values[i])});
    }
    return parts;
}

// Comparison of a column with a value in index order: blanks come first in an
// ascending field and last in a descending one.
QString Table::relSql(const KeyPart &p, Rel rel, QVariantList &binds) const
{
    const bool blank = !p.value.isValid() || p.value.isNull();
    const QString c = p.col;
    // A raw value is bound as given; any other value goes through toSql for the dialect.
    auto bind = [&] { binds << (p.raw ? p.value : toSql(p.type, p.value, db_->dialect())); };
    if (rel == Rel::Equal) {
        if (blank)
            return c + QStringLiteral(" IS NULL");
        bind();
        return c + QStringLiteral(" = ?");
    }
    if (p.desc) {
        // flip: "after" in a descending field means a smaller value, blanks last
        switch (rel) {
        case Rel::After:
            if (blank)
                return QStringLiteral("1=0");
            bind();
            return QStringLiteral("(%1 IS NULL OR %1 < ?)").arg(c);
        case Rel::AtOrAfter:
            if (blank)
                return c + QStringLiteral(" IS NULL");
            bind();
            return QStringLiteral("(%1 IS NULL OR %1 <= ?)").arg(c);
        case Rel::Before:
            if (blank)
                return c + QStringLiteral(" IS NOT NULL");
            bind();
            return c + QStringLiteral(" > ?");
        case Rel::AtOrBefore:
            if (blank)
                return QStringLiteral("1=1");
            bind();
            return c + QStringLiteral(" >= ?");
        default:
            break;
        }
    }
    switch (rel) {
    // In an ascending field blanks come first: every non-blank value is after a blank, and nothing
    // is before one.
    case Rel::After:
        if (blank)
            return c + QStringLiteral(" IS NOT NULL");
        bind();
        return c + QStringLiteral(" > ?");
    case Rel::AtOrAfter:
        if (blank)
            return QStringLiteral("1=1");
        bind();
        return c + QStringLiteral(" >= ?");
    case Rel::Before:
        if (blank)
            return QStringLiteral("1=0");
        bind();
        return QStringLiteral("(%1 IS NULL OR %1 < ?)").arg(c);
    case Rel::AtOrBefore:
        if (blank)
            return c + QStringLiteral(" IS NULL");
        bind();
        return QStringLiteral("(%1 IS NULL OR %1 <= ?)").arg(c);
    default:
        break;
    }
    return QStringLiteral("1=1");
}

QString Table::lexSql(const QVector<KeyPart> &parts, Rel finalRel, QVariantList &binds) const
{
    std::function<QString(int)> build = [&](int i) -> QString {
        if (i == parts.size() - 1)
            return relSql(parts[i], finalRel, binds);
        // Inner parts use the strict relation in the walk's direction, and only the last part uses
        // finalRel. Parts (a=1, b=2) with AtOrAfter give (a > ? OR (a = ? AND b >= ?)), binding 1,
        // 1, 2.
        const Rel strict = finalRel == Rel::AtOrBefore || finalRel == Rel::Before ? Rel::Before : Rel::After;
        QString s = QStringLiteral("(") + relSql(parts[i], strict, binds);
        s += QStringLiteral(" OR (") + relSql(parts[i], Rel::Equal, binds);
        s += QStringLiteral(" AND ") + build(i + 1) + QStringLiteral("))");
        return s;
    };
    // With no parts there is no bound, so every row qualifies.
    if (parts.isEmpty())
        return QStringLiteral("1=1");
    return build(0);
}

// ---------------------------------------------------------------- view

QVariantList Table::masterValues() const
{
    QVariantList out;
    for (const QString &mf : masterFields_)
        out << (master_ ? master_->field(mf).value() : QVariant());
    return out;
}

// Empty in browse state; asked of a master that is up to date, so it costs no query.
bool Table::masterEmpty() const
{
    return !master_ || !master_->active() || (master_->state() == State::Browse && master_->isEmpty());
}

// The emptiness of the master and its link values, as the keyset follows them.
QVariantList Table::currentLink() const
{
    const bool empty = masterEmpty();
    QVariantList now;
    if (!empty)
        now = masterValues();
    // The emptiness flag comes first, so an empty master never compares equal to a master whose
    // values are all blank.
    now.prepend(empty);
    return now;
}

bool Table::hasViewConds() const { return hasRange_ || !filter_.isEmpty() || master_; }

// The conditions of the view; without its filter, those of the rows the filter chooses from.
QString Table::viewWhere(QVariantList &binds, bool withFilter, const SeekStep *step) const
{
    QStringList conds;
    if (master_) {
        // An empty master shows no rows.
        if (masterEmpty())
            return QStringLiteral("1=0");
        const QVariantList mv = masterValues();
        for (int i = 0; i < detailFields_.size(); ++i) {
            const FieldDef *f = def_->findField(detailFields_[i]);
            // Each detail field must equal the coerced master value; a blank master value matches
            // rows where that field IS NULL.
            KeyPart p{q(f->name), f->type, false, coerce(f->type, 0, mv.value(i))};
            conds << relSql(p, Rel::Equal, binds);
        }
    }
    if (hasRange_) {
        QVector<KeyPart> lo = keyParts(rangeLo_), hi = keyParts(rangeHi_);
        int p = 0;
        // Leading fields on which both ends agree become equalities. With lo (5, A) and hi (5, M),
        // the first field is = 5 and the bounds start at the second field.
        while (p < lo.size() && p < hi.size() && compareValues(lo[p].type, lo[p].value, hi[p].value) == 0) {
            conds << relSql(lo[p], Rel::Equal, binds);
            ++p;
        }
        // A seek step from a key in the range bounds the field where its ends differ on the
        // side it walks away from, nearer than the range's own end there, or holds it to
        // the key's value and bounds a later field. With two bounds on one side of a field
        // SQLite ranges the index on either, and on the range's it stepped over every row
        // from the range's start to reach each window: there the range's ends that the
        // step makes needless are kept as tests of each row ("+" keeps the index off them).
        // PostgreSQL takes the nearer of the bounds itself as the statement starts.
        if (step && db_->dialect() == Dialect::SQLite) {
            const auto unindexed = [&](QVector<KeyPart> &end) {
                if (p < end.size())
                    end[p].col = QStringLiteral("+") + end[p].col;
            };
            if (step->field > p) {
                unindexed(lo);
                unindexed(hi);
            } else if (step->field == p && !step->blanks) {
                QVector<KeyPart> &end = step->forward ? lo : hi;
                if (p < end.size()) {
                    // Compares the step's key with the range end on the side the step walks from,
                    // with the sign flipped for a descending field. Walking forward from 10 with
                    // lo 5 gives c > 0: the step's own bound is nearer, so lo's end at p is kept
                    // out of the index.
                    int c = compareValues(end[p].type, step->key.value, end[p].value);
                    if (end[p].desc)
                        c = -c;
                    if (step->forward ? c >= 0 : c <= 0)
                        unindexed(end);
                }
            }
        }
        if (p < lo.size())
            conds << lexSql(lo.mid(p), Rel::AtOrAfter, binds);
        if (p < hi.size())
            conds << lexSql(hi.mid(p), Rel::AtOrBefore, binds);
        // The first differing field between two values, as a plain index range: the
        // conditions above let the blanks in and go on to the next fields, which the engine
        // cannot read as one, and a seek at the range's end read on to the table's end.
        const auto blank = [](const KeyPart &k) { return !k.value.isValid() || k.value.isNull(); };
        if (p < lo.size() && p < hi.size() && !blank(lo[p]) && !blank(hi[p])) {
            for (const KeyPart *k : {&lo[p], &hi[p]}) {
                // The lower end of an ascending field, or the upper end of a descending one, gives
                // >=. A descending field with lo 9 and hi 3 gives col <= 9 and col >= 3.
                const bool atLeast = (k == &lo[p]) != k->desc;
                conds << k->col + (atLeast ? QStringLiteral(" >= ?") : QStringLiteral(" <= ?"));
                binds << (k->raw ? k->value : toSql(k->type, k->value, db_->dialect()));
            }
        }
    }
    if (withFilter && !filter_.isEmpty())
        conds << QLatin1Char('(') + filter_.toSql(*def_, db_->dialect() == Dialect::PostgreSQL, binds) + QLatin1Char(')');
    if (conds.isEmpty())
        return QStringLiteral("1=1");
    return conds.join(QStringLiteral(" AND "));
}

void Table::setRange(const QVariantList &lo, const QVariantList &hi)
{
    checkActive();
    checkBrowseMode();
    hasRange_ = true;
    rangeLo_ = lo;
    rangeHi_ = hi;
    reload(false);
    notifyDataSetChanged();
    notifyRecordChanged();
}

void Table::cancelRange()
{
    if (!hasRange_)
        return;
    if (active())
        checkBrowseMode();
    // Without a range this returns at once, so nothing is reloaded.
    hasRange_ = false;
    rangeLo_.clear();
    rangeHi_.clear();
    if (active()) {
        reload(true);
        notifyDataSetChanged();
        notifyRecordChanged();
    }
}

void Table::setFilter(const Filter &f)
{
    if (active())
        checkBrowseMode();
    filter_ = f;
    if (active()) {
        reload(false);
        notifyDataSetChanged();
        notifyRecordChanged();
    }
}

Table::View Table::view() const
{
    View v;
    v.indexName = indexName_;
    // A named index is kept by its name alone; field names are kept only for a field-list order.
    if (indexName_.isEmpty())
        for (const OrderPart &p : order_)
            v.indexFields << def_->fields[p.field].name;
    v.hasRange = hasRange_;
    v.rangeLo = rangeLo_;
    v.rangeHi = rangeHi_;
    v.filter = filter_;
    return v;
}

Table::View Table::wholeView(const QString &indexName, const QStringList &indexFields)
{
    View v;
    v.indexName = indexName;
    if (indexName.isEmpty())
        v.indexFields = indexFields;
    return v;
}

void Table::setView(const View &v)
{
    if (view() == v)
        return;
    // The order changes only if the index name (case ignored) or the field list differs. Setting
    // it reloads and cancels the range, and the range and filter are then set below.
    const bool sameOrder = v.indexName.compare(indexName_, Qt::CaseInsensitive) == 0 && v.indexFields == view().indexFields;
    if (!sameOrder) {
        // the order first (it cancels the range), kept current record and all
        if (!v.indexName.isEmpty())
            setIndexName(v.indexName);
        else
            setIndexFieldNames(v.indexFields);
    }
    Entry current;
    bool have = false;
    if (active()) {
        checkBrowseMode();
        if (!masterDirty_ && !linkCheck_)
            have = currentEntry(&current);
    }
    // The range and filter are set directly rather than through setRange and setFilter, so only
    // one reload follows.
    hasRange_ = v.hasRange;
    rangeLo_ = v.rangeLo;
    rangeHi_ = v.rangeHi;
    filter_ = v.filter;
    if (active()) {
        reloadAround(have ? &current : nullptr, false);
        notifyDataSetChanged();
        notifyRecordChanged();
    }
}

void Table::setMaster(DataSet *master, const QStringList &masterFields, const QStringList &detailFields)
{
    // Without detail fields the link uses the order's leading fields, so the order needs at least
    // as many fields as the master link: two master fields with a one-field order throw.
    if (master && detailFields.isEmpty() && indexFields().size() < masterFields.size())
        throw DbError(ErrorKind::Other,
                      QStringLiteral("%1: el orden (%2) tiene menos campos que el enlace con %3 (%4)")
                          .arg(objectName(), indexFields().join(QLatin1Char(';')), master->objectName(),
                               masterFields.join(QLatin1Char(';'))),
                      def_->sqlName);
    // Drops the old master's connections so it no longer marks this dataset.
    if (master_)
        disconnect(master_, nullptr, this, nullptr);
    master_ = master;
    masterFields_ = masterFields;
    detailFields_ = detailFields.isEmpty() ? indexFields().mid(0, masterFields.size()) : detailFields;
    for (const QString &f : detailFields_)
        if (!def_->findField(f))
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(f), def_->sqlName);
    lastLink_.clear();
    if (master_) {
        connect(master_, &DataSet::recordChanged, this, [this] { onMasterChanged(); });
        connect(master_, &DataSet::dataSetChanged, this, [this] { onMasterChanged(); });
        connect(master_, &DataSet::stateChanged, this, [this] { onMasterChanged(); });
        connect(master_, &DataSet::fieldChanged, this, [this](int) { onMasterChanged(); });
    }
    // Only marked: doSync reloads on the next read rather than here.
    masterDirty_ = true;
    if (active()) {
        notifyDataSetChanged();
        notifyRecordChanged();
    }
}

void Table::onMasterChanged()
{
    if (!master_ || master_->controlsDisabled())
        return;
    if (!editing() && master_->syncPending()) {
        // The master itself waits to be read again: reading its link now would make it
        // query. Compare the link when this dataset is read.
        linkCheck_ = true;
        if (active()) {
            notifyDataSetChanged();
            notifyRecordChanged();
        }
        return;
    }
    const QVariantList now = currentLink();
    // Nothing to do when the link equals the last one seen and no reload is already pending.
    if (!masterDirty_ && now == lastLink_)
        return;
    lastLink_ = now;
    if (editing()) {
        try {
            checkBrowseMode();
        } catch (...) {
            // The record cannot be posted: it stays being edited with what was typed, and
            // this dataset follows its master once it is back to browsing.
        }
    }
    masterDirty_ = true;
    if (active()) {
        notifyDataSetChanged();
        notifyRecordChanged();
    }
}

void Table::doSync()
{
    if (!active())
        return;
    if (masterDirty_ || linkCheck_) {
        // A link check alone reloads only if the link changed since it was last seen.
        bool reload = masterDirty_;
        masterDirty_ = false;
        linkCheck_ = false;
        if (master_) {
            const QVariantList now = currentLink();
            if (now != lastLink_)
                reload = true;
            lastLink_ = now;
        }
        // During an edit the reload waits; masterDirty_ is set again so the first sync after the
        // edit follows the master.
        if (reload && !editing())
            this->reload(false);
        else if (reload)
            masterDirty_ = true; // followed when the record being edited is done
    } else if (stale_ && !editing()) {
        stale_ = false;
        this->reload(true);
    }
}

// ---------------------------------------------------------------- open / refresh

void Table::doOpen()
{
    masterDirty_ = false;
    linkCheck_ = false;
    stale_ = false;
    if (master_)
        lastLink_ = currentLink();
    // The first rows are read straight away: whether the table exists is asked only when
    // that read fails (a round trip fewer for every table opened).
    try {
        reload(false);
    } catch (const DbError &) {
        // Whether the table exists is asked only after the read fails, to give a missing-table
        // error; otherwise the read's own error is rethrown.
        if (!db_->tableExists(def_->sqlName))
            throw DbError(ErrorKind::Other, QStringLiteral("No se encuentra la tabla %1").arg(def_->fileName),
                          def_->sqlName);
        throw;
    }
}

void Table::doClose()
{
    doUnlock();
    win_.clear();
    base_ = 0;
    // A closed table has an empty window open at both ends, and its count is unknown (-1).
    anchored_ = atHead_ = atTail_ = true;
    estimated_ = false;
    count_ = -1;
    clearCache();
}

void Table::refresh() { refreshWith(nullptr); }

void Table::refresh(const QSet<qint64> &changed) { refreshWith(&changed); }

void Table::refreshWith(const QSet<qint64> *changed)
{
    checkActive();
    checkBrowseMode();
    if (beforeRefresh)
        beforeRefresh(*this);
    // Patching only the changed row ids is enough only when no full reload is pending; otherwise
    // the whole view reloads.
    const bool patch = changed && !masterDirty_ && !linkCheck_ && !stale_;
    masterDirty_ = false;
    linkCheck_ = false;
    stale_ = false;
    if (patch)
        patchRows(*changed);
    else
        reload(true);
    if (afterRefresh)
        afterRefresh(*this);
    notifyDataSetChanged();
    notifyRecordChanged();
}

void Table::emptyTable()
{
    checkActive();
    if (editing())
        cancel();
    // Deletes every row of the table, not only the rows in view; the range and filter stay.
    QSqlQuery &qq = db_->prepared(QStringLiteral("DELETE FROM %1").arg(q(def_->sqlName)));
    db_->exec(qq, def_->sqlName);
    qq.finish();
    db_->notifyWritten(def_->sqlName);
    reload(false);
    notifyDataSetChanged();
    notifyRecordChanged();
}

// ---------------------------------------------------------------- searching

bool Table::findKey(const QVariantList &values)
{
    checkActive();
    checkBrowseMode();
    doSync();
    QVariantList binds;
    QStringList conds;
    // Equality on the leading order fields that were given: fewer values match a key prefix, and
    // no values match any row.
    for (const KeyPart &p : keyParts(values))
        conds << relSql(p, Rel::Equal, binds);
    Entry e;
    if (!findEntry(conds.isEmpty() ? QStringLiteral("1=1") : conds.join(QStringLiteral(" AND ")), binds, &e))
        return false;
    return moveOnto(e);
}

bool Table::findRow(qint64 rid)
{
    checkActive();
    checkBrowseMode();
    doSync();
    Entry e;
    // A row id of zero or less is refused without a query.
    if (rid <= 0 || !fetchEntry(rid, &e))
        return false;
    return moveOnto(e);
}

// Moves onto the row a search found. The window around it is read by statements of their
// own, after the one that found the row: when another workstation deleted the row or moved
// its key in between, the cursor would stand on a neighbour. It stands on the row found
// (same row id, same key) or goes back where it stood, and the answer says which.
bool Table::moveOnto(const Entry &found)
{
    if (betweenFindAndMove)
        betweenFindAndMove();
    Entry before;
    const bool had = currentEntry(&before);
    windowAt(entryParts(found));
    Entry now;
    // Success needs the same row id and the same order values. Otherwise the window goes back
    // around the row it stood on, and false is returned even though a row was found.
    if (currentEntry(&now) && now.rid == found.rid && compareEntries(now, found) == 0) {
        stepOnto();
        return true;
    }
    reloadAround(had ? &before : nullptr, true);
    return false;
}

void Table::findNearest(const QVariantList &values)
{
    checkActive();
    checkBrowseMode();
    doSync();
    // An empty view has nothing to move to.
    if (win_.isEmpty())
        return;
    windowAt(keyParts(values)); // the last row when none is at or after the key
    stepOnto();
}

bool Table::locate(const QStringList &fields, const QVariantList &values, int options)
{
    checkActive();
    checkBrowseMode();
    doSync();
    QVariantList binds;
    QStringList conds;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef *f = def_->findField(fields[i]);
        if (!f)
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(fields[i]), def_->sqlName);
        const QVariant v = coerce(f->type, 0, values.value(i));
        const bool blank = !v.isValid() || v.isNull();
        const QString col = q(f->name);
        if (blank) {
            conds << col + QStringLiteral(" IS NULL");
            continue;
        }
        if (isTextType(f->type) && (options & (CaseInsensitive | PartialKey))) {
            const QString s = v.toString();
            // PartialKey compares only the column's leading characters: the value GAR compares
            // substr(col, 1, n), with n taken from charCount of GAR.
            QString expr = (options & PartialKey) ? QStringLiteral("substr(%1, 1, %2)").arg(col).arg(charCount(s)) : col;
            if (options & CaseInsensitive) {
                conds << QStringLiteral("lower(%1) = lower(?)").arg(expr);
            } else {
                conds << expr + QStringLiteral(" = ?");
            }
            // The text is bound as it is, without toSql.
            binds << s;
            continue;
        }
        conds << col + QStringLiteral(" = ?");
        binds << toSql(f->type, v, db_->dialect());
    }
    Entry e;
    if (!findEntry(conds.isEmpty() ? QStringLiteral("1=1") : conds.join(QStringLiteral(" AND ")), binds, &e))
        return false;
    return moveOnto(e);
}

QVariantList Table::lookup(const QStringList &fields, const QVariantList &values, const QStringList &resultFields)
{
    return lookupWhere(true, fields, values, resultFields);
}

QVariantList Table::lookupInFile(const QStringList &fields, const QVariantList &values, const QStringList &resultFields)
{
    return lookupWhere(false, fields, values, resultFields);
}

QVariantList Table::lookupWhere(bool inView, const QStringList &fields, const QVariantList &values,
                                const QStringList &resultFields)
{
    checkActive();
    doSync();
    QVariantList binds;
    // lookup searches within the view (range, filter and master), while lookupInFile searches the
    // whole table. The view's binds come first because its SQL comes first.
    const QString where = inView ? viewWhere(binds) : QStringLiteral("1=1");
    QStringList conds;
    for (int i = 0; i < fields.size(); ++i) {
        const FieldDef *f = def_->findField(fields[i]);
        if (!f)
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(fields[i]), def_->sqlName);
        KeyPart p{q(f->name), f->type, false, coerce(f->type, 0, values.value(i))};
        conds << relSql(p, Rel::Equal, binds);
    }
    QStringList cols;
    QList<const FieldDef *> rdefs;
    for (const QString &r : resultFields) {
        const FieldDef *f = def_->findField(r);
        if (!f)
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(r), def_->sqlName);
        rdefs << f;
        cols << q(f->name);
    }
    QSqlQuery qq(db_->sql());
    qq.setForwardOnly(true);
    if (!qq.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4 ORDER BY %5 LIMIT 1")
                        .arg(cols.join(QStringLiteral(", ")), q(def_->sqlName), where,
                             conds.isEmpty() ? QStringLiteral("1=1") : conds.join(QStringLiteral(" AND ")), orderBy())))
        throw db_->toError(qq.lastError(), def_->sqlName);
    bindAll(qq, binds);
    db_->execRead(qq, def_->sqlName);
    QVariantList out;
    // There is one null per result field, filled from the first row in view order if one is found;
    // no row leaves them all null.
    for (int i = 0; i < rdefs.size(); ++i)
        out << QVariant();
    if (qq.next())
        for (int i = 0; i < rdefs.size(); ++i)
            out[i] = fromSql(rdefs[i]->type, qq.value(i));
    qq.finish();
    return out;
}

// ---------------------------------------------------------------- editing

void Table::doInitNewRecord(Row &row)
{
    if (!master_)
        return;
    const QVariantList mv = masterValues();
    for (int i = 0; i < detailFields_.size(); ++i) {
        const int fi = def_->fieldIndex(detailFields_[i]);
        // A detail's new row gets the master's link values.
        if (fi >= 0)
            row.values[fi] = coerce(def_->fields[fi], mv.value(i));
    }
}

void Table::doUnlock()
{
    if (locked_) {
        db_->unlockRecord(def_->sqlName, lockedRid_, this);
        locked_ = false;
        lockedRid_ = 0;
    }
}

void Table::doEditRow(Row &fresh)
{
    // The row is locked first and then read again, so the edit starts from what is stored and
    // lockedPrint_ records what checkStillAsRead compares against.
    if (!db_->lockRecord(def_->sqlName, fresh.rid, this))
        throw DbError(ErrorKind::RecordLocked, QStringLiteral("Registro bloqueado"), def_->sqlName);
    locked_ = true;
    lockedRid_ = fresh.rid;
    bool found = false;
    Row r;
    try {
        r = fetchOne(fresh.rid, &found, &lockedPrint_);
    } catch (...) {
        doUnlock();
        throw;
    }
    // The row is gone since it was listed, so the lock is released before throwing.
    if (!found) {
        doUnlock();
        throw DbError(ErrorKind::Other, QStringLiteral("El registro ha sido borrado por otro usuario"), def_->sqlName);
    }
    cache_[r.rid] = r;
    fresh = r;
}

void Table::doPost(Row &buf, bool inserting, const QBitArray &dirty)
{
    const bool pg = db_->dialect() == Dialect::PostgreSQL;
    const QStringList skFields = def_->sortKeyFields();
    if (inserting) {
        // The statement's text depends on the table alone: made once, not for every row.
        if (insertSql_.isEmpty()) {
            // The row id always comes back first, then each AutoInc field in declaration order.
            QStringList cols, marks, returning{QStringLiteral("\"__rid\"")};
            insertCounters_.clear();
            for (int i = 0; i < def_->fields.size(); ++i) {
                const FieldDef &f = def_->fields[i];
                if (f.type == FieldType::AutoInc) {
                    insertCounters_ << i;
                    returning << q(f.name);
                    if (!pg) {
                        cols << q(f.name);
                        // On SQLite the counter is computed in the insert as the maximum plus one:
                        // 41 gives 42, and an empty table gives 1. On PostgreSQL the column is
                        // left out of the insert.
                        marks << QStringLiteral("(SELECT COALESCE(MAX(%1), 0) + 1 FROM %2)").arg(q(f.name), q(def_->sqlName));
                    }
                    continue;
                }
                cols << q(f.name);
                marks << QStringLiteral("?");
            }
            // Sort-key columns follow all fields in sortKeyFields order, and the binds below keep
            // the same order.
            for (const QString &sk : skFields) {
                cols << q(TableDef::sortKeyColumn(sk));
                marks << QStringLiteral("?");
            }
            insertSql_ = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                             .arg(q(def_->sqlName), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                                  returning.join(QStringLiteral(", ")));
        }
        QVariantList binds;
        binds.reserve(def_->fields.size() + skFields.size());
        for (int i = 0; i < def_->fields.size(); ++i)
            if (def_->fields[i].type != FieldType::AutoInc)
                binds << toSql(def_->fields[i].type, buf.values[i], db_->dialect());
        for (const QString &sk : skFields) {
            const QString k = nameSortKey(valueToString(buf.values[def_->fieldIndex(sk)]));
            // An empty key binds a null QString, which is bound as NULL.
            binds << (k.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(k));
        }
        const QVector<int> &autoFields = insertCounters_;
        if (sqlite3_stmt *st = db_->sqliteStatement(insertSql_)) {
            // SQLite: the library's own statement, its values bound directly (through the
            // driver, binding a hundred-odd values cost more than the insert itself)
            for (int k = 0; k < binds.size(); ++k)
                if (detail::bindSqliteValue(st, k + 1, binds[k]) != SQLITE_OK)
                    sqliteFailed(st);
            if (sqlite3_step(st) != SQLITE_ROW)
                sqliteFailed(st); // the insert failed: nothing was written
            // Column 0 is the row id, followed by the AutoInc fields in order.
            buf.rid = sqlite3_column_int64(st, 0);
            for (int k = 0; k < autoFields.size(); ++k)
                buf.values[autoFields[k]] = fromSql(FieldType::AutoInc, detail::sqliteColumn(st, 1 + k));
            if (sqlite3_step(st) != SQLITE_DONE) // outside a transaction, the row's own commit
                sqliteFailed(st);
            sqlite3_reset(st);
            sqlite3_clear_bindings(st); // holds no copy of the row's pictures
        } else {
            QSqlQuery &qq = db_->prepared(insertSql_);
            bindAll(qq, binds);
            db_->exec(qq, def_->sqlName);
            if (!qq.next()) {
                qq.finish();
                throw DbError(ErrorKind::Other, QStringLiteral("No se ha podido guardar el registro"), def_->sqlName);
            }
            buf.rid = qq.value(0).toLongLong();
            for (int k = 0; k < autoFields.size(); ++k)
                buf.values[autoFields[k]] = fromSql(FieldType::AutoInc, qq.value(1 + k));
            qq.finish();
        }
        // Every field counts as loaded, because the buffer holds each value just written.
        buf.loaded = QBitArray(def_->fields.size(), true);
    } else {
        QStringList sets;
        QVariantList binds;
        for (int i = 0; i < def_->fields.size(); ++i) {
            // Only fields marked dirty are written, and AutoInc fields never are.
            if (i >= dirty.size() || !dirty.testBit(i))
                continue;
            const FieldDef &f = def_->fields[i];
            if (f.type == FieldType::AutoInc)
                continue;
            sets << q(f.name) + QStringLiteral(" = ?");
            binds << toSql(f.type, buf.values[i], db_->dialect());
            // A changed text field of a name-order index also gets its sort key written.
            if (skFields.contains(f.name)) {
                sets << q(TableDef::sortKeyColumn(f.name)) + QStringLiteral(" = ?");
                const QString k = nameSortKey(valueToString(buf.values[i]));
                binds << (k.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(k));
            }
        }
        if (!sets.isEmpty()) {
            if (locked_ && lockedRid_ == buf.rid)
                checkStillAsRead(QStringLiteral("No se han guardado los cambios: lo escrito sigue en pantalla; cancele y "
                                                "vuelva a abrirlo para ver lo que se cambió."));
            binds << buf.rid;
            QSqlQuery &qq = db_->prepared(QStringLiteral("UPDATE %1 SET %2 WHERE \"__rid\" = ?")
                                              .arg(q(def_->sqlName), sets.join(QStringLiteral(", "))));
            bindAll(qq, binds);
            db_->exec(qq, def_->sqlName);
            const int affected = qq.numRowsAffected();
            qq.finish();
            // No row updated means another workstation deleted it.
            if (affected == 0)
                throw DbError(ErrorKind::Other, QStringLiteral("El registro ha sido borrado por otro usuario"),
                              def_->sqlName);
        }
        // The lock is released even when nothing was dirty.
        doUnlock();
    }
    Row stored = buf;
    invalidateCalc(stored);
    cache_[buf.rid] = stored;
    // Only an update with an empty dirty set skips notifyWritten.
    if (inserting || !dirty.isEmpty())
        db_->notifyWritten(def_->sqlName);
    // An inserted row is placed by its order (-1); an updated row starts from the current
    // position.
    positionRow(stored, inserting ? -1 : pos_);
}

// The server let the edit's record lock go (a restart ends the sessions and their locks)
// and another workstation may have saved the record meanwhile: with the lock held again, the
// row must still be as the edit read it, or saving would write over that change unseen.
void Table::checkStillAsRead(const QString &unsaved)
{
    // Queries only when the database reports the lock lapsed. The row's current print is then
    // compared with the one read when the edit began.
    if (!db_->lockLapsed(def_->sqlName, lockedRid_, unsaved))
        return;
    QSqlQuery &qq = db_->prepared(QStringLiteral("SELECT %1 FROM %2 WHERE \"__rid\" = ? FOR UPDATE NOWAIT")
                                      .arg(rowPrintSql(), q(def_->sqlName)));
    qq.bindValue(0, lockedRid_);
    db_->exec(qq, def_->sqlName);
    const bool found = qq.next();
    const QString now = found ? qq.value(0).toString() : QString();
    qq.finish();
    if (!found)
        throw DbError(ErrorKind::Other, QStringLiteral("El registro ha sido borrado por otro usuario. ") + unsaved,
                      def_->sqlName);
    if (now != lockedPrint_)
        throw DbError(ErrorKind::Other,
                      QStringLiteral("El registro ha cambiado en otro puesto mientras estaba abierto aquí sin conexión "
                                     "con el servidor. ")
                          + unsaved,
                      def_->sqlName);
    db_->lockConfirmed(def_->sqlName, lockedRid_);
}

void Table::doRemove(Row &row)
{
    // An edit in course already holds this row's lock; otherwise the row is locked just for the
    // delete.
    const bool ownLock = locked_ && lockedRid_ == row.rid;
    if (ownLock)
        checkStillAsRead(QStringLiteral("No se ha borrado."));
    if (!ownLock) {
        if (!db_->lockRecord(def_->sqlName, row.rid, this))
            throw DbError(ErrorKind::RecordLocked, QStringLiteral("Registro bloqueado"), def_->sqlName);
        locked_ = true;
        lockedRid_ = row.rid;
    }
    try {
        QSqlQuery &qq = db_->prepared(QStringLiteral("DELETE FROM %1 WHERE \"__rid\" = ?").arg(q(def_->sqlName)));
        qq.bindValue(0, row.rid);
        db_->exec(qq, def_->sqlName);
        const int affected = qq.numRowsAffected();
        qq.finish();
        // a row another workstation deleted: a booking counting on deleting it stops
        if (affected == 0)
            throw DbError(ErrorKind::Other, QStringLiteral("El registro ha sido borrado por otro usuario"),
                          def_->sqlName);
    } catch (...) {
        if (!ownLock) // an edit in course keeps its lock
            doUnlock();
        throw;
    }
    // After a successful delete the lock is released in both cases.
    doUnlock();
    db_->notifyWritten(def_->sqlName);
    dropRow(row.rid);
}

} // namespace engine
