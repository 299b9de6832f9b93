#pragma once
// The listing of a remittance: its collections with the due date, member, name, concept
// and amount, and the remittance's total.

#include "reports/engine/report.h"

#include <memory>

namespace billing {

reports::ReportModel remesarepForm();

// The report over `cobros` (the collections of one remittance, cobrosa.db with the
// member's name `nomcli`), titled "REMESA Nº " + `numero`, with the bank's name.
// `params` gives the company name.
std::unique_ptr<reports::Report> Trepremesaa(engine::DataSet &cobros, const QString &numero, const QString &entidad,
                                             engine::DataSet *params);

} // namespace billing
