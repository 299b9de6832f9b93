/*
 * Builds the pending-receipts browser over the shared penda table: a member filter (code and name
 * edits, a picker and an "all members" button), a read-only grid with a navigator, the pending
 * balance, and buttons that open Tdlgpenda to add, edit or collect an entry. Every database step
 * goes through runSafely, so a failure shows a warning or nothing and the window stays usable.
 * Filtering by member sets a range on the table, and calculasaldo refreshes the balance after each
 * action. A collection is taken in a separate coba table that is handed to the dialog through
 * ponCobroEnCurso only while the dialog is open.
 */
#include "penabrw.h"

#include "billing/cobros.h"
#include "billing/forms/cobabrw.h"
#include "billing/forms/pendadlg.h"
#include "controls/asker.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/forms/windowlayout.h"
#include "core/routines.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "engine/values.h"
#include "core/datamodule/views.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <QVBoxLayout>

namespace billing {

namespace {

// Shown in nomcli whenever the filter code is 0; nuevoClick copies whatever nomcli holds into the
// new entry's Nomcli.
const QString kTodos = QStringLiteral("TODOS LOS SOCIOS");

// Every DbError caught by runSafely ends here as a warning box titled "Aviso".
void tellError(const engine::DbError &e)
{
    controls::Asker::instance().tell(e.message(), QStringLiteral("Aviso"), controls::Icon::Warning);
}

// Returns true only when f finishes; engine::Abort gives false with no message, engine::DbError
// gives false after tellError, and any other exception passes through to the caller.
template <class F>
bool runSafely(F &&f)
{
    try {
        f();
        return true;
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        tellError(e);
    }
    return false;
}

// The number a text starts with (0 when it starts with none).
qlonglong leadingNumber(const QString &text)
{
    // Only the leading run of digits counts: " 15abc" trims to "15abc" and gives 15, "abc" gives
    // an empty string and so 0, and a digit run too long for qlonglong also makes toLongLong
    // return 0.
    QString digits;
    for (const QChar c : text.trimmed()) {
        if (!c.isDigit())
            break;
        digits += c;
    }
    return digits.toLongLong();
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // With no focus policy a click does not take focus from the member edit or the grid, so
    // pressing a button never triggers codcli's focus-out check.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// t_ is the shared penda table that Tdlgpenda also edits; the VistaPropia made here belongs to
// this window and is released in closeEvent.
Tbrwpena::Tbrwpena(QWidget *parent) : QWidget(parent), t_(core::dm1->penda)
{
    // the table as this window found it, given back when the window goes
    new core::VistaPropia(t_, this);
    setObjectName(QStringLiteral("brwpena"));
    setWindowTitle(QStringLiteral("Cobros pendientes"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(6, 6, 6, 0);
    top->addWidget(new QLabel(QStringLiteral("Socio")));
    codcli = new QLineEdit(QStringLiteral("0"), this);
    codcli->setObjectName(QStringLiteral("codcli"));
    codcli->setMaximumWidth(80);
    nomcli = new QLineEdit(kTodos, this);
    nomcli->setObjectName(QStringLiteral("nomcli"));
    for (QLineEdit *e : {codcli, nomcli}) {
        e->setToolTip(QStringLiteral("Pulse F2 para consultar cliente"));
        // The filter catches F2 in both edits and codcli's focus-out, see eventFilter.
        e->installEventFilter(this);
    }
    bcliente = button(QStringLiteral("bcliente"), QStringLiteral("Consultar cliente"), this);
    btodos = button(QStringLiteral("btodos"), QStringLiteral("Todos los socios"), this);
    cobros = button(QStringLiteral("cobros"), QStringLiteral("Histórico de cobros"), this);
    bsalir = button(QStringLiteral("bsalir"), QStringLiteral("Salir"), this);
    top->addWidget(codcli);
    top->addWidget(nomcli, 1);
    for (QPushButton *b : {bcliente, btodos, cobros, bsalir})
        top->addWidget(b);
    lay->addLayout(top);

    DBGrid1 = new controls::DBGrid(QStringLiteral("DBGrid1"), this);
    DBGrid1->setDataSet(t_);
    DBGrid1->setColumns({{QStringLiteral("Fechafra"), QStringLiteral("Fecha"), 80},
                         {QStringLiteral("Factura"), QStringLiteral("Recibo"), 70},
                         {QStringLiteral("Cliente"), QStringLiteral("Socio"), 60},
                         {QStringLiteral("Nomcli"), QStringLiteral("Nombre"), 220},
                         {QStringLiteral("Vto"), QStringLiteral("Vencimiento"), 80},
                         {QStringLiteral("Total"), QStringLiteral("Importe"), 80},
                         {QStringLiteral("Pendiente"), QStringLiteral("Pendiente"), 80}});
    // The grid never edits: every change goes through Tdlgpenda via the buttons or the grid's key
    // and mouse signals.
    DBGrid1->setReadOnly(true);
    DBGrid1->setRowSelect(true);
    lay->addWidget(DBGrid1, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 0, 6, 6);
    bottom->addWidget(new QLabel(QStringLiteral("Saldo")));
    saldo = new QLabel(this);
    saldo->setObjectName(QStringLiteral("saldo"));
    saldo->setMinimumWidth(100);
    saldo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(saldo);
    bottom->addStretch(1);
    nuevo = button(QStringLiteral("nuevo"), QStringLiteral("Nuevo"), this);
    borrar = button(QStringLiteral("borrar"), QStringLiteral("Suprimir"), this);
    editar = button(QStringLiteral("editar"), QStringLiteral("Editar"), this);
    cobrar = button(QStringLiteral("cobrar"), QStringLiteral("Cobrar"), this);
    for (QPushButton *b : {nuevo, borrar, editar, cobrar})
        bottom->addWidget(b);
    navegador = new controls::DBNavigator(QStringLiteral("DBNavigator1"), this);
    navegador->setDataSet(t_);
    bottom->addWidget(navegador);
    lay->addLayout(bottom);

    connect(bcliente, &QPushButton::clicked, this, &Tbrwpena::bclienteClick);
    connect(btodos, &QPushButton::clicked, this, &Tbrwpena::btodosClick);
    connect(cobros, &QPushButton::clicked, this, &Tbrwpena::cobrosClick);
    connect(bsalir, &QPushButton::clicked, this, &QWidget::close);
    connect(nuevo, &QPushButton::clicked, this, &Tbrwpena::nuevoClick);
    connect(borrar, &QPushButton::clicked, this, &Tbrwpena::borrarClick);
    connect(editar, &QPushButton::clicked, this, &Tbrwpena::editarClick);
    connect(cobrar, &QPushButton::clicked, this, &Tbrwpena::cobrarClick);
    // Plus adds, minus deletes, and Enter or a double click edits, the same handlers as the
    // buttons.
    connect(DBGrid1, &controls::DBGrid::plusPressed, this, &Tbrwpena::nuevoClick);
    connect(DBGrid1, &controls::DBGrid::minusPressed, this, &Tbrwpena::borrarClick);
    connect(DBGrid1, &controls::DBGrid::enterPressed, this, &Tbrwpena::editarClick);
    connect(DBGrid1, &controls::DBGrid::recordDoubleClicked, this, &Tbrwpena::editarClick);
    resize(820, 480);
}

Tbrwpena::~Tbrwpena() = default;

void Tbrwpena::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The setup below runs on the first show only, so hiding and showing the window again keeps
    // its filter and position.
    if (shown_)
        return;
    shown_ = true;
    // The saved layout is applied before any data is loaded.
    core::restoreWindowLayout(this, DBGrid1);
    // Cancelling the range makes the list match codcli's starting value of 0, meaning every
    // member; a failure here still lets the balance be computed.
    runSafely([this] {
        t_->cancelRange();
        t_->first();
    });
    calculasaldo();
    codcli->setFocus();
}

void Tbrwpena::closeEvent(QCloseEvent *e)
{
    core::saveWindowLayout(this, DBGrid1);
    // the pending entries go back as found; the collections belong to their own window
    QWidget::closeEvent(e);
    core::VistaPropia::devolverDe(this);
}

bool Tbrwpena::eventFilter(QObject *watched, QEvent *event)
{
    // F2 in either edit opens the member picker and is consumed, so the edit never sees the key.
    if ((watched == codcli || watched == nomcli) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
        bclienteClick();
        return true;
    }
    if (watched == codcli && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus lost only because the window was deactivated or a popup opened does not count as
        // leaving the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            QPointer<Tbrwpena> self(this);
            // codcliExit runs after the focus change has finished, since it may show a message and
            // move focus back; the QPointer and visibility test skip it when the window was
            // destroyed or hidden meanwhile.
            QTimer::singleShot(0, this, [self] {
                if (self && self->isVisible())
                    self->codcliExit();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Tbrwpena::calculasaldo()
{
    // When saldoPendiente fails, s stays 0 and the label shows the zero balance in the same
    // format.
    double s = 0;
    // The total comes from the whole database and not from the table's current range, so filtering
    // by member leaves the figure unchanged.
    runSafely([&s] { s = saldoPendiente(core::dm1->database()); });
    saldo->setText(engine::formatNumber(s, QStringLiteral("##,##0.00")));
}

bool Tbrwpena::codcliExit()
{
    // The edit is normalised to its leading number: "15x" becomes 15 and is written back as "15".
    const qlonglong code = leadingNumber(codcli->text());
    // Code 0, including blank or non-numeric text, clears the filter and restores the "all
    // members" display.
    if (code == 0) {
        codcli->setText(QStringLiteral("0"));
        nomcli->setText(kTodos);
        runSafely([this] { t_->cancelRange(); });
        calculasaldo();
        return true;
    }
    QVariant nombre;
    // If the lookup throws, nombre stays invalid and the error message is followed by "Socio no
    // existe".
    runSafely([&] {
        nombre = core::dm1->database().lookupValue(QStringLiteral("alumnos.db"), {QStringLiteral("Codigo")},
                                                   {double(code)}, QStringLiteral("Nombre"));
    });
    if (!nombre.isValid()) {
        controls::Asker::instance().tell(QStringLiteral("Socio no existe"), QStringLiteral("Aviso"),
                                         controls::Icon::Warning);
        codcli->setFocus();
        return false;
    }
    codcli->setText(QString::number(code));
    nomcli->setText(nombre.toString());
    runSafely([this, code] {
        // The range is set on the index selected by the empty name, with the code as both bounds,
        // so code 15 lists the rows whose key is 15..15.
        t_->setIndexName(QString());
        t_->setRange({double(code)}, {double(code)});
        t_->first();
    });
    calculasaldo();
    return true;
}

void Tbrwpena::bclienteClick()
{
    // Reset so that a picker closed without a choice leaves 0 and nothing changes; a chosen member
    // is read back from core::selalumno.
    core::selalumno = 0;
    core::abrirventana(QStringLiteral("Tbrwalum1"), true);
    if (core::selalumno == 0) {
        codcli->setFocus();
        return;
    }
    codcli->setText(QString::number(qlonglong(core::selalumno)));
    // Goes through codcliExit so a picked member is looked up and filtered exactly as a typed one.
    codcliExit();
    DBGrid1->setFocus();
}

void Tbrwpena::btodosClick()
{
    runSafely([this] { t_->cancelRange(); });
    codcli->setText(QStringLiteral("0"));
    nomcli->setText(kTodos);
    calculasaldo();
}

// Repositions the cursor and reports whether there is a current entry; false on an empty list or
// an error, which stops edit, delete, collect and history.
bool Tbrwpena::entradaActual()
{
    bool hay = false;
    runSafely([&] {
        core::reposicionar(*t_);
        hay = !t_->isEmpty();
    });
    return hay;
}

void Tbrwpena::nuevoClick()
{
    const bool ok = runSafely([this] {
        t_->append();
        t_->field(QStringLiteral("Fechafra")).setValue(QDate::currentDate());
        t_->field(QStringLiteral("Cliente")).setValue(double(leadingNumber(codcli->text())));
        t_->field(QStringLiteral("Nomcli")).setValue(nomcli->text());
    });
    if (ok)
        core::abrirdialogo(QStringLiteral("Tdlgpenda"));
    calculasaldo();
    DBGrid1->setFocus();
}

void Tbrwpena::editarClick()
{
    if (!entradaActual())
        return;
    // The dialog opens only if the row went into edit mode.
    if (runSafely([this] { t_->edit(); }))
        core::abrirdialogo(QStringLiteral("Tdlgpenda"));
    calculasaldo();
    DBGrid1->setFocus();
}

void Tbrwpena::borrarClick()
{
    if (!entradaActual())
        return;
    // the receipt and its collections stay as they are
    runSafely([this] { core::borraFilaConfirmada(*t_); });
    calculasaldo();
}

void Tbrwpena::cobrarClick()
{
    if (!entradaActual())
        return;
    // the collection is taken in a table of its own: an open collections window keeps
    // listing its member's collections meanwhile
    std::unique_ptr<engine::Table> cobro;
    const bool ok = runSafely([&] {
        engine::Table *shared = core::dm1->coba;
        // A table of its own for the collection, given the shared table's error handlers so
        // failures are reported the same way.
        cobro = core::dm1->ownTable(QStringLiteral("coba"));
        cobro->onPostError = shared->onPostError;
        cobro->onEditError = shared->onEditError;
        cobro->onDeleteError = shared->onDeleteError;
        engine::Table *coba = cobro.get();
        coba->open();
        coba->append();
        // The collection is prefilled from the current entry: Cliente, Serie and Factura,
        // Descripcion to Concepto, Descripcion1..3 to Concepto1..3, the whole Pendiente as
        // Importe, and today's date.
        for (const char *f : {"Cliente", "Serie", "Factura"})
            coba->field(QLatin1String(f)).setValue(t_->field(QLatin1String(f)).value());
        coba->field(QStringLiteral("Concepto")).setValue(t_->field(QStringLiteral("Descripcion")).value());
        for (int i = 1; i <= 3; ++i)
            coba->field(QStringLiteral("Concepto%1").arg(i))
                .setValue(t_->field(QStringLiteral("Descripcion%1").arg(i)).value());
        coba->field(QStringLiteral("Importe")).setValue(t_->field(QStringLiteral("Pendiente")).value());
        coba->field(QStringLiteral("Fecha")).setValue(QDate::currentDate());
    });
    if (ok) {
        // The order matters: Tdlgpenda reads cobroEnCurso once in its constructor, so the table
        // must be set before the dialog is built and cleared afterwards so later dialogs use the
        // shared coba again; cobro itself is destroyed when this method returns.
        ponCobroEnCurso(cobro.get());
        core::abrirdialogo(QStringLiteral("Tdlgpenda"));
        ponCobroEnCurso(nullptr);
        // the windows on the collections list the one taken
        runSafely([] { core::dm1->coba->refresh(); });
    }
    calculasaldo();
    DBGrid1->setFocus();
}

void Tbrwpena::cobrosClick()
{
    if (!entradaActual())
        return;
    double socio = 0;
    QString nombre;
    const bool ok = runSafely([&] {
        // The member is taken from the current entry, not from the filter, so the history works in
        // the unfiltered list too.
        socio = t_->field(QStringLiteral("Cliente")).asFloat();
        nombre = t_->field(QStringLiteral("Nomcli")).asString();
        core::selalumno = socio;
    });
    if (!ok)
        return;
    // the window narrows the collections to the member itself, so that it gives them back whole
    core::abrirventana(QStringLiteral("Tbrwcoba"), false);
    // Non-modal open, so the window is looked up afterwards and told which member to show.
    if (auto *w = qobject_cast<Tbrwcoba *>(core::ventanaAbierta(QStringLiteral("Tbrwcoba"))))
        w->mostrarSocio(socio, nombre);
}

} // namespace billing
