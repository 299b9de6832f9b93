/*
 * Builds filter trees and turns them into WHERE text with "?" placeholders for one table. A leaf
 * holds an operator, a field name and a value; And, Or and Not hold their operands in children_,
 * and InRows packs its field list and rows into value_. toSql walks the tree depth first, looks
 * each field up in the TableDef, coerces the value to the field's type and appends the converted
 * value to binds. Binds are appended in the same order as their placeholders appear in the text,
 * so the order of the children decides the order of the binds.
 */
#include "filter.h"

#include "errors.h"
#include "schema.h"
#include "values.h"

#include <QDateTime>

namespace engine {

Filter Filter::leaf(Op op, const QString &field, const QVariant &v)
{
    Filter f;
    f.op_ = op;
    f.field_ = field;
    f.value_ = v;
    return f;
}

// An empty side gives back the other side, so the None filter acts as the identity of both && and
// ||. Example: (a && b) && c copies [a, b] from the left and appends c, giving one And of [a, b,
// c]; an And on the right is spliced in flat the same way.
Filter Filter::combine(Op op, const Filter &o) const
{
    if (isEmpty())
        return o;
    if (o.isEmpty())
        return *this;
    // a chain of the same operator stays one level deep, however long it grows (the SQL
    // parsers refuse deeply nested parentheses)
    Filter f;
    f.op_ = op;
    if (op_ == op)
        f.children_ = children_;
    else
        f.children_ = {*this};
    if (o.op_ == op)
        f.children_ += o.children_;
    else
        f.children_ << o;
    return f;
}

// Stores the fields and the rows as a two-element list [fields, rows] in value_ and leaves field_
// empty; inRowsSql reads them back as parts 0 and 1.
Filter Filter::inRows(const QStringList &fields, const QList<QVariantList> &rows)
{
    QVariantList given;
    given.reserve(rows.size());
    for (const QVariantList &r : rows)
        given << QVariant(r);
    Filter f;
    f.op_ = Op::InRows;
    f.value_ = QVariantList{QVariant(fields), QVariant(given)};
    return f;
}

// The comparison recurses through children_, so a && b and b && a are unequal even though they
// select the same rows.
bool Filter::operator==(const Filter &o) const
{
    return op_ == o.op_ && field_ == o.field_ && value_ == o.value_ && children_ == o.children_;
}

// Negating the empty filter keeps it empty, so it still matches every row instead of none.
Filter Filter::operator!() const
{
    if (isEmpty())
        return *this;
    Filter f;
    f.op_ = Op::Not;
    f.children_ = {*this};
    return f;
}

// Embedded double quotes are doubled, so a"b becomes "a""b".
static QString quoteIdent(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

namespace {

// PostgreSQL's name of an array of a field's values.
QString pgArrayType(const FieldDef &f, const QString &table)
{
    // Gives the cast that "?::type" applies to one bound array text; field types with no case
    // here, Blob among them, throw with the table's name.
    switch (f.type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::FmtMemo:
        return QStringLiteral("text[]");
    case FieldType::Float:
        return QStringLiteral("double precision[]");
    case FieldType::Integer:
    case FieldType::AutoInc:
        return QStringLiteral("integer[]");
    case FieldType::SmallInt:
        return QStringLiteral("smallint[]");
    case FieldType::Date:
        return QStringLiteral("date[]");
    case FieldType::Time:
        return QStringLiteral("time[]");
    case FieldType::DateTime:
        return QStringLiteral("timestamp[]");
    case FieldType::Boolean:
        return QStringLiteral("boolean[]");
    default:
        throw DbError(ErrorKind::Other, QStringLiteral("Campo no comparable: %1").arg(f.name), table);
    }
}

// A value as an element of PostgreSQL's text form of an array.
QString pgArrayElement(const QVariant &v)
{
    // The value is switched on its own type, as it came out of engine::toSql. Doubles keep 17
    // significant digits so they read back exactly, booleans become t or f, and any other value is
    // quoted with its backslashes and quotes escaped, so a"b becomes "a\"b".
    switch (v.typeId()) {
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("t") : QStringLiteral("f");
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    default: {
        QString t = v.toString();
        t.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QLatin1Char('"') + t + QLatin1Char('"');
    }
    }
}

} // namespace

QString Filter::inRowsSql(const TableDef &def, bool postgres, QVariantList &binds) const
{
    const Dialect d = postgres ? Dialect::PostgreSQL : Dialect::SQLite;
    const QVariantList parts = value_.toList();
    const QStringList fields = parts.value(0).toStringList();
    const QVariantList given = parts.value(1).toList();
    QVector<const FieldDef *> defs;
    for (const QString &name : fields) {
        const FieldDef *f = def.findField(name);
        if (!f)
            throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(name), def.sqlName);
        defs << f;
    }
    // each given row as the fields hold its values; one with a blank names no row
    QList<QVariantList> rows;
    for (const QVariant &g : given) {
        const QVariantList r = g.toList();
        QVariantList values;
        for (int i = 0; i < defs.size(); ++i) {
            // The first blank value stops the row, so the row is kept only when every field holds
            // a value.
            const QVariant v = coerce(defs[i]->type, 0, r.value(i));
            if (!v.isValid() || v.isNull())
                break;
            values << engine::toSql(defs[i]->type, v, d);
        }
        // This check drops rows cut short by a blank, and with no fields it drops every row, which
        // ends in the "1=0" below.
        if (values.size() == defs.size() && !defs.isEmpty())
            rows << values;
    }
    // With no usable rows the filter matches nothing.
    if (rows.isEmpty())
        return QStringLiteral("1=0");
    if (!postgres) {
        // On SQLite each row gets its own parenthesised term with the same placeholders, and its
        // values are bound in order. Example: fields a, b and two rows give ("a" = ? AND "b" = ?)
        // OR ("a" = ? AND "b" = ?) with binds a1, b1, a2, b2.
        QStringList one;
        for (const FieldDef *f : defs)
            one << quoteIdent(f->name) + QStringLiteral(" = ?");
        const QString term = QLatin1Char('(') + one.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        QStringList terms;
        for (const QVariantList &r : rows) {
            terms << term;
            binds << r;
        }
        return terms.join(QStringLiteral(" OR "));
    }
    // (a, b) IN (SELECT u1, u2 FROM unnest(array of a's, array of b's))
    QStringList cols, picks, arrays;
    // PostgreSQL binds one array per field, column by column: array i holds value i of every row,
    // and unnest zips the arrays back into rows. Example: two fields and three rows give two
    // binds, such as {1,2,3} and {"x","y","z"}.
    for (int i = 0; i < defs.size(); ++i) {
        cols << quoteIdent(defs[i]->name);
        const QString u = QStringLiteral("u%1").arg(i + 1);
        // Values taken from a text array are compared under the "C" collation.
        picks << (isTextType(defs[i]->type) ? u + QStringLiteral(" COLLATE \"C\"") : u);
        arrays << QStringLiteral("?::") + pgArrayType(*defs[i], def.sqlName);
        QStringList elements;
        for (const QVariantList &r : rows)
            elements << pgArrayElement(r[i]);
        binds << QString(QLatin1Char('{') + elements.join(QLatin1Char(',')) + QLatin1Char('}'));
    }
    QStringList us;
    for (int i = 0; i < defs.size(); ++i)
        us << QStringLiteral("u%1").arg(i + 1);
    return QStringLiteral("(%1) IN (SELECT %2 FROM unnest(%3) AS \"__given\"(%4))")
        .arg(cols.join(QStringLiteral(", ")), picks.join(QStringLiteral(", ")), arrays.join(QStringLiteral(", ")),
             us.join(QStringLiteral(", ")));
}

// And and Or put each child in parentheses, and Not negates its only child, which operator! always
// supplies. Only the leaf operators reach the field lookup below.
QString Filter::toSql(const TableDef &def, bool postgres, QVariantList &binds) const
{
    const Dialect d = postgres ? Dialect::PostgreSQL : Dialect::SQLite;
    switch (op_) {
    case Op::None:
        return QStringLiteral("1=1");
    case Op::And:
    case Op::Or: {
        QStringList parts;
        for (const Filter &c : children_)
            parts << QLatin1Char('(') + c.toSql(def, postgres, binds) + QLatin1Char(')');
        return parts.join(op_ == Op::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    }
    case Op::Not:
        return QStringLiteral("NOT (") + children_.first().toSql(def, postgres, binds) + QLatin1Char(')');
    case Op::InRows:
        return inRowsSql(def, postgres, binds);
    default:
        break;
    }
    const FieldDef *f = def.findField(field_);
    // A field the TableDef does not declare throws, with the table's SQL name attached.
    if (!f)
        throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(field_), def.sqlName);
    const QString col = quoteIdent(f->name);
    const QVariant v = coerce(f->type, 0, value_);
    // A value counts as blank when coerce gives back an invalid or null variant.
    const bool blankValue = !v.isValid() || v.isNull();
    auto bind = [&](const QVariant &x) { binds << engine::toSql(f->type, x, d); };
    switch (op_) {
    case Op::Blank:
        return col + QStringLiteral(" IS NULL");
    case Op::NotBlank:
        return col + QStringLiteral(" IS NOT NULL");
    case Op::Eq:
        if (blankValue)
            return col + QStringLiteral(" IS NULL");
        bind(v);
        return col + QStringLiteral(" = ?");
    case Op::Ne:
        // A plain <> would leave out rows whose field is NULL, so those rows are added to the
        // result explicitly.
        if (blankValue)
            return col + QStringLiteral(" IS NOT NULL");
        bind(v);
        return QStringLiteral("(%1 IS NULL OR %1 <> ?)").arg(col);
    // A blank field sorts before every value, as in the indexes.
    case Op::Lt:
        // Nothing sorts below blank, so the filter matches no row. Le with a blank value keeps
        // only the blank rows, Gt keeps every non-blank row and Ge keeps every row.
        if (blankValue)
            return QStringLiteral("1=0");
        bind(v);
        // Blank rows sort first, so they satisfy any "less than" test.
        return QStringLiteral("(%1 IS NULL OR %1 < ?)").arg(col);
    case Op::Le:
        if (blankValue)
            return col + QStringLiteral(" IS NULL");
        bind(v);
        return QStringLiteral("(%1 IS NULL OR %1 <= ?)").arg(col);
    case Op::Gt:
        if (blankValue)
            return col + QStringLiteral(" IS NOT NULL");
        bind(v);
        return col + QStringLiteral(" > ?");
    case Op::Ge:
        if (blankValue)
            return QStringLiteral("1=1");
        bind(v);
        return col + QStringLiteral(" >= ?");
    case Op::StartsWith: {
        // The prefix is taken from the raw value through storableText rather than from coerce. An
        // empty prefix matches every row. Otherwise the first charCount(p) characters are
        // compared, so the prefix "Ab" gives substr("col", 1, 2) = ?.
        const QString p = storableText(value_.toString());
        if (p.isEmpty())
            return QStringLiteral("1=1");
        binds << p;
        return QStringLiteral("substr(%1, 1, %2) = ?").arg(col).arg(charCount(p));
    }
    case Op::In: {
        const QVariantList vals = value_.toList();
        // An empty list matches no row. Blank entries add an IS NULL alternative instead of a
        // placeholder. Example: in(f, {1, null}) gives ("f" IN (?) OR "f" IS NULL) with one bind,
        // and a list holding only blanks gives (1=0 OR "f" IS NULL).
        if (vals.isEmpty())
            return QStringLiteral("1=0");
        QStringList marks;
        bool hasBlank = false;
        for (const QVariant &x : vals) {
            const QVariant cv = coerce(f->type, 0, x);
            if (!cv.isValid() || cv.isNull()) {
                hasBlank = true;
                continue;
            }
            bind(cv);
            marks << QStringLiteral("?");
        }
        QString s = marks.isEmpty() ? QStringLiteral("1=0") : col + QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        if (hasBlank)
            s = QLatin1Char('(') + s + QStringLiteral(" OR ") + col + QStringLiteral(" IS NULL)");
        return s;
    }
    default:
        return QStringLiteral("1=1");
    }
}

} // namespace engine
