/*
 * The member browser: a standard browser over the member table, with extra toolbar buttons and a
 * row of letter tabs. The index list switches between code order and name order (index INOMBRE),
 * and a change of letter tab filters in name order. Actions that restrict or reorder the member
 * table afterwards reset the tabs with their signals blocked, so the reset does not apply a letter
 * filter. The receipt action appends a record to pena for the receipt dialog to complete. It then
 * reads core::ultserie, ultrecibo and ultautonum to find and print the receipt that was saved.
 */
#include "alum1brw.h"
#include "etisocdlg.h"

#include "lettertabs.h"
#include "controls/asker.h"
#include "controls/dbgrid.h"
#include "controls/toolbutton.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/views.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "members/memberrules.h"
#include "reports/layouts/storedlayouts.h"

#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace members {

namespace {

// The name-order index. The second index choice and the letter tabs both use it.
const QString kNameIndex = QStringLiteral("INOMBRE");

core::BrowseSetup alumSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Socios");
    s.table = core::dm1 ? core::dm1->alumnos : nullptr;
    s.keyField = QStringLiteral("Codigo");
    s.numericKey = true;
    s.indexItems = {QStringLiteral("Código"), QStringLiteral("Nombre")};
    // Choice 0 is the primary index (member code) and choice 1 is the name index.
    s.indexNames = {QString(), kNameIndex};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Codigo"), 60},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 260},
                 {QStringLiteral("cuota"), QStringLiteral("Cuota"), 80},
                 {QStringLiteral("DOMICILIO"), QStringLiteral("Domicilio"), 220},
                 {QStringLiteral("POBLACION"), QStringLiteral("Poblacion"), 150},
                 {QStringLiteral("TELEFONO"), QStringLiteral("Tel #1"), 100}};
    s.dialogClass = QStringLiteral("Tdlgalum1");
    s.pickedNumber = &core::selalumno;
    s.focusGridAfterNew = true;
    return s;
}

void warn(const QString &text) { controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning); }

} // namespace

Tbrwalum1::Tbrwalum1(QWidget *parent) : core::Tbrwstd(alumSetup(), parent)
{
    setObjectName(QStringLiteral("brwalum1"));
    // The search box accepts up to 30 characters.
    clave_->setMaxLength(30);
    auto button = [&](const QString &name, const QString &hint, const QString &text) {
        // Each added button goes into bar_ relative to the bar's fifth action. QList::value gives
        // null when the bar has fewer than five actions.
        return controls::addToolButton(bar_, name, hint, text, bar_->actions().value(4));
    };
    auto *irecibo = button(QStringLiteral("irecibo"), QStringLiteral("Imprimir Recibo"), QStringLiteral("Recibo"));
    auto *imprimir = button(QStringLiteral("imprimir"), QStringLiteral("Imprimir carnet de socio"), QStringLiteral("Carnet"));
    auto *prevision = button(QStringLiteral("prevision"), QStringLiteral("Previsión ingresos "), QStringLiteral("Previsión"));
    auto *sms = button(QStringLiteral("sms"), QStringLiteral("Enviar sms"), QStringLiteral("SMS"));
    auto *prnetiq = button(QStringLiteral("prnetiq"), QStringLiteral("Imprimir etiquetas acceso"), QStringLiteral("Etiquetas"));
    auto *vfoto = button(QStringLiteral("vfoto"), QStringLiteral("Ver fotografia socio"), QStringLiteral("Foto"));
    auto *scliente = button(QStringLiteral("scliente"), QStringLiteral("Sumar clientes"), QStringLiteral("Activos"));
    auto *tarjeta = button(QStringLiteral("tarjeta"), QStringLiteral("Preprar ficheros tarjetas socios"), QStringLiteral("Tarjetas"));
    // the forecast comes with the billing screens
    prevision->setEnabled(core::hasDialog(QStringLiteral("Tdlgprevision")));
    connect(prevision, &QToolButton::clicked, this, [this] { previsionClick(); });
    connect(prnetiq, &QToolButton::clicked, this, [this] { prnetiqClick(); });
    connect(vfoto, &QToolButton::clicked, this, [] { verFotoSocio(); });
    // The SMS button is enabled only when a "Tdlgsmsv" dialog is registered, which is the dialog
    // smsClick opens.
    sms->setEnabled(core::hasDialog(QStringLiteral("Tdlgsmsv")));
    connect(sms, &QToolButton::clicked, this, [this] { smsClick(); });
    // the receipt dialog comes with the billing screens
    irecibo->setEnabled(core::hasDialog(QStringLiteral("Tdlgreci")));
    connect(irecibo, &QToolButton::clicked, this, [this] { ireciboClick(); });
    connect(imprimir, &QToolButton::clicked, this, [this] { imprimirClick(); });
    connect(scliente, &QToolButton::clicked, this, [this] { sclienteClick(); });
    connect(tarjeta, &QToolButton::clicked, this, [this] { tarjetaClick(); });

    // The tab bar sits at the bottom of the browser's vertical layout. Each tab change runs
    // TabSet1Change, so code that sets the tab without filtering blocks the tab bar's signals.
    tabs_ = new LetterTabs(this);
    static_cast<QVBoxLayout *>(layout())->addWidget(tabs_);
    connect(tabs_, &QTabBar::currentChanged, this, [this] { TabSet1Change(); });
    resize(900, 520);
}

