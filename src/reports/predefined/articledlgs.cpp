/*
 * Builds the two article reports: stockForm and priceForm lay out fixed forms, and each dialog
 * supplies the rows behind them. Tdlgartfamsto runs a fresh query over the chosen reference range
 * every time its data is prepared. Tdlgartpvp keeps one opened article table whose index follows
 * the order combo, and prepareData filters on the bounds that match that index. createReport then
 * binds the form to the prepared dataset and to the shared params dataset, which gives the page
 * header its company name.
 */
#include "articledlgs.h"

#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "engine/query.h"
#include "engine/table.h"
#include "fixedform.h"
#include "rangesources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace reports {

ReportModel stockForm()
{
    ReportModel m = fixedForm(QStringLiteral("Listado de stock"), QStringLiteral("fami"));
    addPageHeader(m);
    // Numeric columns are 18 mm wide and right-aligned with the units mask. With no explicit name,
    // each element is named after its field in lower case, so the detail fields are stock, minimo
    // and so on, with titles tstock and tminimo.
    const auto num = [](const char *t, const char *f) {
        return Column{QString::fromUtf8(t), QString::fromLatin1(f), 18, kUnitsMask, HAlign::Right};
    };
    addColumns(m, {Column{QStringLiteral("Código"), QStringLiteral("ref"), 28}, Column{QStringLiteral("Descripción"), QStringLiteral("nombre"), 70},
                   num("Stock", "stock"), num("Minimo", "minimo"), num("Maximo", "maximo"), num("Ped.Pr", "pedipr"),
                   num("Ped.Cl", "pedicl")});
    return m;
}

ReportModel priceForm(bool byName)
{
    ReportModel m = fixedForm(QStringLiteral("Tarifas P.v.p."), QStringLiteral("art"));
    addPageHeader(m);
    // Each price column gets an explicit element name, so its title is first named t plus that
    // name (tp1, tp1i, tp2, tp3) and its value keeps the name itself.
    const auto price = [](const char *title, const char *field, const char *name) {
        return Column{QString::fromUtf8(title), QString::fromLatin1(field), 22, kMoneyMask, HAlign::Right,
                      QString::fromLatin1(name)};
    };
    addColumns(m, {Column{QStringLiteral("Código"), QStringLiteral("Ref"), 28}, Column{QStringLiteral("Descripción"), QStringLiteral("Nombre"), 70},
                   price("P.v.p.", "Pventa", "p1"), price("Pvp Iva", "priva", "p1i"), price("P.v.p. 2", "Pventa2", "p2"),
                   price("P.v.p. 3", "Pventa3", "p3")});
    // the titles of the price pairs are l1, l1i, l2, l3
    for (const char *n : {"p1", "p1i", "p2", "p3"})
        m.findElement(QStringLiteral("t") + QLatin1String(n))->name = QStringLiteral("l") + QLatin1String(n).mid(1);
    // Only name order gets the letter group; the rows then come sorted by name, so each initial
    // forms one run.
    if (byName)
        addLetterGroup(m, QStringLiteral("Nombre"));
    return m;
}

// ================================================================ stock

Tdlgartfamsto::Tdlgartfamsto(QWidget *parent)
    : TReportDialog(QStringLiteral("Artículos - Stock"),
                    ReportDialogRules{QStringLiteral("No hay información"), true, PaperRule::Reread, true,
                                      RunRule::PerSetting, false},
                    parent)
{
    setObjectName(QStringLiteral("dlgartfamsto"));
    std::tie(mart1, mart2) = addRange(QStringLiteral("artículo"), QStringLiteral("mart1"), QStringLiteral("mart2"),
                                      articleSource());
    nameRangeControls(mart1, QStringLiteral("bart1"), QStringLiteral("dart1"));
    nameRangeControls(mart2, QStringLiteral("bart2"), QStringLiteral("dart2"));
    fillFirstLast(mart1, mart2);
    // The query is named fami, the dataset name the stock form expects; createReport hands this
    // same object to the report.
    fami_ = std::make_unique<engine::Query>(core::dm1->database());
    fami_->setObjectName(QStringLiteral("fami"));
}

Tdlgartfamsto::~Tdlgartfamsto() = default;

engine::DataSet *Tdlgartfamsto::prepareData()
{
    fami_->close();
    // Only articles with a non-zero stock are listed, with both reference bounds included; the
    // aliases are the lower-case names that the stock form's detail fields read.
    fami_->setSql(QStringLiteral(
        "select a.\"Ref\" as ref, a.\"Nombre\" as nombre, a.\"Familia\" as familia, a.\"Stock\" as stock, "
        "a.\"Minimo\" as minimo, a.\"Maximo\" as maximo, a.\"Pedicl\" as pedicl, a.\"Pedipr\" as pedipr "
        "from articulo a where a.\"Ref\" >= :art1 and a.\"Ref\" <= :art2 and (a.\"Stock\" <> 0) order by a.\"Ref\""));
    fami_->setParam(QStringLiteral("art1"), mart1->edit()->text());
    fami_->setParam(QStringLiteral("art2"), mart2->edit()->text());
    fami_->open();
    return fami_.get();
}

