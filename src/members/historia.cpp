/*
 * Reads and writes what the member dialog keeps beside the member. The access times and passes
 * live in restric.db under the member's code, and the additional cards in tarjetas.db within a
 * range on that code. The file also bumps the counters of the selected pass row and sets the
 * invoice list's series filter. Reads give empty or zero values when the member has no row. Writes
 * open their own tables and are meant to run inside the caller's save transaction.
 */
#include "historia.h"

#include "engine/database.h"
#include "engine/filter.h"
#include "engine/table.h"

namespace members {

using engine::Table;

namespace {
const QString kCodigo = QStringLiteral("Codigo");
}

QStringList camposHorario()
{
    QStringList out;
    // Each day letter gives two names, suffix 1 then 2, which makes fourteen names in a fixed
    // order that leerHorario and guardarHorario match by position.
    for (const char *d : {"D", "L", "M", "X", "J", "V", "S"})
        out << QLatin1String(d) + QLatin1Char('1') << QLatin1String(d) + QLatin1Char('2');
    return out;
}

static bool bump(Table &lsb1, const QString &field)
{
    // With no open pass table, or no pass row, nothing is edited and the function returns false.
    if (!lsb1.active() || lsb1.isEmpty())
        return false;
    lsb1.edit();
    // The counter is read, raised by one and posted at once, so a Max of 3 becomes 4.
    lsb1.field(field).setValue(lsb1.field(field).asFloat() + 1);
    lsb1.post();
    return true;
}

bool sumarMaximo(Table &lsb1) { return bump(lsb1, QStringLiteral("Max")); }
bool sumarUso(Table &lsb1) { return bump(lsb1, QStringLiteral("Utilizado")); }

Horario leerHorario(engine::Database &db, double code)
{
    Horario h;
    Table t(db, QStringLiteral("restric.db"));
    t.open();
    const bool found = t.findKey({code});
    for (const QString &f : camposHorario())
        h.horas << (found ? t.field(f).asString() : QString());
    if (found) {
        // Without a row, pases and utilizados stay 0.
        h.pases = t.field(QStringLiteral("Pases")).asFloat();
        h.utilizados = t.field(QStringLiteral("Utilizados")).asFloat();
    }
    return h;
}

void guardarHorario(engine::Database &db, double code, const Horario &h)
{
    Table t(db, QStringLiteral("restric.db"));
    t.open();
    if (t.findKey({code})) {
        t.edit();
    } else {
        t.append();
        t.field(kCodigo).setValue(code);
    }
    const QStringList fields = camposHorario();
    for (int i = 0; i < fields.size(); ++i)
        t.field(fields[i]).setValue(h.horas.value(i).trimmed());
    t.field(QStringLiteral("Pases")).setValue(h.pases);
    t.post();
}

QList<Tarjeta> leerTarjetas(engine::Database &db, double code)
{
    QList<Tarjeta> out;
    Table t(db, QStringLiteral("tarjetas.db"));
    t.open();
    // Both ends of the range are the member's code, so only his cards are walked.
    t.setRange({code}, {code});
    for (t.first(); !t.eof(); t.next())
        out << Tarjeta{t.field(QStringLiteral("Auto")).asFloat(), t.field(QStringLiteral("Pin")).asString()};
    return out;
}

void guardarTarjetas(engine::Database &db, double code, const QList<Tarjeta> &cards)
{
    Table t(db, QStringLiteral("tarjetas.db"));
    t.open();
    t.setRange({code}, {code});
    QHash<double, QString> wanted;
    for (const Tarjeta &c : cards)
        if (c.autonum != 0)
            wanted.insert(c.autonum, c.pin.trimmed());
    t.first();
    while (!t.eof()) {
        const double autonum = t.field(QStringLiteral("Auto")).asFloat();
        const QString pin = wanted.value(autonum);
        // A row that is not listed, or is listed with a blank pin, is removed. There is no next()
        // here: the loop relies on the removal moving the table onto the following row.
        if (!wanted.contains(autonum) || pin.isEmpty()) {
            t.remove();
            continue;
        }
        // Only a pin that differs from the stored one is rewritten.
        if (pin != t.field(QStringLiteral("Pin")).asString()) {
            t.edit();
            t.field(QStringLiteral("Pin")).setValue(pin);
            t.post();
        }
        t.next();
    }
    for (const Tarjeta &c : cards) {
        // New cards are appended only when their pin is not blank, and always with the member's
        // code.
        if (c.autonum != 0 || c.pin.trimmed().isEmpty())
            continue;
        t.append();
        t.field(kCodigo).setValue(code);
        t.field(QStringLiteral("Pin")).setValue(c.pin.trimmed());
        t.post();
    }
}

QString elegirSerie(Table &cfcli, Table &params, const QString &item)
{
    const QString serie = item.startsWith(QLatin1String("TODO")) ? QString() : item.left(1);
    if (serie.isEmpty()) {
        cfcli.clearFilter();
        cfcli.first();
        return serie;
    }
    // the member's own invoices of that series (the list keeps following the member)
    cfcli.setFilter(engine::Filter::eq(QStringLiteral("Serie"), serie));
    params.first();
    // The counter is read from the parameter field named FACTURA followed by the series letter.
    const double next = params.field(QStringLiteral("FACTURA") + serie).asFloat();
    cfcli.first();
    if (!cfcli.isEmpty())
        cfcli.findNearest({cfcli.field(QStringLiteral("Cliente")).asFloat(), serie, next - 1});
    return serie;
}

} // namespace members
