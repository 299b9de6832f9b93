/*
 * Tbrwart adds three things to the generic browser: an optional stock filter, a family panel, and
 * picking an article for another window. artBrowseSetup feeds the base class the article table,
 * the "Ref" key, four orders and the grid columns. Choosing the "Familias" order shows the panel.
 * A family code typed there, or chosen in the family browser, limits the table to that family and
 * records it in familia_. claveChange then searches inside that family. Changing the order or
 * closing the window clears familia_. In pick mode a double click stores the chosen reference and
 * name in core::selart and core::selartnombre, then closes.
 */
#include "commercial/forms/artbrw.h"

#include "commercial/masters.h"
#include "controls/asker.h"
#include "controls/dbgrid.h"
#include "controls/toolbutton.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "engine/filter.h"
#include "engine/table.h"
#include "core/datamodule/views.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace commercial {

namespace {

// The values are positions in indexItems and indexNames, so they are compared directly with
// indice_->currentIndex(). Their order must match those lists.
enum Item { Referencia, Descripcion, Barras, Familias };

core::BrowseSetup artBrowseSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Articulos");
    s.table = core::dm1 ? core::dm1->art : nullptr;
    s.keyField = QStringLiteral("Ref");
    s.numericKey = false;
    s.indexItems = {QStringLiteral("Referencia"), QStringLiteral("Descripción"), QStringLiteral("Cod.Barras"),
                    QStringLiteral("Familias")};
    // Each entry is the index name for the indexItems entry at the same position. indiceClick
    // looks it up with value(item).
    s.indexNames = {QString(), QStringLiteral("INOMBRE"), QStringLiteral("IBARRAS"), QStringLiteral("IFAMNOM")};
    s.columns = {{QStringLiteral("Ref"), QStringLiteral("Referencia"), 0},
                 {QStringLiteral("Nombre"), QStringLiteral("Descripción"), 0},
                 {QStringLiteral("Pventa"), QStringLiteral("P.v.p."), 0},
                 {QStringLiteral("priva"), QStringLiteral("Precio con Iva"), 0},
                 {QStringLiteral("Stock"), QStringLiteral("Stock"), 0},
                 {QStringLiteral("Familia"), QStringLiteral("Familia"), 0},
                 {QStringLiteral("Internet"), QStringLiteral("Internet"), 0}};
    s.dialogClass = QStringLiteral("Tdlgart");
    // nuevoClick below reads core::selart after the base class's nuevoClick has run, to decide
    // whether to fill in the name as well.
    s.pickedText = &core::selart;
    return s;
}

// Every table error in this file is reported through this warning box. The action then stops,
// except in indiceClick, where the rest of the order change still goes ahead.
void warn(const QString &text) { controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning); }

} // namespace

Tbrwart::Tbrwart(QWidget *parent) : core::Twndbrowers(artBrowseSetup(), parent)
{
    // The toggle is placed before the toolbar's fifth action. Its toggled(bool) signal drives
    // bfiltroClick.
    bfiltro_ = controls::addToolButton(bar_, QStringLiteral("bfiltro"), QStringLiteral("Solo articulos en stock"),
                                       QStringLiteral("En stock"), bar_->actions().value(4));
    bfiltro_->setCheckable(true);
    connect(bfiltro_, &QToolButton::toggled, this, &Tbrwart::bfiltroClick);

    pfamilia_ = new QWidget(this);
    pfamilia_->setObjectName(QStringLiteral("pfamilia"));
    auto *pl = new QHBoxLayout(pfamilia_);
    pl->setContentsMargins(4, 2, 4, 2);
    mcfam_ = new QLineEdit(pfamilia_);
    mcfam_->setObjectName(QStringLiteral("mcfam"));
    mcfam_->setMaxLength(7);
    mcfam_->setMaximumWidth(80);
    mnfam_ = new QLineEdit(pfamilia_);
    mnfam_->setObjectName(QStringLiteral("mnfam"));
    mnfam_->setReadOnly(true);
    mnfam_->setFocusPolicy(Qt::NoFocus);
    bfam_ = new QPushButton(QStringLiteral("Buscar Familia"), pfamilia_);
    bfam_->setObjectName(QStringLiteral("bfam"));
    bfam_->setFocusPolicy(Qt::NoFocus);
    pl->addWidget(new QLabel(QStringLiteral("Familia"), pfamilia_));
    pl->addWidget(mcfam_);
    pl->addWidget(bfam_);
    pl->addWidget(mnfam_, 1);
    // The panel becomes the second item of the window's layout, which is cast to QVBoxLayout
    // without a check. It starts hidden until the "Familias" order is chosen.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, pfamilia_);
    pfamilia_->hide();
    // eventFilter watches the code edit for F2 and for losing focus.
    mcfam_->installEventFilter(this);
    connect(bfam_, &QPushButton::clicked, this, &Tbrwart::bfamClick);
    resize(760, 460);
}

