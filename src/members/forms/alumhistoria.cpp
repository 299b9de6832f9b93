/*
 * Builds the member dialog's history pages and header card list, and moves the access times and
 * cards between those widgets and the database. The constructor adds a one-column card table to
 * the cards box and fills pages p3..p7: read-only grids bound to data-module tables, a series
 * selector, pass buttons, the weekly time edits with the pass counts, and the message edits bound
 * to the member record. reload fills the time edits and the card table from the stored rows of the
 * member the alumnos table stands on. save writes them back for a given code. The button handlers
 * act on data-module tables and report database errors through a warning box, dropping aborts
 * silently. Tdlgeditarbonos is the data window over the pass table that "Editar" opens.
 */
#include "alumhistoria.h"

#include "controls/asker.h"
#include "controls/dbcheckbox.h"
#include "controls/dbdateedit.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "core/datamodule/datamodule.h"
#include "core/forms/forms.h"
#include "engine/errors.h"
#include "engine/table.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace members {

namespace {

// Every database error caught in this file is shown through this warning box, titled "Aviso".
void tell(const QString &text) { controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning); }

// Each list on the pages is made here, always read-only and bound to table t, with the given name
// as its object name.
controls::DBGrid *grid(const char *name, engine::Table *t, const QList<controls::GridColumn> &cols, QWidget *parent)
{
    auto *g = new controls::DBGrid(QString::fromLatin1(name), parent);
    g->setDataSet(t);
    g->setColumns(cols);
    g->setReadOnly(true);
    return g;
}

// With no focus and no auto-default, clicking one of these buttons leaves the focus in the edit
// the user was typing in, and the button never becomes the dialog's default button.
QPushButton *button(const char *name, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The invoice list's columns; the number's title is "Ticket" for counter sales.
QList<controls::GridColumn> invoiceColumns(const QString &numberTitle)
{
    return {{QStringLiteral("Serie"), QStringLiteral("Serie"), 40},
            {QStringLiteral("Factura"), numberTitle, 80},
            {QStringLiteral("Fecha"), QStringLiteral("Fecha"), 80},
            {QStringLiteral("total"), QStringLiteral("Importe"), 90}};
}

// With no data module this returns 0, and reload then treats 0 as "no member": nothing is read.
double currentMember()
{
    return core::dm1 ? core::dm1->alumnos->field(QStringLiteral("Codigo")).asFloat() : 0;
}

} // namespace

// The object is a child of the dialog, so it is destroyed with it. The card table is created
// before the pages are built and always has one extra row to type into.
HistoriaSocio::HistoriaSocio(QTabWidget *pages, QWidget *cardsBox, QWidget *dialog) : QObject(dialog), dialog_(dialog)
{
    cards_ = new QTableWidget(0, 1, cardsBox);
    cards_->setObjectName(QStringLiteral("gtarjetas"));
    cards_->setHorizontalHeaderLabels({QStringLiteral("Pin")});
    cards_->horizontalHeader()->setStretchLastSection(true);
    cards_->verticalHeader()->setVisible(false);
    cardsBox->layout()->addWidget(cards_);
    // Typing a pin into the last row appends a fresh blank row, so there is always an empty row
    // below the cards. Editing any other row, or leaving the last one blank, adds nothing.
    connect(cards_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->row() == cards_->rowCount() - 1 && !item->text().trimmed().isEmpty())
            addBlankCard();
    });
    buildPages(pages);
}

