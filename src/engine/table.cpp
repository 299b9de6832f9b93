#include "table.h"

#include "database.h"
#include "sortkey.h"

#include <QSqlError>
#include <QSqlQuery>
#include <limits>
#include <sqlite3.h>

namespace engine {

static constexpr int kPage = 64;
static constexpr size_t kCacheLimit = 512;

Table::Table(Database &db, const QString &tableName, QObject *parent) : DataSet(db, parent)
{
    def_ = &db.tableDef(tableName);
    setObjectName(def_->sqlName);
    defineDataFields(def_->fields);
    for (int i = 0; i < def_->fields.size(); ++i)
        if (isLargeType(def_->fields[i].type))
            largeFields_.append(i);
    connect(&db, &Database::rolledBack, this, [this] { invalidateFromDatabase(); });
    used_ = QBitArray(def_->fields.size());
    useOrderFields();
}

void Table::markUsed(int field)
{
    if (field < 0 || field >= used_.size() || used_.testBit(field) || isLargeType(def_->fields[field].type))
        return;
    used_.setBit(field);
    pageSql_.clear(); // the next pages bring this column too
}

void Table::useOrderFields()
{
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

QVector<Table::OrderPart> Table::effectiveOrder() const
{
    if (!order_.isEmpty())
        return order_;
    QVector<OrderPart> out;
    for (const QString &f : def_->primaryKey)
        out.append(OrderPart{def_->fieldIndex(f), false, false});
    return out;
}

QString Table::orderColumn(const OrderPart &p) const
{
    const FieldDef &f = def_->fields[p.field];
    return q(p.nameOrder ? TableDef::sortKeyColumn(f.name) : f.name);
}

QString Table::orderBy() const
{
    const bool pg = db_->dialect() == Dialect::PostgreSQL;
    QStringList parts;
    for (const OrderPart &p : effectiveOrder()) {
        QString c = orderColumn(p);
        if (p.desc)
            c += pg ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" DESC");
        else if (pg)
            c += QStringLiteral(" ASC NULLS FIRST");
        parts << c;
    }
    parts << QStringLiteral("\"__rid\"");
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
        if (fi < 0)
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(f), def_->sqlName);
        order.append(OrderPart{fi, false, false});
    }
    applyOrder(QString(), order);
}

// A new order cancels the range and keeps the current record.
void Table::applyOrder(const QString &name, const QVector<OrderPart> &order)
{
    if (active())
        checkBrowseMode();
    indexName_ = name;
    order_ = order;
    useOrderFields();
    hasRange_ = false;
    rangeLo_.clear();
    rangeHi_.clear();
    if (active()) {
        loadKeys(true);
        notifyDataSetChanged();
        notifyRecordChanged();
    }
}

QVariant Table::orderValue(const OrderPart &p, const QVariant &v) const
{
    const FieldDef &f = def_->fields[p.field];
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
    auto bind = [&] { binds << toSql(p.type, p.value, db_->dialect()); };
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
        const Rel strict = finalRel == Rel::AtOrBefore || finalRel == Rel::Before ? Rel::Before : Rel::After;
        QString s = QStringLiteral("(") + relSql(parts[i], strict, binds);
        s += QStringLiteral(" OR (") + relSql(parts[i], Rel::Equal, binds);
        s += QStringLiteral(" AND ") + build(i + 1) + QStringLiteral("))");
        return s;
    };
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
    return !master_ || !master_->active() || (master_->state() == State::Browse && master_->rowCount() == 0);
}

// The emptiness of the master and its link values, as the keyset follows them.
QVariantList Table::currentLink() const
{
    const bool empty = masterEmpty();
    QVariantList now;
    if (!empty)
        now = masterValues();
    now.prepend(empty);
    return now;
}

bool Table::hasViewConds() const { return hasRange_ || !filter_.isEmpty() || master_; }

