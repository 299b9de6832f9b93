#pragma once
// Typed filter predicates for datasets. They become parameterised WHERE clauses; no text
// typed by a user is ever put into SQL.

#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVector>

namespace engine {

class TableDef;

class Filter {
public:
    enum class Op { None, Eq, Ne, Lt, Le, Gt, Ge, Blank, NotBlank, StartsWith, In, InRows, And, Or, Not };

    Filter() = default;
    static Filter eq(const QString &field, const QVariant &v) { return leaf(Op::Eq, field, v); }
    static Filter ne(const QString &field, const QVariant &v) { return leaf(Op::Ne, field, v); }
    static Filter lt(const QString &field, const QVariant &v) { return leaf(Op::Lt, field, v); }
    static Filter le(const QString &field, const QVariant &v) { return leaf(Op::Le, field, v); }
    static Filter gt(const QString &field, const QVariant &v) { return leaf(Op::Gt, field, v); }
    static Filter ge(const QString &field, const QVariant &v) { return leaf(Op::Ge, field, v); }
    static Filter blank(const QString &field) { return leaf(Op::Blank, field, QVariant()); }
    static Filter notBlank(const QString &field) { return leaf(Op::NotBlank, field, QVariant()); }
    static Filter startsWith(const QString &field, const QString &prefix) { return leaf(Op::StartsWith, field, prefix); }
    static Filter in(const QString &field, const QVariantList &values) { return leaf(Op::In, field, values); }
    static Filter between(const QString &field, const QVariant &lo, const QVariant &hi)
    {
        return ge(field, lo) && le(field, hi);
    }

    // The rows whose fields hold, together, the values of one of the rows given (each in the
    // order of `fields`): each given row names one row by its key, say. A given row with a
    // blank value names none. Hundreds of rows make one short statement on PostgreSQL (the
    // given rows are bound as arrays), one term each on SQLite.
    static Filter inRows(const QStringList &fields, const QList<QVariantList> &rows);

    Filter operator&&(const Filter &o) const { return combine(Op::And, o); }
    Filter operator||(const Filter &o) const { return combine(Op::Or, o); }
    Filter operator!() const;

    bool isEmpty() const { return op_ == Op::None; }
    // The same predicate (same operators, fields and values in the same shape).
    bool operator==(const Filter &o) const;
    bool operator!=(const Filter &o) const { return !(*this == o); }
    Op op() const { return op_; }

    // SQL text with "?" placeholders; the bound values are appended to binds.
    QString toSql(const TableDef &def, bool postgres, QVariantList &binds) const;

private:
    static Filter leaf(Op op, const QString &field, const QVariant &v);
    Filter combine(Op op, const Filter &o) const;
    QString inRowsSql(const TableDef &def, bool postgres, QVariantList &binds) const;

    Op op_ = Op::None;
    QString field_;
    QVariant value_;
    QVector<Filter> children_;
};

} // namespace engine