void Tbrwart::indiceClick()
{
    engine::Table *t = setup_.table;
    const int item = indice_->currentIndex();
    // Does nothing when there is no table or no order is selected (currentIndex -1).
    if (!t || item < 0)
        return;
    try {
        // A failed index change is reported, but the highlight and panel changes below still run.
        t->setIndexName(setup_.indexNames.value(item));
    } catch (const engine::DbError &e) {
        warn(e.message());
    }
    familia_.clear(); // a new order has no family range
    // Only the Referencia and Descripcion orders highlight a grid column; the others clear the
    // highlight.
    grid_->highlightField(item == Referencia ? QStringLiteral("Ref")
                          : item == Descripcion ? QStringLiteral("Nombre")
                                                : QString());
    // "0" is the value mcfamExit accepts as "no family". The panel opens with no family chosen and
    // the code selected, ready to be typed over.
    if (item == Familias) {
        mcfam_->setText(QStringLiteral("0"));
        mnfam_->clear();
        pfamilia_->show();
        mcfam_->setFocus();
        mcfam_->selectAll();
        return;
    }
    pfamilia_->hide();
    // Any other order hides the panel and sends focus back to the search edit.
    clave_->setFocus();
}

void Tbrwart::siguienteIndice()
{
    const int item = indice_->currentIndex();
    // Example: from Familias (3) or Barras (2) it goes to Referencia (0), because only Referencia
    // and Descripcion have a named successor.
    indice_->setCurrentIndex(item == Referencia ? Descripcion : item == Descripcion ? Barras : Referencia);
    // The old search text is cleared so it is not applied to the new order.
    clave_->clear();
    indiceClick();
}

void Tbrwart::keyPressEvent(QKeyEvent *e)
{
    // F5 is handled here and does not reach the base class.
    if (e->key() == Qt::Key_F5) {
        siguienteIndice();
        return;
    }
    core::Twndbrowers::keyPressEvent(e);
}

void Tbrwart::claveChange(const QString &text)
{
    engine::Table *t = setup_.table;
    // Uses the base search unless the Familias order is active, a family is set and the table is
    // open.
    if (indice_->currentIndex() != Familias || familia_.isEmpty() || !t || !t->active()) {
        core::Twndbrowers::claveChange(text);
        return;
    }
    // one family's articles by description
    try {
        // The nearest-key search uses a two-part key, the family code then the typed text. Table
        // errors and aborts are swallowed so typing is not interrupted.
        t->findNearest({familia_, text});
    } catch (const engine::DbError &) {
    } catch (const engine::Abort &) {
    }
}

bool Tbrwart::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mcfam_) {
        // F2 in the code edit opens the family browser and is consumed.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
            bfamClick();
            return true;
        }
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Losing focus to another window or to a popup does not count as leaving the field.
            // Checking there would warn while the user has only switched away.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                QPointer<Tbrwart> self(this);
                // The check runs on a later event-loop turn. The QPointer skips it if the window
                // was destroyed first. The visibility test skips it when the panel was hidden, for
                // example by a change of order.
                QTimer::singleShot(0, this, [self] {
                    if (self && self->pfamilia_->isVisible())
                        self->mcfamExit();
                });
            }
        }
    }
    return core::Twndbrowers::eventFilter(watched, event);
}

