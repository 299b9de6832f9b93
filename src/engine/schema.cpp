/*
 * Declares tables in memory. TableDef's builder methods append fields, a key and indexes, and each
 * returns the same TableDef so the calls chain. Name lookups ignore letter case: field positions
 * come from a lower-case map that is built lazily and emptied by every field addition. Catalog
 * keeps one TableDef per SQL name, which is derived from the file name, and finds a table by
 * either name.
 */
#include "schema.h"

namespace engine {

bool isTextType(FieldType t)
{
    return t == FieldType::String || t == FieldType::Memo || t == FieldType::FmtMemo;
}

bool isLargeType(FieldType t)
{
    return t == FieldType::Memo || t == FieldType::FmtMemo || t == FieldType::Blob;
}

TableDef::TableDef(const QString &file) : fileName(file), sqlName(sqlNameOf(file)) {}

QString TableDef::sqlNameOf(const QString &file)
{
    // Only the part after the last slash is kept, and then only what precedes its first dot, in
    // lower case: "PARAMS.DB" gives "params", "data/caixa" gives "caixa" and "a.b.c" gives "a".
    QString base = file;
    const int slash = base.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        base = base.mid(slash + 1);
    const int dot = base.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        base = base.left(dot);
    return base.toLower();
}

TableDef &TableDef::field(const QString &name, FieldType type, int size)
{
    fields.append(FieldDef{name, type, size});
    // Emptying the map makes fieldIndex rebuild it with the new field; a map built before this
    // call would never find the field.
    fieldPos_.clear();
    return *this;
}

TableDef &TableDef::str(const QString &name, int size) { return field(name, FieldType::String, size); }
TableDef &TableDef::flt(const QString &name) { return field(name, FieldType::Float); }
TableDef &TableDef::integer(const QString &name) { return field(name, FieldType::Integer); }
TableDef &TableDef::small(const QString &name) { return field(name, FieldType::SmallInt); }
TableDef &TableDef::date(const QString &name) { return field(name, FieldType::Date); }
TableDef &TableDef::time(const QString &name) { return field(name, FieldType::Time); }
TableDef &TableDef::dateTime(const QString &name) { return field(name, FieldType::DateTime); }
TableDef &TableDef::boolean(const QString &name) { return field(name, FieldType::Boolean); }
TableDef &TableDef::memo(const QString &name) { return field(name, FieldType::Memo); }
TableDef &TableDef::fmtMemo(const QString &name) { return field(name, FieldType::FmtMemo); }
TableDef &TableDef::blob(const QString &name) { return field(name, FieldType::Blob); }
TableDef &TableDef::autoInc(const QString &name) { return field(name, FieldType::AutoInc); }

TableDef &TableDef::key(const QStringList &f)
{
    primaryKey = f;
    return *this;
}

TableDef &TableDef::index(const QString &name, const QStringList &f, bool unique)
{
    IndexDef d;
    d.name = name;
    d.fields = f;
    d.unique = unique;
    indexes.append(d);
    return *this;
}

TableDef &TableDef::nameIndex(const QString &name, const QStringList &f)
{
    index(name, f);
    // index() appended the new IndexDef at the end, so last() is the one just made.
    indexes.last().nameOrder = true;
    return *this;
}

TableDef &TableDef::descIndex(const QString &name, const QStringList &f, const QStringList &desc)
{
    index(name, f);
    indexes.last().descending = desc;
    return *this;
}

TableDef &TableDef::work()
{
    temporary = true;
    return *this;
}

int TableDef::fieldIndex(const QString &name) const
{
    // An empty map means it is not built yet or field() emptied it. If two fields differ only in
    // case, insert keeps the later position.
    if (fieldPos_.isEmpty()) {
        for (int i = 0; i < fields.size(); ++i)
            fieldPos_.insert(fields[i].name.toLower(), i);
    }
    return fieldPos_.value(name.toLower(), -1);
}

const FieldDef *TableDef::findField(const QString &name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : &fields[i];
}

const IndexDef *TableDef::findIndex(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (const IndexDef &i : indexes)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

QStringList TableDef::sortKeyFields() const
{
    QStringList out;
    for (const IndexDef &i : indexes) {
        if (!i.nameOrder)
            continue;
        for (const QString &f : i.fields) {
            const FieldDef *fd = findField(f);
            // Only text fields get a hidden key column. A field shared by two name-order indexes
            // is listed once, under its declared spelling, in order of first appearance.
            if (fd && isTextType(fd->type) && !out.contains(fd->name, Qt::CaseInsensitive))
                out.append(fd->name);
        }
    }
    return out;
}

QString TableDef::sortKeyColumn(const QString &field)
{
    return QStringLiteral("__sk_") + field.toLower();
}

void Catalog::add(const TableDef &def)
{
    for (TableDef &t : tables_) {
        // Matching is on sqlName, so "PARAMS.DB" and "params" are the same table; the new
        // declaration takes the old one's place in the list.
        if (t.sqlName == def.sqlName) {
            t = def;
            return;
        }
    }
    tables_.append(def);
}

const TableDef *Catalog::find(const QString &name) const
{
    // A path, a file name or the SQL name all reduce to the same SQL name: "Caixa.db" finds
    // "caixa".
    const QString sql = TableDef::sqlNameOf(name);
    for (const TableDef &t : tables_)
        if (t.sqlName == sql)
            return &t;
    return nullptr;
}

} // namespace engine
