/*
 * Browses members' cash receipts on the data module's pena table. A receipt can be sought by
 * number or the list narrowed to one member, and the current receipt can be edited, deleted,
 * previewed, printed or e-mailed. A VistaPropia keeps the view the window found and gives it back
 * on close. The first showEvent picks the Recibo index and then attaches the grid and navigator
 * once. closeEvent detaches them before the view is given back. The combo switches between index
 * serfac, searched by receipt number, and index pencli, ranged to one member. Printing and e-mail
 * narrow the table to one receipt by its full key, then restore a view and find the receipt again.
 * Database steps go through seguro, which shows errors and passes Abort quietly.
 */
#include "billing/forms/recibrw.h"

#include "billing/suprimirrecibo.h"
#include "controls/asker.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "controls/toolbutton.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/reserva.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/forms/maildocument.h"
#include "core/routines.h"
#include "engine/table.h"
#include "engine/transaction.h"
#include "members/forms/formkit.h"
#include "reports/layouts/storedlayouts.h"
#include "reports/dialogs/reportrun.h"
#include "reports/engine/model.h"
#include "core/datamodule/views.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace billing {

namespace {

// The name box shows this text while no member restricts the list.
const QString kTodos = QStringLiteral("TODOS LOS SOCIOS");

// The whole number a box holds (0 when it holds none).
double numeroTecleado(const QString &text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok ? double(n) : 0;
}

void avisoError(const QString &text)
{
    controls::Asker::instance().tell(text, QStringLiteral("Error"), controls::Icon::Critical);
}

// Runs a database step; a failure is told and gives false.
template <class F> bool seguro(F f)
{
    // Only DbError and Abort are caught. Both give false, and only DbError is shown. Any other
    // exception goes on to the caller.
    try {
        f();
        return true;
    } catch (const engine::DbError &e) {
        avisoError(e.message());
    } catch (const engine::Abort &) {
    }
    return false;
}

} // namespace