QString Table::viewWhere(QVariantList &binds) const
{
    QStringList conds;
    if (master_) {
        if (masterEmpty())
            return QStringLiteral("1=0");
        const QVariantList mv = masterValues();
        for (int i = 0; i < detailFields_.size(); ++i) {
            const FieldDef *f = def_->findField(detailFields_[i]);
            KeyPart p{q(f->name), f->type, false, coerce(f->type, 0, mv.value(i))};
            conds << relSql(p, Rel::Equal, binds);
        }
    }
    if (hasRange_) {
        const QVector<KeyPart> lo = keyParts(rangeLo_), hi = keyParts(rangeHi_);
        int p = 0;
        while (p < lo.size() && p < hi.size() && compareValues(lo[p].type, lo[p].value, hi[p].value) == 0) {
            conds << relSql(lo[p], Rel::Equal, binds);
            ++p;
        }
        if (p < lo.size())
            conds << lexSql(lo.mid(p), Rel::AtOrAfter, binds);
        if (p < hi.size())
            conds << lexSql(hi.mid(p), Rel::AtOrBefore, binds);
    }
    if (!filter_.isEmpty())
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
    loadKeys(false);
    notifyDataSetChanged();
    notifyRecordChanged();
}

void Table::cancelRange()
{
    if (!hasRange_)
        return;
    if (active())
        checkBrowseMode();
    hasRange_ = false;
    rangeLo_.clear();
    rangeHi_.clear();
    if (active()) {
        loadKeys(true);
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
        loadKeys(false);
        notifyDataSetChanged();
        notifyRecordChanged();
    }
}

void Table::setMaster(DataSet *master, const QStringList &masterFields, const QStringList &detailFields)
{
    if (master && detailFields.isEmpty() && indexFields().size() < masterFields.size())
        throw DbError(ErrorKind::Other,
                      QStringLiteral("%1: el orden (%2) tiene menos campos que el enlace con %3 (%4)")
                          .arg(objectName(), indexFields().join(QLatin1Char(';')), master->objectName(),
                               masterFields.join(QLatin1Char(';'))),
                      def_->sqlName);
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
        bool reload = masterDirty_;
        masterDirty_ = false;
        linkCheck_ = false;
        if (master_) {
            const QVariantList now = currentLink();
            if (now != lastLink_)
                reload = true;
            lastLink_ = now;
        }
        if (reload && !editing())
            loadKeys(false);
        else if (reload)
            masterDirty_ = true; // followed when the record being edited is done
    } else if (stale_ && !editing()) {
        stale_ = false;
        loadKeys(true);
    }
}

// ---------------------------------------------------------------- keyset

void Table::loadKeys(bool keepCurrent)
{
    qint64 current = 0;
    if (keepCurrent && !keys_.isEmpty() && pos_ >= 0 && pos_ < keys_.size())
        current = keys_[pos_];
    const int oldPos = pos_;
    QVariantList binds;
    const QString where = viewWhere(binds);
    QString sqlText;
    if (db_->dialect() == Dialect::PostgreSQL)
        sqlText = QStringLiteral("SELECT string_agg(\"__rid\"::text, ',' ORDER BY %1) FROM %2 WHERE %3")
                      .arg(orderBy(), q(def_->sqlName), where);
    else
        sqlText = QStringLiteral("SELECT group_concat(\"__rid\") FROM (SELECT \"__rid\" FROM %1 WHERE %2 ORDER BY %3)")
                      .arg(q(def_->sqlName), where, orderBy());
    QSqlQuery qq(db_->sql());
    qq.setForwardOnly(true);
    if (!qq.prepare(sqlText))
        throw db_->toError(qq.lastError(), def_->sqlName);
    bindAll(qq, binds);
    db_->exec(qq, def_->sqlName);
    keys_.clear();
    if (qq.next()) {
        const QByteArray s = qq.value(0).toByteArray();
        keys_.reserve(s.size() / 4 + 1);
        qint64 v = 0;
        bool any = false;
        for (const char ch : s) {
            if (ch == ',') {
                if (any)
                    keys_.append(v);
                v = 0;
                any = false;
            } else if (ch >= '0' && ch <= '9') {
                v = v * 10 + (ch - '0');
                any = true;
            }
        }
        if (any)
            keys_.append(v);
    }
    qq.finish();
    clearCache();
    const int n = keys_.size();
    if (n == 0) {
        pos_ = 0;
        bof_ = eof_ = true;
        return;
    }
    if (keepCurrent) {
        const int p = current ? positionOf(current) : -1;
        pos_ = p >= 0 ? p : qBound(0, oldPos, n - 1);
        bof_ = eof_ = false;
    } else {
        pos_ = 0;
        bof_ = true;
        eof_ = false;
    }
}

