/*
 * Builds the access-label dialog over the temporary label queue dm1->tmpeti and the photo viewer
 * over dm1->alumnos, plus the two member-browser actions that open them. etiquetasAcceso fills the
 * queue through llenarEtiquetas before opening the label dialog by name, so the dialog shows the
 * queue as just filled. verFotoSocio opens the viewer only when the current member has a Photo
 * value. Both dialogs are found by name through registerLabels, which must run before either
 * action. Database errors are shown in a warning box instead of being passed on.
 */
#include "etisocdlg.h"

#include "fotobox.h"
#include "controls/asker.h"
#include "controls/dbgrid.h"
#include "controls/dbnavigator.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "members/etiquetas.h"
#include "members/memberrules.h"
#include "reports/dialogs/reportrun.h"
#include "reports/layouts/storedlayouts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace members {

namespace {

// A warning box whose caption defaults to "Aviso"; every message in this file goes through it.
void tell(const QString &text, const QString &caption = QStringLiteral("Aviso"))
{
    controls::Asker::instance().tell(text, caption, controls::Icon::Warning);
}

} // namespace

Tdlgetisoc::Tdlgetisoc(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Tdlgetisoc"));
    setWindowTitle(QStringLiteral("Impresión de etiquetas socios"));
    // The grid and the navigator are bound to the same queue table.
    engine::Table *queue = core::dm1->tmpeti;
    auto *lay = new QVBoxLayout(this);
    auto *grid = new controls::DBGrid(QStringLiteral("DBGrid1"), this);
    grid->setDataSet(queue);
    grid->setColumns({{QStringLiteral("Codigo"), QStringLiteral("Codigo"), 60},
                      {QStringLiteral("Cbarras"), QStringLiteral("Código barra"), 120},
                      {QStringLiteral("Descripcion"), QStringLiteral("Nombre"), 260}});
    lay->addWidget(grid, 1);
    auto *row = new QHBoxLayout;
    auto *nav = new controls::DBNavigator(QStringLiteral("DBNavigator1"), this);
    nav->setDataSet(queue);
    nav->setVisibleButtons({controls::DBNavigator::First, controls::DBNavigator::PriorPage, controls::DBNavigator::Prior,
                            controls::DBNavigator::Next, controls::DBNavigator::NextPage, controls::DBNavigator::Last});
    auto *bborrar = new QPushButton(QStringLiteral("Borrar"), this);
    bborrar->setObjectName(QStringLiteral("bborrar"));
    bborrar->setAutoDefault(false);
    row->addWidget(nav);
    row->addWidget(bborrar);
    row->addStretch();
    auto *imprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    imprimir->setObjectName(QStringLiteral("Button2"));
    auto *aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("aceptar"));
    aceptar->setVisible(false);
    auto *cancelar = new QPushButton(QStringLiteral("&Cerrar"), this);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    row->addWidget(imprimir);
    row->addWidget(aceptar);
    row->addWidget(cancelar);
    lay->addLayout(row);
    connect(bborrar, &QPushButton::clicked, this, &Tdlgetisoc::bborrarClick);
    connect(imprimir, &QPushButton::clicked, this, &Tdlgetisoc::imprimirClick);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 420);
}

void Tdlgetisoc::bborrarClick()
{
    engine::Table *queue = core::dm1->tmpeti;
    try {
        // An empty queue or a declined confirmation leaves the queue untouched; an engine Abort
        // ends the step without a message.
        if (queue->isEmpty() || !core::confirmaborrar())
            return;
        queue->remove();
    } catch (const engine::DbError &e) {
        tell(e.message());
    } catch (const engine::Abort &) {
    }
}