void Tbrwart::rangoFamilia(const QString &codigo)
{
    engine::Table *t = setup_.table;
    // A range from the code to the same code leaves only that family's rows. familia_ records it
    // for claveChange.
    t->setRange({codigo}, {codigo});
    familia_ = codigo;
}

bool Tbrwart::mcfamExit()
{
    const QString code = mcfam_->text().trimmed();
    // An empty code or "0" is accepted as "no family". The name is cleared and the current range
    // is left alone.
    if (code.isEmpty() || code == QLatin1String("0")) {
        mnfam_->clear();
        return true;
    }
    try {
        // The range uses the code stored in the found family row, not the typed text.
        if (const core::FilaBuscada fam = core::buscaFila(*core::dm1->fam, QStringLiteral("Codigo"), code)) {
            mnfam_->setText(fam.field(QStringLiteral("Nombre")).asString());
            rangoFamilia(fam.field(QStringLiteral("Codigo")).asString());
            clave_->setFocus();
            return true;
        }
    } catch (const engine::DbError &e) {
        warn(e.message());
    } catch (const engine::Abort &) {
    }
    // Reached when the family is not found or the lookup failed. Focus stays in the code edit so
    // it can be corrected.
    warn(QStringLiteral("Familia no válida"));
    mcfam_->setFocus();
    return false;
}

void Tbrwart::bfamClick()
{
    // Cleared first so an empty value after the modal browser returns means nothing was picked.
    core::selfamilia.clear();
    core::abrirventana(QStringLiteral("Tbrwfam"), true);
    if (core::selfamilia.isEmpty()) {
        mcfam_->setFocus();
        return;
    }
    engine::Table *fam = core::dm1->fam;
    try {
        // Reads the current row of dm1->fam, the row the family browser left selected.
        mcfam_->setText(fam->field(QStringLiteral("Codigo")).asString());
        mnfam_->setText(fam->field(QStringLiteral("Nombre")).asString());
        rangoFamilia(mcfam_->text());
        // Moves to the first article of the restricted list.
        setup_.table->first();
    } catch (const engine::DbError &e) {
        warn(e.message());
    } catch (const engine::Abort &) {
    }
    clave_->setFocus();
}

void Tbrwart::bfiltroClick(bool on)
{
    engine::Table *t = setup_.table;
    try {
        if (on)
            t->setFilter(engine::Filter::gt(QStringLiteral("Stock"), 0.0));
        else
            t->clearFilter();
    } catch (const engine::DbError &e) {
        warn(e.message());
    } catch (const engine::Abort &) {
    }
}

void Tbrwart::nuevoClick()
{
    core::Twndbrowers::nuevoClick();
    // In pick mode, a newly created article also fills the picked name from the current row, so
    // both picker values are set.
    if (pick_ && !core::selart.isEmpty())
        core::selartnombre = setup_.table->field(QStringLiteral("Nombre")).asString();
}

void Tbrwart::DBGrid1DblClick()
{
    // Outside pick mode a double click edits the row.
    if (!pick_) {
        editarClick();
        return;
    }
    engine::Table *t = setup_.table;
    try {
        // On an empty table nothing is picked and the window stays open.
        if (t->isEmpty())
            return;
        core::selart = t->field(QStringLiteral("Ref")).asString();
        core::selartnombre = t->field(QStringLiteral("Nombre")).asString();
    } catch (const engine::DbError &e) {
        warn(e.message());
        return;
    } catch (const engine::Abort &) {
        return;
    }
    // Closes only after both picked values were stored without error.
    close();
}

void Tbrwart::borrarClick()
{
    engine::Table *t = setup_.table;
    try {
        // The table is repositioned before the emptiness check and the confirmation.
        core::reposicionar(*t);
        if (t->isEmpty() || !core::confirmaborrar())
            return;
    } catch (const engine::DbError &e) {
        warn(e.message());
        return;
    } catch (const engine::Abort &) {
        return;
    }
    // The delete runs outside the try block and is given the article table and dm1->artp.
    borrarArticulo(*t, *core::dm1->artp);
}

void Tbrwart::closeEvent(QCloseEvent *e)
{
    // The family is forgotten so a later search in this window does not stay limited to it.
    familia_.clear();
    core::Twndbrowers::closeEvent(e);
}

} // namespace commercial