int Table::positionOf(qint64 rid) const { return keys_.indexOf(rid); }

qint64 Table::currentRid()
{
    Row *r = currentRow();
    return r ? r->rid : 0;
}

void Table::clearCache() { cache_.clear(); }

void Table::invalidateFromDatabase()
{
    stale_ = true;
    clearCache();
    if (active()) {
        notifyDataSetChanged();
        notifyRecordChanged();
    }
}

QString Table::dataColumns() const
{
    QStringList cols;
    for (const FieldDef &f : def_->fields)
        cols << (isLargeType(f.type) ? QStringLiteral("NULL") : q(f.name));
    return cols.join(QStringLiteral(", "));
}

Row Table::makeRow(QSqlQuery &qq, int firstCol)
{
    Row r;
    r.rid = qq.value(firstCol).toLongLong();
    const int n = def_->fields.size();
    r.values.resize(fields_.size());
    r.loaded = QBitArray(n, true);
    for (int i = 0; i < n; ++i) {
        if (isLargeType(def_->fields[i].type)) {
            r.loaded.clearBit(i);
            continue;
        }
        r.values[i] = fromSql(def_->fields[i].type, qq.value(firstCol + 1 + i));
    }
    return r;
}

namespace {

// A column as the Qt SQLite driver gives it.
QVariant sqliteColumn(sqlite3_stmt *st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, c));
    case SQLITE_BLOB: {
        const char *p = static_cast<const char *>(sqlite3_column_blob(st, c));
        return QVariant(QByteArray(p, sqlite3_column_bytes(st, c)));
    }
    default: {
        const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st, c)));
    }
    }
}

inline int digits(const unsigned char *p, int n)
{
    int v = 0;
    for (int k = 0; k < n; ++k) {
        if (p[k] < '0' || p[k] > '9')
            return -1;
        v = v * 10 + (p[k] - '0');
    }
    return v;
}

// A column (not NULL, of the given storage class) turned into the field's in-memory type, as fromSql turns the driver's value;
// the common storage classes are decoded directly.
QVariant sqliteValue(FieldType type, int storage, sqlite3_stmt *st, int c)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        if (storage == SQLITE_TEXT) {
            const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            const int n = sqlite3_column_bytes(st, c);
            return n == 0 ? QVariant() : QVariant(QString::fromUtf8(p, n));
        }
        break;
    case FieldType::Float:
        if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)
            return QVariant(sqlite3_column_double(st, c));
        break;
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc:
        if (storage == SQLITE_INTEGER) {
            const qint64 v = sqlite3_column_int64(st, c);
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                return QVariant(int(v));
        }
        break;
    case FieldType::Boolean:
        if (storage == SQLITE_INTEGER)
            return QVariant(sqlite3_column_int64(st, c) != 0);
        break;
    case FieldType::Date:
        if (storage == SQLITE_TEXT && sqlite3_column_bytes(st, c) >= 10) {
            // yyyy-MM-dd, as dates are written
            const unsigned char *p = sqlite3_column_text(st, c);
            if (p[4] == '-' && p[7] == '-') {
                const int y = digits(p, 4), m = digits(p + 5, 2), d = digits(p + 8, 2);
                if (y > 0 && m >= 0 && d >= 0) {
                    const QDate date(y, m, d);
                    if (date.isValid())
                        return QVariant(date);
                }
            }
        }
        break;
    default:
        break;
    }
    return fromSql(type, sqliteColumn(st, c));
}

} // namespace

