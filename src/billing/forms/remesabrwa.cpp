#include "remesabrwa.h"

#include "billing/remesa.h"
#include "controls/asker.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "controls/toolbutton.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/reserva.h"
#include "core/datamodule/globals.h"
#include "core/routines.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "engine/transaction.h"
#include "presentador.h"

#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace billing {

// The left contents margin of kMargen pixels leaves room for the band that paintEvent draws.
MenuMargen::MenuMargen(QWidget *parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("menug"));
    setContentsMargins(kMargen, 0, 0, 0);
}

// Fills the band with a vertical green gradient and writes white bold monospaced text up its
// length. save and restore leave the caller's painter as it was.
void MenuMargen::pintarMargen(QPainter &p, const QRect &r)
{
    p.save();
    QLinearGradient fondo(r.topLeft(), r.bottomLeft());
    fondo.setColorAt(0, QColor(0, 255, 0));
    fondo.setColorAt(1, QColor(0, 63, 0));
    p.fillRect(r, fondo);
    QFont f(QStringLiteral("Courier New"), 12);
    f.setStyleHint(QFont::Monospace);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.setBackgroundMode(Qt::TransparentMode);
    // upwards from the bottom-left corner, 5 pixels above the bottom edge
    p.translate(r.left(), r.bottom() - 5);
    p.rotate(-90);
    const QFontMetrics fm(f);
    // After the -90° turn the y axis runs across the band, so this y centres the baseline. For
    // example, width 20, ascent 10 and descent 3 give (20+10-3)/2 = 13.
    p.drawText(0, (r.width() + fm.ascent() - fm.descent()) / 2, QStringLiteral("Kestrova"));
    p.restore();
}

void MenuMargen::paintEvent(QPaintEvent *e)
{
    // The menu items are painted first; the band then covers the margin column over the full
    // height.
    QMenu::paintEvent(e);
    QPainter p(this);
    pintarMargen(p, QRect(0, 0, kMargen, height()));
}

