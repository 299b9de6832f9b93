#include "salesstatsdlgs.h"

#include "core/datamodule/datamodule.h"
#include "engine/bulk.h"
#include "engine/database.h"
#include "engine/query.h"
#include "engine/table.h"
#include "fixedform.h"
#include "rangesources.h"

#include <QCheckBox>
#include <QLabel>
#include <QMap>
#include <QVBoxLayout>
#include <cmath>
#include <tuple>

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

// The lines of the notes of the period within the references (and members), with the
// note's date and member and the line's amount as the sales lines work it out, in the
// order the database reads them fastest (the sums do not depend on it): the notes of the
// period, then each one's lines by its key. Walking the lines by reference instead would
// look up every line's note at random; the cross join keeps SQLite from choosing that.
std::unique_ptr<engine::Query> periodLines(engine::Database &db, const SalesRange &r, bool byMember)
{
    auto q = std::make_unique<engine::Query>(db);
    q->setSql(QStringLiteral("select l.*, a.\"Fecha\" as fecha, a.\"Cliente\" as cliente from cabalb a cross join linalb l "
                             "where a.\"Serie\" = l.\"Serie\" and a.\"Albaran\" = l.\"Albaran\" "
                             "and a.\"Fecha\" >= :d1 and a.\"Fecha\" <= :d2 and l.\"Ref\" >= :r1 and l.\"Ref\" <= :r2%1")
                  .arg(byMember ? QStringLiteral(" and a.\"Cliente\" >= :c1 and a.\"Cliente\" <= :c2") : QString()));
    q->setParam(QStringLiteral("d1"), r.from);
    q->setParam(QStringLiteral("d2"), r.to);
    q->setParam(QStringLiteral("r1"), r.refFrom);
    q->setParam(QStringLiteral("r2"), r.refTo);
    if (byMember) {
        q->setParam(QStringLiteral("c1"), r.memberFrom);
        q->setParam(QStringLiteral("c2"), r.memberTo);
    }
    core::dm1->addModuleFields(*q, QStringLiteral("lalb"));
    // a year may hold millions of lines: each is summed once and let go
    q->setWalkOnce(true);
    q->open();
    return q;
}

template <typename Key>
int writeSums(engine::Database &db, engine::Table &tmpven, const QMap<Key, Sum> &sums, const std::function<QString(const Key &)> &refOf)
{
    tmpven.close();
    tmpven.setIndexName(QString());
    tmpven.open();
    QList<QVariantList> rows;
    rows.reserve(sums.size());
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        rows.append({refOf(it.key()), it->concepto, it->cliente, it->precio, it->dto, it->units, double(it->cents) / 100.0});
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

// The line's place among its article's lines.
LineOrder orderOf(engine::DataSet &line)
{
    return {line.field(QStringLiteral("fecha")).asDate(), line.field(QStringLiteral("Serie")).asString(),
            line.field(QStringLiteral("Albaran")).asFloat(), line.field(QStringLiteral("Numlin")).asFloat()};
}

void add(Sum &s, engine::DataSet &line)
{
    s.units += line.field(QStringLiteral("Cantidad")).asFloat();
    s.cents += std::llround(line.field(QStringLiteral("importe")).asFloat() * 100.0);
}

} // namespace

int fillSalesByArticle(engine::Database &db, engine::Table &tmpven, const SalesRange &r, bool summary)
{
    auto q = periodLines(db, r, false);
    QMap<std::pair<QString, double>, Sum> sums;
    for (q->first(); !q->eof(); q->next()) {
        const QString ref = q->field(QStringLiteral("Ref")).asString();
        const double member = q->field(QStringLiteral("cliente")).asFloat();
        const std::pair<QString, double> key{ref, summary ? 0.0 : member};
        const LineOrder order = orderOf(*q);
        auto it = sums.find(key);
        if (it == sums.end() || order < it->first) {
            if (it == sums.end())
                it = sums.insert(key, Sum());
            it->first = order;
            it->concepto = q->field(QStringLiteral("Concepto")).asString();
            it->cliente = member; // with the summary, the first line's member
        }
        add(*it, *q);
    }
    return writeSums<std::pair<QString, double>>(db, tmpven, sums, [](const auto &k) { return k.first; });
}

int fillSalesByMember(engine::Database &db, engine::Table &tmpven, const SalesRange &r)
{
    auto q = periodLines(db, r, true);
    using Key = std::tuple<double, QString, double, double>;
    QMap<Key, Sum> sums;
    for (q->first(); !q->eof(); q->next()) {
        const double member = q->field(QStringLiteral("cliente")).asFloat();
        const double price = q->field(QStringLiteral("Precio")).asFloat();
        const double dto = q->field(QStringLiteral("Dto")).asFloat();
        const Key key{member, q->field(QStringLiteral("Ref")).asString(), price, dto};
        const LineOrder order = orderOf(*q);
        auto it = sums.find(key);
        if (it == sums.end() || order < it->first) {
            if (it == sums.end()) {
                Sum s;
                s.cliente = member;
                s.precio = price;
                s.dto = dto;
                it = sums.insert(key, s);
            }
            it->first = order;
            it->concepto = q->field(QStringLiteral("Concepto")).asString();
        }
        add(*it, *q);
    }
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
