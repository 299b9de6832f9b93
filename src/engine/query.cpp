#include "query.h"

#include "database.h"
#include "errors.h"
#include "sqlitevalues.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <algorithm>
#include <sqlite3.h>

namespace engine {

Query::Query(Database &db, QObject *parent) : DataSet(db, parent) {}

Query::~Query() = default;

void Query::setSql(const QString &sqlText)
{
    if (active())
        close();
    sql_ = sqlText;
}

void Query::setParam(const QString &name, const QVariant &value)
{
    const QString key = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    for (auto &p : params_) {
        if (p.first == key) {
            p.second = value;
            return;
        }
    }
    params_.append({key, value});
}

void Query::setFieldType(const QString &name, FieldType type, int size)
{
    if (active())
        close();
    for (auto &d : givenTypes_) {
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) {
            d.type = type;
            d.size = size;
            return;
        }
    }
    givenTypes_.append(FieldDef{name, type, size});
}

namespace {

// A table field's type as a query reads it on either engine: numbers assigned on insert
// are integers, formatted memos and texts of no width are memos.
FieldDef asRead(const QString &name, FieldType type, int size)
{
    switch (type) {
    case FieldType::AutoInc:
        type = FieldType::Integer;
        break;
    case FieldType::FmtMemo:
        type = FieldType::Memo;
        break;
    case FieldType::String:
        if (size <= 0)
            type = FieldType::Memo;
        break;
    default:
        break;
    }
    return FieldDef{name, type, type == FieldType::String ? size : 0};
}

// A column's type from the type the driver gives it. PostgreSQL gives the column's own
// type (a smallint is an integer two bytes long, a varchar has its width); counts and
// sums (bigint, numeric) read as numbers.
FieldDef fromDriver(const QSqlField &f)
{
    const QString name = f.name();
    switch (f.metaType().id()) {
    case QMetaType::Int:
        return asRead(name, f.length() == 2 ? FieldType::SmallInt : FieldType::Integer, 0);
    case QMetaType::Short:
        return asRead(name, FieldType::SmallInt, 0);
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return asRead(name, FieldType::Float, 0);
    case QMetaType::QDate:
        return asRead(name, FieldType::Date, 0);
    case QMetaType::QTime:
        return asRead(name, FieldType::Time, 0);
    case QMetaType::QDateTime:
        return asRead(name, FieldType::DateTime, 0);
    case QMetaType::Bool:
        return asRead(name, FieldType::Boolean, 0);
    case QMetaType::QByteArray:
        return asRead(name, FieldType::Blob, 0);
    default:
        return asRead(name, FieldType::String, f.length() > 0 ? f.length() : 0);
    }
}

// SQLite stores dates, times and flags as text and integers: a column read from a table
// takes the declared field's type from the catalogue; any other column reads as text,
// or as a number when its value is one.
FieldDef fromSqlite(const QSqlField &f, sqlite3_stmt *st, int col, const Catalog *catalog)
{
    const char *table = st ? sqlite3_column_table_name(st, col) : nullptr;
    const char *origin = st ? sqlite3_column_origin_name(st, col) : nullptr;
    if (table && origin && catalog) {
        if (const TableDef *t = catalog->find(QString::fromUtf8(table))) {
            if (const FieldDef *fd = t->findField(QString::fromUtf8(origin)))
                return asRead(f.name(), fd->type, fd->size);
        }
    }
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return asRead(f.name(), FieldType::Float, 0);
    case QMetaType::QByteArray:
        return asRead(f.name(), FieldType::Blob, 0);
    default:
        return asRead(f.name(), FieldType::Memo, 0);
    }
}

} // namespace

QList<FieldDef> Query::resultFields() const
{
    const QSqlRecord rec = query_->record();
    sqlite3_stmt *st = nullptr;
    if (db_->dialect() == Dialect::SQLite) {
        const QVariant h = query_->result()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            st = *static_cast<sqlite3_stmt *const *>(h.constData());
    }
    QList<FieldDef> defs;
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        auto given = std::find_if(givenTypes_.begin(), givenTypes_.end(), [&](const FieldDef &d) {
            return d.name.compare(f.name(), Qt::CaseInsensitive) == 0;
        });
        if (given != givenTypes_.end())
            defs.append(FieldDef{f.name(), given->type, given->size});
        else if (db_->dialect() == Dialect::SQLite)
            defs.append(fromSqlite(f, st, i, db_->catalog()));
        else
            defs.append(fromDriver(f));
    }
    return defs;
}

