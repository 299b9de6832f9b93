/*
 * Drives the activity groups held in dm1 grupos and their member entries in dm1 lgrupos.
 * Tbrwgrupos browses groups with a read-only grid of lgrupos beneath. It deletes a group through
 * borrarGrupo, prints the current group with the stored layout "grupos.qr2" and opens the photo
 * pager. Tdlggrupos edits a group and adds, edits or removes its entries through Tdlggrupos1,
 * keeping the "Auto" number of each entry it adds so closeRecord can attach those entries to the
 * group's code or remove them. Tdelgrumen reads the group's names and photos through its own
 * lgrupos.DB table and shows them page by page through PaginadorFotos.
 */
#include "groups.h"

#include "formkit.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "controls/dbtext.h"
#include "controls/toolbutton.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/datamodule/views.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "members/memberrules.h"
#include "reports/layouts/storedlayouts.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace members {

namespace {

core::BrowseSetup gruposSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Grupos");
    s.table = core::dm1 ? core::dm1->grupos : nullptr;
    s.keyField = QStringLiteral("Codigo");
    s.numericKey = true;
    // indexItems and indexNames pair by position: "Codigo" goes with the empty index name,
    // "Nombre" with "INOMBRE".
    s.indexItems = {QStringLiteral("Codigo"), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Codigo"), 70},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 260},
                 {QStringLiteral("Horario"), QStringLiteral("Horario"), 200},
                 {QStringLiteral("nomprof"), QStringLiteral("Profesor"), 200}};
    s.dialogClass = QStringLiteral("Tdlggrupos");
    s.pickedNumber = &core::selgrupo;
    s.focusGridAfterNew = true;
    // above every code the members still name, so a deleted group's members stay out
    s.nextCode = [] { return proponerCodigoGrupo(core::dm1->database()); };
    return s;
}

QList<controls::GridColumn> sociosColumns()
{
    // The lgrupos field "Alumno" is captioned "Socio". Both the browser's member grid and the
    // group dialog's entry grid use these two columns.
    return {{QStringLiteral("Alumno"), QStringLiteral("Socio"), 70}, {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 300}};
}

} // namespace

// ---------------------------------------------------------------- browser

Tbrwgrupos::Tbrwgrupos(QWidget *parent) : core::Twndbrowers(gruposSetup(), parent)
{
    setObjectName(QStringLiteral("brwgrupos"));
    auto *imprimir = controls::addToolButton(bar_, QStringLiteral("imprimir"), QStringLiteral("Imprimir"),
                                             QStringLiteral("Imprimir"));
    auto *integrantes = controls::addToolButton(bar_, QStringLiteral("integrantes"), QStringLiteral("Ver integrantes grupo"),
                                                QStringLiteral("Ver integrantes grupo"));
    connect(imprimir, &QToolButton::clicked, this, &Tbrwgrupos::imprimirClick);
    connect(integrantes, &QToolButton::clicked, this, &Tbrwgrupos::integrantesClick);
    socios_ = new controls::DBGrid(QStringLiteral("DBGrid2"), this);
    socios_->setDataSet(core::dm1->lgrupos);
    socios_->setColumns(sociosColumns());
    // The member grid only displays the current group's entries and takes no keyboard focus, so
    // keys stay with the group grid above it.
    socios_->setReadOnly(true);
    socios_->setFocusPolicy(Qt::NoFocus);
    layout()->addWidget(socios_);
    resize(700, 520);
}

void Tbrwgrupos::borrarClick()
{
    engine::Table *t = setup_.table;
    bool confirmed = false;
    // Repositioning and the delete confirmation both run inside runSafely. A failure there, an
    // empty table or a refused confirmation all return before borrarGrupo is called.
    if (!runSafely([&] {
            core::reposicionar(*t);
            confirmed = !t->isEmpty() && core::confirmaborrar();
        })
        || !confirmed)
        return;
    // borrarGrupo works on the whole data module. An empty reply or "-" shows nothing; any other
    // text is shown to the user.
    const QString reason = borrarGrupo(*core::dm1);
    if (!reason.isEmpty() && reason != QLatin1String("-"))
        avisar(reason);
}