bool Table::fetchPageSqlite(const QVector<qint64> &ids)
{
    if (pageSql_.isEmpty()) {
        QStringList cols;
        pageFields_.clear();
        for (int i = 0; i < def_->fields.size(); ++i) {
            if (!used_.testBit(i))
                continue;
            pageFields_ << i;
            cols << q(def_->fields[i].name);
        }
        if (cols.isEmpty())
            cols << QStringLiteral("NULL");
        const QString head = QStringLiteral("SELECT \"__rid\", %1 FROM %2 WHERE ").arg(cols.join(QStringLiteral(", ")), q(def_->sqlName));
        pageSql_ = head + QStringLiteral("\"__rid\" IN (%1)").arg(QStringLiteral("?,").repeated(kPage - 1) + QLatin1Char('?'));
        rangeSql_ = head + QStringLiteral("\"__rid\" BETWEEN ? AND ?");
    }
    const int n = def_->fields.size();
    for (int from = 0; from < ids.size(); from += kPage) {
        const int count = qMin<int>(kPage, ids.size() - from);
        const qint64 *want = ids.constData() + from;
        // Rows walked in the order they were written come as one range of row ids, read
        // in one pass; other pages are looked up by id.
        bool ascending = true;
        for (int k = 1; k < count && ascending; ++k)
            ascending = want[k] > want[k - 1];
        const bool range = ascending && want[count - 1] - want[0] < 2 * qint64(count);
        sqlite3_stmt *st = db_->sqliteStatement(range ? rangeSql_ : pageSql_);
        if (!st)
            return false;
        if (range) {
            sqlite3_bind_int64(st, 1, want[0]);
            sqlite3_bind_int64(st, 2, want[count - 1]);
        } else {
            for (int k = 0; k < kPage; ++k) // the unused places repeat the first id
                sqlite3_bind_int64(st, k + 1, want[k < count ? k : 0]);
        }
        int next = 0; // in a range, the next wanted id
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const qint64 rid = sqlite3_column_int64(st, 0);
            if (range) {
                while (next < count && want[next] < rid)
                    ++next;
                if (next == count || want[next] != rid)
                    continue;
            }
            Row r;
            r.rid = rid;
            r.values.resize(fields_.size());
            r.loaded = QBitArray(n);
            QVariant *out = r.values.data();
            for (int c = 0; c < pageFields_.size(); ++c) {
                const int i = pageFields_[c];
                r.loaded.setBit(i);
                const int storage = sqlite3_column_type(st, c + 1);
                if (storage != SQLITE_NULL)
                    out[i] = sqliteValue(def_->fields[i].type, storage, st, c + 1);
            }
            cache_[rid] = std::move(r);
        }
        if (rc != SQLITE_DONE) {
            sqlite3 *conn = sqlite3_db_handle(st);
            const QString msg = QString::fromUtf8(sqlite3_errmsg(conn));
            const int code = sqlite3_extended_errcode(conn) & 0xff;
            sqlite3_reset(st);
            throw db_->toError(QSqlError(msg, msg, QSqlError::StatementError, QString::number(code)), def_->sqlName);
        }
        sqlite3_reset(st);
    }
    return true;
}

void Table::fetchAround(int i)
{
    if (cache_.size() > kCacheLimit)
        clearCache();
    const int n = keys_.size();
    const int from = qMax(0, i - 8);
    const int to = qMin(n, from + kPage);
    QVector<qint64> ids;
    ids.reserve(to - from);
    for (int k = from; k < to; ++k)
        if (cache_.find(keys_[k]) == cache_.end())
            ids << keys_[k];
    if (ids.isEmpty())
        return;
    if (!fetchPageSqlite(ids)) {
        QStringList idText;
        for (const qint64 id : std::as_const(ids))
            idText << QString::number(id);
        QSqlQuery qq(db_->sql());
        qq.setForwardOnly(true);
        const QString sqlText = QStringLiteral("SELECT \"__rid\", %1 FROM %2 WHERE \"__rid\" IN (%3)")
                                    .arg(dataColumns(), q(def_->sqlName), idText.join(QLatin1Char(',')));
        if (!qq.exec(sqlText))
            throw db_->toError(qq.lastError(), def_->sqlName);
        while (qq.next()) {
            Row r = makeRow(qq, 0);
            cache_[r.rid] = std::move(r);
        }
        qq.finish();
    }
    // Rows deleted by another workstation since the keyset was read stand as blanks
    // until the next refresh.
    for (int k = from; k < to; ++k) {
        if (cache_.find(keys_[k]) == cache_.end()) {
            Row r;
            r.rid = keys_[k];
            r.values.resize(fields_.size());
            r.loaded = QBitArray(def_->fields.size(), true);
            cache_[r.rid] = std::move(r);
        }
    }
}

