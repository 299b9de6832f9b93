/*
 * Provides the base dialog for receipt generation. It holds a member range, the receipt date, an
 * options grid that subclasses fill through `opciones()`, and a progress box. On "Generar",
 * `mgenerarClick` validates the range and date and lets the subclass fill `Generacion` through
 * `preparar`. It then asks about members already charged this month and runs `generarRecibos` with
 * a progress callback. Finally it refreshes the shared tables and swaps "Generar" for the accept
 * button.
 */
#include "billing/forms/generaciondlg.h"

#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/rangefield.h"
#include "engine/table.h"
#include "engine/transaction.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QPushButton>
#include <QVBoxLayout>

namespace billing {

namespace {

// Each range field gets its own copy of this source. Picks come back through `selalumno`, and the
// table is null when `dm1` does not exist.
core::RangeSource socios()
{
    core::RangeSource s;
    s.table = core::dm1 ? core::dm1->alumnos : nullptr;
    s.codeField = QStringLiteral("Codigo");
    s.nameField = QStringLiteral("Nombre");
    s.pickerClass = QStringLiteral("Tbrwalum1");
    s.pickedNumber = &core::selalumno;
    s.notFound = QStringLiteral("Socio no existe");
    return s;
}

} // namespace

// No table is passed, so the base dialog edits no record.
TdlgGeneracion::TdlgGeneracion(const QString &caption, QWidget *parent) : core::TWndDatos(nullptr, parent)
{
    setWindowTitle(caption);
    auto *grid = new QGridLayout;
    body()->addLayout(grid);
    socio1_ = new core::RangeField(QStringLiteral("mcsoc1"), QStringLiteral("bsoc1"), QStringLiteral("mnsoc1"),
                                   socios(), this);
    socio2_ = new core::RangeField(QStringLiteral("mcsoc2"), QStringLiteral("bsoc2"), QStringLiteral("mnsoc2"),
                                   socios(), this);
    socio1_->button()->setToolTip(QStringLiteral("Consultar socios"));
    socio2_->button()->setToolTip(QStringLiteral("Consultar socios"));
    grid->addWidget(new QLabel(QStringLiteral("Desde socio")), 0, 0);
    grid->addWidget(socio1_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Hasta socio")), 1, 0);
    grid->addWidget(socio2_, 1, 1);
    mfecha = new QDateEdit(this);
    mfecha->setObjectName(QStringLiteral("mfecha"));
    mfecha->setCalendarPopup(true);
    mfecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    grid->addWidget(new QLabel(QStringLiteral("Fecha recibos")), 2, 0);
    grid->addWidget(mfecha, 2, 1, Qt::AlignLeft);

    opciones_ = new QGridLayout;
    body()->addLayout(opciones_);

    proceso = new QGroupBox(QStringLiteral(" Proceso "), this);
    proceso->setObjectName(QStringLiteral("proceso"));
    auto *pl = new QVBoxLayout(proceso);
    etiqueta = new QLabel(proceso);
    etiqueta->setObjectName(QStringLiteral("Label3"));
    barra = new QProgressBar(proceso);
    barra->setObjectName(QStringLiteral("barra"));
    barra->setValue(0);
    pl->addWidget(etiqueta);
    pl->addWidget(barra);
    body()->addWidget(proceso);

    mgenerar = new QPushButton(QStringLiteral("Generar"), this);
    mgenerar->setObjectName(QStringLiteral("mgenerar"));
    // Not auto-default, so pressing Enter in a field does not start a run.
    mgenerar->setAutoDefault(false);
    body()->addWidget(mgenerar, 0, Qt::AlignRight);
    connect(mgenerar, &QPushButton::clicked, this, [this] { mgenerarClick(); });
    aceptar()->hide(); // shown once a run has finished
}

void TdlgGeneracion::setEtiquetaName(const QString &name) { etiqueta->setObjectName(name); }

void TdlgGeneracion::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    // Only the first show fills the range with the first and last members and sets today's date.
    // Later shows keep what was typed.
    if (mostrado_)
        return;
    mostrado_ = true;
    core::fillFirstLast(socio1_, socio2_);
    mfecha->setDate(QDate::currentDate());
    socio1_->edit()->setFocus();
}

bool TdlgGeneracion::mgenerarClick()
{
    if (!core::dm1)
        return false;
    controls::Asker &asker = controls::Asker::instance();
    const QVariant desde = socio1_->code(), hasta = socio2_->code();
    for (core::RangeField *f : {socio1_, socio2_})
        if (!f->code().isValid()) {
            asker.tell(QStringLiteral("Socio no existe"), QStringLiteral("Aviso"), controls::Icon::Warning);
            f->edit()->setFocus();
            return false;
        }
    Generacion g;
    g.desde = desde.toDouble();
    g.hasta = hasta.toDouble();
    g.fecha = mfecha->date();
    // `hoy` is passed so that the date check compares against today. An empty message from
    // `fechaGeneracionNoValida` means the date is accepted.
    g.hoy = QDate::currentDate();
    if (const QString mala = fechaGeneracionNoValida(g); !mala.isEmpty()) {
        asker.tell(mala, QStringLiteral("Aviso"), controls::Icon::Warning);
        mfecha->setFocus();
        return false;
    }
    // A false result from `preparar` stops here; the subclass shows its own message.
    if (!preparar(g))
        return false;

    try {
        // The answer goes with the run: members charged elsewhere after this question are
        // left out by the run itself.
        const QList<double> yaCobrados = sociosCobradosEnElMes(*core::dm1, g);
        if (!yaCobrados.isEmpty()) {
            // The wording changes between one member and several.
            const QString yaTienen = yaCobrados.size() == 1
                                         ? QStringLiteral("1 socio del intervalo ya tiene un recibo de este mes.")
                                         : QStringLiteral("%1 socios del intervalo ya tienen un recibo de este mes.")
                                               .arg(yaCobrados.size());
            // "No" is the default button. "\r" breaks the line in the message.
            if (asker.ask(yaTienen + QStringLiteral("\r¿Generar los recibos de todos modos?"),
                          QStringLiteral("Atención"), controls::Icon::Question,
                          {controls::Button::Yes, controls::Button::No}, controls::Button::No)
                != controls::Button::Yes)
                return false;
            // Records the members the user agreed to charge again, so the run can tell them from
            // members charged elsewhere after this question.
            g.volverACobrar = QSet<double>(yaCobrados.cbegin(), yaCobrados.cend());
        }
    } catch (const std::exception &e) {
        // Any failure while counting already-charged members stops the run before anything is
        // written.
        asker.tell(engine::failureReason(e), QStringLiteral("Aviso"), controls::Icon::Critical);
        return false;
    }

    // While the run goes on the window repaints but takes no input.
    setEnabled(false);
    QElapsedTimer reloj;
    reloj.start();
    auto progreso = [this, &reloj](int hechos, int total, double codigo, const QString &nombre) {
        // The maximum is at least 1, so a run of zero members still gives a determinate bar rather
        // than Qt's busy indicator for a 0..0 range.
        barra->setMaximum(qMax(total, 1));
        barra->setValue(hechos);
        // The code is cut to an integer for display: 123.0 shows as "123" followed by the name.
        etiqueta->setText(QString::number(qint64(codigo)) + QLatin1Char(' ') + nombre);
        // Events are processed at most about every 50 ms, and once more at the last member, so the
        // window repaints without a slowdown on every row. User input is excluded.
        if (reloj.elapsed() >= 50 || hechos == total) {
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            reloj.restart();
        }
    };
    bool hecho = false;
    try {
        resultado_ = generarRecibos(*core::dm1, g, progreso);
        hecho = true;
    } catch (const std::exception &e) {
        asker.tell(engine::failureText(QStringLiteral("No se ha generado ningún recibo."), e, QStringLiteral("\r")),
                   QStringLiteral("Aviso"), controls::Icon::Critical);
    }
    // Re-enabled whether or not the run succeeded.
    setEnabled(true);
    // After a failure the progress is cleared and "Generar" stays visible, so another run can be
    // tried.
    if (!hecho) {
        barra->setValue(0);
        etiqueta->clear();
        return false;
    }
    // The shared datasets show the new receipts and pending entries.
    for (engine::Table *t : {core::dm1->pena, core::dm1->penda, core::dm1->params})
        if (t && t->active() && !t->editing())
            t->refresh();
    // After a successful run "Generar" is hidden and the accept button closes the dialog.
    mgenerar->hide();
    aceptar()->show();
    QString aviso = QStringLiteral("Proceso terminado");
    // Each skipped group is added to the final message only when its count is above zero.
    if (resultado_.negativos > 0)
        aviso += QStringLiteral("\r%1 socios con cuota negativa no se han cobrado.").arg(resultado_.negativos);
    if (resultado_.yaCobrados > 0)
        aviso += QStringLiteral("\r%1 socios ya tenían un recibo de este mes, generado desde otro puesto, y no se "
                                "han vuelto a cobrar.")
                     .arg(resultado_.yaCobrados);
    asker.tell(aviso, QStringLiteral("Información"), controls::Icon::Information);
    return true;
}

} // namespace billing
