#pragma once
// The designer's check of an expression as it is typed: its syntax, its functions and the
// fields it names.

#include "reports/engine/expression.h"

#include <functional>

namespace reports::designer {

// Whether dataSet has a field of that name; dataSet is never empty here.
using FieldCheck = std::function<bool(const QString &dataSet, const QString &field)>;

// An error message for the user, empty when the expression is sound. Fields without a
// dataset are looked for in defaultDataSet.
QString checkExpression(const QString &text, const QString &defaultDataSet, const FieldCheck &fieldExists);

// The data module's datasets and fields, lookup and calculated fields included.
bool dataModuleHasField(const QString &dataSet, const QString &field);

} // namespace reports::designer