Row *Table::doRow(int i)
{
    if (i < 0 || i >= keys_.size())
        return nullptr;
    auto it = cache_.find(keys_[i]);
    if (it == cache_.end()) {
        fetchAround(i);
        it = cache_.find(keys_[i]);
        if (it == cache_.end())
            return nullptr;
    }
    if (it->second.values.size() < fields_.size())
        it->second.values.resize(fields_.size());
    return &it->second;
}

Row Table::fetchOne(qint64 rid, bool *found)
{
    QSqlQuery &qq = db_->prepared(QStringLiteral("SELECT \"__rid\", %1 FROM %2 WHERE \"__rid\" = ?")
                                      .arg(dataColumns(), q(def_->sqlName)));
    qq.bindValue(0, rid);
    db_->exec(qq, def_->sqlName);
    Row r;
    *found = qq.next();
    if (*found)
        r = makeRow(qq, 0);
    qq.finish();
    return r;
}

void Table::doLoadLarge(Row &row, int i)
{
    if (row.loaded.size() <= i || row.loaded.testBit(i))
        return;
    if (!isLargeType(def_->fields[i].type)) {
        // a column the pages did not bring yet
        markUsed(i);
        fillColumns(row, i);
        return;
    }
    row.loaded.setBit(i);
    if (row.rid == 0)
        return;
    const FieldDef &f = def_->fields[i];
    QSqlQuery &qq = db_->prepared(QStringLiteral("SELECT %1 FROM %2 WHERE \"__rid\" = ?").arg(q(f.name), q(def_->sqlName)));
    qq.bindValue(0, row.rid);
    db_->exec(qq, def_->sqlName);
    if (qq.next())
        row.values[i] = fromSql(f.type, qq.value(0));
    qq.finish();
}

// Fills the columns missing from a row fetched before they were first read, and those of
// the other fetched rows that lack them, in one statement.
void Table::fillColumns(Row &row, int field)
{
    QStringList ids{QString::number(row.rid)};
    for (auto &[rid, r] : cache_) {
        if (ids.size() >= 256)
            break;
        if (rid != row.rid && &r != &row && r.loaded.size() > field && !r.loaded.testBit(field))
            ids << QString::number(rid);
    }
    QSqlQuery qq(db_->sql());
    qq.setForwardOnly(true);
    if (!qq.exec(QStringLiteral("SELECT \"__rid\", %1 FROM %2 WHERE \"__rid\" IN (%3)")
                     .arg(dataColumns(), q(def_->sqlName), ids.join(QLatin1Char(',')))))
        throw db_->toError(qq.lastError(), def_->sqlName);
    auto fill = [&](Row &target, QSqlQuery &src) {
        for (int f = 0; f < def_->fields.size(); ++f) {
            if (isLargeType(def_->fields[f].type) || target.loaded.testBit(f))
                continue;
            target.values[f] = fromSql(def_->fields[f].type, src.value(1 + f));
            target.loaded.setBit(f);
        }
    };
    bool found = false;
    while (qq.next()) {
        const qint64 rid = qq.value(0).toLongLong();
        if (rid == row.rid) {
            fill(row, qq);
            found = true;
        }
        auto it = cache_.find(rid);
        if (it != cache_.end() && &it->second != &row)
            fill(it->second, qq);
    }
    qq.finish();
    if (!found) {
        // deleted meanwhile: its unread columns stand blank
        for (int f = 0; f < def_->fields.size(); ++f)
            if (!isLargeType(def_->fields[f].type))
                row.loaded.setBit(f);
    }
}