// A parameter as it is bound: dates, times and flags as the engine stores them, text
// as it is stored.
void Query::doOpen()
{
    query_ = std::make_unique<QSqlQuery>(db_->sql());
    // On PostgreSQL a forward-only result is read a row at a time and is lost when
    // another statement runs on the connection (a lookup, a detail, a report's hook):
    // there the whole result is read at once.
    query_->setForwardOnly(db_->dialect() != Dialect::PostgreSQL);
    if (!query_->prepare(sql_))
        throw db_->toError(query_->lastError(), QString());
    for (const auto &p : params_) {
        query_->bindValue(p.first, paramToSql(p.second, db_->dialect()));
    }
    db_->exec(*query_);
    const QList<FieldDef> defs = resultFields();
    // The data fields of an earlier opening stay when the columns are the same, so
    // references to them remain good; calculated and lookup fields always stay, after
    // the data fields.
    bool same = dataFields_ == defs.size();
    for (int i = 0; same && i < defs.size(); ++i)
        same = fields_[i]->name() == defs[i].name && fields_[i]->type() == defs[i].type
            && fields_[i]->size() == defs[i].size;
    if (!same) {
        QVector<Field *> extra(fields_.begin() + dataFields_, fields_.end());
        for (int i = 0; i < dataFields_; ++i)
            delete fields_[i];
        fields_.clear();
        for (const FieldDef &d : defs)
            fields_.append(new Field(this, fields_.size(), d, FieldKind::Data));
        dataFields_ = fields_.size();
        for (Field *f : extra) {
            reindexField(*f, fields_.size());
            fields_.append(f);
        }
    }
    rows_.clear();
    dropped_ = 0;
    done_ = false;
    fetchUpTo(0, true);
}

bool Query::fetchUpTo(int i, bool cursorThere)
{
    if (walkOnce_ && cursorThere && i - 1 > dropped_ && !rows_.isEmpty()) {
        // the cursor has moved on: the rows before the one it leaves are not needed again
        const int drop = std::min(i - 1 - dropped_, int(rows_.size()) - 1);
        rows_.remove(0, drop);
        dropped_ += drop;
    }
    while (!done_ && dropped_ + rows_.size() <= i) {
        if (!query_->next()) {
            done_ = true;
            query_->finish();
            break;
        }
        Row r;
        r.rid = dropped_ + rows_.size() + 1;
        r.values.resize(fields_.size());
        r.loaded = QBitArray(dataFields_, true);
        for (int c = 0; c < dataFields_; ++c) {
            r.values[c] = fromSql(fields_[c]->type(), query_->value(c));
        }
        rows_.append(std::move(r));
    }
    return i < dropped_ + rows_.size();
}

void Query::doClose()
{
    if (query_)
        query_->finish();
    query_.reset();
    rows_.clear();
    dropped_ = 0;
    done_ = true;
}

int Query::doRowCount()
{
    // a walk once keeps the rest of the rows too: the cursor has still to pass them
    fetchUpTo(INT_MAX - 1, false);
    return dropped_ + int(rows_.size());
}

Row *Query::doRow(int i)
{
    if (i >= 0 && i < dropped_)
        throw DbError(ErrorKind::Other,
                      QStringLiteral("La consulta solo avanza: la fila %1 ya no se puede volver a leer.").arg(i + 1));
    if (i < 0 || !fetchUpTo(i, true))
        return nullptr;
    return &rows_[i - dropped_];
}

RowReader::RowReader(Database &db, const QString &sqlText, const QList<QPair<QString, QVariant>> &params)
    : db_(db), st_(db.newSqliteStatement(sqlText))
{
    if (!st_) {
        query_ = std::make_unique<QSqlQuery>(db.sql());
        query_->setForwardOnly(true);
        if (!query_->prepare(sqlText))
            throw db.toError(query_->lastError(), QString());
        for (const auto &p : params)
            query_->bindValue(p.first, paramToSql(p.second, db.dialect()));
        db.exec(*query_);
        return;
    }
    for (const auto &p : params) {
        const int at = sqlite3_bind_parameter_index(st_, p.first.toUtf8().constData());
        if (at == 0)
            continue;
        const int rc = detail::bindSqliteValue(st_, at, paramToSql(p.second, db.dialect()));
        if (rc != SQLITE_OK)
            fail();
    }
}

RowReader::~RowReader()
{
    if (st_)
        sqlite3_finalize(st_);
}

void RowReader::fail() const
{
    throw db_.sqliteError(st_, QString());
}

bool RowReader::next()
{
    if (done_)
        return false; // a statement stepped past its end would start again
    if (st_) {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        done_ = true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    if (query_->next())
        return true;
    if (query_->lastError().isValid())
        throw db_.toError(query_->lastError(), QString());
    return false;
}

QVariant RowReader::value(int column) const
{
    return st_ ? detail::sqliteColumn(st_, column) : query_->value(column);
}

QString RowReader::text(int column) const
{
    if (st_ && sqlite3_column_type(st_, column) == SQLITE_TEXT)
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st_, column)), sqlite3_column_bytes(st_, column));
    return valueToString(value(column));
}

double RowReader::number(int column) const
{
    if (st_) {
        const int storage = sqlite3_column_type(st_, column);
        if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)
            return sqlite3_column_double(st_, column);
    }
    return valueToDouble(value(column));
}

QDate RowReader::date(int column) const
{
    if (st_) {
        const int storage = sqlite3_column_type(st_, column);
        return storage == SQLITE_NULL ? QDate() : valueToDate(detail::sqliteValue(FieldType::Date, storage, st_, column));
    }
    return valueToDate(value(column));
}

} // namespace engine
