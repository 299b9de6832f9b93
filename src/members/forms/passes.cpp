/*
 * Builds the pass-definition browser and dialog, and the access window that records a member's
 * visit against one of the member's passes. The access window is entered through abrir, which
 * appends an accesog row stamped with today's date and time before the dialog opens. Entering a
 * member runs the lookup, which loads the photo, narrows lalu_ to that member's passes and drops
 * an earlier choice. A pass is chosen from the grid (masClick), the picker (bbonoClick) or the
 * typed code (vbonoExit). The global core::selbono holds the chosen code, with zero meaning none,
 * and closeRecord passes whether it is set to registrarAcceso.
 */
#include "passes.h"

#include "fotobox.h"
#include "formkit.h"
#include "controls/dbdateedit.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "controls/dbtext.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "engine/table.h"
#include "members/memberrules.h"
#include "members/passrules.h"

#include <QApplication>
#include <QDate>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QTabWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace members {

namespace {

core::BrowseSetup bonosSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Bonos");
    // The table stays null while the data module does not exist yet, so the setup can be built
    // before dm1 is created.
    s.table = core::dm1 ? core::dm1->bonos : nullptr;
    s.keyField = QStringLiteral("Codigo");
    s.numericKey = true;
    s.indexItems = {QStringLiteral("Código"), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Código"), 70},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 260},
                 {QStringLiteral("Pvp"), QStringLiteral("Pvp"), 90}};
    s.dialogClass = QStringLiteral("Tdlgbonos");
    // The browser writes the picked code into core::selbono, which bbonoClick reads after the
    // picker returns.
    s.pickedNumber = &core::selbono;
    // above every pass members hold, so a new definition never takes over their uses
    s.nextCode = [] { return proponerCodigoBono(core::dm1->database()); };
    return s;
}

// True when the widget now holding the focus is named "cancelar", so leaving an edit by going to
// the cancel button runs no check.
bool focoEnCancelar()
{
    const QWidget *f = QApplication::focusWidget();
    return f && f->objectName() == QLatin1String("cancelar");
}

// Runs `check` once the focus has settled after the edit was left.
void alSalir(QDialog *owner, controls::DBEdit *edit, std::function<void()> check)
{
    QObject::connect(edit, &controls::DBEdit::exited, owner, [owner, check] {
        // The QPointer turns null if the dialog is destroyed before the queued call runs, so the
        // check never touches a deleted window.
        QPointer<QDialog> o(owner);
        // A zero-delay timer runs after the focus change has finished, so focusWidget already
        // names the widget the user went to and not the edit being left.
        QTimer::singleShot(0, owner, [o, check] {
            // The check is skipped when the dialog has been hidden in the meantime or when the
            // focus went to cancel.
            if (o && o->isVisible() && !focoEnCancelar())
                check();
        });
    });
}

} // namespace

// ---------------------------------------------------------------- pass definitions

Tbrwbonos::Tbrwbonos(QWidget *parent) : core::Twndbrowers(bonosSetup(), parent)
{
    setObjectName(QStringLiteral("brwbonos"));
}