Tbrwreci::Tbrwreci(QWidget *parent) : QWidget(parent), t_(core::dm1->pena)
{
    // the table as this window found it, given back when the window goes
    new core::VistaPropia(t_, this);
    setObjectName(QStringLiteral("Tbrwreci"));
    setWindowTitle(QStringLiteral("Recibos de socios - Efectivo"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);

    auto *tb = new QToolBar(this);
    auto *borrar = controls::addToolButton(tb, QStringLiteral("borrar"), QStringLiteral("Suprimir"), QStringLiteral("Suprimir"));
    auto *editar = controls::addToolButton(tb, QStringLiteral("editar"), QStringLiteral("Editar"), QStringLiteral("Editar"));
    recibo_ = controls::addToolButton(tb, QStringLiteral("recibo"), QStringLiteral("Visualizar recibo"),
                                      QStringLiteral("Visualizar recibo"));
    auto *imprimir = controls::addToolButton(tb, QStringLiteral("imprimir"), QStringLiteral("Imprimir recibo"),
                                             QStringLiteral("Imprimir recibo"));
    bemail_ = controls::addToolButton(tb, QStringLiteral("bemail"), QStringLiteral("Enviar recibo por email"),
                                      QStringLiteral("Enviar recibo por email"));
    nav_ = new controls::DBNavigator(QStringLiteral("dbnav"), tb);
    nav_->setVisibleButtons({controls::DBNavigator::First, controls::DBNavigator::Prior, controls::DBNavigator::Next,
                             controls::DBNavigator::Last});
    tb->addWidget(nav_);
    lay->addWidget(tb);

    auto *bar = new QWidget(this);
    auto *bl = new QHBoxLayout(bar);
    indice_ = new QComboBox(bar);
    indice_->setObjectName(QStringLiteral("indice"));
    indice_->addItems({QStringLiteral("Recibo"), QStringLiteral("Socio")});
    mserie_ = new QLineEdit(QStringLiteral("A"), bar);
    mserie_->setObjectName(QStringLiteral("mserie"));
    // The series is fixed at "A", and mremesaExit seeks receipts of that series only.
    mserie_->setEnabled(false);
    mserie_->setMaximumWidth(30);
    mremesa_ = new QLineEdit(QStringLiteral("0"), bar);
    mremesa_->setObjectName(QStringLiteral("mremesa"));
    // Seven characters allow receipt and member numbers up to 9999999.
    mremesa_->setMaxLength(7);
    mremesa_->setMaximumWidth(80);
    codcli_ = new QLineEdit(QStringLiteral("0"), bar);
    codcli_->setObjectName(QStringLiteral("codcli"));
    codcli_->setMaxLength(7);
    codcli_->setMaximumWidth(80);
    codcli_->setToolTip(QStringLiteral("Pulse F2 para consultar cliente"));
    nomcli_ = new QLineEdit(kTodos, bar);
    nomcli_->setObjectName(QStringLiteral("nomcli"));
    nomcli_->setReadOnly(true);
    bcliente_ = members::barButton(bar, QStringLiteral("bcliente"), QStringLiteral("Consultar socio"));
    btodos_ = members::barButton(bar, QStringLiteral("btodos"), QStringLiteral("Todos los clientes"));
    bl->addWidget(indice_);
    bl->addWidget(mserie_);
    bl->addWidget(new QLabel(QStringLiteral("Recibo"), bar));
    bl->addWidget(mremesa_);
    bl->addWidget(new QLabel(QStringLiteral("Socio"), bar));
    bl->addWidget(codcli_);
    bl->addWidget(nomcli_, 1);
    bl->addWidget(bcliente_);
    bl->addWidget(btodos_);
    lay->addWidget(bar);

    // the grid and the navigator take the table once its view is set (see showEvent)
    grid_ = new controls::DBGrid(QStringLiteral("dbgrid1"), this);
    grid_->setColumns({{QStringLiteral("Serie"), QStringLiteral("S"), 30},
                       {QStringLiteral("Factura"), QStringLiteral("Recibo"), 80},
                       {QStringLiteral("Fechafra"), QStringLiteral("Fecha"), 90},
                       {QStringLiteral("Cliente"), QStringLiteral("Socio"), 70},
                       {QStringLiteral("Nomcli"), QStringLiteral("Nombre"), 220},
                       {QStringLiteral("Descripcion"), QStringLiteral("Concepto"), 220},
                       {QStringLiteral("Total"), QStringLiteral("Total"), 80}});
    grid_->setReadOnly(true);
    grid_->setRowSelect(true);
    lay->addWidget(grid_, 1);

    // The preview window and the e-mail dialog belong to other screens: their buttons work
    // once those are in the program.
    recibo_->setEnabled(core::hasDialog(QStringLiteral("Tverrecibodlg")));
    bemail_->setEnabled(core::hasMailDialog());

    // activated fires only on the user's choice. showEvent sets the index and calls indiceClick
    // itself.
    connect(indice_, &QComboBox::activated, this, [this] { indiceClick(); });
    connect(borrar, &QToolButton::clicked, this, &Tbrwreci::borrarClick);
    connect(editar, &QToolButton::clicked, this, &Tbrwreci::editarClick);
    connect(recibo_, &QToolButton::clicked, this, &Tbrwreci::reciboClick);
    connect(imprimir, &QToolButton::clicked, this, &Tbrwreci::imprimirClick);
    connect(bemail_, &QToolButton::clicked, this, &Tbrwreci::bemailClick);
    connect(bcliente_, &QPushButton::clicked, this, &Tbrwreci::bclienteClick);
    connect(btodos_, &QPushButton::clicked, this, &Tbrwreci::btodosClick);
    connect(grid_, &controls::DBGrid::recordDoubleClicked, this, &Tbrwreci::editarClick);
    connect(grid_, &controls::DBGrid::enterPressed, this, &Tbrwreci::editarClick);
    // The minus key in the grid deletes, as the Suprimir button does.
    connect(grid_, &controls::DBGrid::minusPressed, this, &Tbrwreci::borrarClick);
    // Enter moves focus to the grid. The focus-out that follows runs the search or the member
    // check.
    connect(mremesa_, &QLineEdit::returnPressed, this, [this] { grid_->setFocus(Qt::TabFocusReason); });
    connect(codcli_, &QLineEdit::returnPressed, this, [this] { grid_->setFocus(Qt::TabFocusReason); });
    // F2 on the code or name boxes opens the member browser. Focus leaving the code or receipt
    // boxes runs their exit checks.
    for (QWidget *w : {static_cast<QWidget *>(mremesa_), static_cast<QWidget *>(codcli_),
                       static_cast<QWidget *>(nomcli_)})
        w->installEventFilter(this);
    resize(820, 480);
}

void Tbrwreci::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Setup runs only on the first showing after a close, since closeEvent clears shown_.
    if (shown_)
        return;
    shown_ = true;
    // The window always starts in the Recibo index with both boxes reset.
    indice_->setCurrentIndex(0);
    indiceClick();
    seguro([this] { t_->first(); });
    // Attached to a view already set, the grid counts its rows (for the scroll bar) once,
    // rather than once for each step that sets the view.
    grid_->setDataSet(t_);
    nav_->setDataSet(t_);
    grid_->setFocus();
}

