#pragma once
// The small language of calculated elements, totals and group expressions:
//
//   fields         Importe, alumnos.Nombre
//   literals       12, 3.5, 'texto', "texto"
//   operators      + - * /   = <> < <= > >=   and or not   ( )
//   functions      if(condición, sí, no)  copy(texto, desde, cuántos)  upper(texto)
//                  trim(texto)  round(número[, decimales])  inicial(nombre)
//
// Values are numbers, texts, dates, true/false or blank. A blank field counts as 0 in
// arithmetic and as "" in texts; "+" joins when either side is a text; a division by zero
// gives blank; round uses the shared rounding (half away from zero). Nothing an
// expression does reaches outside the row's fields.

#include "model.h"

#include <QVariant>
#include <functional>
#include <memory>

namespace reports {

struct FieldRef {
    QString dataSet; // empty: the dataset the expression is read against
    QString field;
    bool operator==(const FieldRef &) const = default;
};

class Expression {
public:
    Expression() = default;
    // Throws ReportError with a message for the user (where the text goes wrong).
    static Expression parse(const QString &text);
    // Just one field (a name the language cannot spell, with blanks say).
    static Expression ofField(const FieldRef &field);

    bool isNull() const { return !root_; }
    const QString &text() const { return text_; }
    // Every field the expression reads, once each.
    const QVector<FieldRef> &fields() const { return fields_; }

    // The value for the current row; fieldValue gives a field's value (a double, a
    // QString, a QDate, a bool, or invalid for blank). Throws ReportError when an
    // operation makes no sense (a text multiplied, say).
    using FieldValue = std::function<QVariant(const FieldRef &)>;
    QVariant evaluate(const FieldValue &fieldValue) const;

    struct Node;

private:
    QString text_;
    std::shared_ptr<const Node> root_;
    QVector<FieldRef> fields_;
};

// How a value shows in a report: numbers by the mask (comma decimals without one), dates
// as dd/MM/yyyy or the mask, true/false as "Sí"/"No", blank as nothing.
QString expressionText(const QVariant &value, const QString &mask);
// Whether a value counts as true (conditions, counts): true, a number not 0, a text not
// empty, a valid date.
bool expressionTruth(const QVariant &value);
// The number a value stands for in a total: blank counts 0; a text is an error.
double expressionNumber(const QVariant &value);

} // namespace reports
