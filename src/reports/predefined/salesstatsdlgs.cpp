#include "salesstatsdlgs.h"

#include "core/datamodule/calcfields.h"
#include "core/datamodule/datamodule.h"
#include "engine/bulk.h"
#include "engine/database.h"
#include "engine/query.h"
#include "engine/table.h"
#include "fixedform.h"
#include "rangesources.h"

#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <sqlite3.h>
#include <tuple>
#include <vector>

namespace reports {

namespace {

// What a statistic sums by: the article (its first line's member kept), the article and
// the member, or the member, article, price and discount.
enum class Grouping { Article, ArticleMember, MemberArticlePrice };

// A sales line of the period with its note's date and member and its amount as the
// sales lines work it out.
struct Line {
    QString ref, concepto, serie;
    QDate fecha;
    double cliente = 0, cantidad = 0, precio = 0, dto = 0, albaran = 0, numlin = 0;
    qint64 cents = 0;
};

// The columns both readings give, in this order: the line, then its note's date and member.
const QString kLineColumns = QStringLiteral("l.\"Serie\", l.\"Albaran\", l.\"Numlin\", l.\"Ref\", l.\"Concepto\", "
                                            "l.\"Cantidad\", l.\"Precio\", l.\"Dto\"");

Line lineOf(const engine::RowReader &row, const QDate &fecha, double cliente)
{
    Line l;
    l.ref = row.text(3);
    l.concepto = row.text(4);
    l.cliente = cliente;
    l.cantidad = row.number(5);
    l.precio = row.number(6);
    l.dto = row.number(7);
    l.cents = std::llround(core::importeVenta(core::netoVenta(l.precio, l.dto), l.cantidad) * 100.0);
    l.fecha = fecha;
    l.serie = row.text(0);
    l.albaran = row.number(1);
    l.numlin = row.number(2);
    return l;
}

// Whether the period (and members) holds a good part of the notes, as a month or a year of
// a shop's sales does: then the lines are read straight through rather than note by note.
bool mostOfTheNotes(engine::Database &db, const SalesRange &r, bool byMember)
{
    QList<QPair<QString, QVariant>> params{{QStringLiteral(":d1"), r.from}, {QStringLiteral(":d2"), r.to}};
    if (byMember)
        params << qMakePair(QStringLiteral(":c1"), QVariant(r.memberFrom)) << qMakePair(QStringLiteral(":c2"), QVariant(r.memberTo));
    const auto count = [&](const QString &sql, const QList<QPair<QString, QVariant>> &p) {
        engine::RowReader c(db, sql, p);
        return c.next() ? c.number(0) : 0.0;
    };
    return count(QStringLiteral("select count(*) from cabalb a where a.\"Fecha\" >= :d1 and a.\"Fecha\" <= :d2%1")
                     .arg(byMember ? QStringLiteral(" and a.\"Cliente\" >= :c1 and a.\"Cliente\" <= :c2") : QString()),
                 params)
               * 4
           >= count(QStringLiteral("select count(*) from cabalb"), {});
}

// Hands every line of the notes of the period within the references (and members) to f,
// in the order the database reads them fastest (the sums do not depend on it). When the
// period holds a good part of the notes, as a month or a year of a shop's sales does, the
// notes are read into memory and the lines table is read straight through, front to back:
// walking the lines by reference, or note by note, would look up every line at random.
// A short period of a long history, or a few members, reads each note's lines by their key.
void forEachPeriodLine(engine::Database &db, const SalesRange &r, bool byMember, const std::function<void(const Line &)> &f)
{
    QList<QPair<QString, QVariant>> params{{QStringLiteral(":d1"), r.from}, {QStringLiteral(":d2"), r.to}};
    // the members' condition, with or without the members' index
    const auto members = [&](const QString &plus) {
        return byMember ? QStringLiteral(" and %1a.\"Cliente\" >= :c1 and %1a.\"Cliente\" <= :c2").arg(plus) : QString();
    };
    if (byMember)
        params << qMakePair(QStringLiteral(":c1"), QVariant(r.memberFrom)) << qMakePair(QStringLiteral(":c2"), QVariant(r.memberTo));
    const QList<QPair<QString, QVariant>> refs{{QStringLiteral(":r1"), r.refFrom}, {QStringLiteral(":r2"), r.refTo}};

    if (db.dialect() == engine::Dialect::SQLite && mostOfTheNotes(db, r, byMember)) {
        struct Note {
            QDate fecha;
            double cliente;
        };
        QHash<QPair<QString, double>, Note> notes;
        {
            // "+": the notes are read straight through, not member by member
            engine::RowReader n(db, QStringLiteral("select a.\"Serie\", a.\"Albaran\", a.\"Fecha\", a.\"Cliente\" from cabalb a "
                                                   "where a.\"Fecha\" >= :d1 and a.\"Fecha\" <= :d2%1").arg(members(QStringLiteral("+"))),
                                params);
            while (n.next()) {
                // a blank series matches no line, as in the join below (blank is NULL there)
                QString serie = n.text(0);
                if (!serie.isEmpty())
                    notes.insert({std::move(serie), n.number(1)}, Note{n.date(2), n.number(3)});
            }
        }
        if (!notes.isEmpty()) {
            // "+" keeps the reference's index out of a read that passes every line anyway
            engine::RowReader l(db, QStringLiteral("select %1 from linalb l where +l.\"Ref\" >= :r1 and +l.\"Ref\" <= :r2").arg(kLineColumns),
                                refs);
            // a note's lines come one after another: its note is looked up once
            QPair<QString, double> key;
            const Note *note = nullptr;
            bool first = true;
            while (l.next()) {
                const double albaran = l.number(1);
                QString serie = l.text(0);
                if (first || albaran != key.second || serie != key.first) {
                    first = false;
                    key = {std::move(serie), albaran};
                    const auto it = notes.constFind(key);
                    note = it != notes.constEnd() ? &*it : nullptr;
                }
                if (note)
                    f(lineOf(l, note->fecha, note->cliente));
            }
        }
        return;
    }
    // the notes of the period, then each one's lines by their key; the cross join keeps
    // SQLite from walking the lines by reference and looking up each one's note
    engine::RowReader l(db, QStringLiteral("select %1, a.\"Fecha\", a.\"Cliente\" from cabalb a cross join linalb l "
                                           "where a.\"Serie\" = l.\"Serie\" and a.\"Albaran\" = l.\"Albaran\" "
                                           "and a.\"Fecha\" >= :d1 and a.\"Fecha\" <= :d2 and l.\"Ref\" >= :r1 and l.\"Ref\" <= :r2%2")
                            .arg(kLineColumns, members(QString())),
                        params + refs);
    while (l.next())
        f(lineOf(l, l.date(8), l.number(9)));
}

// The sums of a statistic, kept small enough for a year of a shop's sales spread over
// every member (a million sums in about 90 MB): each text once however many sums share
// it, each sum a record of numbers, found through a table of record numbers.
class Sums {
public:
    explicit Sums(Grouping g) : grouping_(g), slots_(1024, 0) {}

