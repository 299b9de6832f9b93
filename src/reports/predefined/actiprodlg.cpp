/*
 * Builds the monthly activity production statistics. fillActivityProduction sums receipt totals by
 * (activity, member) and month from recibos into the temporary table tmpactip.
 * activityProductionForm builds the fixed layout: one column per month, grouped by activity.
 * Tdlgactipro asks for a period and an activity range; its prepareData fills tmpactip, and
 * createReport builds the report that reads it.
 */
#include "actiprodlg.h"

#include "core/datamodule/datamodule.h"
#include "engine/database.h"
#include "engine/query.h"
#include "engine/table.h"
#include "fixedform.h"
#include "rangesources.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QMap>
#include <array>
#include <cmath>

namespace reports {

namespace {

// These are the field names of the month columns in tmpactip, indexed by month minus one.
// fillActivityProduction writes them and the form's data fields read them.
const char *const kMonths[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

} // namespace

// Receipts with "Fechafra" between from and to, both days included, are summed. Only the month is
// kept, so a period longer than a year adds equal months of different years into one column.
// Returns the number of (activity, member) rows written.
int fillActivityProduction(engine::Database &db, engine::Table &tmpactip, const QDate &from, const QDate &to,
                           const QString &actiFrom, const QString &actiTo)
{
    engine::Query receipts(db);
    receipts.setSql(QStringLiteral("select \"Fechafra\", \"Cliente\", \"Total\", \"Acti1\", \"Acti2\", \"Acti3\", \"Acti4\" "
                                   "from recibos where \"Fechafra\" >= :d1 and \"Fechafra\" <= :d2"));
    receipts.setParam(QStringLiteral("d1"), from);
    receipts.setParam(QStringLiteral("d2"), to);
    receipts.open();
    // (activity, member) -> cents per month
    QMap<std::pair<QString, double>, std::array<qint64, 12>> sums;
    for (receipts.first(); !receipts.eof(); receipts.next()) {
        const QDate d = receipts.field(QStringLiteral("Fechafra")).asDate();
        if (!d.isValid())
            continue;
        // Amounts are summed in whole cents so repeated additions don't drift. llround rather than
        // truncation: 12.34 * 100 is 1233.99999… in floating point and rounds to 1234.
        const qint64 cents = std::llround(receipts.field(QStringLiteral("Total")).asFloat() * 100.0);
        const double member = receipts.field(QStringLiteral("Cliente")).asFloat();
        for (int i = 1; i <= 4; ++i) {
            const QString acti = receipts.field(QStringLiteral("Acti%1").arg(i)).asString();
            // Each of the four activity slots in range adds the receipt's total. The range is a
            // string comparison: with "10".."20", "100" is inside and "3" is outside.
            if (acti.isEmpty() || acti < actiFrom || acti > actiTo)
                continue;
            auto it = sums.find({acti, member});
            if (it == sums.end())
                it = sums.insert({acti, member}, std::array<qint64, 12>{});
            (*it)[d.month() - 1] += cents;
        }
    }
    receipts.close();

    // Close and reopen, then empty and refill inside one transaction. Any exception cancels the
    // pending row, rolls back and is rethrown. Months whose sum is 0 are not written.
    tmpactip.close();
    tmpactip.open();
    db.startTransaction();
    try {
        tmpactip.emptyTable();
        for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
            tmpactip.append();
            tmpactip.field(QStringLiteral("Acti")).setValue(it.key().first);
            tmpactip.field(QStringLiteral("Socio")).setValue(it.key().second);
            for (int m = 0; m < 12; ++m)
                if (it.value()[m] != 0)
                    tmpactip.field(QString::fromLatin1(kMonths[m])).setValue(double(it.value()[m]) / 100.0);
            tmpactip.post();
        }
        db.commit();
    } catch (...) {
        if (tmpactip.state() != engine::State::Browse)
            tmpactip.cancel();
        db.rollback();
        throw;
    }
    // QMap iterates by activity, then member, which is the order the rows were appended in.
    // first() leaves the table at its first row for the report.
    tmpactip.refresh();
    tmpactip.first();
    return int(sums.size());
}

// The header label is prepended, so the header's former first element moves to index 1 and drops
// to y 4.5 beneath it; the height of 10 holds both lines. findBand's result is used unchecked, so
// "cabecera" must exist after addColumns.
ReportModel activityProductionForm()
{
    ReportModel m = fixedForm(QStringLiteral("Producción actividades"), QStringLiteral("tmpactip"));
    addPageHeader(m);
    static const char *titles[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio",
                                   "Julio", "Agosto", "Sept.", "Oct.", "Nov.", "Dic."};
    QVector<Column> cols{Column{QStringLiteral("Cliente"), QStringLiteral("ncli"), 38},
                         Column{QString(), QStringLiteral("Socio"), 8, QString(), HAlign::Right}};
    for (int i = 0; i < 12; ++i)
        cols << Column{QString::fromLatin1(titles[i]), QString::fromLatin1(kMonths[i]), 11, kMoneyMask, HAlign::Right};
    addColumns(m, cols);
    Band *header = m.findBand(QStringLiteral("cabecera"));
    header->elements.prepend(label(QStringLiteral("tacti"), 0, 30, QStringLiteral("Actividad"), true));
    header->elements[1].y = 4.5;
    header->height = 10;
    Element name = dataField(QStringLiteral("nacti"), 0, 70, QStringLiteral("nacti"));
    name.font.bold = true;
    Element code = dataField(QStringLiteral("acti"), 72, 20, QStringLiteral("Acti"));
    addGroup(m, QStringLiteral("QRGroup1"), QStringLiteral("Acti"), {name, code});
    // the month amounts are narrow: a smaller type
    for (Band &b : m.bands)
        if (b.name == QLatin1String("detalle") || b.name == QLatin1String("cabecera"))
            for (Element &e : b.elements)
                e.font.size = 7;
    return m;
}

// The two range controls supply the activity codes that prepareData passes on unchanged.
Tdlgactipro::Tdlgactipro(QWidget *parent)
    : TReportDialog(QStringLiteral("Estadistica producción actividades"),
                    ReportDialogRules{QStringLiteral("No hay información"), true, PaperRule::Reread, true,
                                      RunRule::AlwaysPreview, true},
                    parent)
{
    setObjectName(QStringLiteral("dlgactipro"));
    addPeriod();
    std::tie(mart, mart1) = addRange(QStringLiteral("actividad"), QStringLiteral("mart"), QStringLiteral("mart1"),
                                     activitySource());
    nameRangeControls(mart, QStringLiteral("artpri"), QStringLiteral("lmart"));
    nameRangeControls(mart1, QStringLiteral("artult"), QStringLiteral("lmart1"));
    fillFirstLast(mart, mart1);
    // "Solo resumen" changed nothing on the printout: not offered
    resumen = new QCheckBox(QStringLiteral("Solo resumen"), this);
    resumen->setObjectName(QStringLiteral("resumen"));
    resumen->hide();
}

Tdlgactipro::~Tdlgactipro() = default;

// Without a valid period nothing is filled and nullptr is returned. An empty "to" code shuts out
// every non-empty activity, since any of them compares greater than "". Exceptions from filling
// propagate.
engine::DataSet *Tdlgactipro::prepareData()
{
    const auto p = period();
    if (!p)
        return nullptr;
    fillActivityProduction(core::dm1->database(), *core::dm1->tmpactip, p->first, p->second, mart->edit()->text(),
                           mart1->edit()->text());
    return core::dm1->tmpactip;
}

// Each call builds a fresh report from the fixed form and binds the names it uses, "tmpactip" and
// "params", to the data module's datasets.
std::unique_ptr<Report> Tdlgactipro::createReport()
{
    auto r = std::make_unique<Report>(activityProductionForm());
    r->setDataSet(QStringLiteral("tmpactip"), core::dm1->tmpactip);
    r->setDataSet(QStringLiteral("params"), core::dm1->params);
    return r;
}

} // namespace reports