Tdlgbonos::Tdlgbonos(QWidget *parent) : core::TWndDatos(core::dm1->bonos, parent)
{
    setWindowTitle(QStringLiteral("Bonos"));
    engine::Table *b = core::dm1->bonos;
    auto *vcodigo = dbEdit(this, QStringLiteral("vcodigo"), b, QStringLiteral("Codigo"));
    auto *vnombre = dbEdit(this, QStringLiteral("vnombre"), b, QStringLiteral("Nombre"), true);
    auto *vunidades = dbEdit(this, QStringLiteral("vunidades"), b, QStringLiteral("Unidades"));
    auto *vpvp = dbEdit(this, QStringLiteral("vpvp"), b, QStringLiteral("Pvp"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Codigo"), vcodigo);
    form->addRow(QStringLiteral("Nombre"), vnombre);
    form->addRow(QStringLiteral("Cantidad"), vunidades);
    form->addRow(QStringLiteral("Pvp/Unidad"), vpvp);
    body()->addLayout(form);
    // The code is the key edit, and the name is where a refused close puts the focus.
    setKeyEdit(vcodigo, true);
    setNameEdit(vnombre);
    // the quantity and the price check the code too
    for (controls::DBEdit *e : {vunidades, vpvp})
        alSalir(this, e, [this] { checkKey(); });
    setTabOrder(vcodigo, vnombre);
    setTabOrder(vnombre, vunidades);
    setTabOrder(vunidades, vpvp);
}

// ---------------------------------------------------------------- access window

Tdlgaccesobonos::Tdlgaccesobonos(QWidget *parent) : core::TWndDatos(core::dm1->accesog, parent)
{
    setWindowTitle(QStringLiteral("Acceso clientes bonos"));
    engine::Table *a = core::dm1->accesog;
    // the passes of the member entered, by the member's code (the member table is not
    // moved for it, so an open member browser keeps its view); closed (an empty grid) until
    // a member is entered
    lalu_ = core::dm1->ownTable(QStringLiteral("lsocbon"));
    // Any pass picked in an earlier window is forgotten, so no choice counts for this visit until
    // one is made here.
    core::selbono = 0;

    valumno_ = dbEdit(this, QStringLiteral("valumno"), a, QStringLiteral("Socio"));
    auto *balu = pickButton(QStringLiteral("balu"));
    auto *nomcli = new controls::DBText(QStringLiteral("nomcli"), this);
    nomcli->bind(a, QStringLiteral("nomcli"));
    auto *vfecha = new controls::DBDateEdit(QStringLiteral("vfecha"), this);
    vfecha->bind(a, QStringLiteral("Fecha"));
    vbono_ = dbEdit(this, QStringLiteral("vbono"), a, QStringLiteral("Bono"));
    auto *bbono = pickButton(QStringLiteral("bbono"));

    auto *top = new QHBoxLayout;
    auto *form = new QFormLayout;
    auto *socio = new QHBoxLayout;
    socio->addWidget(valumno_);
    socio->addWidget(balu);
    socio->addWidget(nomcli, 1);
    form->addRow(QStringLiteral("Socio"), socio);
    form->addRow(QStringLiteral("Fecha"), vfecha);
    auto *bono = new QHBoxLayout;
    bono->addWidget(vbono_);
    bono->addWidget(bbono);
    bono->addStretch();
    form->addRow(QStringLiteral("Bono"), bono);
    top->addLayout(form, 1);
    foto_ = new FotoBox(QStringLiteral("foto"), this);
    foto_->setFixedSize(200, 150);
    top->addWidget(foto_);
    body()->addLayout(top);

    auto *pages = new QTabWidget(this);
    auto *page = new QWidget;
    auto *pl = new QVBoxLayout(page);
    grid_ = new controls::DBGrid(QStringLiteral("DBGrid1"), page);
    grid_->setDataSet(lalu_.get());
    grid_->setColumns({{QStringLiteral("Codigob"), QStringLiteral("Bono"), 60},
                       {QStringLiteral("nomdes"), QStringLiteral("Descripción"), 240},
                       {QStringLiteral("Max"), QStringLiteral("Max"), 60},
                       {QStringLiteral("Utilizado"), QStringLiteral("Utilizado"), 70}});
    grid_->setReadOnly(true);
    grid_->setRowSelect(true);
    grid_->setMinimumWidth(grid_->columnsWidth()); // the uses made shown whole, beside the uses allowed
    pl->addWidget(grid_, 1);
    auto *bar = new QHBoxLayout;
    auto *nav = new controls::DBNavigator(QStringLiteral("nav"), page);
    nav->setVisibleButtons({controls::DBNavigator::First, controls::DBNavigator::Prior, controls::DBNavigator::Next,
                            controls::DBNavigator::Last});
    nav->setDataSet(lalu_.get());
    auto *mas = barButton(page, QStringLiteral("mas"), QStringLiteral("Seleccionar bono en cuso"));
    bar->addWidget(nav);
    bar->addStretch();
    bar->addWidget(mas);
    pl->addLayout(bar);
    pages->addTab(page, QStringLiteral(" Bonos "));
    body()->addWidget(pages, 1);

    Lookup ls;
    ls.edit = valumno_;
    ls.field = QStringLiteral("Socio");
    ls.lookupTable = core::dm1->alumnos;
    ls.lookupKey = QStringLiteral("Codigo");
    ls.message = QStringLiteral("Socio no existe");
    ls.blankIsZero = true; // 0 and empty are looked up, and not found
    ls.pickerClass = QStringLiteral("Tbrwalum1");
    ls.pickedNumber = &core::selalumno;
    ls.button = balu;
    // The found member row goes to socioEncontrado, which fills the photo, the pass grid and the
    // bar code.
    ls.onFound = [this](engine::DataSet &socio) { socioEncontrado(socio); };
    addLookup(ls);
    setNameEdit(valumno_); // a refused close puts the focus on the member
    // Leaving the pass edit runs the three checks of vbonoExit, deferred and skipped on cancel as
    // alSalir does.
    alSalir(this, vbono_, [this] { vbonoExit(); });
    connect(bbono, &QPushButton::clicked, this, &Tdlgaccesobonos::bbonoClick);
    connect(mas, &QPushButton::clicked, this, &Tdlgaccesobonos::masClick);
    connect(grid_, &controls::DBGrid::recordDoubleClicked, this, &Tdlgaccesobonos::masClick);
    // The filter sees the grid's focus-in events, and eventFilter resets the choice on them.
    grid_->installEventFilter(this);
    setTabOrder(valumno_, vfecha);
    setTabOrder(vfecha, vbono_);
    setTabOrder(vbono_, grid_);
    resize(640, 480);
    valumno_->setFocus(); // the window opens on the member code
}

Tdlgaccesobonos::~Tdlgaccesobonos() = default;

// The append runs inside runSafely, so if it fails the dialog is never opened and Rejected is
// returned. Otherwise the result is that of the opened dialog.
int Tdlgaccesobonos::abrir()
{
    engine::Table *a = core::dm1->accesog;
    if (!runSafely([a] {
            a->append();
            a->field(QStringLiteral("Fecha")).setValue(QDate::currentDate());
            a->field(QStringLiteral("Hora")).setValue(QTime::currentTime());
        }))
        return QDialog::Rejected;
    return core::abrirdialogo(QStringLiteral("Tdlgaccesobonos"));
}

bool Tdlgaccesobonos::eventFilter(QObject *watched, QEvent *event)
{
    // entering the grid starts a new choice; the focus coming back from a message (the
    // one that confirmed the pass chosen) or from another window is no entry
    if (watched == grid_ && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Only focus that arrives from a window switch or a popup keeps the choice. Tab, click and
        // other reasons clear core::selbono.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            core::selbono = 0;
    }
    // The event is always handed on, so this filter never swallows it.
    return core::TWndDatos::eventFilter(watched, event);
}

void Tdlgaccesobonos::socioEncontrado(engine::DataSet &al)
{
    engine::Table *a = table();
    // The member code is kept as a double, as the range key and as socio_.
    const double code = al.field(QStringLiteral("Codigo")).asFloat();
    // The photo is loaded before the pass query, so it shows even when the query fails.
    cargarFoto(al.field(QStringLiteral("Photo")).asString());
    runSafely([&] {
        if (!lalu_->active())
            lalu_->open();
        // Both ends of the range are the same code, so lalu_ holds just the passes of this member,
        // and refresh shows them.
        lalu_->setRange({code}, {code});
        lalu_->refresh();
        // Barras is copied only while the access row is in edit, because a field cannot take a
        // value otherwise.
        if (a->editing())
            a->field(QStringLiteral("Barras")).setValue(al.field(QStringLiteral("Barra")).value());
    });
    // another member: a pass chosen for the previous one no longer counts
    if (code != socio_ && socio_ >= 0)
        limpiarEleccion();
    socio_ = code;
}

// The Bono field is zeroed only when a pass had been chosen and the row is in edit, while
// core::selbono is always zeroed.
void Tdlgaccesobonos::limpiarEleccion()
{
    engine::Table *a = table();
    if (core::selbono != 0 && a->editing())
        a->field(QStringLiteral("Bono")).setValue(0.0);
    core::selbono = 0;
}

void Tdlgaccesobonos::cargarFoto(const QString &photo)
{
    // The previous member's picture is cleared first, so it never stays on screen for a member
    // without a photo.
    foto_->clearPicture();
    // A blank photo name leaves the box empty with no warning. Only a name that cannot be resolved
    // or loaded gives the error message.
    if (photo.trimmed().isEmpty())
        return;
    const QString file = ficheroFoto(core::dirfotosoc, photo);
    if (file.isEmpty() || !foto_->loadFile(file)) {
        avisar(QStringLiteral(" Error cargando imagen "));
        return;
    }
    foto_->fit();
}

// All three ways of choosing end here, setting both the global choice and, while the row is in
// edit, the row's Bono field.
void Tdlgaccesobonos::elegir(double bono)
{
    core::selbono = bono;
    engine::Table *a = table();
    if (a->editing())
        a->field(QStringLiteral("Bono")).setValue(bono);
}

void Tdlgaccesobonos::masClick()
{
    // quedan stays false when the grid is closed or empty or the read fails, which takes the
    // "completed" path below.
    bool quedan = false;
    double bono = 0;
    runSafely([&] {
        if (!lalu_->active() || lalu_->isEmpty())
            return;
        // A pass has uses left only while Max is above Utilizado. For example, Max 10 with
        // Utilizado 7 is chosen, and Max 10 with Utilizado 10 is refused.
        quedan = lalu_->field(QStringLiteral("Max")).asFloat() > lalu_->field(QStringLiteral("Utilizado")).asFloat();
        bono = lalu_->field(QStringLiteral("Codigob")).asFloat();
    });
    if (!quedan) {
        core::selbono = 0;
        avisar(QStringLiteral(" Bono completado. Debe adquirir otro "));
        valumno_->setFocus();
        return;
    }
    elegir(bono);
    // The code is shown as a whole number, with any fraction dropped.
    avisar(QStringLiteral(" Bono seleccionado ") + QString::number(qint64(bono)));
}

void Tdlgaccesobonos::bbonoClick()
{
    // Zeroing before the picker opens means a nonzero value afterwards can only come from a pick
    // made in it.
    core::selbono = 0;
    core::abrirventana(QStringLiteral("Tbrwbonos"), true);
    if (core::selbono != 0)
        elegir(core::dm1->bonos->field(QStringLiteral("Codigo")).asFloat());
    vbono_->setFocus();
}

bool Tdlgaccesobonos::vbonoExit()
{
    engine::Table *a = table();
    const double socio = a->field(QStringLiteral("Socio")).asFloat();
    const double bono = a->field(QStringLiteral("Bono")).asFloat();
    EstadoBono estado = EstadoBono::NoExiste;
    // A failed query returns false without choosing, leaving the choice as it was.
    if (!runSafely([&] { estado = comprobarBono(core::dm1->database(), socio, bono); }))
        return false;
    // Every state other than Valido shows its message and puts the focus back on the pass, so the
    // user can correct it.
    if (estado != EstadoBono::Valido) {
        avisar(mensajeBono(estado));
        vbono_->setFocus();
        return false;
    }
    // a pass that passes its checks is chosen, as from the grid or the picker
    core::selbono = bono;
    if (core::pulsoenter)
        grid_->setFocus(Qt::TabFocusReason);
    return true;
}

bool Tdlgaccesobonos::closeRecord(int r)
{
    // Cancel and other results go to the shared end of edit, without recording a use.
    if (r != QDialog::Accepted)
        return core::terminaedicion(r, *table());
    // An empty reason means the access was recorded. The flag tells registrarAcceso whether a pass
    // was chosen.
    const QString reason = registrarAcceso(core::dm1->database(), *table(), core::selbono != 0);
    if (reason.isEmpty()) {
        runSafely([this] {
            // The refresh shows the Utilizado count after the new use.
            if (lalu_->active())
                lalu_->refresh();
        });
        return true;
    }
    // The reason "-" refuses the close without a message, and any other text is shown to the user.
    if (reason != QLatin1String("-"))
        avisar(reason);
    valumno_->setFocus();
    // Returning false keeps the window open, with the focus on the member.
    return false;
}

} // namespace members