// ---------------------------------------------------------------- open / refresh

void Table::doOpen()
{
    if (!db_->tableExists(def_->sqlName))
        throw DbError(ErrorKind::Other, QStringLiteral("No se encuentra la tabla %1").arg(def_->fileName), def_->sqlName);
    masterDirty_ = false;
    linkCheck_ = false;
    stale_ = false;
    if (master_)
        lastLink_ = currentLink();
    loadKeys(false);
}

void Table::doClose()
{
    doUnlock();
    keys_.clear();
    clearCache();
}

void Table::refresh()
{
    checkActive();
    checkBrowseMode();
    if (beforeRefresh)
        beforeRefresh(*this);
    masterDirty_ = false;
    linkCheck_ = false;
    stale_ = false;
    loadKeys(true);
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
    QSqlQuery &qq = db_->prepared(QStringLiteral("DELETE FROM %1").arg(q(def_->sqlName)));
    db_->exec(qq, def_->sqlName);
    qq.finish();
    db_->notifyWritten(def_->sqlName);
    loadKeys(false);
    notifyDataSetChanged();
    notifyRecordChanged();
}

// ---------------------------------------------------------------- searching

qint64 Table::firstRid(const QString &cond, const QVariantList &condBinds)
{
    QVariantList binds;
    const QString where = viewWhere(binds);
    binds += condBinds;
    QSqlQuery qq(db_->sql());
    qq.setForwardOnly(true);
    if (!qq.prepare(QStringLiteral("SELECT \"__rid\" FROM %1 WHERE %2 AND (%3) ORDER BY %4 LIMIT 1")
                        .arg(q(def_->sqlName), where, cond, orderBy())))
        throw db_->toError(qq.lastError(), def_->sqlName);
    bindAll(qq, binds);
    db_->exec(qq, def_->sqlName);
    const qint64 rid = qq.next() ? qq.value(0).toLongLong() : 0;
    qq.finish();
    return rid;
}

bool Table::findKey(const QVariantList &values)
{
    checkActive();
    checkBrowseMode();
    doSync();
    QVariantList binds;
    QStringList conds;
    for (const KeyPart &p : keyParts(values))
        conds << relSql(p, Rel::Equal, binds);
    const qint64 rid = firstRid(conds.isEmpty() ? QStringLiteral("1=1") : conds.join(QStringLiteral(" AND ")), binds);
    const int p = rid ? positionOf(rid) : -1;
    if (p < 0)
        return false;
    pos_ = p;
    bof_ = eof_ = false;
    if (afterScroll)
        afterScroll(*this);
    notifyRecordChanged();
    return true;
}

void Table::findNearest(const QVariantList &values)
{
    checkActive();
    checkBrowseMode();
    doSync();
    if (keys_.isEmpty())
        return;
    QVariantList binds;
    const QString cond = lexSql(keyParts(values), Rel::AtOrAfter, binds);
    const qint64 rid = firstRid(cond, binds);
    int p = rid ? positionOf(rid) : -1;
    if (p < 0)
        p = keys_.size() - 1;
    pos_ = p;
    bof_ = eof_ = false;
    if (afterScroll)
        afterScroll(*this);
    notifyRecordChanged();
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
            QString expr = (options & PartialKey) ? QStringLiteral("substr(%1, 1, %2)").arg(col).arg(s.size()) : col;
            if (options & CaseInsensitive) {
                conds << QStringLiteral("lower(%1) = lower(?)").arg(expr);
            } else {
                conds << expr + QStringLiteral(" = ?");
            }
            binds << s;
            continue;
        }
        conds << col + QStringLiteral(" = ?");
        binds << toSql(f->type, v, db_->dialect());
    }
    const qint64 rid = firstRid(conds.isEmpty() ? QStringLiteral("1=1") : conds.join(QStringLiteral(" AND ")), binds);
    const int p = rid ? positionOf(rid) : -1;
    if (p < 0)
        return false;
    pos_ = p;
    bof_ = eof_ = false;
    if (afterScroll)
        afterScroll(*this);
    notifyRecordChanged();
    return true;
}