void Tbrwreci::closeEvent(QCloseEvent *e)
{
    // nothing here shows the table any more: putting it back counts nothing
    grid_->setDataSet(nullptr);
    nav_->setDataSet(nullptr);
    // Resetting shown_ means a window shown again sets its view up and reattaches the grid.
    shown_ = false;
    QWidget::closeEvent(e);
    core::VistaPropia::devolverDe(this);
}

bool Tbrwreci::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == codcli_ || watched == nomcli_) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2) {
        bclienteClick();
        return true;
    }
    if ((watched == codcli_ || watched == mremesa_) && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus lost to another window or a popup is not an exit. The check waits one event-loop
        // turn, and QPointer skips it if the window is gone.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            QPointer<Tbrwreci> self(this);
            const bool socio = watched == codcli_;
            QTimer::singleShot(0, this, [self, socio] {
                if (self)
                    socio ? self->codcliExit() : self->mremesaExit();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Tbrwreci::indiceClick()
{
    codcli_->setEnabled(false);
    nomcli_->setEnabled(false);
    bcliente_->setEnabled(false);
    codcli_->setText(QStringLiteral("0"));
    nomcli_->setText(kTodos);
    mremesa_->setText(QStringLiteral("0"));
    mremesa_->setEnabled(false);
    if (indice_->currentIndex() == 0) {
        // Recibo uses serfac, the key that mremesaExit searches by series and number. Socio uses
        // pencli, whose first part soloSocio ranges on.
        seguro([this] { t_->setIndexName(QStringLiteral("serfac")); });
        mremesa_->setEnabled(true);
        mremesa_->setFocus();
    } else {
        seguro([this] { t_->setIndexName(QStringLiteral("pencli")); });
        codcli_->setEnabled(true);
        nomcli_->setEnabled(true);
        bcliente_->setEnabled(true);
        codcli_->setFocus();
    }
}

void Tbrwreci::mremesaExit()
{
    // A number seeks series and number in serfac. A 0 or an empty box drops any range instead.
    const double numero = numeroTecleado(mremesa_->text());
    seguro([&] {
        if (numero != 0)
            t_->findKey({mserie_->text(), numero}); // none: the grid stays where it was
        else
            t_->cancelRange();
    });
    grid_->setFocus();
}

void Tbrwreci::mostrarSocio(double codigo, const QString &nombre)
{
    codcli_->setText(QString::number(qint64(codigo)));
    nomcli_->setText(nombre);
}

// This is used only with the Socio index, so the range on pencli's first part keeps one member's
// receipts: code 42 gives 42 to 42.
void Tbrwreci::soloSocio(double codigo)
{
    seguro([&] {
        t_->setRange({codigo}, {codigo});
        t_->first();
    });
    grid_->setFocus();
}

void Tbrwreci::codcliExit()
{
    // A deferred check arriving after the switch to Recibo is ignored.
    if (!codcli_->isEnabled())
        return;
    const double codigo = numeroTecleado(codcli_->text());
    // Code 0 or an empty box shows every member again.
    if (codigo == 0) {
        nomcli_->setText(kTodos);
        seguro([this] { t_->cancelRange(); });
        grid_->setFocus();
        return;
    }
    core::FilaBuscada socio;
    // A database error is shown and leaves socio empty, so "Socio inexistente" follows it.
    seguro([&] { socio = core::buscaFila(*core::dm1->alumnos, QStringLiteral("Codigo"), codigo); });
    if (!socio) {
        controls::Asker::instance().tell(QStringLiteral("Socio inexistente"), QStringLiteral("Aviso"),
                                         controls::Icon::Warning);
        codcli_->setFocus();
        return;
    }
    mostrarSocio(codigo, socio.field(QStringLiteral("Nombre")).asString());
    soloSocio(codigo);
}

void Tbrwreci::bclienteClick()
{
    core::selalumno = 0;
    core::abrirventana(QStringLiteral("Tbrwalum1"), true);
    // Nothing picked: the list keeps its current range.
    if (core::selalumno == 0) {
        codcli_->setFocus();
        return;
    }
    engine::Table *alumnos = core::dm1->alumnos;
    mostrarSocio(alumnos->field(QStringLiteral("Codigo")).asFloat(), alumnos->field(QStringLiteral("Nombre")).asString());
    soloSocio(core::selalumno);
}

void Tbrwreci::btodosClick()
{
    // Only the range is dropped. The index and the enabled boxes stay, so a new code can still be
    // typed.
    seguro([this] { t_->cancelRange(); });
    codcli_->setText(QStringLiteral("0"));
    nomcli_->setText(kTodos);
}

bool Tbrwreci::enRecibo()
{
    // The table is first moved back to its current row. There is a receipt only when the table is
    // not empty and not past its end, and an error counts as none.
    bool ok = false;
    seguro([&] {
        core::reposicionar(*t_);
        ok = !t_->eof() && !t_->isEmpty();
    });
    return ok;
}

void Tbrwreci::editarClick()
{
    // Only receipts with something still pending are edited. A paid one is ignored without a word.
    if (!enRecibo() || t_->field(QStringLiteral("Pendiente")).asFloat() == 0)
        return;
    if (!seguro([this] { t_->edit(); }))
        return;
    // Tdlgreci opens on a table already in edit. If it closes leaving the edit open, that edit is
    // cancelled here, so the browser never stays in edit mode.
    core::abrirdialogo(QStringLiteral("Tdlgreci"));
    if (t_->editing())
        seguro([this] { t_->cancel(); });
}

void Tbrwreci::reciboClick()
{
    if (enRecibo() && core::hasDialog(QStringLiteral("Tverrecibodlg")))
        core::abrirdialogo(QStringLiteral("Tverrecibodlg"));
}

void Tbrwreci::borrarClick()
{
    if (!enRecibo())
        return;
    // the receipt chosen, named before the question: another member's or customer's
    // receipt may have the same series and number
    const ReciboElegido elegido = reciboElegido(*t_);
    qint64 fila = 0;
    // The row id is read before the question, so that the refresh afterwards can drop that row.
    if (!seguro([&] { fila = t_->currentRid(); }) || !core::confirmaborrar())
        return;
    try {
        // The reservation names the deletion: series "A " and number 123.0 give "el borrado del
        // recibo A 123". suprimirRecibo runs inside it.
        core::enReserva(core::dm1->database(),
                        core::Reserva{QStringLiteral("el borrado del recibo %1 %2")
                                          .arg(elegido.serie.trimmed())
                                          .arg(qint64(elegido.factura)),
                                      {},
                                      {}},
                        [&] { suprimirRecibo(*core::dm1, elegido); });
    } catch (const engine::DbError &e) {
        // A failed deletion leaves the grid as it was.
        avisoError(engine::failureText(QStringLiteral("Error al borrar recibo"), e));
        return;
    }
    // only the row deleted leaves the grid: the others and their places stay as read
    seguro([&] { t_->refresh(QSet<qint64>{fila}); });
}

void Tbrwreci::soloElRecibo(const ReciboElegido &r)
{
    // by its whole key: a customer's invoice may have a receivable of the same number
    t_->setIndexName(QString());
    // The same series, number and autonum at both ends keep exactly that one receipt.
    t_->setRange({r.serie, r.factura, r.autonum}, {r.serie, r.factura, r.autonum});
    t_->first();
}

void Tbrwreci::alRecibo(const ReciboElegido &r)
{
    // locate finds the receipt by its three fields in whatever index is current.
    t_->locate({QStringLiteral("Serie"), QStringLiteral("Factura"), QStringLiteral("Autonum")},
               {r.serie, r.factura, r.autonum});
}

void Tbrwreci::imprimirClick()
{
    if (!enRecibo())
        return;
    // Printing switches the window to the Recibo index, which drops any member restriction shown.
    indice_->setCurrentIndex(0);
    indiceClick();
    const ReciboElegido elegido = reciboElegido(*t_);
    const double cliente = elegido.cliente;
    seguro([&] {
        const QString layout = core::dm1->params->field(QStringLiteral("Precibo")).asString().trimmed();
        soloElRecibo(elegido);
        // localiza moves alumnos to the receipt's member. With no layout named, or no such member,
        // nothing is printed and nothing is told.
        if (!layout.isEmpty() && core::localiza(*core::dm1->alumnos, QStringLiteral("Codigo"), cliente)) {
            reports::StoredLayoutOptions o;
            // the preview setting is read again for every receipt
            o.settings = reports::currentPrintSettings(reports::PaperRule::Designed, reports::RunRule::PerSetting,
                                                       core::impfacturas, true);
            QString error;
            if (!reports::runStoredLayout(layout, o, this, &error))
                avisoError(error);
        }
    });
    // This runs even when printing failed, since it is a separate seguro: the whole table in
    // serfac, on the receipt printed.
    seguro([&] {
        t_->cancelRange();
        t_->setIndexName(QStringLiteral("serfac"));
        alRecibo(elegido);
    });
}

void Tbrwreci::bemailClick()
{
    if (!enRecibo() || !core::hasMailDialog())
        return;
    const ReciboElegido elegido = reciboElegido(*t_);
    const double cliente = elegido.cliente;
    const QString numero = QString::number(qint64(elegido.factura));
    QString para;
    core::FilaBuscada socio;
    seguro([&] { socio = core::buscaFila(*core::dm1->alumnos, QStringLiteral("Codigo"), cliente); });
    // With no member found, the address stays empty and a warning is shown. The PDF is still made
    // and the mail dialog still opens.
    if (socio)
        para = socio.field(QStringLiteral("EMAIL")).asString();
    else // never another member's address
        controls::Asker::instance().tell(QStringLiteral("Cliente no existe"), QStringLiteral("Aviso"),
                                         controls::Icon::Warning);
    QString pdf;
    // The current index is kept so that the view can be restored after the one-receipt export.
    const QString indice = t_->indexName();
    seguro([&] {
        // the PDF holds this one receipt, as printing does
        soloElRecibo(elegido);
        const QString layout = core::dm1->params->field(QStringLiteral("Precibo")).asString().trimmed();
        try {
            // A report error is shown and leaves pdf empty, so nothing is sent.
            pdf = reports::exportStoredLayoutPdf(layout, numero + QStringLiteral(".pdf"), false);
        } catch (const reports::ReportError &e) {
            avisoError(e.message());
        }
    });
    // back to the view the window showed
    seguro([&] {
        t_->cancelRange();
        t_->setIndexName(indice);
        const double codigo = numeroTecleado(codcli_->text());
        // The member range comes back only in the Socio index with a nonzero code in the box.
        if (indice_->currentIndex() == 1 && codigo != 0)
            t_->setRange({codigo}, {codigo});
        alRecibo(elegido);
    });
    if (pdf.isEmpty())
        return;
    engine::Table *params = core::dm1->params;
    // The message uses the document kind Recibo and the receipt number. It carries the parameters'
    // EMAIL and NOMBRE, the member's address and the PDF's path.
    core::enviarPorEmail(core::mensajeDocumento(core::Documento::Recibo, numero,
                                                params->field(QStringLiteral("EMAIL")).asString(), para, pdf,
                                                params->field(QStringLiteral("NOMBRE")).asString()));
}

} // namespace billing
