#pragma once
// "Movimientos de caja", the cash closing report: the lines of a period grouped by payment
// method, with the running balance of cash and every figure taken from the closing.

#include "reports/engine/report.h"

#include <QDate>
#include <memory>

namespace billing {

class CierreCaja;
struct SaldoAnterior;

// The report form.
reports::ReportModel cajarepForm();

// The report over `lineas` (as lineasCierre lists them) showing the figures of `cierre`.
// `params` gives the company name. The closing and the lines must outlive the report.
std::unique_ptr<reports::Report> Tcajarep(engine::DataSet &lineas, const CierreCaja &cierre,
                                          const SaldoAnterior &anterior, const QDate &desde, const QDate &hasta,
                                          engine::DataSet *params);

} // namespace billing
