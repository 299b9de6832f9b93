/*
 * Chooses which cash receipts to print, either every receipt of one invoice date or every receipt
 * of one member. It then runs the receipt layout named in the parameters, always as a preview. The
 * radio buttons decide which group box is enabled, and eleccionClick clears the input of the side
 * turned off. A member code can be picked in the Tbrwalum1 browser, through the button or F2. It
 * can also be typed, and is then checked once focus has left the box, one event-loop turn later.
 * imprimirClick checks the choice and fills a SeleccionRecibos. It then gives the report its
 * receipts and members as data sets, with a hook on band1 that keeps the member in step with each
 * receipt.
 */
#include "billing/forms/prnrecibodlg.h"

#include "billing/formarecibo.h"
#include "billing/imprecibos.h"
#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "reports/dialogs/reportdialog.h"
#include "reports/engine/report.h"
#include "reports/layouts/storedlayouts.h"
#include "core/datamodule/views.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QFileInfo>

namespace billing {

namespace {

// Information messages cover choices that give nothing to print, and error messages (below) cover
// invalid codes and failures.
void aviso(const QString &text)
{
    controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Information);
}

void error(const QString &text)
{
    controls::Asker::instance().tell(text, QStringLiteral("Error"), controls::Icon::Critical);
}

// The member code typed: a whole number, 0 when the text holds none.
double codigoTecleado(const QString &text)
{
    // " 42 " gives 42. An empty text, "abc", "4.5", "0" and "-3" all give 0, so 0 means "no valid
    // code" to every caller.
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok && n > 0 ? double(n) : 0;
}

} // namespace

