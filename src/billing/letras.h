#pragma once
// An amount in Spanish words, as receipts and invoices print it ("mil quinientos veintiun
// con treinta "). The words carry no currency unless `Moneda` and `Centavos` are set; the
// callers of the program leave them empty and append " euros" themselves.

#include <QChar>
#include <QString>

namespace billing {

class TLetras {
public:
    TLetras();

    long double Numero = 0;  // the amount to spell
    bool Masculino = true;   // "un"/"una", "cientos"/"cientas"
    QString Moneda;          // written after the integer part
    QString Centavos;        // written after the cents
    QChar Separador;         // decimal separator of the forms (",") ; the conversion does not use it

    // The amount in words, lower case, runs of blanks reduced to one (a single trailing
    // blank stays). Replaces `Numero` by its absolute value first. Amounts from 10^15 on
    // are spelled without cents; from 10^19 on the integer part is "# # # # # # # # #".
    QString convierteletras();

    // The word builders, one per range of whole numbers.
    QString unidades(int n) const;         // 0..9
    QString decenas(int n) const;          // 0..99
    QString centenas(int n) const;         // 0..999
    QString miles(qint64 n) const;         // 0..999,999
    QString millones(qint64 n) const;      // 0..999,999,999,999
    QString billones(quint64 n) const;     // 0..999,999,999,999,999,999
    QString trillones(quint64 n) const;    // any count; above 9 trillions "# # # ..."
};

// The amount in words as the program stores it: the words of `importe` followed by
// " euros" (two blanks before "euros", as the words end in one).
QString importeEnLetras(double importe);

} // namespace billing
