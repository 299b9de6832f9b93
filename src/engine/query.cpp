#include "query.h"

#include "database.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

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

static FieldType typeOf(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return FieldType::Float; // counts and sums read as numbers
    case QMetaType::Double:
        return FieldType::Float;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QTime:
        return FieldType::Time;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    default:
        return FieldType::Memo;
    }
}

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
        QVariant v = p.second;
        if (db_->dialect() == Dialect::SQLite) {
            if (v.typeId() == QMetaType::QDate)
                v = v.toDate().toString(Qt::ISODate);
            else if (v.typeId() == QMetaType::QDateTime)
                v = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            else if (v.typeId() == QMetaType::Bool)
                v = v.toBool() ? 1 : 0;
        }
        query_->bindValue(p.first, v);
    }
    db_->exec(*query_);
    const QSqlRecord rec = query_->record();
    // SQLite reports the declared type of the first row only; keep every column as
    // read and let the field accessors convert.
    QList<FieldDef> defs;
    for (int i = 0; i < rec.count(); ++i) {
        FieldType t = typeOf(rec.field(i));
        if (db_->dialect() == Dialect::SQLite && t != FieldType::Blob)
            t = FieldType::Memo;
        defs.append(FieldDef{rec.fieldName(i), t, 0});
    }
    // The data fields of an earlier opening stay when the columns are the same, so
    // references to them remain good; calculated and lookup fields always stay, after
    // the data fields.
    bool same = dataFields_ == defs.size();
    for (int i = 0; same && i < defs.size(); ++i)
        same = fields_[i]->name() == defs[i].name && fields_[i]->type() == defs[i].type;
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
    done_ = false;
    fetchUpTo(0);
}

bool Query::fetchUpTo(int i)
{
    while (!done_ && rows_.size() <= i) {
        if (!query_->next()) {
            done_ = true;
            query_->finish();
            break;
        }
        Row r;
        r.rid = rows_.size() + 1;
        r.values.resize(fields_.size());
        r.loaded = QBitArray(dataFields_, true);
        for (int c = 0; c < dataFields_; ++c) {
            QVariant v = query_->value(c);
            if (v.isNull())
                v = QVariant();
            else if (v.typeId() == QMetaType::QString && v.toString().isEmpty())
                v = QVariant();
            r.values[c] = v;
        }
        rows_.append(std::move(r));
    }
    return i < rows_.size();
}

void Query::doClose()
{
    if (query_)
        query_->finish();
    query_.reset();
    rows_.clear();
    done_ = true;
}

int Query::doRowCount()
{
    fetchUpTo(INT_MAX - 1);
    return rows_.size();
}

Row *Query::doRow(int i)
{
    if (i < 0 || !fetchUpTo(i))
        return nullptr;
    return &rows_[i];
}

} // namespace engine