Tbrwremesaa::Tbrwremesaa(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("brwremesaa"));
    setWindowTitle(QStringLiteral("Mantenimiento de remesas a socios"));
    // Own coba table on index iremesa, so setRange on a remittance number selects that
    // remittance's lines.
    coba_ = core::dm1->ownTable(QStringLiteral("coba"));
    coba_->setIndexName(QStringLiteral("iremesa"));
    coba_->open();

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    borrar = controls::addToolButton(bar, QStringLiteral("borrar"), QStringLiteral("Suprimir"), QStringLiteral("Suprimir"));
    bsalir = controls::addToolButton(bar, QStringLiteral("bsalir"), QStringLiteral("Salir"), QStringLiteral("Salir"));
    dbnav = new controls::DBNavigator(QStringLiteral("dbnav"), this);
    dbnav->setDataSet(coba_.get());
    bar->addWidget(dbnav);
    lay->addWidget(bar);

    auto *top = new QGridLayout;
    top->setContentsMargins(6, 6, 6, 6);
    factura = new QLineEdit(this);
    factura->setObjectName(QStringLiteral("factura"));
    // Seven characters at most; eventFilter empties the field each time it gets focus.
    factura->setMaxLength(7);
    factura->setToolTip(QStringLiteral("Pulse F2 para consultar cliente"));
    factura->installEventFilter(this);
    btodos = new QPushButton(QStringLiteral("Todos los clientes"), this);
    btodos->setObjectName(QStringLiteral("btodos"));
    generar = new QPushButton(QStringLiteral("Activar datos bancarios"), this);
    generar->setObjectName(QStringLiteral("generar"));
    auto *fila = new QHBoxLayout;
    fila->addWidget(factura);
    fila->addWidget(btodos);
    fila->addWidget(generar);
    fila->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("Remesa")), 0, 0);
    top->addLayout(fila, 0, 1);
    // The presenter is placed in the grid from row 1; the date and action buttons go in row 5.
    presentador = new PresentadorRemesa(this, top, 1, QStringLiteral("bentidad"), QStringLiteral("Seleccionar contenedor"));
    lfecha = new QLabel(QStringLiteral("Fecha "), this);
    lfecha->setObjectName(QStringLiteral("lfecha"));
    fechapresenta = new QDateEdit(QDate::currentDate(), this);
    fechapresenta->setObjectName(QStringLiteral("fechapresenta"));
    fechapresenta->setCalendarPopup(true);
    fechapresenta->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    hacerdisco = new QPushButton(QStringLiteral("Crear fichero remesa"), this);
    hacerdisco->setObjectName(QStringLiteral("hacerdisco"));
    imprimir = new QPushButton(QStringLiteral("Imprimir remesa"), this);
    imprimir->setObjectName(QStringLiteral("imprimir"));
    auto *acciones = new QHBoxLayout;
    acciones->addWidget(fechapresenta);
    acciones->addWidget(hacerdisco);
    acciones->addWidget(imprimir);
    acciones->addStretch(1);
    top->addWidget(lfecha, 5, 0);
    top->addLayout(acciones, 5, 1);
    lay->addLayout(top);
    // The bank data appear with "Activar datos bancarios".
    for (QWidget *w : presentador->controles() + QList<QWidget *>{lfecha, fechapresenta, hacerdisco, imprimir})
        w->setVisible(false);

    DBGrid1 = new controls::DBGrid(QStringLiteral("DBGrid1"), this);
    DBGrid1->setDataSet(coba_.get());
    DBGrid1->setColumns({{QStringLiteral("Remesa"), QString(), 60},
                         {QStringLiteral("Serie"), QStringLiteral("S"), 25},
                         {QStringLiteral("Factura"), QStringLiteral("Recibo"), 70},
                         {QStringLiteral("Cliente"), QStringLiteral("Socio"), 60},
                         {QStringLiteral("nomcli"), QStringLiteral("Nombre"), 200},
                         {QStringLiteral("Concepto"), QString(), 200},
                         {QStringLiteral("Comentario"), QString(), 150},
                         {QStringLiteral("Fecha"), QString(), 80},
                         {QStringLiteral("Importe"), QString(), 70}});
    DBGrid1->setReadOnly(true);
    DBGrid1->setRowSelect(true);
    // A right click opens menug at the click point, mapped from the grid viewport to the screen.
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    lay->addWidget(DBGrid1, 1);

    menug = new MenuMargen(this);
    menug->addAction(QStringLiteral("Nuevo"))->setObjectName(QStringLiteral("mnuevo"));
    menug->addAction(QStringLiteral("Editar"))->setObjectName(QStringLiteral("meditar"));
    QAction *msuprimir = menug->addAction(QStringLiteral("Suprimir"));
    msuprimir->setObjectName(QStringLiteral("msuprimir"));
    QAction *msalir = menug->addAction(QStringLiteral("Salir"));
    msalir->setObjectName(QStringLiteral("msalir"));
    connect(msuprimir, &QAction::triggered, this, &Tbrwremesaa::borrarClick);
    connect(msalir, &QAction::triggered, this, &QWidget::close);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { menug->popup(DBGrid1->viewport()->mapToGlobal(pos)); });

    connect(borrar, &QToolButton::clicked, this, &Tbrwremesaa::borrarClick);
    connect(bsalir, &QToolButton::clicked, this, &QWidget::close);
    // The minus key in the grid deletes, as the Suprimir button does.
    connect(DBGrid1, &controls::DBGrid::minusPressed, this, &Tbrwremesaa::borrarClick);
    connect(btodos, &QPushButton::clicked, this, &Tbrwremesaa::btodosClick);
    connect(generar, &QPushButton::clicked, this, &Tbrwremesaa::generarClick);
    connect(hacerdisco, &QPushButton::clicked, this, &Tbrwremesaa::hacerdiscoClick);
    connect(imprimir, &QPushButton::clicked, this, &Tbrwremesaa::imprimirClick);
    connect(factura, &QLineEdit::editingFinished, this, &Tbrwremesaa::facturaExit);

    coba_->first();
    DBGrid1->setFocus();
    resize(900, 520);
}

