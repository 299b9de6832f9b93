/*
 * Computes the unstored fields of the data module's datasets. F caches a field's position, and at,
 * val, num, str and put read or write it by name, so a handler written once can serve datasets of
 * different layouts. put silently does nothing when the dataset lacks the field. Each handler
 * keeps its F entries in statics that live across calls. Most steps are wrapped in `guarded`, so a
 * failing step does not stop the later ones. Values that later steps need are passed through
 * locals, not read back from the fields.
 */
#include "core/datamodule/calcfields.h"

#include "core/routines.h"
#include "engine/database.h"
#include "engine/dataset.h"

#include <cmath>
#include <functional>

using engine::DataSet;
using engine::valueToDouble;
using engine::valueToString;

namespace core {

namespace {

// A field of the dataset being calculated, found by name once and remembered by position
// (checked by name on every use, since one handler serves datasets of different layouts).
struct F {
    const char *name;
    int pos = -1;
    QString found; // the field's name as found, compared exactly on every use
};

int at(DataSet &ds, F &f)
{
    // The cached position is reused only while it is in range and the field there still has the
    // exact name found before; otherwise the field is searched for again.
    if (f.pos >= 0 && f.pos < ds.fieldCount() && ds.field(f.pos).name() == f.found)
        return f.pos;
    engine::Field *fld = ds.findField(QLatin1String(f.name));
    // A missing field leaves pos at -1 and found empty, so the next call searches again.
    f.pos = fld ? fld->index() : -1;
    f.found = fld ? fld->name() : QString();
    return f.pos;
}

QVariant val(DataSet &ds, F &f)
{
    const int i = at(ds, f);
    // A field the dataset lacks reads as an invalid QVariant.
    return i < 0 ? QVariant() : ds.valueOf(i);
}
double num(DataSet &ds, F &f) { return valueToDouble(val(ds, f)); }
QString str(DataSet &ds, F &f) { return valueToString(val(ds, f)); }
// Both an invalid value and a null one count as blank.
bool blank(const QVariant &v) { return !v.isValid() || v.isNull(); }

void put(DataSet &ds, F &f, const QVariant &v)
{
    const int i = at(ds, f);
    // A field the dataset lacks is skipped without error.
    if (i >= 0)
        ds.setValueOf(i, v);
}

// Runs one step of a handler; a step that fails leaves its field as the step says and
// the following steps still run.
template <typename Fn>
void guarded(Fn &&fn)
{
    // Only std::exception is swallowed; any other exception still reaches the caller.
    try {
        fn();
    } catch (const std::exception &) {
    }
}

} // namespace

// ---------------------------------------------------------------- members

double calculaCuota(engine::Database &db, const CuotaInput &in)
{
    // Activities and price tables are both keyed by Codigo. Each periodicity has one price column,
    // Pe1 to Pe6 for cash and Pd1 to Pd6 for direct debit, chosen by `pc`.
    static const QStringList kActiKey{QStringLiteral("Codigo")};
    static const QStringList kPreaKey{QStringLiteral("Codigo")};
    static const QStringList kCash[] = {{QStringLiteral("Pe1")}, {QStringLiteral("Pe2")}, {QStringLiteral("Pe3")},
                                        {QStringLiteral("Pe4")}, {QStringLiteral("Pe5")}, {QStringLiteral("Pe6")}};
    static const QStringList kBank[] = {{QStringLiteral("Pd1")}, {QStringLiteral("Pd2")}, {QStringLiteral("Pd3")},
                                        {QStringLiteral("Pd4")}, {QStringLiteral("Pd5")}, {QStringLiteral("Pd6")}};
    static const QString kActi = QStringLiteral("actividades.db");
    static const QString kPrea = QStringLiteral("precacti.db");
    static const QStringList kPrecio{QStringLiteral("Precio")};

    // Activity total: the price of each activity for the periodicity. A code without an
    // activity, or an activity without a price table, adds nothing.
    double total = 0;
    // Any `eb` other than "E" or "B", or a periodicity outside 1..6, gives an activity total of 0.
    // The fee is then the surcharge less the discounts.
    const bool cash = in.eb == QLatin1String("E");
    const bool bank = in.eb == QLatin1String("B");
    if ((cash || bank) && in.pc >= 1 && in.pc <= 6) {
        const QStringList &column = cash ? kCash[in.pc - 1] : kBank[in.pc - 1];
        engine::LookupSource *activities = nullptr;
        engine::LookupSource *prices = nullptr;
        // lastTable is compared only with the previous activity's table. Two activities sharing
        // table 7 next to each other read its price once and add it twice.
        QVariant lastTable; // activities sharing a price table read it once
        double lastPrice = 0;
        for (const QString &code : in.acti) {
            if (code.isEmpty())
                continue;
            // The lookup sources are only made once a non-empty activity code is met, so a member
            // with no activities makes no lookups.
            if (!activities)
                activities = db.lookupSource(kActi, kActiKey, kPrecio);
            const QVariant key(code);
            // The activity's Precio field holds the code of its price table, which is then looked
            // up in precacti.db.
            const QVariant table = db.lookupRow(activities, &key, 1).value(0);
            if (blank(table))
                continue;
            if (!lastTable.isValid() || table != lastTable) {
                if (!prices)
                    prices = db.lookupSource(kPrea, kPreaKey, column);
                lastPrice = valueToDouble(db.lookupRow(prices, &table, 1).value(0));
                lastTable = table;
            }
            total += lastPrice;
        }
    }
    // Discounts are amounts of money; no lower bound, a discount above the prices gives
    // a negative fee.
    return redondea(in.recargo + (total - in.dto[0] - in.dto[1] - in.dto[2] - in.dto[3]), 2);
}

void alumnosCalcFields(DataSet &ds)
{
    static F eb{"Eb"}, pc{"Pc"}, recargo{"Recargo"}, fecnac{"Fecnac"}, peso{"Peso"}, estatura{"Estatura"},
        entidad{"ENTIDAD"}, oficina{"OFICINA"}, dc{"DC"}, ccc{"CCC"}, cuota{"cuota"}, edad{"edad"}, imc{"imc"},
        iban{"iban"};
    static F acti[4] = {{"Acti1"}, {"Acti2"}, {"Acti3"}, {"Acti4"}};
    static F dto[4] = {{"Dto1"}, {"Dto2"}, {"Dto3"}, {"Dto4"}};

    // Fee. An error reading activities or prices reaches the caller.
    CuotaInput in;
    in.eb = str(ds, eb);
    // The periodicity is truncated, so 2.9 becomes 2.
    in.pc = static_cast<int>(std::trunc(num(ds, pc)));
    for (int k = 0; k < 4; ++k) {
        in.acti[k] = str(ds, acti[k]);
        in.dto[k] = num(ds, dto[k]);
    }
    in.recargo = num(ds, recargo);
    // This step is not guarded. If it throws, the age, index and IBAN steps below do not run for
    // this record.
    put(ds, cuota, calculaCuota(ds.database(), in));

    // Age: a member without a birth date has no age.
    guarded([&] {
        const QDate born = engine::valueToDate(val(ds, fecnac));
        // A negative age from calculaedad is stored as null, as is a missing date.
        const int years = born.isValid() ? calculaedad(born) : -1;
        // The age is stored as a double to match the Float field.
        put(ds, edad, years >= 0 ? QVariant(double(years)) : QVariant());
    });

    // Body-mass index: kilograms over centimetres squared, scaled to square metres.
    guarded([&] {
        const double h = num(ds, estatura);
        const double h2 = h * h;
        // For example, 70 kg and 175 cm give 70 / 30625 × 10000 ≈ 22.86. A height of 0 or a
        // missing height gives null.
        put(ds, imc, h2 != 0 ? QVariant(num(ds, peso) / h2 * 10000.0) : QVariant());
    });

    // IBAN prefix, only with entity and office.
    guarded([&] {
        const QString e = str(ds, entidad), o = str(ds, oficina);
        QVariant v;
        if (!e.isEmpty() && !o.isEmpty()) {
            // An empty IBAN from calculaiban leaves the field null.
            const QString p = calculaiban(e, o, str(ds, dc), str(ds, ccc));
            if (!p.isEmpty())
                v = p.left(4); // "ES" and the check digits
        }
        put(ds, iban, v);
    });
}

// ---------------------------------------------------------------- articles and cash book

void artCalcFields(DataSet &art, DataSet *params)
{
    static F iva{"Iva"}, pventa{"Pventa"}, priva{"priva"};
    guarded([&] {
        const QString band = str(art, iva);
        // Bands "N", "R" and "S" read the IVAN, IVAR and IVAS settings fields. Any other band
        // clears priva.
        const char *rateField = band == QLatin1String("N")   ? "IVAN"
                                : band == QLatin1String("R") ? "IVAR"
                                : band == QLatin1String("S") ? "IVAS"
                                                             : nullptr;
        if (!rateField) {
            put(art, priva, QVariant());
            return;
        }
        double rate = 0;
        // A settings dataset that is missing, closed or lacks the rate field gives rate 0, so
        // priva is the sale price rounded to cents.
        if (params && params->active()) {
            if (engine::Field *f = params->findField(QLatin1String(rateField)))
                rate = f->asFloat();
        }
        // For example, a rate of 21 on a price of 10 gives 12.10.
        put(art, priva, redondea((rate / 100.0 + 1.0) * num(art, pventa), 2));
    });
}

void caixaCalcFields(DataSet &ds)
{
    static F tipocta{"Tipocta"}, cuenta{"Cuenta"}, nomcta{"nomcta"};
    static const QStringList kCodigo{QStringLiteral("Codigo")};
    guarded([&] {
        const QString kind = str(ds, tipocta);
        const QString account = str(ds, cuenta);
        engine::Database &db = ds.database();
        // Kind "O" names the account from cuentas.DB. Kinds "C" and "A" name a member, and any
        // other kind clears the name.
        if (kind == QLatin1String("O")) {
            put(ds, nomcta, db.lookupValue(QStringLiteral("cuentas.DB"), kCodigo, {account}, QStringLiteral("NOMBRE")));
        } else if (kind == QLatin1String("C") || kind == QLatin1String("A")) {
            // "43" + the code of the member: the name comes from the member table.
            bool ok = false;
            // The first two characters are skipped and up to ten are read. For example,
            // "430000125" gives "0000125", which reads as 125 and is looked up as that number.
            const double code = account.mid(2, 10).trimmed().toDouble(&ok);
            if (!ok)
                return; // not a number: left unset
            put(ds, nomcta, db.lookupValue(QStringLiteral("alumnos.db"), kCodigo, {code}, QStringLiteral("Nombre")));
        } else {
            put(ds, nomcta, QVariant());
        }
    });
}

// ---------------------------------------------------------------- sales documents

namespace {

// tbase, VAT, surcharge and band totals of a sales header by the buyer's VAT type.
void salesHeader(DataSet &ds)
{
    static F cliiva{"cliiva"}, tbase{"tbase"}, total{"total"};
    static F base[3] = {{"Base1"}, {"Base2"}, {"Base3"}};
    static F iva[3] = {{"Iva1"}, {"Iva2"}, {"Iva3"}};
    static F re[3] = {{"Re1"}, {"Re2"}, {"Re3"}};
    static F iiva[3] = {{"iiva1"}, {"iiva2"}, {"iiva3"}};
    static F ire[3] = {{"ire1"}, {"ire2"}, {"ire3"}};
    static F tot[3] = {{"total1"}, {"total2"}, {"total3"}};

    // tbase is the sum of the three bases, rounded once.
    guarded([&] { put(ds, tbase, redondea(num(ds, base[0]) + num(ds, base[1]) + num(ds, base[2]), 2)); });
    const QString type = str(ds, cliiva);
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        double vat = 0, surcharge = 0;
        guarded([&] {
            // Buyer type "E" pays no VAT. Only type "R" pays the surcharge; any other type pays
            // VAT without surcharge.
            vat = type == QLatin1String("E") ? 0.0 : redondea(num(ds, iva[k]) * num(ds, base[k]) / 100.0, 2);
            put(ds, iiva[k], vat);
        });
        guarded([&] {
            // For example, a base of 100 with VAT 21 and surcharge 5.2 under type "R" gives 21.00
            // and 5.20, so the band total is 126.20.
            surcharge = type == QLatin1String("R") ? redondea(num(ds, re[k]) * num(ds, base[k]) / 100.0, 2) : 0.0;
            put(ds, ire[k], surcharge);
        });
        guarded([&] {
            // If the VAT or surcharge step threw, its local stays 0 and the band total leaves it
            // out.
            const double t = redondea(num(ds, base[k]) + vat + surcharge, 2);
            put(ds, tot[k], t);
            sum += t;
        });
    }
    // The grand total is the sum of the band totals, each already rounded. A band whose step
    // failed adds nothing.
    guarded([&] { put(ds, total, redondea(sum, 2)); });
}

} // namespace