    void add(const Line &line)
    {
        const int ref = text(line.ref);
        const double cliente = grouping_ == Grouping::Article ? 0 : line.cliente;
        const double precio = grouping_ == Grouping::MemberArticlePrice ? line.precio : 0;
        const double dto = grouping_ == Grouping::MemberArticlePrice ? line.dto : 0;
        if ((sums_.size() + 1) * 2 > slots_.size())
            grow();
        const size_t mask = slots_.size() - 1;
        size_t i = hash(ref, cliente, precio, dto) & mask;
        for (; slots_[i]; i = (i + 1) & mask) {
            Sum &s = sums_[slots_[i] - 1];
            if (s.ref == ref && keyMember(s) == cliente && s.precio == precio && s.dto == dto) {
                if (before(line, s))
                    setFirst(s, line);
                s.units += line.cantidad;
                s.cents += line.cents;
                return;
            }
        }
        Sum &s = sums_.emplace_back();
        slots_[i] = quint32(sums_.size());
        s.ref = ref;
        s.cliente = line.cliente;
        s.precio = precio;
        s.dto = dto;
        setFirst(s, line);
        s.units = line.cantidad;
        s.cents = line.cents;
    }

    int size() const { return int(sums_.size()); }

    // Writes the sums to the work table (emptied), in the order of their keys, and lets
    // them go; the table's indexes are built once, after.
    void write(engine::Database &db)
    {
        // the references in text order, as a number per reference
        QVector<int> rank(texts_.size());
        {
            QVector<int> refs;
            QSet<int> seen;
            for (const Sum &s : sums_)
                if (!seen.contains(s.ref)) {
                    seen.insert(s.ref);
                    refs << s.ref;
                }
            std::sort(refs.begin(), refs.end(), [&](int a, int b) { return texts_[a] < texts_[b]; });
            for (int i = 0; i < refs.size(); ++i)
                rank[refs[i]] = i;
        }
        std::vector<quint32> order(sums_.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = quint32(i);
        const bool byMember = grouping_ == Grouping::MemberArticlePrice;
        std::sort(order.begin(), order.end(), [&](quint32 x, quint32 y) {
            const Sum &a = sums_[x], &b = sums_[y];
            const int ra = rank[a.ref], rb = rank[b.ref];
            if (byMember)
                return std::tie(a.cliente, ra, a.precio, a.dto) < std::tie(b.cliente, rb, b.precio, b.dto);
            return std::tie(ra, a.cliente) < std::tie(rb, b.cliente);
        });
        std::vector<quint32>().swap(slots_);
        engine::RowAppender out(db, QStringLiteral("tmpven.db"),
                                {QStringLiteral("Ref"), QStringLiteral("Concepto"), QStringLiteral("Cliente"), QStringLiteral("Precio"),
                                 QStringLiteral("Dto1"), QStringLiteral("Unidades"), QStringLiteral("Importe")});
        for (quint32 i : order) {
            const Sum &s = sums_[i];
            out.append({texts_[s.ref], texts_[s.concepto], s.cliente, s.precio, s.dto, s.units, double(s.cents) / 100.0});
        }
        out.finish();
        std::deque<Sum>().swap(sums_);
    }

private:
    struct Sum {
        double cliente = 0, precio = 0, dto = 0; // with the reference, the key (what the grouping takes of them)
        int ref = 0;
        int concepto = 0; // the description of the first line (by date, note and line number)
        int serie = 0;    // that line's place: the date, the note and the line number
        int fecha = 0;
        double albaran = 0, numlin = 0;
        double units = 0;
        qint64 cents = 0;
    };

    // The member as part of the key: none per article alone, where the sum keeps its first
    // line's member instead.
    double keyMember(const Sum &s) const { return grouping_ == Grouping::Article ? 0 : s.cliente; }

    int text(const QString &s)
    {
        const auto it = textIds_.constFind(s);
        if (it != textIds_.constEnd())
            return *it;
        texts_.append(s);
        textIds_.insert(s, int(texts_.size() - 1));
        return int(texts_.size() - 1);
    }

    static quint64 mix(quint64 x)
    {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ULL;
        return x ^ (x >> 33);
    }
    static quint64 bits(double d)
    {
        if (d == 0)
            return 0; // -0 and 0 are one key
        quint64 b;
        std::memcpy(&b, &d, sizeof b);
        return b;
    }
    static quint64 hash(int ref, double cliente, double precio, double dto)
    {
        return mix(quint64(ref) ^ mix(bits(cliente) ^ mix(bits(precio) ^ mix(bits(dto)))));
    }

    void grow()
    {
        std::vector<quint32> bigger(slots_.size() * 2, 0);
        const size_t mask = bigger.size() - 1;
        for (size_t n = 0; n < sums_.size(); ++n) {
            const Sum &s = sums_[n];
            size_t i = hash(s.ref, keyMember(s), s.precio, s.dto) & mask;
            while (bigger[i])
                i = (i + 1) & mask;
            bigger[i] = quint32(n + 1);
        }
        slots_.swap(bigger);
    }

    // Whether the line comes before the one that gave the sum its description.
    bool before(const Line &l, const Sum &s) const
    {
        const int fecha = int(l.fecha.toJulianDay());
        if (fecha != s.fecha)
            return fecha < s.fecha;
        const QString &serie = texts_[s.serie];
        if (l.serie != serie)
            return l.serie < serie;
        return std::tie(l.albaran, l.numlin) < std::tie(s.albaran, s.numlin);
    }

    void setFirst(Sum &s, const Line &l)
    {
        s.concepto = text(l.concepto);
        s.serie = text(l.serie);
        s.fecha = int(l.fecha.toJulianDay());
        s.albaran = l.albaran;
        s.numlin = l.numlin;
        if (grouping_ == Grouping::Article)
            s.cliente = l.cliente; // the summary keeps the first line's member
    }

    Grouping grouping_;
    QHash<QString, int> textIds_;
    QList<QString> texts_;
    std::deque<Sum> sums_;
    std::vector<quint32> slots_; // record number + 1; 0 free
};

// The lines' amount in cents as netoVenta and importeVenta work it out, in the server's
// numbers: products in doubles, each rounding half away from zero on the value's decimal
// reading to 15 digits (what a double's cast to numeric takes). Summed as whole numbers
// (the server keeps the sum of bigints in 128 bits) and divided by 100 in doubles, as the
// program does.
const QString kServerCents = QStringLiteral(
    "round(((coalesce(l.\"Precio\", 0) - round((coalesce(l.\"Dto\", 0) * coalesce(l.\"Precio\", 0) / 100.0::float8)::numeric, 2)::float8) "
    "* coalesce(l.\"Cantidad\", 0))::numeric * 100)::bigint");

// SQLite's own functions for the statement that groups the lines there, so that it works
// a line's amount out as the program does and finds each sum's first line as it does.
namespace lite {

double number(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL ? 0.0 : sqlite3_value_double(v); }

// kestrova_cents(precio, dto, cantidad): the line's amount in cents, by netoVenta and importeVenta.
void cents(sqlite3_context *c, int, sqlite3_value **v)
{
    sqlite3_result_int64(c, std::llround(core::importeVenta(core::netoVenta(number(v[0]), number(v[1])), number(v[2])) * 100.0));
}

// A number as eight bytes that compare as the numbers do (0 and -0 alike).
void putOrdered(QByteArray &out, double d)
{
    if (d == 0)
        d = 0; // -0
    quint64 b;
    std::memcpy(&b, &d, sizeof b);
    b = (b >> 63) ? ~b : b | (quint64(1) << 63);
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char(b >> shift));
}

// kestrova_place(fecha, serie, albaran, numlin, cliente, concepto): the line's place as bytes
// that compare as the program compares places (the date, the series' characters, the note
// and the line number), followed by the member and the description, which min() then takes
// from the first line of each sum.
void place(sqlite3_context *c, int, sqlite3_value **v)
{
    QByteArray out;
    out.reserve(64);
    const char *fecha = reinterpret_cast<const char *>(sqlite3_value_text(v[0]));
    const QByteArray day = QByteArray(fecha ? fecha : "").left(10);
    out.append(day).append(QByteArray(10 - day.size(), '\0'));
    // the series as UTF-16 code units, high byte first, then a zero unit: in the order of
    // the program's texts, a series before any longer one it begins
    const auto *serie = static_cast<const uchar *>(sqlite3_value_text16be(v[1]));
    out.append(reinterpret_cast<const char *>(serie), serie ? sqlite3_value_bytes16(v[1]) : 0).append(2, '\0');
    putOrdered(out, number(v[2]));
    putOrdered(out, number(v[3]));
    const double cliente = number(v[4]);
    out.append(reinterpret_cast<const char *>(&cliente), sizeof cliente);
    const char *concepto = reinterpret_cast<const char *>(sqlite3_value_text(v[5]));
    out.append(concepto ? concepto : "", concepto ? sqlite3_value_bytes(v[5]) : 0);
    sqlite3_result_blob(c, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// Where the member stands in a place: past the date, the series and its end, the note and
// the line number.
int memberAt(const uchar *p, int n)
{
    int i = 10;
    while (i + 1 < n && (p[i] || p[i + 1]))
        i += 2;
    return i + 2 + 16;
}

// kestrova_place_cliente(place) and kestrova_place_concepto(place): the member and the
// description a place carries.
void placeCliente(sqlite3_context *c, int, sqlite3_value **v)
{
    const auto *p = static_cast<const uchar *>(sqlite3_value_blob(v[0]));
    const int n = sqlite3_value_bytes(v[0]), at = memberAt(p, n);
    double cliente = 0;
    if (p && at + int(sizeof cliente) <= n)
        std::memcpy(&cliente, p + at, sizeof cliente);
    sqlite3_result_double(c, cliente);
}

void placeConcepto(sqlite3_context *c, int, sqlite3_value **v)
{
    const auto *p = static_cast<const uchar *>(sqlite3_value_blob(v[0]));
    const int n = sqlite3_value_bytes(v[0]), at = memberAt(p, n) + int(sizeof(double));
    if (p && at <= n)
        sqlite3_result_text(c, reinterpret_cast<const char *>(p + at), n - at, SQLITE_TRANSIENT);
    else
        sqlite3_result_null(c);
}

// The functions on the database's connection (made again each time: a reconnection starts
// without them).
void addFunctions(engine::Database &db)
{
    const QVariant h = db.sql().driver() ? db.sql().driver()->handle() : QVariant();
    sqlite3 *conn = h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(h.constData()) : nullptr;
    if (!conn)
        throw engine::DbError(engine::ErrorKind::Other, QStringLiteral("No se ha podido preparar la estadística"));
    const struct {
        const char *name;
        int args;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
    } fns[] = {{"kestrova_cents", 3, cents},
               {"kestrova_place", 6, place},
               {"kestrova_place_cliente", 1, placeCliente},
               {"kestrova_place_concepto", 1, placeConcepto}};
    for (const auto &f : fns)
        if (sqlite3_create_function_v2(conn, f.name, f.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, f.fn, nullptr, nullptr, nullptr)
            != SQLITE_OK)
            throw engine::DbError(engine::ErrorKind::Other, QString::fromUtf8(sqlite3_errmsg(conn)));
}

} // namespace lite

// SQLite: one statement groups the period's lines and writes the sums, each line's amount
// and place worked out by the program's own functions; each sum's description (and, per
// article, member) is that of its first line. The lines are read as forEachPeriodLine reads
// them: straight through for most of the notes, else note by note.
QString sqliteGrouping(engine::Database &db, const SalesRange &r, Grouping g, const QString &into)
{
    lite::addFunctions(db);
    const bool byMember = g == Grouping::MemberArticlePrice;
    const QString cliente = QStringLiteral("coalesce(a.\"Cliente\", 0)");
    const QString precio = byMember ? QStringLiteral("coalesce(l.\"Precio\", 0)") : QStringLiteral("0");
    const QString dto = byMember ? QStringLiteral("coalesce(l.\"Dto\", 0)") : QStringLiteral("0");
    const QString keys = g == Grouping::Article ? QStringLiteral("l.\"Ref\"")
                         : byMember             ? QStringLiteral("%1, l.\"Ref\", %2, %3").arg(cliente, precio, dto)
                                                : QStringLiteral("l.\"Ref\", ") + cliente;
    const QString from = mostOfTheNotes(db, r, byMember)
                             ? QStringLiteral("from linalb l not indexed join cabalb a on a.\"Serie\" = l.\"Serie\" and a.\"Albaran\" = l.\"Albaran\"")
                             : QStringLiteral("from cabalb a cross join linalb l on a.\"Serie\" = l.\"Serie\" and a.\"Albaran\" = l.\"Albaran\"");
    return QStringLiteral("insert into %1 select substr(x.ref, 1, 13), nullif(substr(kestrova_place_concepto(x.first), 1, 50), ''), %2, "
                          "x.precio, x.dto, x.unidades, x.cents / 100.0 "
                          "from (select l.\"Ref\" as ref, %3 as cliente, %4 as precio, %5 as dto, sum(coalesce(l.\"Cantidad\", 0)) as unidades, "
                          "sum(kestrova_cents(l.\"Precio\", l.\"Dto\", l.\"Cantidad\")) as cents, "
                          "min(kestrova_place(a.\"Fecha\", l.\"Serie\", l.\"Albaran\", l.\"Numlin\", %3, l.\"Concepto\")) as first "
                          "%6 where a.\"Fecha\" >= ? and a.\"Fecha\" <= ? and l.\"Ref\" >= ? and l.\"Ref\" <= ?%7 group by %8) x")
        .arg(into, g == Grouping::Article ? QStringLiteral("kestrova_place_cliente(x.first)") : QStringLiteral("x.cliente"), cliente, precio,
             dto, from, byMember ? QStringLiteral(" and a.\"Cliente\" >= ? and a.\"Cliente\" <= ?") : QString(), keys);
}

// PostgreSQL: the server groups the period's lines and writes the sums itself; each sum's
// description (and, per article, member) is that of its first line by date, note and line.
// SQLite does the same through sqliteGrouping.
qint64 fillOnServer(engine::Database &db, const SalesRange &r, Grouping g)
{
    const QString cliente = QStringLiteral("coalesce(a.\"Cliente\", 0)");
    const QString precio = QStringLiteral("coalesce(l.\"Precio\", 0)"), dto = QStringLiteral("coalesce(l.\"Dto\", 0)");
    QString keys;
    switch (g) {
    case Grouping::Article:
        keys = QStringLiteral("l.\"Ref\"");
        break;
    case Grouping::ArticleMember:
        keys = QStringLiteral("l.\"Ref\", ") + cliente;
        break;
    case Grouping::MemberArticlePrice:
        keys = QStringLiteral("%1, l.\"Ref\", %2, %3").arg(cliente, precio, dto);
        break;
    }
    const bool byMember = g == Grouping::MemberArticlePrice;
    const QString tmpven = db.quote(db.tableDef(QStringLiteral("tmpven.db")).sqlName);
    const QString lines = QStringLiteral("from cabalb a join linalb l on l.\"Serie\" = a.\"Serie\" and l.\"Albaran\" = a.\"Albaran\" "
                                         "where a.\"Fecha\" >= ? and a.\"Fecha\" <= ? and l.\"Ref\" >= ? and l.\"Ref\" <= ?%1")
                              .arg(byMember ? QStringLiteral(" and a.\"Cliente\" >= ? and a.\"Cliente\" <= ?") : QString());
    const QString columns = QStringLiteral("(\"Ref\", \"Concepto\", \"Cliente\", \"Precio\", \"Dto1\", \"Unidades\", \"Importe\")");
    QString sql;
    if (db.dialect() == engine::Dialect::SQLite) {
        sql = sqliteGrouping(db, r, g, tmpven + QLatin1Char(' ') + columns);
    } else if (g == Grouping::Article) {
        // a few thousand articles: the sums by hash, each with the place of its first line
        // (date, series, note, line number), whose description and member are then looked
        // up by the lines' key
        sql = QStringLiteral("insert into %1 %2 "
                             "select distinct on (s.ref) left(s.ref, 13), nullif(left(f.\"Concepto\", 50), ''), coalesce(fa.\"Cliente\", 0), 0, 0, "
                             "s.unidades, s.importe::float8 / 100 "
                             "from (select l.\"Ref\" as ref, sum(coalesce(l.\"Cantidad\", 0)) as unidades, sum(%3) as importe, "
                             "min(array[(a.\"Fecha\" - date '2000-01-01')::float8, ascii(l.\"Serie\")::float8, coalesce(l.\"Albaran\", 0), "
                             "coalesce(l.\"Numlin\", 0)]) as k %4 group by l.\"Ref\") s "
                             "join linalb f on f.\"Serie\" = chr(s.k[2]::int) and f.\"Albaran\" = s.k[3] "
                             "and coalesce(f.\"Numlin\", 0) = s.k[4] and f.\"Ref\" = s.ref "
                             "join cabalb fa on fa.\"Serie\" = f.\"Serie\" and fa.\"Albaran\" = f.\"Albaran\" order by s.ref")
                  .arg(tmpven, columns, kServerCents, lines);
    } else {
        // as many sums as lines, or far fewer: the sums by hash, each with the place of its
        // first line (date, series, note, line number) and that line's row id, by which its
        // description is then looked up; sorting the lines by their sums' keys instead took
        // twice the grouped SELECT's time where the sums were few. The hash table stays in
        // the server's memory for a year of a large shop (256 MB at most, for this statement
        // alone): written out to disk in parts it took twice the grouped SELECT's time too.
        db.execDirect(QStringLiteral("set local work_mem = '64MB'"));
        db.execDirect(QStringLiteral("set local hash_mem_multiplier = 4"));
        sql = QStringLiteral("insert into %1 %2 "
                             "select left(s.ref, 13), nullif(left(f.\"Concepto\", 50), ''), s.cliente, s.precio, s.dto, s.unidades, s.importe::float8 / 100 "
                             "from (select l.\"Ref\" as ref, %3 as cliente, %4 as precio, %5 as dto, sum(coalesce(l.\"Cantidad\", 0)) as unidades, "
                             "sum(%6) as importe, min(array[(a.\"Fecha\" - date '2000-01-01')::float8, ascii(l.\"Serie\")::float8, "
                             "coalesce(l.\"Albaran\", 0), coalesce(l.\"Numlin\", 0), l.\"__rid\"::float8]) as k %7 group by %8) s "
                             "join linalb f on f.\"__rid\" = s.k[5]::bigint")
                  .arg(tmpven, columns, cliente, byMember ? precio : QStringLiteral("0"), byMember ? dto : QStringLiteral("0"), kServerCents,
                       lines, keys);
    }
    QSqlQuery &q = db.prepared(sql);
    // SQLite's dates are the texts it keeps
    const bool lite = db.dialect() == engine::Dialect::SQLite;
    QVariantList binds{lite ? QVariant(r.from.toString(Qt::ISODate)) : QVariant(r.from), lite ? QVariant(r.to.toString(Qt::ISODate)) : QVariant(r.to),
                       r.refFrom, r.refTo};
    if (byMember)
        binds << r.memberFrom << r.memberTo;
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds[i]);
    db.exec(q, QStringLiteral("tmpven"));
    const qint64 n = q.numRowsAffected();
    q.finish();
    db.notifyWritten(db.tableDef(QStringLiteral("tmpven.db")).sqlName);
    return n;
}

int fill(engine::Database &db, engine::Table &tmpven, const SalesRange &r, Grouping g, SalesGathering how)
{
    const bool server = how == SalesGathering::Best;
    std::optional<Sums> sums;
    if (!server) {
        sums.emplace(g);
        forEachPeriodLine(db, r, g == Grouping::MemberArticlePrice, [&](const Line &line) { sums->add(line); });
    }
    // the table is read again once the sums and the index it is read in are there
    tmpven.close();
    const engine::TableDef &def = db.tableDef(QStringLiteral("tmpven.db"));
    const QString index = g == Grouping::Article ? QString() : g == Grouping::ArticleMember ? QStringLiteral("art") : QStringLiteral("cli");
    qint64 n = 0;
    db.startTransaction();
    try {
        engine::fillWithoutIndexes(db, def.sqlName, {index}, [&] {
            // PostgreSQL empties this connection's own table at once: deleted, its rows would
            // stay in it (no vacuum reaches a temporary table) and each fill would pass over
            // those of every fill before
            db.execDirect(QStringLiteral("%1 %2")
                              .arg(db.dialect() == engine::Dialect::PostgreSQL ? QStringLiteral("truncate") : QStringLiteral("delete from"),
                                   db.quote(def.sqlName)),
                          def.sqlName);
            db.notifyWritten(def.sqlName);
            if (server) {
                n = fillOnServer(db, r, g);
            } else {
                n = sums->size();
                sums->write(db);
                sums.reset();
            }
        });
        db.commit();
    } catch (...) {
        db.rollback();
        tmpven.open();
        throw;
    }
    tmpven.setIndexName(index);
    tmpven.open();
    return int(n);
}

} // namespace

int fillSalesByArticle(engine::Database &db, engine::Table &tmpven, const SalesRange &r, bool summary, SalesGathering how)
{
    return fill(db, tmpven, r, summary ? Grouping::Article : Grouping::ArticleMember, how);
}

int fillSalesByMember(engine::Database &db, engine::Table &tmpven, const SalesRange &r, SalesGathering how)
{
    return fill(db, tmpven, r, Grouping::MemberArticlePrice, how);
}

ReportModel salesByArticleForm()
{
    ReportModel m = fixedForm(QStringLiteral("Ventas de artículos por referencia"), QStringLiteral("tmpven"));
    Band &head = addPageHeader(m);
    head.height += 5;
    const auto put = [&](const char *name, double x, const char *caption) {
        Element c = label(QString::fromLatin1(name) + QStringLiteral("c"), x, 28, QString::fromUtf8(caption));
        Element v = label(QString::fromLatin1(name), x + 28, 28, QString(), true);
        c.y = v.y = 12;
        head.elements << c << v;
    };
    put("la1", 0, "Desde artículo :");
    put("la2", 58, "Hasta artículo :");
    put("lf1", 0, "Desde fecha :");
    put("lf2", 58, "Hasta fecha :");
    head.elements[head.elements.size() - 1].y = head.elements[head.elements.size() - 2].y = 17;
    head.elements[head.elements.size() - 3].y = head.elements[head.elements.size() - 4].y = 17;
    for (Element &e : head.elements)
        if (e.name == QLatin1String("rayacab"))
            e.y = head.height - 1;
    const QVector<double> xs = addColumns(m, {Column{QStringLiteral("Referencia"), QStringLiteral("Ref"), 30},
                                              Column{QStringLiteral("Concepto"), QStringLiteral("Concepto"), 90},
                                              Column{QStringLiteral("Unidades"), QStringLiteral("Unidades"), 30, kUnitsMask, HAlign::Right},
                                              Column{QStringLiteral("Importe"), QStringLiteral("Importe"), 35, kMoneyMask, HAlign::Right}});
    addGroup(m, QStringLiteral("grupo"), QStringLiteral("Ref"),
             {bold(dataField(QStringLiteral("gref"), 0, 30, QStringLiteral("Ref"))),
              bold(dataField(QStringLiteral("gconcepto"), xs[1], 90, QStringLiteral("Concepto")))});
    // per member: one line under the article's heading
    Band child;
    child.name = QStringLiteral("detalle1");
    child.type = BandType::Child;
    child.parent = QStringLiteral("detalle");
    child.height = 5;
    child.elements << dataField(QStringLiteral("nombre"), xs[1], 90, QStringLiteral("nombre"))
                   << dataField(QStringLiteral("cunidades"), xs[2], 30, QStringLiteral("Unidades"), kUnitsMask, HAlign::Right)
                   << dataField(QStringLiteral("cimporte"), xs[3], 35, QStringLiteral("Importe"), kMoneyMask, HAlign::Right);
    const int at = m.bands.indexOf(*m.findBand(QStringLiteral("detalle"))) + 1;
    m.bands.insert(at, child);
    addGroupFooter(m, QStringLiteral("pgrupo"), QStringLiteral("grupo"),
                   {sumOf(QStringLiteral("gunidades"), xs[2], 30, QStringLiteral("Unidades"), kUnitsMask),
                    sumOf(QStringLiteral("gimporte"), xs[3], 35, QStringLiteral("Importe"))});
    addSummary(m, QStringLiteral("totalgeneral"),
               {bold(label(QStringLiteral("ltotal"), 0, 40, QStringLiteral("Total General"))),
                sumOf(QStringLiteral("tunidades"), xs[2], 30, QStringLiteral("Unidades"), kUnitsMask),
                sumOf(QStringLiteral("timporte"), xs[3], 35, QStringLiteral("Importe"))});
    return m;
}

ReportModel salesByMemberForm()
{
    ReportModel m = fixedForm(QStringLiteral("Ventas de artículos por cliente"), QStringLiteral("tmpven"));
    Band &head = addPageHeader(m);
    head.height += 5;
    for (auto [name, x, caption] : {std::tuple{"lf1", 0.0, "Desde fecha :"}, std::tuple{"lf2", 58.0, "Hasta fecha :"}}) {
        Element c = label(QString::fromLatin1(name) + QStringLiteral("c"), x, 28, QString::fromUtf8(caption));
        Element v = label(QString::fromLatin1(name), x + 28, 28, QString(), true);
        c.y = v.y = 12;
        head.elements << c << v;
    }
    for (Element &e : head.elements)
        if (e.name == QLatin1String("rayacab"))
            e.y = head.height - 1;
    const QVector<double> xs =
        addColumns(m, {Column{QStringLiteral("Referencia"), QStringLiteral("Ref"), 28},
                       Column{QStringLiteral("Descripción"), QStringLiteral("Concepto"), 70},
                       Column{QStringLiteral("Unidades"), QStringLiteral("Unidades"), 20, kUnitsMask, HAlign::Right},
                       Column{QStringLiteral("Precio"), QStringLiteral("Precio"), 22, kMoneyMask, HAlign::Right},
                       Column{QStringLiteral("Dto1"), QStringLiteral("Dto1"), 14, QStringLiteral("#.##"), HAlign::Right},
                       Column{QStringLiteral("Importe"), QStringLiteral("Importe"), 28, kMoneyMask, HAlign::Right}});
    addGroup(m, QStringLiteral("grupo"), QStringLiteral("Cliente"),
             {bold(label(QStringLiteral("lgrupo"), 0, 15, QStringLiteral("Cliente"))),
              bold(dataField(QStringLiteral("codgrupo"), 15, 15, QStringLiteral("Cliente"), QString(), HAlign::Right)),
              bold(dataField(QStringLiteral("nomgrupo"), 32, 80, QStringLiteral("nomcli")))});
    addGroup(m, QStringLiteral("grupo1"), QStringLiteral("Ref"));
    m.findBand(QStringLiteral("grupo1"))->height = 0.5;
    addGroupFooter(m, QStringLiteral("pgrupo"), QStringLiteral("grupo"),
                   {bold(label(QStringLiteral("lpgrupo"), 0, 40, QStringLiteral("Total Cliente"))),
                    sumOf(QStringLiteral("gunidades"), xs[2], 20, QStringLiteral("Unidades"), kUnitsMask),
                    sumOf(QStringLiteral("gimporte"), xs[5], 28, QStringLiteral("Importe"))});
    addSummary(m, QStringLiteral("resumen"),
               {bold(label(QStringLiteral("ltotal"), 0, 40, QStringLiteral("Total General"))),
                sumOf(QStringLiteral("tunidades"), xs[2], 20, QStringLiteral("Unidades"), kUnitsMask),
                sumOf(QStringLiteral("timporte"), xs[5], 28, QStringLiteral("Importe"))});
    return m;
}

// ================================================================ by article

namespace {

// The work table of the statistics with the member's name.
std::unique_ptr<engine::Table> salesTable(QObject *parent, const QString &nameField)
{
    auto t = std::make_unique<engine::Table>(core::dm1->database(), QStringLiteral("tmpven.db"), parent);
    t->setObjectName(QStringLiteral("tmpven"));
    // the statistics are of members: their names
    t->addLookupField(nameField, engine::FieldType::String, 35, {QStringLiteral("Cliente")}, QStringLiteral("alumnos.db"),
                      {QStringLiteral("Codigo")}, QStringLiteral("Nombre"));
    return t;
}

} // namespace

Tdlgvenart::Tdlgvenart(QWidget *parent)
    : TReportDialog(QStringLiteral("Ventas de artículos por referencia"),
                    ReportDialogRules{QStringLiteral("No hay información"), true, PaperRule::Reread, true,
                                      RunRule::AlwaysPreview, true},
                    parent)
{
    setObjectName(QStringLiteral("dlgvenart"));
    addPeriod();
    std::tie(mart, mart1) = addRange(QStringLiteral("artículo"), QStringLiteral("mart"), QStringLiteral("mart1"), articleSource());
    nameRangeControls(mart, QStringLiteral("artpri"), QStringLiteral("lmart"));
    nameRangeControls(mart1, QStringLiteral("artult"), QStringLiteral("lmart1"));
    fillFirstLast(mart, mart1);
    resumen = new QCheckBox(QStringLiteral("Solo resumen"), this);
    resumen->setObjectName(QStringLiteral("resumen"));
    body()->addWidget(resumen);
    tmpven_ = salesTable(this, QStringLiteral("nombre"));
}

Tdlgvenart::~Tdlgvenart() = default;

engine::DataSet *Tdlgvenart::prepareData()
{
    const auto p = period();
    if (!p)
        return nullptr;
    range_ = SalesRange{p->first, p->second, mart->edit()->text(), mart1->edit()->text()};
    // read on the primary index for the summary, else on "art" (by article and member)
    fillSalesByArticle(core::dm1->database(), *tmpven_, range_, resumen->isChecked());
    return tmpven_.get();
}

std::unique_ptr<Report> Tdlgvenart::createReport()
{
    auto r = std::make_unique<Report>(salesByArticleForm());
    r->setDataSet(QStringLiteral("tmpven"), tmpven_.get());
    r->setDataSet(QStringLiteral("params"), core::dm1->params);
    r->setCaption(QStringLiteral("la1"), range_.refFrom);
    r->setCaption(QStringLiteral("la2"), range_.refTo);
    r->setCaption(QStringLiteral("lf1"), range_.from.toString(QStringLiteral("dd/MM/yyyy")));
    r->setCaption(QStringLiteral("lf2"), range_.to.toString(QStringLiteral("dd/MM/yyyy")));
    // the summary: one line per article; else the article heads one line per member
    const bool summary = resumen->isChecked();
    r->setEnabled(QStringLiteral("grupo"), !summary);
    r->setEnabled(QStringLiteral("pgrupo"), !summary);
    r->setEnabled(QStringLiteral("detalle1"), !summary);
    r->setEnabled(QStringLiteral("detalle"), summary);
    return r;
}

// ================================================================ by member

Tdlgventarticli::Tdlgventarticli(QWidget *parent)
    : TReportDialog(QStringLiteral("Ventas de artículos por cliente"),
                    ReportDialogRules{QStringLiteral("No hay información"), true, PaperRule::Reread, true,
                                      RunRule::AlwaysPreview, true},
                    parent)
{
    setObjectName(QStringLiteral("dlgventarticli"));
    addPeriod();
    std::tie(mart, mart1) = addRange(QStringLiteral("artículo"), QStringLiteral("mart"), QStringLiteral("mart1"), articleSource());
    nameRangeControls(mart, QStringLiteral("artpri"), QStringLiteral("lmart"));
    nameRangeControls(mart1, QStringLiteral("artult"), QStringLiteral("lmart1"));
    std::tie(mcli, mcli1) = addRange(QStringLiteral("cliente"), QStringLiteral("mcli"), QStringLiteral("mcli1"), memberSource());
    nameRangeControls(mcli, QStringLiteral("primero"), QStringLiteral("lmcli"));
    nameRangeControls(mcli1, QStringLiteral("ultimo"), QStringLiteral("lmcli1"));
    fillFirstLast(mart, mart1);
    fillFirstLast(mcli, mcli1);
    tmpven_ = salesTable(this, QStringLiteral("nomcli"));
}

Tdlgventarticli::~Tdlgventarticli() = default;

engine::DataSet *Tdlgventarticli::prepareData()
{
    const auto p = period();
    if (!p)
        return nullptr;
    const QVariant c1 = mcli->code(), c2 = mcli1->code();
    if (!c1.isValid() || !c2.isValid()) {
        tell(QStringLiteral("Cliente inexistente"));
        return nullptr;
    }
    range_ = SalesRange{p->first, p->second, mart->edit()->text(), mart1->edit()->text(), c1.toDouble(), c2.toDouble()};
    fillSalesByMember(core::dm1->database(), *tmpven_, range_);
    return tmpven_.get();
}

std::unique_ptr<Report> Tdlgventarticli::createReport()
{
    auto r = std::make_unique<Report>(salesByMemberForm());
    r->setDataSet(QStringLiteral("tmpven"), tmpven_.get());
    r->setDataSet(QStringLiteral("params"), core::dm1->params);
    r->setCaption(QStringLiteral("lf1"), range_.from.toString(QStringLiteral("dd/MM/yyyy")));
    r->setCaption(QStringLiteral("lf2"), range_.to.toString(QStringLiteral("dd/MM/yyyy")));
    return r;
}

} // namespace reports