QVariantList Table::lookup(const QStringList &fields, const QVariantList &values, const QStringList &resultFields)
{
    checkActive();
    doSync();
    QVariantList binds;
    const QString where = viewWhere(binds);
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
    db_->exec(qq, def_->sqlName);
    QVariantList out;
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
    if (!db_->lockRecord(def_->sqlName, fresh.rid, this))
        throw DbError(ErrorKind::RecordLocked, QStringLiteral("Registro bloqueado"), def_->sqlName);
    locked_ = true;
    lockedRid_ = fresh.rid;
    bool found = false;
    Row r;
    try {
        r = fetchOne(fresh.rid, &found);
    } catch (...) {
        doUnlock();
        throw;
    }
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
        QStringList cols, marks, returning{QStringLiteral("\"__rid\"")};
        QVariantList binds;
        QVector<int> autoFields;
        for (int i = 0; i < def_->fields.size(); ++i) {
            const FieldDef &f = def_->fields[i];
            if (f.type == FieldType::AutoInc) {
                autoFields << i;
                returning << q(f.name);
                if (!pg) {
                    cols << q(f.name);
                    marks << QStringLiteral("(SELECT COALESCE(MAX(%1), 0) + 1 FROM %2)").arg(q(f.name), q(def_->sqlName));
                }
                continue;
            }
            cols << q(f.name);
            marks << QStringLiteral("?");
            binds << toSql(f.type, buf.values[i], db_->dialect());
        }
        for (const QString &sk : skFields) {
            cols << q(TableDef::sortKeyColumn(sk));
            marks << QStringLiteral("?");
            const QString k = nameSortKey(valueToString(buf.values[def_->fieldIndex(sk)]));
            binds << (k.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(k));
        }
        QSqlQuery &qq = db_->prepared(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                                          .arg(q(def_->sqlName), cols.join(QStringLiteral(", ")),
                                               marks.join(QStringLiteral(", ")), returning.join(QStringLiteral(", "))));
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
        buf.loaded = QBitArray(def_->fields.size(), true);
    } else {
        QStringList sets;
        QVariantList binds;
        for (int i = 0; i < def_->fields.size(); ++i) {
            if (i >= dirty.size() || !dirty.testBit(i))
                continue;
            const FieldDef &f = def_->fields[i];
            if (f.type == FieldType::AutoInc)
                continue;
            sets << q(f.name) + QStringLiteral(" = ?");
            binds << toSql(f.type, buf.values[i], db_->dialect());
            if (skFields.contains(f.name)) {
                sets << q(TableDef::sortKeyColumn(f.name)) + QStringLiteral(" = ?");
                const QString k = nameSortKey(valueToString(buf.values[i]));
                binds << (k.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(k));
            }
        }
        if (!sets.isEmpty()) {
            binds << buf.rid;
            QSqlQuery &qq = db_->prepared(QStringLiteral("UPDATE %1 SET %2 WHERE \"__rid\" = ?")
                                              .arg(q(def_->sqlName), sets.join(QStringLiteral(", "))));
            bindAll(qq, binds);
            db_->exec(qq, def_->sqlName);
            const int affected = qq.numRowsAffected();
            qq.finish();
            if (affected == 0)
                throw DbError(ErrorKind::Other, QStringLiteral("El registro ha sido borrado por otro usuario"),
                              def_->sqlName);
        }
        doUnlock();
    }
    Row stored = buf;
    invalidateCalc(stored);
    cache_[buf.rid] = stored;
    if (inserting || !dirty.isEmpty())
        db_->notifyWritten(def_->sqlName);
    positionRow(stored, inserting ? -1 : pos_);
}