void albCalcFields(DataSet &ds) { salesHeader(ds); }

void fcliCalcFields(DataSet &ds)
{
    static F total{"total"}, tbase{"tbase"}, anticipo{"Anticipo"}, icobro1{"Icobro1"}, icobro2{"Icobro2"},
        benef{"Benef"}, acobrar{"acobrar"}, pendiente{"pendiente"}, tpc{"tpc"};
    // The header totals are written first, since acobrar reads `total` back from the dataset.
    salesHeader(ds);
    double toCollect = 0;
    guarded([&] {
        toCollect = redondea(num(ds, total) - num(ds, anticipo), 2);
        put(ds, acobrar, toCollect);
    });
    // If the acobrar step failed, toCollect stays 0, so pendiente becomes minus the two
    // collections.
    guarded([&] { put(ds, pendiente, redondea(toCollect - num(ds, icobro1) - num(ds, icobro2), 2)); });
    guarded([&] {
        const double b = num(ds, tbase);
        // A zero base gives a margin of 0.0, not null as in lalb1.
        put(ds, tpc, b != 0 ? redondea(num(ds, benef) / b * 100.0, 2) : 0.0);
    });
}

// The price itself is not rounded, only the discount amount. For example, 19.99 at 15 % gives
// 2.9985, rounded to 3.00, so the net price is 16.99.
double netoVenta(double precio, double dto) { return precio - redondea(dto * precio / 100.0, 2); }