void Tbrwalum1::indiceClick()
{
    engine::Table *t = setup_.table;
    const int item = indice_->currentIndex();
    // Only the two known choices change the index; any other item just returns focus to the search
    // box. If setting the index fails, a warning is shown, but the highlighted column still
    // follows the choice.
    if (t && (item == 0 || item == 1)) {
        try {
            t->setIndexName(item == 0 ? QString() : kNameIndex);
        } catch (const engine::DbError &e) {
            warn(e.message());
        }
        colorcolumna(item == 0 ? QStringLiteral("Codigo") : QStringLiteral("Nombre"));
    }
    clave_->setFocus();
}

void Tbrwalum1::titleClick(int, const QString &field)
{
    // Clicking the Codigo or Nombre column title picks the same order as the index list. Any other
    // title changes nothing.
    if (field == QLatin1String("Codigo"))
        indice_->setCurrentIndex(0);
    else if (field == QLatin1String("Nombre"))
        indice_->setCurrentIndex(1);
    else
        return;
    indiceClick();
}

void Tbrwalum1::TabSet1Change()
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    // Letter tabs filter by name, so the index list is moved to name order first. An Abort from
    // apply is dropped silently and a database error is warned. The Nombre column is highlighted
    // in either case.
    indice_->setCurrentIndex(1);
    try {
        tabs_->apply(*t, kNameIndex);
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        warn(e.message());
    }
    colorcolumna(QStringLiteral("Nombre"));
}

void Tbrwalum1::nuevoClick()
{
    engine::Table *t = setup_.table;
    if (!t || !core::dm1)
        return;
    int result = QDialog::Rejected;
    try {
        // The new member is appended with no range, in code order, and with the first tab
        // selected. The signal blocker keeps that tab change from running TabSet1Change, which
        // would switch back to name order.
        t->cancelRange();
        indice_->setCurrentIndex(0);
        indiceClick();
        {
            const QSignalBlocker block(tabs_);
            tabs_->setCurrentIndex(0);
        }
        // The proposed code is stored in core::selalumno at once. For a picker, it is reset to 0
        // below when the dialog is not accepted.
        const double code = proponerCodigoSocio(t->database());
        core::selalumno = code;
        // The province of the first params record fills both PROVINCIA and PRB of the new member.
        engine::Table *params = core::dm1->params;
        params->first();
        const QVariant provincia = params->field(QStringLiteral("PROVINCIA")).value();
        t->append();
        t->field(QStringLiteral("Codigo")).setValue(code);
        t->field(QStringLiteral("Falta")).setValue(QDate::currentDate());
        t->field(QStringLiteral("PROVINCIA")).setValue(provincia);
        t->field(QStringLiteral("PRB")).setValue(provincia);
        // Pc 1 is the first periodicity choice in the member dialog ("Mensual"), and Eb "E" is its
        // "Efectivo" way of paying.
        t->field(QStringLiteral("Pc")).setValue(1);
        t->field(QStringLiteral("Eb")).setValue(QStringLiteral("E"));
        result = runDialog();
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        warn(e.message());
    }
    // a member that was not kept is no pick
    if (pick_ && result != QDialog::Accepted)
        core::selalumno = 0;
    grid_->setFocus();
}

