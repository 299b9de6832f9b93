#pragma once
// The payment receipt of a sales invoice (Treprecibo): an A4 form with the centre's data
// (PARAMS), the customer's block, the receipt number (series and number), the amount, the
// concept and the amount in words; issued and due today.

#include "reports/engine/report.h"

#include <QString>
#include <memory>

namespace engine {
class DataSet;
}

namespace commercial {

// What the form shows of an invoice.
struct TextosRecibo {
    QString mrecibo;   // series + number
    QString mimporte;  // "//" + total "0,0.00" + "//"
    QString mconcepto; // "NUESTRA FACTURA Nº " + series + number
    QString enletras;  // the total in words + " euros."
};
TextosRecibo textosRecibo(const QString &serie, double factura, double total);

// The customer's block: blank when the invoice's customer is not a member.
struct ClienteRecibo {
    QString nombre, razonsocial, domicilio, cpostal, poblacion, cif;
};

reports::ReportModel reciboForm();

// The receipt over the settings record `params`.
std::unique_ptr<reports::Report> Treprecibo(engine::DataSet *params, const TextosRecibo &t, const ClienteRecibo &c);

} // namespace commercial