double importeVenta(double neto, double cantidad) { return redondea(neto * cantidad, 2); }

namespace {

double salesLine(DataSet &ds)
{
    static F precio{"Precio"}, dto{"Dto"}, cantidad{"Cantidad"}, pcoste{"Pcoste"}, pneto{"pneto"},
        importe{"importe"}, impcoste{"impcoste"};
    // If the net step fails, net stays 0 and the amount is 0 whatever the quantity.
    double net = 0, amount = 0;
    guarded([&] {
        net = netoVenta(num(ds, precio), num(ds, dto));
        put(ds, pneto, net);
    });
    guarded([&] {
        amount = importeVenta(net, num(ds, cantidad));
        put(ds, importe, amount);
    });
    guarded([&] { put(ds, impcoste, redondea(num(ds, pcoste) * num(ds, cantidad), 2)); });
    // The amount is returned so that lalb1 can work out its margin without reading the field back.
    return amount;
}

} // namespace

void lalbCalcFields(DataSet &ds) { salesLine(ds); }

void lalb1CalcFields(DataSet &ds)
{
    static F impcoste{"impcoste"}, tpc{"tpc"};
    const double amount = salesLine(ds);
    guarded([&] {
        // margin over the sale amount; a line without amount has none
        put(ds, tpc, amount != 0 ? QVariant(redondea((amount - num(ds, impcoste)) / amount * 100.0, 2)) : QVariant());
    });
}