void HistoriaSocio::buildPages(QTabWidget *pages)
{
    core::Tdm1 *dm = core::dm1;
    // Pages are found by object name in the page control; when one is missing, a parentless widget
    // is made so that building continues, but that widget is not placed in the dialog.
    auto page = [pages](const char *name) {
        QWidget *w = pages->findChild<QWidget *>(QString::fromLatin1(name));
        return w ? w : new QWidget;
    };

    // " Recibos emitidos "
    auto *p3 = page("p3");
    auto *l3 = new QVBoxLayout(p3);
    recibos_ = grid("grecibos", dm->apena,
                    {{QStringLiteral("Factura"), QStringLiteral("Recibo"), 70},
                     {QStringLiteral("Fechafra"), QStringLiteral("Fecha"), 80},
                     {QStringLiteral("Descripcion"), QStringLiteral("Descripcion"), 220},
                     {QStringLiteral("Des1"), QStringLiteral("Actividad"), 160},
                     {QStringLiteral("Total"), QStringLiteral("Total"), 80}},
                    p3);
    l3->addWidget(recibos_);

    // " Facturas gestión "
    auto *p4 = page("p4");
    auto *l4 = new QVBoxLayout(p4);
    auto *sl = new QHBoxLayout;
    sl->addWidget(new QLabel(QStringLiteral("Tipo de documento"), p4));
    series_ = new QComboBox(p4);
    series_->setObjectName(QStringLiteral("series"));
    series_->addItems({QStringLiteral("A - FACTURAS"), QStringLiteral("B - FACTURAS"), QStringLiteral("C - TICKETS"),
                       QStringLiteral("TODO")});
    series_->setCurrentIndex(3);
    sl->addWidget(series_);
    sl->addStretch();
    l4->addLayout(sl);
    facturas_ = grid("gfacturas", dm->cfcli, invoiceColumns(QStringLiteral("Factura")), p4);
    auto *docs = new QHBoxLayout;
    docs->addWidget(facturas_, 2);
    docs->addWidget(grid("galbaranes", dm->calb, {{QStringLiteral("Albaran"), QStringLiteral("Albaran"), 80}}, p4), 1);
    l4->addLayout(docs, 1);
    l4->addWidget(grid("glineas", dm->clalb,
                       {{QStringLiteral("Ref"), QStringLiteral("Ref"), 80},
                        {QStringLiteral("Concepto"), QStringLiteral("Concepto"), 240},
                        {QStringLiteral("Cantidad"), QStringLiteral("Cant"), 60},
                        {QStringLiteral("Precio"), QStringLiteral("Precio"), 80}},
                       p4),
                  1);
    // The activated signal fires only on a user's choice, so setting the index from code does not
    // rerun seriesClick.
    connect(series_, &QComboBox::activated, this, [this] { seriesClick(); });

    // " Bonos "
    auto *p5 = page("p5");
    auto *l5 = new QVBoxLayout(p5);
    auto *bl = new QHBoxLayout;
    auto *nuevo = button("nuevo", QStringLiteral("+"), QStringLiteral("Mas"));
    auto *menos = button("menos", QStringLiteral("-"), QStringLiteral("Menos"));
    auto *editar = button("editar", QStringLiteral("Editar"), QStringLiteral("Editar"));
    bl->addWidget(nuevo);
    bl->addWidget(menos);
    bl->addWidget(editar);
    bl->addStretch();
    l5->addLayout(bl);
    auto *passes = new QHBoxLayout;
    passes->addWidget(grid("gbonos", dm->lsb1,
                           {{QStringLiteral("Codigob"), QStringLiteral("Código"), 60},
                            {QStringLiteral("nomdes"), QStringLiteral("Nombre"), 200},
                            {QStringLiteral("Max"), QStringLiteral("Max"), 50},
                            {QStringLiteral("Utilizado"), QStringLiteral("Utilizado"), 60},
                            {QStringLiteral("Caduca"), QStringLiteral("Caduca"), 80}},
                           p5),
                      3);
    passes->addWidget(grid("gaccesos", dm->caccesog,
                           {{QStringLiteral("Fecha"), QStringLiteral("Fecha"), 80},
                            {QStringLiteral("Hora"), QStringLiteral("Hora"), 60}},
                           p5),
                      1);
    l5->addLayout(passes, 1);
    connect(nuevo, &QPushButton::clicked, this, &HistoriaSocio::nuevoClick);
    connect(menos, &QPushButton::clicked, this, &HistoriaSocio::menosClick);
    connect(editar, &QPushButton::clicked, this, &HistoriaSocio::editarClick);

    // " Cobros "
    auto *p6 = page("p6");
    auto *l6 = new QVBoxLayout(p6);
    l6->addWidget(grid("gcobros", dm->ccoba,
                       {{QStringLiteral("Serie"), QStringLiteral("S"), 30},
                        {QStringLiteral("Factura"), QStringLiteral("Factura"), 70},
                        {QStringLiteral("Concepto"), QStringLiteral("Concepto"), 200},
                        {QStringLiteral("Fecha"), QStringLiteral("Fec cobro"), 80},
                        {QStringLiteral("Comentario"), QStringLiteral("Comentario"), 160},
                        {QStringLiteral("Importe"), QStringLiteral("Importe"), 80}},
                       p6));

    // " Restricciones de acceso "
    auto *p7 = page("p7");
    auto *l7 = new QHBoxLayout(p7);
    auto *times = new QGridLayout;
    times->addWidget(new QLabel(QStringLiteral(" Días "), p7), 0, 0);
    times->addWidget(new QLabel(QStringLiteral(" Horario ")), 0, 1, 1, 2);
    times->addWidget(new QLabel(QStringLiteral("Inicio")), 1, 1);
    times->addWidget(new QLabel(QStringLiteral("Final")), 1, 2);
    // The edits are named from camposHorario at index 2*d+k, where k is 0 for the start and 1 for
    // the end. For example, "Martes" (d=2) gets fields[4] and fields[5]. horas_ ends up with 14
    // edits in that same order, and hora() and typedTimes depend on it.
    const QStringList fields = camposHorario();
    const char *const days[] = {"Domingo", "Lunes", "Martes", "Miercoles", "Jueves", "Viernes", "Sabado"};
    for (int d = 0; d < 7; ++d) {
        times->addWidget(new QLabel(QString::fromLatin1(days[d]), p7), d + 2, 0);
        for (int k = 0; k < 2; ++k) {
            auto *e = new QLineEdit(p7);
            e->setObjectName(fields[2 * d + k]);
            // Five characters fit a time typed as hh:mm.
            e->setMaxLength(5);
            e->setPlaceholderText(QStringLiteral("hh:mm"));
            e->setMaximumWidth(70);
            horas_ << e;
            times->addWidget(e, d + 2, 1 + k);
        }
    }
    auto *counts = new QFormLayout;
    pases_ = new QLineEdit(p7);
    pases_->setObjectName(QStringLiteral("Pases"));
    pases_->setMaximumWidth(70);
    auto *pr = new QHBoxLayout;
    pr->addWidget(pases_);
    pr->addWidget(new QLabel(QStringLiteral("acceso(s)"), p7));
    counts->addRow(QStringLiteral("Autorizado a"), pr);
    utilizados_ = new QLineEdit(p7);
    utilizados_->setObjectName(QStringLiteral("Utilizados"));
    // The used count is only displayed. typedTimes never reads it, so anything here is never
    // written back.
    utilizados_->setReadOnly(true);
    utilizados_->setMaximumWidth(70);
    counts->addRow(QStringLiteral("Nº accesos efectuados"), utilizados_);
    auto *borrar = button("borrar", QStringLiteral("Borrar horario"), QStringLiteral("Suprimir restricciones horaria"));
    connect(borrar, &QPushButton::clicked, this, &HistoriaSocio::borrarClick);
    auto *left = new QVBoxLayout;
    left->addLayout(times);
    left->addLayout(counts);
    left->addWidget(borrar);
    left->addStretch();
    l7->addLayout(left);
    auto *msgs = new QGroupBox(QStringLiteral(" Mensajes de avisos a usuarios "), p7);
    auto *ml = new QVBoxLayout(msgs);
    // Unlike the times, the five messages and the fixed-messages box are bound straight to the
    // alumnos fields M1..M5 and Mf, so they are saved with the member record itself.
    for (int i = 1; i <= 5; ++i) {
        auto *e = new controls::DBEdit(QStringLiteral("vm%1").arg(i), msgs);
        e->bind(dm->alumnos, QStringLiteral("M%1").arg(i));
        ml->addWidget(e);
    }
    auto *mf = new controls::DBCheckBox(QStringLiteral("vmf"), QStringLiteral("Incluir mensajes fijos"), msgs);
    mf->bind(dm->alumnos, QStringLiteral("Mf"));
    // The Mf field holds S when the box is checked and N when it is not.
    mf->setValues(QStringLiteral("S"), QStringLiteral("N"));
    ml->addWidget(mf);
    ml->addStretch();
    l7->addWidget(msgs, 1);
}

