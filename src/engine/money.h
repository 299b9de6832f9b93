#pragma once
// Money as screens and messages show it: two decimals, decimal comma, thousands point.

#include "values.h"

namespace engine {

inline const QString kMoneyFormat = QStringLiteral("#,0.00");

// 1234.5 -> "1.234,50", 35 -> "35,00".
inline QString formatMoney(double value) { return formatNumber(value, kMoneyFormat); }

} // namespace engine