// ---------------------------------------------------------------- purchases

void comCalcFields(DataSet &ds)
{
    static F tbase{"tbase"}, total{"total"};
    static F base[3] = {{"Base1"}, {"Base2"}, {"Base3"}};
    static F iva[3] = {{"Iva1"}, {"Iva2"}, {"Iva3"}};
    static F iiva[3] = {{"iiva1"}, {"iiva2"}, {"iiva3"}};
    static F tot[3] = {{"total1"}, {"total2"}, {"total3"}};
    // These are the same steps as the sales header, without a buyer type or surcharge: VAT is
    // always charged.
    guarded([&] { put(ds, tbase, redondea(num(ds, base[0]) + num(ds, base[1]) + num(ds, base[2]), 2)); });
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        double vat = 0;
        guarded([&] {
            vat = redondea(num(ds, iva[k]) * num(ds, base[k]) / 100.0, 2);
            put(ds, iiva[k], vat);
        });
        guarded([&] {
            const double t = redondea(num(ds, base[k]) + vat, 2);
            put(ds, tot[k], t);
            sum += t;
        });
    }
    guarded([&] { put(ds, total, redondea(sum, 2)); });
}

void lcomCalcFields(DataSet &ds)
{
    static F dto{"Dto"}, cantidad{"Cantidad"}, precio{"Precio"}, pcoste{"Pcoste"}, importe{"importe"};
    guarded([&] {
        const double d = num(ds, dto);
        const double q = num(ds, cantidad);
        // With a discount, the amount is quantity × price less that percentage: 3 at 10 with 10 %
        // gives 27.00. With no discount, the amount is the cost price × quantity.
        put(ds, importe, d != 0 ? redondea(q * num(ds, precio) * (1.0 - d / 100.0), 2) : redondea(num(ds, pcoste) * q, 2));
    });
}

