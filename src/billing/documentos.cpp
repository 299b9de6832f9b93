/*
 * Builds and recognises the descriptions that name an invoice or ticket: "FRA Nº:" or "TICKET Nº:"
 * followed by series and number. For a series and a number range, DocumentosDelRango counts the
 * rows naming such documents in receipts, pending entries and collections. It keeps each number's
 * owners' accounts so cash-book lines can be matched. In mezclado it reports the first owner who
 * also has a member receipt of the same number with cash lines.
 */
#include "billing/documentos.h"

#include "core/datamodule/datamodule.h"
#include "core/routines.h"
#include "engine/bulk.h"
#include "engine/filter.h"
#include "engine/table.h"

#include <cmath>

using engine::Filter;

namespace billing {

namespace {

QString sinBlancosDelante(QString s)
{
    while (s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    return s;
}

QString numeroTexto(double n)
{
    // Whole numbers print without decimals, so 12.0 gives "12". Other values, and those from 1e15
    // up, print as QString::number gives them, so 12.5 gives "12.5".
    return n == std::floor(n) && std::abs(n) < 1e15 ? QString::number(qint64(n)) : QString::number(n);
}

const QString kFactura = QStringLiteral("FRA Nº:");
const QString kTicket = QStringLiteral("TICKET Nº:");

// Rows of the series whose text starts as a document's of the series does; each is checked
// against its own number afterwards.
Filter empiezaComoDocumento(const QString &campo, const QString &serie)
{
    const QString s = sinBlancosDelante(serie);
    // This is a prefix filter only: series A also matches "FRA Nº:A12" when the document sought is
    // A1, so rows are checked exactly after reading.
    return Filter::startsWith(campo, kFactura + s) || Filter::startsWith(campo, kTicket + s);
}

// A row that is not a document's of that series and number (a blank text names none).
Filter noNombraDocumento(const QString &campo, const QString &serie, double numero)
{
    return Filter::blank(campo)
           || !Filter::in(campo, {descripcionFactura(serie, numero), descripcionTicket(serie, numero)});
}

} // namespace

QString descripcionFactura(const QString &serie, double factura)
{
    return kFactura + sinBlancosDelante(serie) + numeroTexto(factura);
}

QString descripcionTicket(const QString &serie, double factura)
{
    return kTicket + sinBlancosDelante(serie) + numeroTexto(factura);
}

bool nombraDocumento(const QString &texto, const QString &serie, double numero)
{
    QString t = texto;
    // Trailing blanks are ignored and empty text names nothing: "FRA Nº:A12   " names series " A"
    // number 12.
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return !t.isEmpty() && (t == descripcionFactura(serie, numero) || t == descripcionTicket(serie, numero));
}

namespace {

double numeroDe(const engine::DataSet &t, const char *campo) { return t.field(QLatin1String(campo)).asFloat(); }
QString textoDe(const engine::DataSet &t, const char *campo) { return t.field(QLatin1String(campo)).asString(); }

} // namespace

bool DocumentosDelRango::recibo(const engine::DataSet &pena) const
{
    return nombraDocumento(textoDe(pena, "Descripcion"), serie_, numeroDe(pena, "Factura"));
}

bool DocumentosDelRango::entrada(const engine::DataSet &penda) const
{
    return nombraDocumento(textoDe(penda, "Descripcion"), serie_, numeroDe(penda, "Factura"));
}

bool DocumentosDelRango::cobro(const engine::DataSet &coba) const
{
    return nombraDocumento(textoDe(coba, "Concepto"), serie_, numeroDe(coba, "Factura"));
}

bool DocumentosDelRango::linea(const engine::DataSet &caixa) const
{
    // A cash line counts when it has type C and the exact series, and its number and account were
    // seen among the range's documents.
    return textoDe(caixa, "Tipo") == QLatin1String("C") && textoDe(caixa, "Serie") == serie_
           && lineaDe(numeroDe(caixa, "Numero"), textoDe(caixa, "Cuenta"));
}

bool DocumentosDelRango::nombra(double numero, const QString &texto) const
{
    return nombraDocumento(texto, serie_, numero);
}

bool DocumentosDelRango::lineaDe(double numero, const QString &cuenta) const
{
    // The number is truncated to an integer, the same way the keys were stored.
    const auto c = cuentas_.constFind(qint64(numero));
    return c != cuentas_.cend() && c->contains(cuenta);
}

DocumentosDelRango::DocumentosDelRango(core::Tdm1 &dm, const QString &serie, double desde, double hasta)
    : serie_(serie)
{
    // An inverted range reads nothing and leaves mezclado empty.
    if (desde > hasta)
        return;
    engine::Database &db = dm.database();
    // number: the owners of its documents
    QHash<qint64, QSet<double>> duenos;
    const auto leer = [&](const QString &dataset, const QString &indice, const QString &campo, int &cuantos) {
        auto t = dm.ownTable(dataset);
        t->setIndexName(indice);
        // Each dataset is read through its own table on the given index, narrowed to the series'
        // number range and prefiltered by text. Only rows that exactly name a document are counted
        // and record their number's owner.
        t->setFilter(empiezaComoDocumento(campo, serie));
        t->open();
        t->setRange({serie, desde}, {serie, hasta});
        for (t->first(); !t->eof(); t->next()) {
            const double n = numeroDe(*t, "Factura");
            if (!nombraDocumento(t->field(campo).asString(), serie, n))
                continue;
            ++cuantos;
            duenos[qint64(n)].insert(numeroDe(*t, "Cliente"));
        }
    };
    leer(QStringLiteral("pena"), QStringLiteral("serfac"), QStringLiteral("Descripcion"), recibos);
    leer(QStringLiteral("penda"), QStringLiteral("serfac"), QStringLiteral("Descripcion"), entradas);
    leer(QStringLiteral("coba"), QStringLiteral("cobfac"), QStringLiteral("Concepto"), cobros);

    for (auto d = duenos.cbegin(); d != duenos.cend(); ++d) {
        const double n = double(d.key());
        for (double cliente : d.value()) {
            const QString cuenta = core::calculasubcuenta(cliente, db);
            cuentas_[d.key()].insert(cuenta);
            // Once a conflict is found no more are checked, but every owner's account is still
            // collected for lineaDe.
            if (!mezclado.isEmpty())
                continue;
            // the same owner's member receipt of that number: the lines of the account are
            // either's
            const Filter suyo = Filter::eq(QStringLiteral("Serie"), serie) && Filter::eq(QStringLiteral("Factura"), n)
                                && Filter::eq(QStringLiteral("Cliente"), cliente);
            // A row with the same series, number and member whose text names no document is a
            // member receipt. If one exists and type C cash lines carry that number and the
            // member's account, those lines could belong to either document.
            const bool reciboSuyo =
                engine::countRows(db, QStringLiteral("recibos.db"),
                                  suyo && noNombraDocumento(QStringLiteral("Descripcion"), serie, n))
                    > 0
                || engine::countRows(db, QStringLiteral("pendientea.DB"),
                                     suyo && noNombraDocumento(QStringLiteral("Descripcion"), serie, n))
                       > 0
                || engine::countRows(db, QStringLiteral("cobrosa.db"),
                                     suyo && noNombraDocumento(QStringLiteral("Concepto"), serie, n))
                       > 0;
            if (reciboSuyo
                && engine::countRows(db, QStringLiteral("caixa"),
                                     Filter::eq(QStringLiteral("Tipo"), QStringLiteral("C"))
                                         && Filter::eq(QStringLiteral("Serie"), serie)
                                         && Filter::eq(QStringLiteral("Numero"), n)
                                         && Filter::eq(QStringLiteral("Cuenta"), cuenta))
                       > 0)
                mezclado = QStringLiteral("El socio %1 tiene el recibo %2 %3 y también la factura %2 %3: de los apuntes de caja de sus cobros no se sabe cuáles son del "
                                          "recibo.")
                               .arg(numeroTexto(cliente), sinBlancosDelante(serie), numeroTexto(n));
        }
    }
}

} // namespace billing
