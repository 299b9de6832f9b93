#include "filter.h"

#include "errors.h"
#include "schema.h"
#include "values.h"

namespace engine {

Filter Filter::leaf(Op op, const QString &field, const QVariant &v)
{
    Filter f;
    f.op_ = op;
    f.field_ = field;
    f.value_ = v;
    return f;
}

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

bool Filter::operator==(const Filter &o) const
{
    return op_ == o.op_ && field_ == o.field_ && value_ == o.value_ && children_ == o.children_;
}

Filter Filter::operator!() const
{
    if (isEmpty())
        return *this;
    Filter f;
    f.op_ = Op::Not;
    f.children_ = {*this};
    return f;
}

static QString quoteIdent(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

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
    default:
        break;
    }
    const FieldDef *f = def.findField(field_);
    if (!f)
        throw DbError(ErrorKind::Other, QStringLiteral("Campo no encontrado: %1").arg(field_), def.sqlName);
    const QString col = quoteIdent(f->name);
    const QVariant v = coerce(f->type, 0, value_);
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
        if (blankValue)
            return col + QStringLiteral(" IS NOT NULL");
        bind(v);
        return QStringLiteral("(%1 IS NULL OR %1 <> ?)").arg(col);
    // A blank field sorts before every value, as in the indexes.
    case Op::Lt:
        if (blankValue)
            return QStringLiteral("1=0");
        bind(v);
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
        const QString p = storableText(value_.toString());
        if (p.isEmpty())
            return QStringLiteral("1=1");
        binds << p;
        return QStringLiteral("substr(%1, 1, %2) = ?").arg(col).arg(charCount(p));
    }
    case Op::In: {
        const QVariantList vals = value_.toList();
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