int Table::compareKey(const Row &a, const Row &b)
{
    for (const OrderPart &p : effectiveOrder()) {
        const FieldType t = p.nameOrder ? FieldType::String : def_->fields[p.field].type;
        int c = compareValues(t, orderValue(p, a.values.value(p.field)), orderValue(p, b.values.value(p.field)));
        if (p.desc)
            c = -c;
        if (c != 0)
            return c;
    }
    return a.rid < b.rid ? -1 : (a.rid > b.rid ? 1 : 0);
}

int Table::insertPosition(const Row &row, int hint)
{
    const int n = keys_.size();
    if (n == 0)
        return 0;
    auto rowAt = [&](int i) -> Row {
        Row *r = doRow(i);
        return r ? *r : Row();
    };
    if (compareKey(row, rowAt(n - 1)) > 0)
        return n;
    if (hint >= 0 && hint <= n) {
        const bool afterPrev = hint == 0 || compareKey(row, rowAt(hint - 1)) > 0;
        const bool beforeNext = hint == n || compareKey(row, rowAt(hint)) < 0;
        if (afterPrev && beforeNext)
            return hint;
    }
    // Ask the database for the first row of the view after this one.
    QVector<KeyPart> parts;
    for (const OrderPart &p : effectiveOrder()) {
        const FieldType t = p.nameOrder ? FieldType::String : def_->fields[p.field].type;
        parts.append(KeyPart{orderColumn(p), t, p.desc, orderValue(p, row.values.value(p.field))});
    }
    parts.append(KeyPart{QStringLiteral("\"__rid\""), FieldType::Integer, false, QVariant(row.rid)});
    QVariantList binds;
    const QString cond = lexSql(parts, Rel::After, binds);
    // the rid comparison must use 64 bits
    binds.last() = QVariant(row.rid);
    const qint64 rid = firstRid(cond, binds);
    const int p = rid ? positionOf(rid) : -1;
    return p < 0 ? n : p;
}

bool Table::rowInView(qint64 rid)
{
    QVariantList binds;
    const QString where = viewWhere(binds);
    binds << rid;
    QSqlQuery qq(db_->sql());
    qq.setForwardOnly(true);
    if (!qq.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 AND \"__rid\" = ?").arg(q(def_->sqlName), where)))
        throw db_->toError(qq.lastError(), def_->sqlName);
    bindAll(qq, binds);
    db_->exec(qq, def_->sqlName);
    const bool in = qq.next();
    qq.finish();
    return in;
}

void Table::positionRow(const Row &row, int oldPos)
{
    int hint = -1;
    if (oldPos >= 0) {
        int p = (oldPos < keys_.size() && keys_[oldPos] == row.rid) ? oldPos : positionOf(row.rid);
        if (p >= 0) {
            keys_.remove(p);
            hint = p;
        }
    }
    if (hasViewConds() && !rowInView(row.rid)) {
        const int n = keys_.size();
        if (n == 0) {
            pos_ = 0;
            bof_ = eof_ = true;
        } else {
            pos_ = qBound(0, hint >= 0 ? hint : savedPos_, n - 1);
        }
        return;
    }
    const int ip = insertPosition(row, hint);
    keys_.insert(ip, row.rid);
    pos_ = ip;
}

void Table::doRemove(Row &row)
{
    const bool ownLock = locked_ && lockedRid_ == row.rid;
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
        qq.finish();
    } catch (...) {
        if (!ownLock) // an edit in course keeps its lock
            doUnlock();
        throw;
    }
    doUnlock();
    db_->notifyWritten(def_->sqlName);
    const int p = positionOf(row.rid);
    if (p >= 0)
        keys_.remove(p);
    cache_.erase(row.rid);
    const int n = keys_.size();
    if (n == 0) {
        pos_ = 0;
        bof_ = eof_ = true;
        return;
    }
    if (p >= 0)
        pos_ = p;
    if (pos_ >= n)
        pos_ = n - 1;
    bof_ = eof_ = false;
}

} // namespace engine