void Tdlgetisoc::imprimirClick()
{
    core::Tdm1 &dm = *core::dm1;
    try {
        // The queue goes to its first row before the emptiness check and again after the preview,
        // so the grid is left on the first label.
        dm.tmpeti->first();
        if (dm.tmpeti->isEmpty()) {
            tell(QStringLiteral("No hay información"));
            return;
        }
        dm.params->first();
        // The layout name is the first PARAMS row's Ptaller field, with blanks trimmed; an empty
        // name stops before any report is built.
        const QString layout = dm.params->field(QStringLiteral("Ptaller")).asString().trimmed();
        if (layout.isEmpty()) {
            tell(QStringLiteral("No hay plantilla definida"));
            return;
        }
        reports::Report report;
        QString error;
        // On failure the error text from loadStoredLayout is shown and nothing is output.
        if (!reports::loadStoredLayout(layout, report, false, &error)) {
            tell(error);
            return;
        }
        // Links each queued label to its member's photo, taken from the member photo folder
        // dirfotosoc.
        enlazarFotoEtiqueta(report, *dm.tmpeti, core::dirfotosoc);
        // always a preview: the labels are printed from it
        if (!reports::outputReport(report, reports::OutputKind::Preview, core::implistados, this, &error))
            tell(error);
        dm.tmpeti->first();
    } catch (const engine::DbError &e) {
        tell(e.message());
    }
}

// A data window over dm1->alumnos, so it shows the member the table is positioned on.
Tdlgfotoalu::Tdlgfotoalu(QWidget *parent) : core::TWndDatos(core::dm1->alumnos, parent)
{
    setWindowTitle(QStringLiteral("Foto socio"));
    cancelar()->setVisible(false);
    foto1_ = new FotoBox(QStringLiteral("foto1"), this);
    foto1_->setFixedSize(400, 285);
    body()->addWidget(foto1_);
    // The box starts empty, so a member without Photo, or a failed load, leaves it blank.
    foto1_->clearPicture();
    const QString photo = core::dm1->alumnos->field(QStringLiteral("Photo")).asString();
    if (photo.isEmpty())
        return;
    // ficheroFoto resolves the stored Photo value against the photo folder; an empty result is
    // treated as a load error.
    const QString file = ficheroFoto(core::dirfotosoc, photo);
    if (file.isEmpty() || !foto1_->loadFile(file)) {
        tell(QStringLiteral(" Error cargando imagen "));
        return;
    }
    // Fitting comes only after the load, since fit() does nothing while the box has no picture.
    foto1_->fit();
}

void etiquetasAcceso()
{
    core::Tdm1 *dm = core::dm1;
    // Without the data module there is nothing to queue.
    if (!dm)
        return;
    QStringList skipped;
    try {
        // The queue table is opened on first use; llenarEtiquetas returns the members it left out.
        if (!dm->tmpeti->active())
            dm->tmpeti->open();
        skipped = llenarEtiquetas(dm->database(), *dm->tmpeti);
    } catch (const engine::DbError &e) {
        tell(e.message());
        return;
    }
    core::abrirdialogo(QStringLiteral("Tdlgetisoc"));
    // The left-out members are listed only after abrirdialogo returns, one per line.
    if (!skipped.isEmpty())
        tell(QStringLiteral("Estos socios no tienen etiqueta porque su código de barras no es un número:\r")
                 + skipped.join(QLatin1Char('\r')));
}

void verFotoSocio()
{
    // Emptiness is checked first, so the Photo field is read only when there is a current member.
    if (core::dm1 && !core::dm1->alumnos->isEmpty()
        && !core::dm1->alumnos->field(QStringLiteral("Photo")).asString().isEmpty())
        core::abrirdialogo(QStringLiteral("Tdlgfotoalu"));
}

void registerLabels()
{
    // Each name maps to a factory, so every abrirdialogo call builds a fresh instance.
    core::registerDialog(QStringLiteral("Tdlgetisoc"), [] { return new Tdlgetisoc; });
    core::registerDialog(QStringLiteral("Tdlgfotoalu"), [] { return new Tdlgfotoalu; });
}

} // namespace members
