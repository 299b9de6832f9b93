#pragma once
// Member receipts and customers' documents share the receipts and what is booked for them.
// An invoice leaves its receivables among the member receipts (recibos.db), and an invoice or
// a counter-sale ticket may leave pending entries (pendientea.DB) and collections
// (cobrosa.db), all with the document's series and number. The receipt counter and the
// invoice counters run apart, so "A 1" is soon both a member's receipt and a customer's
// receivable. Those rows are told by the text that names the document: the description of a
// receipt or pending entry, the concept of a collection. The cash-book lines of their
// collections carry no such text: they are told by their account, the owner's "43"
// sub-account.

#include <QHash>
#include <QSet>
#include <QString>

namespace core {
class Tdm1;
}
namespace engine {
class DataSet;
}

namespace billing {

// The texts that name an invoice and a counter-sale ticket in the rows they leave:
// "FRA Nº:" and "TICKET Nº:", each followed by the series (without leading blanks) and the
// number.
QString descripcionFactura(const QString &serie, double factura);
QString descripcionTicket(const QString &serie, double factura);

// Whether the text names the invoice or ticket of that series and number.
bool nombraDocumento(const QString &texto, const QString &serie, double numero);

// The rows of one series numbered from `desde` to `hasta` that are customers' documents',
// read once: the range deletion of member receipts leaves them.
class DocumentosDelRango {
public:
    DocumentosDelRango(core::Tdm1 &dm, const QString &serie, double desde, double hasta);

    // A receipt, pending entry or collection (the dataset standing on it) of a document.
    bool recibo(const engine::DataSet &pena) const;
    bool entrada(const engine::DataSet &penda) const;
    bool cobro(const engine::DataSet &coba) const;
    // A cash-book line (type "C") of the collection of a document: the account of a
    // document's owner at the line's number.
    bool linea(const engine::DataSet &caixa) const;
    // The same, from values read: the row's number and its text (description or concept), or
    // a type "C" line of the series' number and account.
    bool nombra(double numero, const QString &texto) const;
    bool lineaDe(double numero, const QString &cuenta) const;

    // How many receipts, pending entries and collections of documents the range holds.
    int recibos = 0, entradas = 0, cobros = 0;

    // Not empty when a number of the range has both a member receipt and a document of one
    // and the same owner, with cash-book lines of that owner: whose each line is cannot be
    // told, and the deletion is refused with this reason.
    QString mezclado;

private:
    QString serie_;
    QHash<qint64, QSet<QString>> cuentas_; // number: the accounts of its documents' owners
};

} // namespace billing
