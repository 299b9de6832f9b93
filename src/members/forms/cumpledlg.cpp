/*
 * Finds the members whose birthday falls on a chosen date and prints the stored letter layout once
 * for each member the user marks. Opening the dialog reads the layout name from the parameters
 * record and empties the birthday table. "Proceder" fills that table through `buscarCumpleanos`,
 * updating a progress bar as it goes. The user's marks are kept as member codes in `selected_`
 * rather than as grid rows; `SelectionDelegate` paints the marked rows from that set. Accepting
 * runs `imprimir` from `done`, before the dialog closes.
 */
#include "cumpledlg.h"

#include "controls/asker.h"
#include "controls/dbdateedit.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/views.h"
#include "core/datamodule/globals.h"
#include "engine/table.h"
#include "members/cumple.h"
#include "reports/layouts/storedlayouts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace members {

namespace {

const QString kCodigo = QStringLiteral("Codigo");

// Selected rows in white on blue; the selected row under the cursor white on red.
class SelectionDelegate : public QStyledItemDelegate {
public:
    // Parented to the grid, so the delegate is deleted along with it.
    SelectionDelegate(const Tdlgselcumple *dlg, controls::DBGrid *grid)
        : QStyledItemDelegate(grid), dlg_(dlg), grid_(grid)
    {
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        engine::DataSet *ds = grid_->dataSet();
        engine::Field *code = ds ? ds->findField(kCodigo) : nullptr;
        // The code is read from the model row being painted, not from the table's current record,
        // so every visible row is tested against the selection.
        if (code && dlg_->isSelected(engine::valueToDouble(grid_->dataModel()->rowValue(index.row(), code->index())))) {
            QStyleOptionViewItem o(option);
            initStyleOption(&o, index);
            // The grid's current row is drawn red instead of blue, so the cursor stays visible on
            // marked rows.
            const bool current = grid_->currentIndex().row() == index.row();
            p->fillRect(o.rect, current ? Qt::red : Qt::blue);
            p->setPen(Qt::white);
            // The text is inset by 2 pixels on each side and keeps the column's alignment.
            p->drawText(o.rect.adjusted(2, 0, -2, 0), int(o.displayAlignment), o.text);
            return;
        }
        QStyledItemDelegate::paint(p, option, index);
    }

private:
    const Tdlgselcumple *dlg_;
    controls::DBGrid *grid_;
};

QPushButton *button(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

Tdlgselcumple::Tdlgselcumple(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tdlgselcumple"));
    setWindowTitle(QStringLiteral("Cumpleaños socios"));
    core::Tdm1 *dm = core::dm1;
    auto *lay = new QVBoxLayout(this);

    auto *form = new QFormLayout;
    auto *dateRow = new QHBoxLayout;
    fecha_ = new controls::DBDateEdit(QStringLiteral("fecha"), this);
    filtrar_ = button("filtrar", QStringLiteral("Proceder"), this);
    dateRow->addWidget(fecha_);
    dateRow->addWidget(filtrar_);
    dateRow->addStretch();
    form->addRow(QStringLiteral("Socios que cumplan años el"), dateRow);
    auto *layoutRow = new QHBoxLayout;
    plantilla_ = new QLineEdit(this);
    plantilla_->setObjectName(QStringLiteral("plantilla"));
    // Shows the layout name taken from the parameters but cannot be edited.
    plantilla_->setEnabled(false);
    plantilla_->setStyleSheet(QStringLiteral("background-color: #ffffe1;"));
    vistaprevia_ = new QCheckBox(QStringLiteral("Vista previa"), this);
    vistaprevia_->setObjectName(QStringLiteral("vistaprevia"));
    vistaprevia_->setChecked(true);
    layoutRow->addWidget(plantilla_);
    layoutRow->addWidget(vistaprevia_);
    form->addRow(QStringLiteral("Plantilla para carta"), layoutRow);
    lay->addLayout(form);

    pbar_ = new QProgressBar(this);
    pbar_->setObjectName(QStringLiteral("pbar"));
    examinado_ = new QLabel(this);
    examinado_->setObjectName(QStringLiteral("Label3"));
    lay->addWidget(pbar_);
    lay->addWidget(examinado_);

    grid_ = new controls::DBGrid(QStringLiteral("DBGrid1"), this);
    grid_->setReadOnly(true);
    grid_->setRowSelect(true);
    if (dm) {
        grid_->setDataSet(dm->cumple);
        grid_->setColumns({{kCodigo, QStringLiteral("Codigo"), 60},
                           {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 260},
                           {QStringLiteral("Edad"), QStringLiteral("Edad"), 50}});
    }
    grid_->setItemDelegate(new SelectionDelegate(this, grid_));
    lay->addWidget(grid_, 1);

    auto *selRow = new QHBoxLayout;
    auto *nuevo = button("nuevo", QStringLiteral("Seleccionar"), this);
    auto *borrar = button("borrar", QStringLiteral("No seleccionar"), this);
    auto *todos = button("todos", QStringLiteral("Seleccionar todos"), this);
    auto *ninguno = button("ninguno", QStringLiteral("Anular selección"), this);
    auto *nav = new controls::DBNavigator(QStringLiteral("DBNavigator1"), this);
    if (dm)
        nav->setDataSet(dm->cumple);
    nav->setVisibleButtons({controls::DBNavigator::First, controls::DBNavigator::Prior, controls::DBNavigator::Next,
                            controls::DBNavigator::Last});
    for (QWidget *w : {static_cast<QWidget *>(nuevo), static_cast<QWidget *>(borrar), static_cast<QWidget *>(todos),
                       static_cast<QWidget *>(ninguno), static_cast<QWidget *>(nav)})
        selRow->addWidget(w);
    selRow->addStretch();
    lay->addLayout(selRow);

    auto *buttons = new QHBoxLayout;
    auto *aceptar = button("aceptar", QStringLiteral("Aceptar"), this);
    auto *cancelar = button("cancelar", QStringLiteral("Cancelar"), this);
    buttons->addStretch();
    buttons->addWidget(aceptar);
    buttons->addWidget(cancelar);
    lay->addLayout(buttons);

    connect(filtrar_, &QPushButton::clicked, this, &Tdlgselcumple::filtrarClick);
    connect(nuevo, &QPushButton::clicked, this, &Tdlgselcumple::nuevoClick);
    connect(borrar, &QPushButton::clicked, this, &Tdlgselcumple::borrarClick);
    connect(todos, &QPushButton::clicked, this, &Tdlgselcumple::todosClick);
    connect(ninguno, &QPushButton::clicked, this, &Tdlgselcumple::ningunoClick);
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    // opening: the layout's name, a date two weeks ahead, an empty list
    fecha_->setDate(QDate::currentDate().addDays(15));
    if (dm) {
        try {
            // The layout name comes from the first record of the parameters table.
            dm->params->first();
            plantilla_->setText(dm->params->field(QStringLiteral("Pcartasoc")).asString().trimmed());
            if (!dm->cumple->active())
                dm->cumple->open();
            // Emptied on each opening, so results left in the table earlier never appear as a
            // list.
            dm->cumple->emptyTable();
        } catch (const engine::DbError &e) {
            // The error is reported, but the dialog still opens.
            controls::Asker::instance().tell(e.message(), windowTitle(), controls::Icon::Critical);
        }
    }
}

void Tdlgselcumple::filtrarClick()
{
    const QDate d = fecha_->date();
    // An invalid date returns focus to the date edit and runs no search.
    if (!d.isValid()) {
        fecha_->setFocus();
        return;
    }
    core::Tdm1 *dm = core::dm1;
    if (!dm)
        return;
    filtrar_->setEnabled(false); // one search per opening
    engine::Table &cumple = *dm->cumple;
    // Controls are disabled while rows are added. They are enabled again afterwards even after a
    // database error, because the catch falls through to `enableControls`.
    cumple.disableControls();
    try {
        buscarCumpleanos(dm->database(), cumple, d, QDate::currentDate(), [this](int done, int total, const QString &name) {
            // Clamped to at least 1, because a `QProgressBar` whose minimum and maximum are both 0
            // shows a busy indicator instead of progress.
            pbar_->setMaximum(std::max(total, 1));
            pbar_->setValue(done);
            examinado_->setText(name);
            // Lets the bar and the name label repaint during the search while keeping user input
            // queued.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), windowTitle(), controls::Icon::Critical);
    }
    cumple.enableControls();
    cumple.first();
}

double Tdlgselcumple::currentCode() const
{
    engine::Table *t = core::dm1 ? core::dm1->cumple : nullptr;
    // Returns 0 for an empty or closed list; `nuevoClick` ignores 0.
    if (!t || !t->active() || t->isEmpty())
        return 0;
    return t->field(kCodigo).asFloat();
}

void Tdlgselcumple::nuevoClick()
{
    if (currentCode() != 0)
        selected_.insert(currentCode());
    // The selection lives only in `selected_` and the model doesn't change, so the grid has to be
    // repainted by hand.
    grid_->viewport()->update();
}

void Tdlgselcumple::borrarClick()
{
    selected_.remove(currentCode());
    grid_->viewport()->update();
}

void Tdlgselcumple::todosClick()
{
    engine::Table *t = core::dm1 ? core::dm1->cumple : nullptr;
    if (!t || !t->active())
        return;
    // Walks every row with controls disabled, then leaves the cursor on the first row.
    t->disableControls();
    for (t->first(); !t->eof(); t->next())
        selected_.insert(t->field(kCodigo).asFloat());
    t->first();
    t->enableControls();
    grid_->viewport()->update();
}

void Tdlgselcumple::ningunoClick()
{
    selected_.clear();
    grid_->viewport()->update();
}

void Tdlgselcumple::done(int r)
{
    // Letters print only on Accepted and before the base class closes the dialog; Cancel prints
    // nothing.
    if (r == QDialog::Accepted)
        imprimir();
    QDialog::done(r);
}

// One letter per selected member: the member table restricted to him while his letter runs.
void Tdlgselcumple::imprimir()
{
    core::Tdm1 *dm = core::dm1;
    if (!dm || selected_.isEmpty())
        return;
    engine::Table &cumple = *dm->cumple;
    engine::Table &al = *dm->alumnos;
    const QString layout = plantilla_->text().trimmed();
    // the member table is put back as it was: an open member browser keeps its letter tab
    core::VistaGuardada vista(&al);
    // Codes are collected in the list's row order, so letters come out in the grid's order rather
    // than the set's order.
    QList<double> codes;
    for (cumple.first(); !cumple.eof(); cumple.next())
        if (selected_.contains(cumple.field(kCodigo).asFloat()))
            codes << cumple.field(kCodigo).asFloat();
    try {
        // With no index name set, `setRange` on a single code restricts the member table to that
        // member's row.
        al.setIndexName(QString());
        for (double code : codes) {
            al.setRange({code}, {code});
            if (al.isEmpty() || layout.isEmpty())
                continue; // no longer a member, or no letter to print
            reports::StoredLayoutOptions o;
            // The print settings are rebuilt for each letter, taking the preview choice from the
            // checkbox.
            o.settings = reports::currentPrintSettings(reports::PaperRule::Designed, reports::RunRule::PerSetting,
                                                       core::implistados);
            o.settings.preview = vistaprevia_->isChecked();
            QString error;
            if (!reports::runStoredLayout(layout, o, this, &error)) {
                controls::Asker::instance().tell(error, windowTitle(), controls::Icon::Warning);
                // The first layout that fails stops all remaining letters.
                break;
            }
        }
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), windowTitle(), controls::Icon::Critical);
    }
}

} // namespace members