// Looks up the edit through the same field order used when the edits were named. An unknown field
// name gives nullptr.
QLineEdit *HistoriaSocio::hora(const QString &field) const
{
    const int i = camposHorario().indexOf(field);
    return i >= 0 ? horas_.value(i) : nullptr;
}

// Signals are blocked so that inserting the row does not fire itemChanged and trigger another
// append. The new row stores 0 as its autonum, whereas rows from the database store their own
// autonum. typedCards passes that value on.
void HistoriaSocio::addBlankCard()
{
    const QSignalBlocker block(cards_);
    const int row = cards_->rowCount();
    cards_->insertRow(row);
    auto *item = new QTableWidgetItem;
    item->setData(Qt::UserRole, 0.0);
    cards_->setItem(row, 0, item);
}

// When there is no member, or a read fails, h and cards stay default-constructed. After a failure
// the warning is shown first. The edits are then emptied, and only the blank card row remains.
// Anything typed since the last reload is overwritten.
void HistoriaSocio::reload()
{
    Horario h;
    QList<Tarjeta> cards;
    const double code = currentMember();
    if (core::dm1 && code != 0) {
        try {
            h = leerHorario(core::dm1->database(), code);
            cards = leerTarjetas(core::dm1->database(), code);
        } catch (const engine::DbError &e) {
            tell(e.message());
        }
    }
    for (int i = 0; i < horas_.size(); ++i)
        horas_[i]->setText(h.horas.value(i));
    // A zero count is shown as an empty field rather than "0".
    pases_->setText(h.pases != 0 ? QString::number(h.pases) : QString());
    utilizados_->setText(h.utilizados != 0 ? QString::number(h.utilizados) : QString());
    {
        // Signals stay blocked while the rows are refilled, so itemChanged cannot add blank rows
        // partway through. Exactly one blank row is added after the block ends.
        const QSignalBlocker block(cards_);
        cards_->setRowCount(0);
        for (const Tarjeta &c : cards) {
            const int row = cards_->rowCount();
            cards_->insertRow(row);
            auto *item = new QTableWidgetItem(c.pin);
            item->setData(Qt::UserRole, c.autonum);
            cards_->setItem(row, 0, item);
        }
    }
    addBlankCard();
}