void Tbrwgrupos::imprimirClick()
{
    engine::Table *t = setup_.table;
    engine::Table *lineas = core::dm1->lgrupos;
    double code = 0;
    bool empty = true;
    // The group code is read before the view is changed. An empty table or a failure leaves
    // without touching the view or the controls.
    if (!runSafely([&] {
            core::reposicionar(*t);
            empty = t->isEmpty();
            if (!empty)
                code = t->field(QStringLiteral("Codigo")).asFloat();
        })
        || empty)
        return;
    // the list prints the current group alone; the browser gets its order and row back
    core::VistaGuardada vista(t);
    // Controls stay disabled from here until enableControls below, while the table is re-indexed,
    // ranged and moved for the report.
    t->disableControls();
    QString error;
    const bool ready = runSafely([&] {
        // The empty index name together with a range from code to code leaves just the current
        // group; for example, code 4 gives the range [4, 4].
        t->setIndexName(QString());
        t->setRange({code}, {code});
        t->first();
        lineas->first();
    });
    if (ready) {
        reports::StoredLayoutOptions o;
        o.settings = reports::currentPrintSettings(reports::PaperRule::Designed, reports::RunRule::PerSetting,
                                                   core::implistados, true);
        reports::Report report;
        if (reports::loadStoredLayout(QStringLiteral("grupos.qr2"), report, false, &error)) {
            // Whether the layout has a "foto" element is checked once. Without that element, the
            // detail band sets no image.
            const bool hasFoto = report.model().findElement(QStringLiteral("foto")) != nullptr;
            // Before each "detalle" band, the picture is taken from the Photo field of whichever
            // lgrupos row is current at that moment, resolved against dirfotosoc by fotoListado.
            report.setBeforePrint(QStringLiteral("detalle"), [&report, lineas, hasFoto](reports::PrintContext &) {
                if (hasFoto) {
                    const QString photo = lineas->field(QStringLiteral("Photo")).asString();
                    report.setImage(QStringLiteral("foto"), QImage(fotoListado(core::dirfotosoc, photo)));
                }
                return true;
            });
            reports::outputReport(report, o.settings, this, &error);
        }
    }
    // Reached whether the setup succeeded or not, so the controls come back and the saved order
    // and row are restored before any error message is shown.
    t->enableControls();
    runSafely([&] { vista.reponer(); });
    if (!error.isEmpty())
        avisar(error);
}

void Tbrwgrupos::integrantesClick()
{
    // Shown modally. The pager reads the group that is current when it is constructed.
    Tdelgrumen d(this);
    d.exec();
}

// ---------------------------------------------------------------- group dialog

