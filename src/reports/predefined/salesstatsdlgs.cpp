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
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <tuple>

// The key of a row of the statistics by member: member, article, price and discount.
size_t qHash(const std::tuple<double, QString, double, double> &k, size_t seed = 0)
{
    return qHashMulti(seed, std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k));
}

namespace reports {

namespace {

// A line's place among the lines of its article: by date, then note and line number.
using LineOrder = std::tuple<QDate, QString, double, double>;

struct Sum {
    QString concepto;
    double cliente = 0, precio = 0, dto = 0;
    double units = 0;
    qint64 cents = 0;
    LineOrder first; // the place of the line that gave the description (and member)
};

// A sales line of the period with its note's date and member and its amount as the
// sales lines work it out.
struct Line {
    QString ref, concepto;
    double cliente = 0, cantidad = 0, precio = 0, dto = 0;
    qint64 cents = 0;
    LineOrder order;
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
    l.order = {fecha, row.text(0), row.number(1), row.number(2)};
    return l;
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
    const auto count = [&](const QString &sql, const QList<QPair<QString, QVariant>> &p) {
        engine::RowReader c(db, sql, p);
        return c.next() ? c.number(0) : 0.0;
    };

    if (db.dialect() == engine::Dialect::SQLite
        && count(QStringLiteral("select count(*) from cabalb a where a.\"Fecha\" >= :d1 and a.\"Fecha\" <= :d2%1").arg(members(QString())), params) * 4
               >= count(QStringLiteral("select count(*) from cabalb"), {})) {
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
    // the notes of the period, then each one's lines by its key; the cross join keeps
    // SQLite from walking the lines by reference and looking up each one's note
    engine::RowReader l(db, QStringLiteral("select %1, a.\"Fecha\", a.\"Cliente\" from cabalb a cross join linalb l "
                                           "where a.\"Serie\" = l.\"Serie\" and a.\"Albaran\" = l.\"Albaran\" "
                                           "and a.\"Fecha\" >= :d1 and a.\"Fecha\" <= :d2 and l.\"Ref\" >= :r1 and l.\"Ref\" <= :r2%2")
                            .arg(kLineColumns, members(QString())),
                        params + refs);
    while (l.next())
        f(lineOf(l, l.date(8), l.number(9)));
}

template <typename Key>
int writeSums(engine::Database &db, engine::Table &tmpven, const QHash<Key, Sum> &sums, const std::function<QString(const Key &)> &refOf)
{
    // in the order of their keys: the summary lists the rows as they were written
    QList<Key> keys = sums.keys();
    std::sort(keys.begin(), keys.end());
    tmpven.close();
    tmpven.setIndexName(QString());
    tmpven.open();
    QList<QVariantList> rows;
    rows.reserve(sums.size());
    for (const Key &k : keys) {
        const Sum &s = sums[k];
        rows.append({refOf(k), s.concepto, s.cliente, s.precio, s.dto, s.units, double(s.cents) / 100.0});
    }
    db.startTransaction();
    try {
        tmpven.emptyTable();
        engine::insertRows(db, QStringLiteral("tmpven.db"),
                           {QStringLiteral("Ref"), QStringLiteral("Concepto"), QStringLiteral("Cliente"), QStringLiteral("Precio"),
                            QStringLiteral("Dto1"), QStringLiteral("Unidades"), QStringLiteral("Importe")},
                           rows);
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
    tmpven.refresh();
    return int(sums.size());
}

void add(Sum &s, const Line &line)
{
    s.units += line.cantidad;
    s.cents += line.cents;
}

} // namespace

int fillSalesByArticle(engine::Database &db, engine::Table &tmpven, const SalesRange &r, bool summary)
{
    QHash<std::pair<QString, double>, Sum> sums;
    forEachPeriodLine(db, r, false, [&](const Line &line) {
        const std::pair<QString, double> key{line.ref, summary ? 0.0 : line.cliente};
        auto it = sums.find(key);
        if (it == sums.end() || line.order < it->first) {
            if (it == sums.end())
                it = sums.insert(key, Sum());
            it->first = line.order;
            it->concepto = line.concepto;
            it->cliente = line.cliente; // with the summary, the first line's member
        }
        add(*it, line);
    });
    return writeSums<std::pair<QString, double>>(db, tmpven, sums, [](const auto &k) { return k.first; });
}

int fillSalesByMember(engine::Database &db, engine::Table &tmpven, const SalesRange &r)
{
    using Key = std::tuple<double, QString, double, double>;
    QHash<Key, Sum> sums;
    forEachPeriodLine(db, r, true, [&](const Line &line) {
        const Key key{line.cliente, line.ref, line.precio, line.dto};
        auto it = sums.find(key);
        if (it == sums.end() || line.order < it->first) {
            if (it == sums.end()) {
                Sum s;
                s.cliente = line.cliente;
                s.precio = line.precio;
                s.dto = line.dto;
                it = sums.insert(key, s);
            }
            it->first = line.order;
            it->concepto = line.concepto;
        }
        add(*it, line);
    });
    const int n = writeSums<Key>(db, tmpven, sums, [](const Key &k) { return std::get<1>(k); });
    tmpven.setIndexName(QStringLiteral("cli"));
    return n;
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
    fillSalesByArticle(core::dm1->database(), *tmpven_, range_, resumen->isChecked());
    tmpven_->setIndexName(resumen->isChecked() ? QString() : QStringLiteral("art"));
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