// Trims each time text and keeps the edits' order. The pass count accepts a decimal comma: "2,5"
// becomes "2.5", which gives 2.5. Text that is not a number gives 0.
Horario HistoriaSocio::typedTimes() const
{
    Horario h;
    for (const QLineEdit *e : horas_)
        h.horas << e->text().trimmed();
    h.pases = pases_->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    return h;
}

// Every row that has an item is returned, including the trailing blank row with autonum 0. The pin
// text is not trimmed.
QList<Tarjeta> HistoriaSocio::typedCards() const
{
    QList<Tarjeta> out;
    for (int r = 0; r < cards_->rowCount(); ++r)
        if (const QTableWidgetItem *item = cards_->item(r, 0))
            out << Tarjeta{item->data(Qt::UserRole).toDouble(), item->text()};
    return out;
}

// Requires core::dm1. Nothing here catches exceptions, so a database error from reading or writing
// reaches the caller's save.
void HistoriaSocio::save(double code)
{
    engine::Database &db = core::dm1->database();
    const Horario typed = typedTimes();
    const Horario stored = leerHorario(db, code);
    // a member without times gets a row only when something was typed
    if (typed.horas != stored.horas || typed.pases != stored.pases)
        guardarHorario(db, code, typed);
    guardarTarjetas(db, code, typedCards());
}

// Calls sumarMaximo on the pass table's current row. A database error is shown; an Abort does
// nothing.
void HistoriaSocio::nuevoClick()
{
    try {
        sumarMaximo(*core::dm1->lsb1);
    } catch (const engine::DbError &e) {
        tell(e.message());
    } catch (const engine::Abort &) {
    }
}