void fproCalcFields(DataSet &ds)
{
    static F base[3] = {{"Base1"}, {"Base2"}, {"Base3"}};
    static F cuotai[3] = {{"Cuotai1"}, {"Cuotai2"}, {"Cuotai3"}};
    static F cuotar[3] = {{"Cuotar1"}, {"Cuotar2"}, {"Cuotar3"}};
    static F retencion{"Retencion"}, baseexe{"Baseexe"}, totb{"totb"}, toti{"toti"}, totr{"totr"},
        iretencion{"iretencion"}, totalfra{"totalfra"};
    double b = 0, i = 0, r = 0, w = 0;
    // each step that fails gives 0
    auto step = [&](F &field, const std::function<double()> &fn) {
        double v = 0;
        try {
            v = fn();
        } catch (const std::exception &) {
            v = 0;
        }
        put(ds, field, v);
        return v;
    };
    b = step(totb, [&] { return redondea(num(ds, base[0]) + num(ds, base[1]) + num(ds, base[2]), 2); });
    i = step(toti, [&] { return redondea(num(ds, cuotai[0]) + num(ds, cuotai[1]) + num(ds, cuotai[2]), 2); });
    r = step(totr, [&] { return redondea(num(ds, cuotar[0]) + num(ds, cuotar[1]) + num(ds, cuotar[2]), 2); });
    // The retention is taken from the bases total `b`, so totb must be worked out first.
    w = step(iretencion, [&] { return redondea(num(ds, retencion) * b / 100.0, 2); });
    // For example, bases 1000, VAT 210, surcharge 0, exempt base 0 and retention 15 % give 1000 +
    // 210 − 150 = 1060.00.
    step(totalfra, [&] { return redondea(b + num(ds, baseexe) + i + r - w, 2); });
}

void tmppedCalcFields(DataSet &ds)
{
    static F ref{"Ref"}, stock{"stock"}, cstock{"cstock"};
    static const QStringList kRef{QStringLiteral("Ref")};
    static const QStringList kResults{QStringLiteral("Ref"), QStringLiteral("Cstock"), QStringLiteral("Stock")};
    guarded([&] {
        const QVariantList a =
            ds.database().lookupValues(QStringLiteral("articulo.DB"), kRef, {str(ds, ref)}, kResults);
        if (blank(a.value(0))) {
            // An unknown article shows stock 0 and the flag "N".
            put(ds, stock, 0.0);
            put(ds, cstock, QStringLiteral("N"));
        } else {
            put(ds, cstock, a.value(1));
            put(ds, stock, a.value(2));
        }
    });
}

} // namespace core