Tbrwremesaa::~Tbrwremesaa() = default;

void Tbrwremesaa::tell(const QString &text)
{
    controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning);
}

double Tbrwremesaa::numero() const { return numeroRemesa(factura->text()); }

// The file lies in the program directory, or in the current directory when core::dirprograma is
// empty.
QString Tbrwremesaa::ficheroRegenerado()
{
    return QDir(core::dirprograma.isEmpty() ? QDir::currentPath() : core::dirprograma)
        .filePath(QStringLiteral("DAZAROZI.Q19"));
}

// A number above zero limits coba to the key range [n, n], which is that remittance only; anything
// else shows the whole table. Focus returns to the grid either way.
void Tbrwremesaa::facturaExit()
{
    const double n = numero();
    try {
        if (n > 0) {
            coba_->setRange({n}, {n});
            coba_->first();
        } else {
            coba_->cancelRange();
        }
    } catch (const engine::DbError &e) {
        tell(e.message());
    }
    DBGrid1->setFocus();
}

// Lifts the range and puts "0" in the number field.
void Tbrwremesaa::btodosClick()
{
    try {
        coba_->cancelRange();
        coba_->first();
    } catch (const engine::DbError &e) {
        tell(e.message());
    }
    factura->setText(QStringLiteral("0"));
}

// Shows the bank controls and the generate and print buttons, resets the date to today and starts
// on the entity code.
void Tbrwremesaa::generarClick()
{
    for (QWidget *w : presentador->controles() + QList<QWidget *>{lfecha, fechapresenta, hacerdisco, imprimir})
        w->setVisible(true);
    fechapresenta->setDate(QDate::currentDate());
    presentador->codentidad->setFocus();
}

// Checks run in this order: a positive number, no file already generated here, a presenter account
// errorPresentador accepts, and sustituirFichero agreeing to the file. Only then is the file
// built. generada_ is set only after regenerarRemesa returns; any std::exception is shown through
// failureReason.
void Tbrwremesaa::hacerdiscoClick()
{
    const double n = numero();
    if (n <= 0)
        return;
    if (generada_) {
        tell(QStringLiteral(" Remesa ya generada "));
        return;
    }
    DatosRemesa d;
    d.presentador = presentador->cuenta();
    d.fechaCargo = fechapresenta->date();
    d.fichero = ficheroRegenerado();
    if (const QString error = errorPresentador(d.presentador); !error.isEmpty()) {
        tell(error);
        return;
    }
    if (!sustituirFichero(d.fichero))
        return;
    try {
        const ResultadoRemesa r = regenerarRemesa(*core::dm1, n, d);
        generada_ = true;
        controls::Asker::instance().tell(r.aviso, QStringLiteral("Información"), controls::Icon::Information);
    } catch (const std::exception &e) {
        tell(engine::failureReason(e));
    }
}

// Prints the remittance under the entity name shown in the presenter block.
void Tbrwremesaa::imprimirClick()
{
    const double n = numero();
    if (n <= 0)
        return;
    listarRemesa(n, presentador->nomentidad->text(), this);
}

// Runs after confirmation. deshacerRemesa runs inside core::enReserva, described as cancelling
// remittance n; a failure is reported with failureText. btodosClick follows in both cases and
// shows every remittance again.
void Tbrwremesaa::borrarClick()
{
    const double n = numero();
    if (n <= 0 || !core::confirmaborrar())
        return;
    try {
        core::enReserva(core::dm1->database(),
                        core::Reserva{QStringLiteral("la anulación de la remesa %1").arg(qint64(n)), {}, {}},
                        [&] { deshacerRemesa(*core::dm1, n); });
    } catch (const std::exception &e) {
        tell(engine::failureText(QStringLiteral("No se ha anulado la remesa %1.").arg(qint64(n)), e));
    }
    btodosClick();
}

// factura is emptied on every focus-in, and the event is still passed to the base filter.
bool Tbrwremesaa::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == factura && event->type() == QEvent::FocusIn)
        factura->clear(); // a new number is typed each time
    return QWidget::eventFilter(watched, event);
}

} // namespace billing