Tdlggrupos::Tdlggrupos(QWidget *parent) : core::TWndDatos(core::dm1->grupos, parent)
{
    setWindowTitle(QStringLiteral("Grupos"));
    engine::Table *g = core::dm1->grupos;
    engine::Table *l = core::dm1->lgrupos;
    auto *vcodigo = dbEdit(this, QStringLiteral("vcodigo"), g, QStringLiteral("Codigo"));
    auto *vnombre = dbEdit(this, QStringLiteral("vnombre"), g, QStringLiteral("Nombre"), true);
    auto *vhorario = dbEdit(this, QStringLiteral("vhorario"), g, QStringLiteral("Horario"), true);
    auto *vprof = dbEdit(this, QStringLiteral("vprof"), g, QStringLiteral("Prof"));
    auto *bprof = pickButton(QStringLiteral("bprof"));
    auto *vnomprof = new controls::DBText(QStringLiteral("vnomprof"), this);
    vnomprof->bind(g, QStringLiteral("nomprof"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Código"), vcodigo);
    form->addRow(QStringLiteral("Descripción"), vnombre);
    form->addRow(QStringLiteral("Horario"), vhorario);
    auto *prof = new QHBoxLayout;
    prof->addWidget(vprof);
    prof->addWidget(bprof);
    prof->addWidget(vnomprof, 1);
    form->addRow(QStringLiteral("Profesor"), prof);
    body()->addLayout(form);

    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pc1"));
    auto *page = new QWidget;
    auto *pl = new QVBoxLayout(page);
    auto *tb = new QToolBar(page);
    auto *nuevo = controls::addToolButton(tb, QStringLiteral("nuevo"), QStringLiteral("Añadir"), QStringLiteral("añadir"));
    auto *editar = controls::addToolButton(tb, QStringLiteral("editar"), QStringLiteral("Editar"), QStringLiteral("Editar"));
    auto *borrar = controls::addToolButton(tb, QStringLiteral("borrar"), QStringLiteral("Suprimir"), QStringLiteral("-"));
    auto *nav = new controls::DBNavigator(QStringLiteral("nav"), tb);
    nav->setVisibleButtons({controls::DBNavigator::First, controls::DBNavigator::Prior, controls::DBNavigator::Next,
                            controls::DBNavigator::Last});
    nav->setDataSet(l);
    tb->addWidget(nav);
    pl->addWidget(tb);
    lineas_ = new controls::DBGrid(QStringLiteral("DBGrid1"), page);
    lineas_->setDataSet(l);
    lineas_->setColumns(sociosColumns());
    lineas_->setReadOnly(true);
    lineas_->setRowSelect(true);
    pl->addWidget(lineas_, 1);
    pages->addTab(page, QStringLiteral(" Socios "));
    body()->addWidget(pages, 1);

    setKeyEdit(vcodigo, true);
    setNameEdit(vnombre);
    Lookup lp;
    lp.edit = vprof;
    lp.field = QStringLiteral("Prof");
    lp.lookupTable = core::dm1->prof;
    lp.lookupKey = QStringLiteral("CODIGO");
    lp.message = QStringLiteral("Profesor no válido");
    lp.optional = true; // 0: no teacher
    lp.pickerClass = QStringLiteral("Tbrwprof");
    lp.pickedNumber = &core::selprof;
    lp.button = bprof;
    addLookup(lp);
    setTabOrder(vcodigo, vnombre);
    setTabOrder(vnombre, vhorario);
    setTabOrder(vhorario, vprof);
    setTabOrder(vprof, lineas_);

    connect(nuevo, &QToolButton::clicked, this, &Tdlggrupos::anadirClick);
    connect(editar, &QToolButton::clicked, this, &Tdlggrupos::editarClick);
    connect(borrar, &QToolButton::clicked, this, &Tdlggrupos::borrarClick);
    // The grid's keys mirror the toolbar: plus adds, minus removes, and Enter or a double-click
    // edits.
    connect(lineas_, &controls::DBGrid::plusPressed, this, &Tdlggrupos::anadirClick);
    connect(lineas_, &controls::DBGrid::minusPressed, this, &Tdlggrupos::borrarClick);
    connect(lineas_, &controls::DBGrid::enterPressed, this, &Tdlggrupos::editarClick);
    connect(lineas_, &controls::DBGrid::recordDoubleClicked, this, &Tdlggrupos::editarClick);
    resize(560, 480);
}

void Tdlggrupos::anadirClick()
{
    engine::Table *l = core::dm1->lgrupos;
    // A new lgrupos row is appended before Tdlggrupos1 opens, so that dialog edits it. If the
    // append fails, no dialog opens.
    if (!runSafely([l] { l->append(); }))
        return;
    if (core::abrirdialogo(QStringLiteral("Tdlggrupos1")) == QDialog::Accepted) {
        // Only accepted entries are recorded, by their "Auto" number, for closeRecord to move or
        // remove.
        runSafely([&] { added_ << l->field(QStringLiteral("Auto")).asFloat(); });
    }
    lineas_->setFocus();
}

void Tdlggrupos::editarClick()
{
    engine::Table *l = core::dm1->lgrupos;
    bool editing = false;
    // Nothing is edited on an empty list. An edited entry is not added to added_, because it
    // existed before this run of the dialog.
    runSafely([&] {
        core::reposicionar(*l);
        if (l->isEmpty())
            return;
        l->edit();
        editing = true;
    });
    if (editing)
        core::abrirdialogo(QStringLiteral("Tdlggrupos1"));
    lineas_->setFocus();
}

void Tdlggrupos::borrarClick()
{
    engine::Table *l = core::dm1->lgrupos;
    runSafely([&] {
        core::reposicionar(*l);
        if (l->isEmpty() || !core::confirmaborrar())
            return;
        // The "Auto" number is read before remove and taken out of added_, so closeRecord never
        // tries to move or drop an entry that is already gone.
        const double row = l->field(QStringLiteral("Auto")).asFloat();
        l->remove();
        added_.removeAll(row);
    });
}

bool Tdlggrupos::closeRecord(int r)
{
    engine::Table *g = table();
    // Insert state and code are read before terminaedicion, so they describe the group as it stood
    // when the dialog closed.
    const bool inserting = g->state() == engine::State::Insert;
    const double code = g->field(QStringLiteral("Codigo")).asFloat();
    // If terminaedicion refuses, added_ is kept and nothing is moved, so a later close still sees
    // the entries written so far.
    if (!core::terminaedicion(r, *g))
        return false;
    engine::Database &db = core::dm1->database();
    // Accepted: every recorded entry is moved to the group's code. Not accepted on a new group:
    // the recorded entries are removed. Not accepted while editing an existing group: the entries
    // stay as written.
    if (r == QDialog::Accepted)
        runSafely([&] { moverLineasGrupo(db, added_, code); });
    else if (inserting)
        runSafely([&] { quitarLineasGrupo(db, added_); });
    // added_ is emptied after each completed close, and lgrupos is refreshed so the grids show the
    // entries as they now stand.
    added_.clear();
    runSafely([] { core::dm1->lgrupos->refresh(); });
    return true;
}

// ---------------------------------------------------------------- list entry

Tdlggrupos1::Tdlggrupos1(QWidget *parent) : core::TWndDatos(core::dm1->lgrupos, parent)
{
    setWindowTitle(QStringLiteral("Selección alumnos en grupos"));
    engine::Table *l = core::dm1->lgrupos;
    auto *grupo = new controls::DBText(QStringLiteral("vgrupo"), this);
    grupo->bind(core::dm1->grupos, QStringLiteral("Nombre"));
    vcodigo_ = dbEdit(this, QStringLiteral("vcodigo"), l, QStringLiteral("Alumno"));
    auto *bacti1 = pickButton(QStringLiteral("bacti1"));
    auto *vnombre = new controls::DBText(QStringLiteral("vnombre"), this);
    vnombre->bind(l, QStringLiteral("Nombre"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Grupo "), grupo);
    auto *socio = new QHBoxLayout;
    socio->addWidget(vcodigo_);
    socio->addWidget(bacti1);
    socio->addWidget(vnombre, 1);
    form->addRow(QStringLiteral("Socio"), socio);
    body()->addLayout(form);

    Lookup ls;
    ls.edit = vcodigo_;
    ls.field = QStringLiteral("Alumno");
    ls.lookupTable = core::dm1->alumnos;
    ls.lookupKey = QStringLiteral("Codigo");
    ls.message = QStringLiteral("Socio no válido");
    ls.optional = true; // 0 passes
    ls.pickerClass = QStringLiteral("Tbrwalum1");
    ls.pickedNumber = &core::selalumno;
    ls.button = bacti1;
    // the entry keeps the member's name and photograph as they are now
    ls.onFound = [l](engine::DataSet &socio) {
        l->field(QStringLiteral("Nombre")).setValue(socio.field(QStringLiteral("Nombre")).value());
        l->field(QStringLiteral("Photo")).setValue(socio.field(QStringLiteral("Photo")).value());
    };
    addLookup(ls);
    setNameEdit(vcodigo_); // a refused OK puts the focus on the member
}

void Tdlggrupos1::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    // The member edit is enabled and focused on every show, whether the entry is new or being
    // edited.
    vcodigo_->setEnabled(true);
    vcodigo_->setFocus();
}

// ---------------------------------------------------------------- photo pager

Tdelgrumen::Tdelgrumen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("delgrumen"));
    setWindowTitle(QStringLiteral("Integrantes grupo actividades"));
    auto *lay = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    for (int i = 1; i <= kFotosPagina; ++i) {
        auto *pp = new QWidget(this);
        pp->setObjectName(QStringLiteral("pp%1").arg(i));
        auto *pl = new QVBoxLayout(pp);
        auto *imagen = new QLabel(pp);
        imagen->setObjectName(QStringLiteral("Imagen%1").arg(i));
        imagen->setScaledContents(true);
        imagen->setFixedSize(120, 150);
        auto *ll = new QLabel(pp);
        ll->setObjectName(QStringLiteral("ll%1").arg(i));
        ll->setAlignment(Qt::AlignCenter);
        ll->setWordWrap(true);
        pl->addWidget(imagen, 0, Qt::AlignHCenter);
        pl->addWidget(ll);
        // Slots run five to a row: slot 1 sits at row 0 column 0, and slot 7 at row 1 column 1.
        grid->addWidget(pp, (i - 1) / 5, (i - 1) % 5);
    }
    lay->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    auto *arriba = barButton(this, QStringLiteral("arriba"), QStringLiteral("▲"));
    auto *abajo = barButton(this, QStringLiteral("abajo"), QStringLiteral("▼"));
    for (QPushButton *b : {arriba, abajo}) {
        b->setAutoFillBackground(true);
        // The filter installed here recolours the arrow buttons on Enter and Leave.
        b->installEventFilter(this);
    }
    buttons->addStretch();
    buttons->addWidget(arriba);
    buttons->addWidget(abajo);
    lay->addLayout(buttons);
    connect(abajo, &QPushButton::clicked, this, &Tdelgrumen::abajoClick);
    connect(arriba, &QPushButton::clicked, this, &Tdelgrumen::arribaClick);

    // the members of the current group, from the row current now
    int start = 0;
    runSafely([&] {
        engine::Table *l = core::dm1->lgrupos;
        if (l->isEmpty())
            return;
        const double group = core::dm1->grupos->field(QStringLiteral("Codigo")).asFloat();
        // The pager starts at the lgrupos row current in the data module, never below 0.
        start = qMax(0, l->recNo());
        // A separate table object on lgrupos.DB, ranged to the group code, supplies the rows, so
        // the data module's lgrupos cursor is not moved through the list.
        engine::Table rows(core::dm1->database(), QStringLiteral("lgrupos.DB"));
        rows.open();
        rows.setRange({group}, {group});
        for (rows.first(); !rows.eof(); rows.next())
            filas_.append({rows.field(QStringLiteral("Nombre")).asString(), rows.field(QStringLiteral("Photo")).asString()});
    });
    // The pager is built even with zero rows, and the first page is asked for at once with
    // siguiente.
    pager_ = std::make_unique<PaginadorFotos>(int(filas_.size()), start);
    mostrar(pager_->siguiente());
}

void Tdelgrumen::abajoClick() { mostrar(pager_->siguiente()); }

void Tdelgrumen::arribaClick() { mostrar(pager_->anterior()); }

void Tdelgrumen::mostrar(bool ok)
{
    // A false result from the pager leaves the page as it was.
    if (!ok)
        return;
    for (int slot = 1; slot <= kFotosPagina; ++slot) {
        auto *imagen = findChild<QLabel *>(QStringLiteral("Imagen%1").arg(slot));
        auto *ll = findChild<QLabel *>(QStringLiteral("ll%1").arg(slot));
        if (!imagen || !ll)
            continue;
        // Worked case: with primero() 20 and mostrados() 3, slots 1 to 3 show rows 20, 21 and 22,
        // and the remaining slots are cleared.
        const int row = pager_->primero() + slot - 1;
        if (slot > pager_->mostrados()) {
            imagen->clear();
            ll->clear();
            continue;
        }
        const Integrante &m = filas_[row];
        // a picture that cannot be read leaves the slot empty
        const QString file = ficheroFoto(core::dirfotosoc, m.photo);
        // An empty file name gives a null image without reading any file. In either case, the
        // member's name is still written under the slot.
        const QImage image = file.isEmpty() ? QImage() : QImageReader(file).read();
        if (image.isNull())
            imagen->clear();
        else
            imagen->setPixmap(QPixmap::fromImage(image));
        ll->setText(m.nombre);
    }
}

bool Tdelgrumen::eventFilter(QObject *watched, QEvent *event)
{
    // the arrows turn red with white text under the mouse
    if (auto *b = qobject_cast<QPushButton *>(watched)) {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            const bool over = event->type() == QEvent::Enter;
            QPalette pal = b->palette();
            // Leaving restores the dialog's own button colour and black text, not whatever palette
            // the button had before the mouse entered.
            pal.setColor(QPalette::Button, over ? QColor(Qt::red) : palette().color(QPalette::Button));
            pal.setColor(QPalette::ButtonText, over ? QColor(Qt::white) : QColor(Qt::black));
            b->setPalette(pal);
        }
    }
    // The event is always passed on, so the buttons still get their normal Enter, Leave and click
    // handling.
    return QDialog::eventFilter(watched, event);
}

} // namespace members