void Tbrwalum1::borrarClick()
{
    engine::Table *t = setup_.table;
    if (!t || !core::dm1)
        return;
    try {
        core::reposicionar(*t);
        if (t->eof())
            return;
    } catch (const engine::DbError &e) {
        warn(e.message());
        return;
    }
    if (!core::confirmaborrar())
        return;
    // This question comes after the general delete confirmation. Yes is the default answer and
    // passes keep as true to borrarSocio.
    const bool keep = controls::Asker::instance().ask(QStringLiteral("¿Pasar socio al historico de bajas?"),
                                                      QStringLiteral("Atención"), controls::Icon::Question,
                                                      {controls::Button::Yes, controls::Button::No},
                                                      controls::Button::Yes)
        == controls::Button::Yes;
    const QString reason = borrarSocio(*core::dm1, keep);
    // borrarSocio reports a failure as text. An empty reason and "-" both show nothing.
    if (!reason.isEmpty() && reason != QLatin1String("-"))
        warn(reason);
}

void Tbrwalum1::imprimirClick()
{
    engine::Table *t = setup_.table;
    if (!t || !core::dm1)
        return;
    // The index in use is saved here and set back at the end, whatever happens in between.
    const QString index = t->indexName();
    try {
        core::reposicionar(*t);
        if (!t->eof()) {
            const double code = t->field(QStringLiteral("Codigo")).asFloat();
            core::dm1->params->first();
            // Palmacen names the stored layout of the member card. When it is blank, the range is
            // still set and then removed, and nothing prints.
            const QString layout = core::dm1->params->field(QStringLiteral("Palmacen")).asString().trimmed();
            t->disableControls();
            // the layout reads the member table restricted to the current member
            t->setIndexName(QString());
            // On the primary index, a range from code to code leaves only the rows whose key
            // equals the current member's code.
            t->setRange({code}, {code});
            t->first();
            t->enableControls();
            if (!layout.isEmpty()) {
                reports::StoredLayoutOptions o;
                o.settings = reports::currentPrintSettings(reports::PaperRule::Designed, reports::RunRule::PerSetting,
                                                           core::impfacturas, true);
                QString error;
                // runStoredLayout returns false with error filled in, and that text is shown as a
                // warning.
                if (!reports::runStoredLayout(layout, o, this, &error))
                    warn(error);
            }
        }
    } catch (const engine::DbError &e) {
        warn(e.message());
    } catch (const engine::Abort &) {
    }
    // The restore runs in its own try block. It removes the range, resets the tabs without running
    // TabSet1Change, puts back the saved index and moves to the first row. The browser therefore
    // ends on the first member, not on the member just printed.
    try {
        t->cancelRange();
        {
            const QSignalBlocker block(tabs_);
            tabs_->setCurrentIndex(0);
        }
        t->setIndexName(index);
        t->first();
    } catch (const engine::DbError &e) {
        warn(e.message());
    }
}

void Tbrwalum1::previsionClick()
{
    // The dialog's presence is checked again here, not only when the button is enabled.
    if (core::hasDialog(QStringLiteral("Tdlgprevision")))
        core::abrirdialogo(QStringLiteral("Tdlgprevision"));
}

