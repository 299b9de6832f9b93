#pragma once
// Table declarations: every table of the database is declared once in C++ and the
// DDL for SQLite and PostgreSQL is generated from the declaration.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace engine {

enum class FieldType {
    String,   // fixed-width text of at most `size` characters
    Float,    // 8-byte floating number
    Integer,  // 32-bit signed
    SmallInt, // 16-bit signed
    Date,
    Time,
    DateTime,
    Boolean,
    Memo,    // variable-length text
    FmtMemo, // variable-length formatted text
    Blob,    // raw bytes (pictures)
    AutoInc  // 32-bit number assigned on insert
};

bool isTextType(FieldType t);
bool isLargeType(FieldType t); // memo, formatted memo, blob: fetched only when read

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // width of String fields
};

struct IndexDef {
    QString name;       // name the code selects it by
    QStringList fields; // in order
    bool unique = false;
    // Name order: text fields of this index compare without regard to letter case
    // and accents, with Ñ after N. A hidden sort-key column is kept per such field.
    bool nameOrder = false;
    QStringList descending; // fields of this index sorted high to low
};

class TableDef {
public:
    TableDef() = default;
    // fileName is the table's file name as the program names it ("PARAMS.DB",
    // "caixa"); the SQL table is its lower-case base name ("params", "caixa").
    explicit TableDef(const QString &fileName);

    static QString sqlNameOf(const QString &fileName);

    QString fileName;
    QString sqlName;
    QList<FieldDef> fields;
    QStringList primaryKey; // empty: the table has no key of its own
    QList<IndexDef> indexes;
    bool temporary = false; // per-connection work table

    // Builders, in the order the fields are declared.
    TableDef &str(const QString &name, int size);
    TableDef &flt(const QString &name);
    TableDef &integer(const QString &name);
    TableDef &small(const QString &name);
    TableDef &date(const QString &name);
    TableDef &time(const QString &name);
    TableDef &dateTime(const QString &name);
    TableDef &boolean(const QString &name);
    TableDef &memo(const QString &name);
    TableDef &fmtMemo(const QString &name);
    TableDef &blob(const QString &name);
    TableDef &autoInc(const QString &name);
    TableDef &field(const QString &name, FieldType type, int size = 0);

    TableDef &key(const QStringList &fields);
    TableDef &index(const QString &name, const QStringList &fields, bool unique = false);
    // An index on names: case and accents ignored, Ñ after N.
    TableDef &nameIndex(const QString &name, const QStringList &fields);
    TableDef &descIndex(const QString &name, const QStringList &fields, const QStringList &descending);
    TableDef &work(); // mark as per-connection temporary work table

    int fieldIndex(const QString &name) const; // case-insensitive; -1 when absent
    const FieldDef *findField(const QString &name) const;
    const IndexDef *findIndex(const QString &name) const; // case-insensitive; empty name: none
    // Fields that need a hidden sort-key column (text fields of name-order indexes).
    QStringList sortKeyFields() const;
    static QString sortKeyColumn(const QString &field);

private:
    mutable QHash<QString, int> fieldPos_;
};

// The set of all declared tables.
class Catalog {
public:
    void add(const TableDef &def); // a second declaration of the same table replaces the first
    const TableDef *find(const QString &fileOrSqlName) const;
    const QList<TableDef> &tables() const { return tables_; }

private:
    QList<TableDef> tables_;
};

} // namespace engine