// Same as nuevoClick, but calls sumarUso.
void HistoriaSocio::menosClick()
{
    try {
        sumarUso(*core::dm1->lsb1);
    } catch (const engine::DbError &e) {
        tell(e.message());
    } catch (const engine::Abort &) {
    }
}

// Puts the selected pass into edit mode and opens the pass dialog. Whether the dialog posted, was
// cancelled or threw, a row still left in edit mode is cancelled afterwards, so this button never
// leaves lsb1 in edit mode.
void HistoriaSocio::editarClick()
{
    engine::Table *lsb1 = core::dm1->lsb1;
    try {
        if (!lsb1->active() || lsb1->isEmpty())
            return; // no pass selected
        lsb1->edit();
        core::abrirdialogo(QStringLiteral("Tdlgeditarbonos"));
    } catch (const engine::DbError &e) {
        tell(e.message());
    } catch (const engine::Abort &) {
    }
    if (lsb1->editing())
        lsb1->cancel();
}

// Only a Yes clears the time edits; No is the default. Nothing is written until save, which then
// sees that the times differ from the stored ones.
void HistoriaSocio::borrarClick()
{
    if (controls::Asker::instance().ask(QStringLiteral("¿Eliminar restricciones horarias socio en curso?"),
                                        QStringLiteral("Atención"), controls::Icon::Question,
                                        {controls::Button::Yes, controls::Button::No}, controls::Button::No)
        != controls::Button::Yes)
        return;
    for (QLineEdit *e : horas_)
        e->clear();
}

// elegirSerie returns the series chosen from the combo text. For "C", the number column is titled
// "Ticket" and the receipts list is hidden. Any other series brings back "Factura" and shows the
// receipts. The focus goes to the invoice list even after an error.
void HistoriaSocio::seriesClick()
{
    try {
        const QString serie = elegirSerie(*core::dm1->cfcli, *core::dm1->params, series_->currentText());
        facturas_->setColumns(
            invoiceColumns(serie == QLatin1String("C") ? QStringLiteral("Ticket") : QStringLiteral("Factura")));
        recibos_->setVisible(serie != QLatin1String("C"));
    } catch (const engine::DbError &e) {
        tell(e.message());
    } catch (const engine::Abort &) {
    }
    facturas_->setFocus();
}

// Bound to the pass table lsb1. The member code comes from the pass row and the name from alumnos;
// both are read-only, so only Max, Utilizado and Caduca can be edited.
Tdlgeditarbonos::Tdlgeditarbonos(QWidget *parent) : core::TWndDatos(core::dm1->lsb1, parent)
{
    setWindowTitle(QStringLiteral("Editar bonos socios"));
    engine::Table *t = core::dm1->lsb1;
    auto *form = new QFormLayout;
    auto *socio = new controls::DBEdit(QStringLiteral("vcodigo"), this);
    socio->bind(t, QStringLiteral("Codigo"));
    socio->setReadOnly(true);
    auto *nombre = new controls::DBEdit(QStringLiteral("vnombre"), this);
    nombre->bind(core::dm1->alumnos, QStringLiteral("Nombre"));
    nombre->setReadOnly(true);
    auto *maximo = new controls::DBEdit(QStringLiteral("vmax"), this);
    maximo->bind(t, QStringLiteral("Max"));
    auto *usado = new controls::DBEdit(QStringLiteral("vutilizado"), this);
    usado->bind(t, QStringLiteral("Utilizado"));
    auto *caduca = new controls::DBDateEdit(QStringLiteral("vcaduca"), this);
    caduca->bind(t, QStringLiteral("Caduca"));
    form->addRow(QStringLiteral("Socio"), socio);
    form->addRow(QString(), nombre);
    form->addRow(QStringLiteral("Maximo"), maximo);
    form->addRow(QStringLiteral("Utilizado"), usado);
    form->addRow(QStringLiteral("Caduca"), caduca);
    body()->addLayout(form);
    setNameEdit(maximo); // where the focus goes when Aceptar cannot post
}

// The focus is set after the base class has handled the show event, so this is the last focus
// choice made when the dialog opens.
void Tdlgeditarbonos::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    if (QWidget *socio = findChild<QWidget *>(QStringLiteral("vcodigo")))
        socio->setFocus();
}

} // namespace members