void Tbrwalum1::ireciboClick()
{
    engine::Table *t = setup_.table;
    if (!t || !core::dm1 || !core::hasDialog(QStringLiteral("Tdlgreci")))
        return;
    // The three globals are cleared so that, after the dialog, an empty series or a zero number
    // means there is no receipt to print.
    core::ultserie.clear();
    core::ultrecibo = 0;
    core::ultautonum = 0;
    engine::Table *pena = core::dm1->pena;
    try {
        core::reposicionar(*t);
        if (t->eof())
            return;
        core::dm1->params->first();
        const QDate hoy = QDate::currentDate();
        // A new pena record is appended and filled from the current member. The "Tdlgreci" dialog
        // opened afterwards works on this record.
        pena->append();
        // set writes one field of the new record. Factura is PARAMS Reciboa plus one, so 120 gives
        // 121. Descripcion is the name of the current month.
        auto set = [&](const QString &field, const QVariant &v) { pena->field(field).setValue(v); };
        set(QStringLiteral("Cliente"), t->field(QStringLiteral("Codigo")).value());
        set(QStringLiteral("Serie"), QStringLiteral("A"));
        // provisional: the dialog numbers the receipt when it is saved
        set(QStringLiteral("Factura"), core::dm1->params->field(QStringLiteral("Reciboa")).asFloat() + 1);
        set(QStringLiteral("Fechafra"), hoy);
        set(QStringLiteral("Vto"), hoy);
        set(QStringLiteral("Eb"), QStringLiteral("E"));
        set(QStringLiteral("Descripcion"), core::nombremes(hoy.month()));
        set(QStringLiteral("Nomcli"), t->field(QStringLiteral("Nombre")).value());
        // Slots 1 to 4 copy the member's four activities: code ActiK into ActiK and name nactiK
        // into DesK.
        for (int k = 1; k <= 4; ++k) {
            set(QStringLiteral("Des%1").arg(k), t->field(QStringLiteral("nacti%1").arg(k)).value());
            set(QStringLiteral("Acti%1").arg(k), t->field(QStringLiteral("Acti%1").arg(k)).value());
        }
        set(QStringLiteral("Total"), t->field(QStringLiteral("cuota")).value());
        core::abrirdialogo(QStringLiteral("Tdlgreci"));
    } catch (const engine::DbError &e) {
        warn(e.message());
    } catch (const engine::Abort &) {
    }
    // If the dialog left the appended record unposted, it is cancelled here so no half-filled
    // record stays in edit.
    if (pena->editing())
        pena->cancel();
    if (core::ultserie.isEmpty() || core::ultrecibo == 0)
        return;
    // the receipts are put back as they were: an open receipts browser keeps its member
    core::VistaGuardada vista(pena);
    try {
        const QString layout = core::dm1->params->field(QStringLiteral("Precibo")).asString().trimmed();
        // by its whole key: a customer's invoice receivable may have the same number
        pena->setIndexName(QString());
        // A range on series, number and autonumber, each at the values the dialog reported,
        // selects that one receipt. If the range is empty or Precibo is blank, nothing prints.
        pena->setRange({core::ultserie, core::ultrecibo, core::ultautonum},
                       {core::ultserie, core::ultrecibo, core::ultautonum});
        pena->first();
        if (!pena->eof() && !layout.isEmpty()) {
            reports::StoredLayoutOptions o;
            o.settings = reports::currentPrintSettings(reports::PaperRule::Designed, reports::RunRule::PerSetting,
                                                       core::impfacturas, true);
            QString error;
            if (!reports::runStoredLayout(layout, o, this, &error))
                warn(error);
        }
    } catch (const engine::DbError &e) {
        warn(e.message());
    }
}

// The labels read the members themselves; afterwards the list is back on code order.
void Tbrwalum1::prnetiqClick()
{
    // The tab reset is done with signals blocked so that it does not apply a name-order letter
    // filter before code order is set.
    etiquetasAcceso();
    {
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(0);
    }
    indice_->setCurrentIndex(0);
    indiceClick();
    try {
        if (setup_.table)
            setup_.table->first();
    } catch (const engine::DbError &e) {
        warn(e.message());
    }
}

void Tbrwalum1::sclienteClick()
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    int n = 0;
    try {
        // If counting fails, only the warning is shown and no count box appears.
        n = contarActivos(*t);
    } catch (const engine::DbError &e) {
        warn(e.message());
        return;
    }
    // shown in an input box; what is typed there is not used
    controls::Asker::instance().input(QStringLiteral("Socios activos"), QStringLiteral("Nº de socios activos actualmente"),
                                      QString::number(n));
}

void Tbrwalum1::smsClick()
{
    engine::Table *t = setup_.table;
    if (!t || !core::dm1)
        return;
    QSet<int> rows;
    // The rows chosen in the grid are passed to llenarColaSms by row number.
    for (const QModelIndex &i : grid_->selectionModel()->selectedRows())
        rows.insert(i.row());
    engine::Table &queue = *core::dm1->tmpsms;
    int n = 0;
    try {
        // The queue table is opened on first use. llenarColaSms returns how many entries it
        // queued, and the send dialog opens only when that number is above zero.
        if (!queue.active())
            queue.open();
        n = llenarColaSms(*t, queue, rows, QDate::currentDate());
    } catch (const engine::DbError &e) {
        // On an error, any queue record left in edit is cancelled before the warning.
        if (queue.editing())
            queue.cancel();
        warn(e.message());
        return;
    }
    if (n > 0)
        core::abrirdialogo(QStringLiteral("Tdlgsmsv"));
}

void Tbrwalum1::tarjetaClick()
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    // The file is TARJETAS.TXT in core::dirprograma. escribirTarjetas returns empty text on
    // success; otherwise it returns the reason that is shown, and the confirmation is skipped.
    const QString reason = escribirTarjetas(*t, core::dirprograma + QStringLiteral("TARJETAS.TXT"));
    if (!reason.isEmpty()) {
        warn(reason);
        return;
    }
    controls::Asker::instance().tell(QStringLiteral(" Fichero generado "), QStringLiteral("Aviso"),
                                     controls::Icon::Information);
}

} // namespace members