std::unique_ptr<Report> Tdlgartfamsto::createReport()
{
    auto r = std::make_unique<Report>(stockForm());
    r->setDataSet(QStringLiteral("fami"), fami_.get());
    r->setDataSet(QStringLiteral("params"), core::dm1->params);
    return r;
}

// ================================================================ prices

Tdlgartpvp::Tdlgartpvp(QWidget *parent)
    : TReportDialog(QStringLiteral("Artículos - Tarifas Pvp"),
                    ReportDialogRules{QStringLiteral("No hay información"), false, PaperRule::Reread, true,
                                      RunRule::PerSetting, true},
                    parent)
{
    setObjectName(QStringLiteral("dlgartpvp"));
    // The table is opened once and kept for the dialog's life; ordering and filtering are done by
    // switching its index and range, not by new queries.
    art_ = core::dm1->ownTable(QStringLiteral("art"), this);
    art_->open();
    RangeSource s = articleSource();
    std::tie(mart1, mart2) = addRange(QStringLiteral("artículo"), QStringLiteral("mart1"), QStringLiteral("mart2"), s);
    nameRangeControls(mart1, QStringLiteral("bart1"), QStringLiteral("dart1"));
    nameRangeControls(mart2, QStringLiteral("bart2"), QStringLiteral("dart2"));
    // the pickers open in the order of the list
    for (RangeField *f : {mart1, mart2})
        f->setPickOrder([this] { return !byName(); });

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Orden informe")));
    indice = new QComboBox(this);
    indice->setObjectName(QStringLiteral("indice"));
    indice->addItems({QStringLiteral("Alfabetico"), QStringLiteral("Numerico")});
    row->addWidget(indice);
    row->addStretch(1);
    body()->addLayout(row);
    auto *checks = new QHBoxLayout;
    const auto check = [&](const char *name, const char *caption, bool on) {
        auto *c = new QCheckBox(QString::fromUtf8(caption), this);
        c->setObjectName(QString::fromLatin1(name));
        c->setChecked(on);
        checks->addWidget(c);
        return c;
    };
    mpvp1 = check("mpvp1", "Pvp 1", true);
    mpiva = check("mpiva", "Pvp Iva", true);
    mpvp2 = check("mpvp2", "Pvp 2", false);
    mpvp3 = check("mpvp3", "Pvp 3", false);
    checks->addStretch(1);
    body()->addLayout(checks);
    // Combo index 0 is name order and index 1 is reference order. Qt emits activated only on a
    // user's choice, so the setCurrentIndex inside setOrder does not re-enter this slot.
    connect(indice, &QComboBox::activated, this, [this](int i) { setOrder(i == 0); });
    // the list starts in reference order, and the combo says so
    setOrder(false);
}

Tdlgartpvp::~Tdlgartpvp() = default;

bool Tdlgartpvp::byName() const { return indice->currentIndex() == 0; }

void Tdlgartpvp::setOrder(bool name)
{
    indice->setCurrentIndex(name ? 0 : 1);
    // The old range is dropped before the index changes, so first and last below see every
    // article. With no articles, the range fields keep their previous codes.
    art_->cancelRange();
    art_->setIndexName(name ? QStringLiteral("INOMBRE") : QString());
    if (art_->isEmpty())
        return;
    // The range fields are reset to the first and last article of the new order; in name order
    // these are the alphabetically first and last names, each with its reference as the code.
    art_->first();
    mart1->setCode(art_->field(QStringLiteral("Ref")).asString(), art_->field(QStringLiteral("Nombre")).asString());
    art_->last();
    mart2->setCode(art_->field(QStringLiteral("Ref")).asString(), art_->field(QStringLiteral("Nombre")).asString());
}

engine::DataSet *Tdlgartpvp::prepareData()
{
    // In name order the table's index is on the name, so the bounds are the names shown in the
    // labels; in reference order they are the typed references.
    if (byName())
        art_->setRange({mart1->label()->text()}, {mart2->label()->text()});
    else
        art_->setRange({mart1->edit()->text()}, {mart2->edit()->text()});
    art_->first();
    return art_.get();
}

std::unique_ptr<Report> Tdlgartpvp::createReport()
{
    auto r = std::make_unique<Report>(priceForm(byName()));
    r->setDataSet(QStringLiteral("art"), art_.get());
    r->setDataSet(QStringLiteral("params"), core::dm1->params);
    // Each checkbox switches a title and its value together. For example, mpvp2 enables l2 and p2,
    // the names priceForm gives the P.v.p. 2 column's title and field.
    const std::pair<QCheckBox *, const char *> pairs[] = {{mpvp1, "1"}, {mpiva, "1i"}, {mpvp2, "2"}, {mpvp3, "3"}};
    for (const auto &[box, n] : pairs) {
        r->setEnabled(QStringLiteral("l") + QLatin1String(n), box->isChecked());
        r->setEnabled(QStringLiteral("p") + QLatin1String(n), box->isChecked());
    }
    return r;
}

} // namespace reports