Tprnrecibodlg::Tprnrecibodlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tprnrecibodlg"));
    setWindowTitle(QStringLiteral("Impresión de recibos socios cobro efectivo"));
    auto *fila = new QHBoxLayout(this);
    // beside the choices, the picture of a receipt to be collected: the form in the "bmp"
    // folder (the user's own if replaced), else the one the program draws
    imagen = new QLabel(this);
    imagen->setObjectName(QStringLiteral("imagen"));
    // only a file of data: a named pipe or a device would keep the reader waiting
    const QString fichero = QDir(core::dirprograma).filePath(kFormaPendiente);
    // A missing file, or one that does not load as an image, leaves forma null, and the drawn form
    // is used instead.
    QImage forma = QFileInfo(fichero).isFile() ? QImage(fichero) : QImage();
    if (forma.isNull())
        forma = dibujaFormaRecibo(false);
    // The picture is fitted inside 200×200 with its proportions kept: a 400×600 form becomes about
    // 133×200.
    imagen->setPixmap(QPixmap::fromImage(forma.scaled(QSize(200, 200), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    imagen->setAlignment(Qt::AlignTop);
    fila->addWidget(imagen);
    auto *v = new QVBoxLayout;
    fila->addLayout(v, 1);

    eleccion = new QGroupBox(QStringLiteral(" Elección "), this);
    eleccion->setObjectName(QStringLiteral("eleccion"));
    auto *ev = new QVBoxLayout(eleccion);
    porFechaOpcion = new QRadioButton(QStringLiteral("Todos. Fecha Fra."), eleccion);
    porSocioOpcion = new QRadioButton(QStringLiteral("De un socio en concreto."), eleccion);
    auto *grupo = new QButtonGroup(eleccion);
    grupo->addButton(porFechaOpcion, 0);
    grupo->addButton(porSocioOpcion, 1);
    ev->addWidget(porFechaOpcion);
    ev->addWidget(porSocioOpcion);
    // The date choice starts checked. The eleccionClick call at the end of the constructor then
    // disables the member group.
    porFechaOpcion->setChecked(true);
    v->addWidget(eleccion);

    porfecha = new QGroupBox(QStringLiteral(" Fecha Factura "), this);
    porfecha->setObjectName(QStringLiteral("porfecha"));
    auto *fv = new QHBoxLayout(porfecha);
    mfecha = new reports::DateField(QStringLiteral("mfecha"), porfecha);
    fv->addWidget(mfecha);
    fv->addStretch(1);
    v->addWidget(porfecha);

    porcliente = new QGroupBox(QStringLiteral(" Socio "), this);
    porcliente->setObjectName(QStringLiteral("porcliente"));
    auto *cv = new QHBoxLayout(porcliente);
    codcli = new QLineEdit(porcliente);
    codcli->setObjectName(QStringLiteral("codcli"));
    codcli->setMaximumWidth(80);
    nomcli = new QLineEdit(porcliente);
    nomcli->setObjectName(QStringLiteral("nomcli"));
    nomcli->setReadOnly(true);
    // The name box is never focused or typed in. It only shows the name of the member looked up or
    // picked.
    nomcli->setFocusPolicy(Qt::NoFocus);
    bcli1 = new QPushButton(QStringLiteral("..."), porcliente);
    bcli1->setObjectName(QStringLiteral("bcli1"));
    bcli1->setToolTip(QStringLiteral("Seleccionar socio"));
    // No button is auto-default, so Enter in a box presses none of them.
    bcli1->setAutoDefault(false);
    bcli1->setFixedWidth(28);
    // Without the member browser in the program, the button stays disabled, and F2 does nothing
    // either.
    bcli1->setEnabled(core::hasBrowse(QStringLiteral("Tbrwalum1")));
    cv->addWidget(codcli);
    cv->addWidget(bcli1);
    cv->addWidget(nomcli, 1);
    v->addWidget(porcliente);

    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    imprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    imprimir->setObjectName(QStringLiteral("imprimir"));
    imprimir->setAutoDefault(false);
    cancelar = new QPushButton(QStringLiteral("&Cerrar"), this);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    cancelar->setAutoDefault(false);
    botones->addWidget(imprimir);
    botones->addWidget(cancelar);
    v->addLayout(botones);

    // idClicked fires only on the user's click, not on setChecked. That is why the constructor
    // calls eleccionClick itself.
    connect(grupo, &QButtonGroup::idClicked, this, [this] { eleccionClick(); });
    connect(bcli1, &QPushButton::clicked, this, &Tprnrecibodlg::bcli1Click);
    connect(imprimir, &QPushButton::clicked, this, &Tprnrecibodlg::imprimirClick);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    codcli->installEventFilter(this);
    eleccionClick();
}

void Tprnrecibodlg::eleccionClick()
{
    // Clearing the side just disabled means that switching back to it starts empty.
    const bool porFecha = porFechaOpcion->isChecked();
    porfecha->setEnabled(porFecha);
    porcliente->setEnabled(!porFecha);
    if (porFecha) {
        codcli->clear();
        nomcli->clear();
    } else {
        mfecha->clear();
    }
}

void Tprnrecibodlg::bcli1Click()
{
    // selalumno is reset before the browser opens, so a value still 0 afterwards means nothing was
    // picked. A pick is read from the current row of the alumnos table.
    core::selalumno = 0;
    core::abrirventana(QStringLiteral("Tbrwalum1"), true);
    if (core::selalumno != 0) {
        engine::Table *alumnos = core::dm1->alumnos;
        codcli->setText(QString::number(qlonglong(alumnos->field(QStringLiteral("Codigo")).asFloat())));
        nomcli->setText(alumnos->field(QStringLiteral("Nombre")).asString());
    }
    // Focus returns to the code either way. When it leaves again, codcliExit checks what the box
    // shows.
    codcli->setFocus();
}

void Tprnrecibodlg::codcliExit()
{
    // A deferred check can arrive after the user switched to the date choice. It is ignored then.
    if (!porcliente->isEnabled())
        return;
    const double codigo = codigoTecleado(codcli->text());
    core::FilaBuscada socio;
    if (codigo == 0) {
        error(QStringLiteral("Código no válido"));
    } else {
        try {
            // An Abort passes silently. After a database error, both the error and "Socio no
            // existe" are shown, because socio stays empty.
            socio = core::buscaFila(*core::dm1->alumnos, QStringLiteral("Codigo"), codigo);
        } catch (const engine::Abort &) {
        } catch (const engine::DbError &e) {
            error(e.message());
        }
        if (!socio)
            error(QStringLiteral("Socio no existe"));
    }
    // On any failure the name is cleared and focus goes back to the code.
    if (!socio) {
        nomcli->clear();
        codcli->setFocus();
        return;
    }
    // The code is rewritten from the row found, so " 0042" shows as "42".
    codcli->setText(QString::number(qlonglong(socio.field(QStringLiteral("Codigo")).asFloat())));
    nomcli->setText(socio.field(QStringLiteral("Nombre")).asString());
}

void Tprnrecibodlg::imprimirClick()
{
    const bool porFecha = porFechaOpcion->isChecked();
    QDate fecha;
    double codigo = 0;
    if (porFecha) {
        const auto d = mfecha->date();
        // Both an empty date and the field's day zero count as no date.
        if (!d || *d == reports::DateField::dayZero()) {
            aviso(QStringLiteral(" Debe introducir una fecha "));
            mfecha->setFocus();
            return;
        }
        fecha = *d;
    } else {
        codigo = codigoTecleado(codcli->text());
        if (codigo == 0) {
            error(QStringLiteral("Código no válido"));
            codcli->setFocus();
            return;
        }
    }
    try {
        SeleccionRecibos seleccion(*core::dm1);
        // deFecha or deSocio returning false means there is nothing to print, and each choice gets
        // its own message.
        if (porFecha ? !seleccion.deFecha(fecha) : !seleccion.deSocio(codigo)) {
            aviso(porFecha ? QStringLiteral(" No existen recibos para imprimir en esta fecha ")
                           : QStringLiteral(" Este alumno no tiene recibos "));
            return;
        }
        // The layout is named in the parameters' Precibo field. When that is blank, nothing runs
        // and nothing is told.
        const QString layout = core::dm1->params->field(QStringLiteral("Precibo")).asString().trimmed();
        if (layout.isEmpty())
            return;
        reports::StoredLayoutOptions o;
        // always previewed: the user prints from the preview
        o.settings = reports::currentPrintSettings(reports::PaperRule::Designed, reports::RunRule::AlwaysPreview,
                                                   core::impfacturas);
        // Both hooks hold seleccion by reference, so the report must be done with them before this
        // try block ends.
        o.afterLoad = [&seleccion](reports::Report &report) {
            // "pena" and "alumnos" are the data set names the layout is bound to.
            report.setDataSet(QStringLiteral("pena"), &seleccion.recibos());
            report.setDataSet(QStringLiteral("alumnos"), &seleccion.socios());
            // a band "band1" shows the data of each receipt's member
            if (report.model().findBand(QStringLiteral("band1")))
                report.setBeforePrint(QStringLiteral("band1"), [&seleccion](reports::PrintContext &) {
                    seleccion.socioDelRecibo();
                    return true;
                });
        };
        QString problema;
        // A failure is told only when it comes with text.
        if (!reports::runStoredLayout(layout, o, this, &problema) && !problema.isEmpty())
            error(problema);
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        error(e.message());
    }
}

bool Tprnrecibodlg::eventFilter(QObject *watched, QEvent *event)
{
    // F2 opens the member browser only while its button is enabled.
    if (watched == codcli && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F2 && bcli1->isEnabled()) {
        bcli1Click();
        return true;
    }
    if (watched == codcli && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus lost to another window or to a popup is no check. The timer defers the check until
        // the new focus widget is known, and QPointer guards a dialog destroyed in between.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            QPointer<Tprnrecibodlg> self(this);
            QTimer::singleShot(0, this, [self] {
                // leaving for Cerrar checks nothing
                if (self && QApplication::focusWidget() != self->cancelar)
                    self->codcliExit();
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace billing
