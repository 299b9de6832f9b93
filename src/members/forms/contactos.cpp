/*
 * Extends the generic browser with a contact-type filter panel and letter tabs, and builds the
 * contact edit dialog. The panel shows only while the third order, "Categoria/Codigo", is chosen.
 * Every change of order, type or tab ends in `restrict`, which rebuilds the table's filter from
 * all three together. A type code typed into `mctipo_` is checked when focus leaves it; the "..."
 * button picks a code through the contact-type browser instead. `Tdlgcontacto` binds its edits to
 * the contacts table and checks the type field against the type table.
 */
#include "contactos.h"

#include "codetables.h"
#include "formkit.h"
#include "lettertabs.h"
#include "controls/asker.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/dbmemo.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "members/contactrules.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace members {

namespace {

const QString kCodigo = QStringLiteral("Codigo");
const QColor kSorted(Qt::yellow);
// The colour for column titles that are not the current sort order.
const QColor kUnsorted = controls::DataSetModel::fixedColor(); // 10930928

// Contact types: a code table of their own index name and message.
const CodeTable &tipoContacto()
{
    // Differs from the struct's defaults: name index "NOM", a message without the accent, and a
    // code edit limited to 5 characters.
    static const CodeTable t{"Tbrwtipocon", "Tdlgtipocon", "Tipos de contacto", "tipoc", &core::seltipocon, "NOM",
                             "Codigo no válido", 5};
    return t;
}

core::BrowseSetup contactSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Contactos");
    s.table = core::dm1 ? core::dm1->contactos : nullptr;
    s.keyField = kCodigo;
    s.numericKey = true;
    s.indexItems = {QStringLiteral("Código"), QStringLiteral("Nombre"), QStringLiteral("Categoria/Codigo")};
    s.indexNames = {QString(), QStringLiteral("NOM"), QStringLiteral("TIPNOM")};
    s.columns = {{kCodigo, QStringLiteral("Codigo"), 60},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 240},
                 {QStringLiteral("Telefono"), QStringLiteral("Telefono"), 100},
                 {QStringLiteral("Telefono1"), QStringLiteral("Telefono1"), 100},
                 {QStringLiteral("Fax"), QStringLiteral("Fax"), 100},
                 {QStringLiteral("Email"), QStringLiteral("Email"), 180},
                 {QStringLiteral("ntipoc"), QStringLiteral("Tipo"), 150}};
    s.dialogClass = QStringLiteral("Tdlgcontacto");
    s.pickedNumber = &core::selcontacto;
    return s;
}

} // namespace

Tbrwcontacto::Tbrwcontacto(QWidget *parent) : core::Twndbrowers(contactSetup(), parent)
{
    setObjectName(QStringLiteral("brwcontacto"));
    auto *lay = static_cast<QVBoxLayout *>(layout());
    pcontacto_ = new QGroupBox(QStringLiteral("Tipo"), this);
    pcontacto_->setObjectName(QStringLiteral("pcontacto"));
    auto *pl = new QHBoxLayout(pcontacto_);
    mctipo_ = new QLineEdit(pcontacto_);
    mctipo_->setObjectName(QStringLiteral("mctipo"));
    mctipo_->setMaxLength(7);
    mctipo_->setMaximumWidth(80);
    auto *btipo = new QToolButton(pcontacto_);
    btipo->setObjectName(QStringLiteral("btipo"));
    btipo->setText(QStringLiteral("..."));
    btipo->setToolTip(QStringLiteral("Buscar Tipo contacto"));
    // Enabled only if a browse factory is registered under the contact-type class name.
    btipo->setEnabled(core::hasBrowse(tipoContacto().browseClass));
    mntipo_ = new QLineEdit(pcontacto_);
    mntipo_->setObjectName(QStringLiteral("mntipo"));
    mntipo_->setReadOnly(true);
    mntipo_->setFocusPolicy(Qt::NoFocus);
    pl->addWidget(mctipo_);
    pl->addWidget(btipo);
    pl->addWidget(mntipo_, 1);
    pcontacto_->setVisible(false);
    // Index 1 places the panel right after the first item of the base browser's layout.
    lay->insertWidget(1, pcontacto_);
    tabs_ = new LetterTabs(this, true, QStringLiteral("LL")); // the contacts spell it so
    lay->addWidget(tabs_);
    mctipo_->installEventFilter(this);
    // A tab change re-runs the filter through `TabSet1Change`.
    connect(tabs_, &QTabBar::currentChanged, this, [this] { TabSet1Change(); });
    connect(btipo, &QToolButton::clicked, this, [this] { btipoClick(); });
    // Column 6 is the "Tipo" column. It starts unhighlighted because the type order is not chosen
    // at first.
    grid_->setTitleColor(6, kUnsorted);
}

void Tbrwcontacto::restrict()
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    try {
        // A combo index of -1 (no current item) is clamped to order 0. `tipo_` set to 0 means
        // there is no type filter, and the tab's text gives the letter.
        restringirContactos(*t, OrdenContactos(std::max(0, indice_->currentIndex())), tipo_,
                            tabs_->tabText(tabs_->currentIndex()));
        // Moves back to the first row because the rows have just changed under the cursor.
        t->first();
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        // An `Abort` is dropped silently; a database error is shown to the user.
        avisar(e.message());
    }
}

void Tbrwcontacto::indiceClick()
{
    const int item = indice_->currentIndex();
    // Only the code and name orders go through the base browser. The type order is handled
    // entirely here.
    if (item < 2)
        core::Twndbrowers::indiceClick();
    const bool byType = item == 2;
    pcontacto_->setVisible(byType);
    if (byType) {
        mctipo_->setText(QStringLiteral("0"));
        mntipo_->clear();
    }
    // Any change of order clears the type filter, even when the panel is being shown again.
    tipo_ = 0;
    grid_->setTitleColor(0, item == 0 ? kSorted : kUnsorted);
    grid_->setTitleColor(1, item == 1 ? kSorted : kUnsorted);
    grid_->setTitleColor(6, byType ? kSorted : kUnsorted);
    {
        // Blocked so the tab reset doesn't fire `currentChanged` and run `restrict` a second time
        // before the call below.
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(0);
    }
    restrict();
    clave_->setFocus();
}

void Tbrwcontacto::claveChange(const QString &text)
{
    // The code and name orders keep the base browser's incremental search.
    if (indice_->currentIndex() != 2) {
        core::Twndbrowers::claveChange(text);
        return;
    }
    // type-then-name order: the name within the type filtered by
    engine::Table *t = setup_.table;
    // The key starts with the type, so there is nothing to search until one is chosen. For
    // example, with `tipo_` 3 and text "GAR", it moves to the first type-3 contact whose name
    // sorts at or after "GAR".
    if (!t || !t->active() || tipo_ == 0)
        return;
    try {
        // Errors are swallowed so that typing never raises one.
        t->findNearest({tipo_, text});
    } catch (const engine::DbError &) {
    } catch (const engine::Abort &) {
    }
}

void Tbrwcontacto::TabSet1Change() { restrict(); }

void Tbrwcontacto::nuevoClick()
{
    {
        // The tab is reset with signals blocked so no filter runs here. Any filter comes from
        // `indiceClick` when the order has to change.
        const QSignalBlocker block(tabs_);
        tabs_->setCurrentIndex(0);
    }
    // Switches to code order through `indiceClick`, which also hides the type panel and clears the
    // type filter, before the base browser starts a new record.
    if (indice_->currentIndex() != 0) {
        indice_->setCurrentIndex(0);
        indiceClick();
    }
    core::Twndbrowers::nuevoClick();
}

void Tbrwcontacto::btipoClick()
{
    // Set to 0 before the picker opens, so a nonzero value afterwards can only have been set while
    // the picker was open.
    core::seltipocon = 0;
    core::abrirventana(QString::fromLatin1(tipoContacto().browseClass), true);
    if (core::seltipocon != 0 && core::dm1) {
        tipo_ = core::seltipocon;
        // Cast to an integer so large codes print in full: 1234567 gives "1234567", where
        // `QString::number(double)` would give "1.23457e+06".
        mctipo_->setText(QString::number(qint64(tipo_)));
        mntipo_->setText(core::dm1->tipoc->field(QStringLiteral("Nombre")).asString());
        restrict();
    }
    clave_->setFocus();
}

bool Tbrwcontacto::mctipoExit()
{
    const QString text = mctipo_->text().trimmed();
    bool ok = false;
    const qlonglong code = text.toLongLong(&ok);
    // An empty text, "0" or "000" all lift the type filter and accept the field.
    if (text.isEmpty() || (ok && code == 0)) {
        mntipo_->clear();
        tipo_ = 0;
        restrict();
        clave_->setFocus();
        return true;
    }
    // The lookup runs only when the text parses as a number. Text such as "abc" keeps `name`
    // invalid and is refused like an unknown code.
    const QVariant name = ok && core::dm1 ? core::dm1->tipoc->lookupInFile({kCodigo}, {double(code)}, {QStringLiteral("Nombre")}).value(0)
                                          : QVariant();
    if (!name.isValid()) {
        avisar(QStringLiteral("Tipo de contacto"));
        mctipo_->setFocus();
        // Focus stays on the code and false is returned, so the caller sees the value was refused.
        return false;
    }
    mntipo_->setText(name.toString());
    // The filter takes the parsed number, so " 07 " filters by type 7.
    tipo_ = double(code);
    restrict();
    clave_->setFocus();
    return true;
}

bool Tbrwcontacto::eventFilter(QObject *watched, QEvent *event)
{
    // Only while the type panel is visible; otherwise leaving the edit checks nothing.
    if (watched == mctipo_ && event->type() == QEvent::FocusOut && pcontacto_->isVisible()) {
        // Deferred to the next event-loop pass so `focusWidget()` already shows where focus went.
        // If focus has come back to `mctipo_`, the check is skipped.
        QTimer::singleShot(0, this, [this] {
            if (focusWidget() != mctipo_)
                mctipoExit();
        });
    }
    // The event is always passed on to the base browser as well.
    return core::Twndbrowers::eventFilter(watched, event);
}

Tdlgcontacto::Tdlgcontacto(QWidget *parent) : core::TWndDatos(core::dm1->contactos, parent)
{
    setWindowTitle(QStringLiteral("Contactos"));
    engine::Table *c = core::dm1->contactos;
    // Captures by reference, which is only valid because the lambda is used inside this
    // constructor.
    auto edit = [&](QWidget *p, const char *name, const char *field, bool upper = false) {
        auto *e = new controls::DBEdit(QString::fromLatin1(name), p);
        e->bind(c, QString::fromLatin1(field));
        e->setUpperCase(upper);
        return e;
    };
    auto *vcodigo = edit(this, "vcodigo", "Codigo");
    vcodigo->setMaxLength(5);
    auto *vnombre = edit(this, "vnombre", "Nombre", true);
    auto *head = new QFormLayout;
    head->addRow(QStringLiteral("Código"), vcodigo);
    head->addRow(QStringLiteral("Nombre"), vnombre);
    head->addRow(QStringLiteral("Razon social"), edit(this, "vrazsoc", "Razonsocial", true));
    body()->addLayout(head);

    auto *pc1 = new QTabWidget;
    pc1->setObjectName(QStringLiteral("pc1"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("p1"));
    auto *form = new QFormLayout(page);
    form->addRow(QStringLiteral("Dirección"), edit(page, "DOMICILIO", "Domicilio", true));
    form->addRow(QStringLiteral("D. Postal"), edit(page, "CPOSTAL", "Cpostal"));
    form->addRow(QStringLiteral("Población"), edit(page, "POBLACION", "Poblacion", true));
    form->addRow(QStringLiteral("Provincia"), edit(page, "PROVINCIA", "Provincia", true));
    form->addRow(QStringLiteral("Pais"), edit(page, "Pais", "Pais", true));
    form->addRow(QStringLiteral("E mail"), edit(page, "EMAIL", "Email"));
    auto *cif = edit(page, "Cif", "Cif", true);
    form->addRow(QStringLiteral("Nif"), cif);
    form->addRow(QStringLiteral("Página web"), edit(page, "Url", "Url"));
    form->addRow(QStringLiteral("Pers.Contacto"), edit(page, "Pcontacto", "Pcontacto"));
    auto *typeRow = new QHBoxLayout;
    auto *tipoc = edit(page, "Tipoc", "Tipoc");
    tipoc->setMaximumWidth(80);
    auto *btipoc = new QToolButton(page);
    btipoc->setObjectName(QStringLiteral("btipoc"));
    btipoc->setText(QStringLiteral("..."));
    btipoc->setToolTip(QStringLiteral("Buscar tipo contacto"));
    btipoc->setFocusPolicy(Qt::NoFocus);
    auto *ntipoc = edit(page, "ntipoc", "ntipoc");
    ntipoc->setReadOnly(true);
    ntipoc->setFocusPolicy(Qt::NoFocus);
    typeRow->addWidget(tipoc);
    typeRow->addWidget(btipoc);
    typeRow->addWidget(ntipoc, 1);
    form->addRow(QStringLiteral("Tipo contacto"), typeRow);
    auto *phones = new QGroupBox(QStringLiteral(" Teléfonos "), page);
    auto *pl = new QFormLayout(phones);
    pl->addRow(QStringLiteral("Tel #1"), edit(page, "TELEFONO", "Telefono", true));
    pl->addRow(QStringLiteral("Tel #2"), edit(page, "TELEFONO1", "Telefono1", true));
    pl->addRow(QStringLiteral("Fax"), edit(page, "FAX", "Fax", true));
    pl->addRow(QStringLiteral("Tel #3"), edit(page, "Telefono2", "Telefono2", true));
    pl->addRow(QStringLiteral("Tel #4"), edit(page, "Telefono3", "Telefono3", true));
    form->addRow(phones);
    pc1->addTab(page, QStringLiteral("Datos generales"));
    auto *notesPage = new QWidget;
    notesPage->setObjectName(QStringLiteral("p2"));
    auto *nl = new QVBoxLayout(notesPage);
    auto *notas = new controls::DBMemo(QStringLiteral("Notas"), notesPage);
    notas->bind(c, QStringLiteral("Notas"));
    nl->addWidget(notas);
    pc1->addTab(notesPage, QStringLiteral(" Observaciones "));
    pc1->setCurrentIndex(0);
    body()->addWidget(pc1, 1);
    setPages(pc1);
    // Each page is given the widget that takes focus first. The `currentChanged` handler below
    // moves focus to Nif or to the notes when the user switches tabs.
    setPageFocus(page, cif);
    setPageFocus(notesPage, notas);
    connect(pc1, &QTabWidget::currentChanged, this, [cif, notas](int page) {
        if (page == 0)
            cif->setFocus();
        else
            notas->setFocus();
    });

    setKeyEdit(vcodigo, true, QStringLiteral("Codigo no válido"));
    setNameEdit(vnombre);
    // The "Tipoc" field is checked against the `Codigo` key of the type table. It may be left
    // empty (`optional`), and the "..." button picks a code through the type browser, which writes
    // `seltipocon`.
    Lookup l;
    l.edit = tipoc;
    l.field = QStringLiteral("Tipoc");
    l.lookupTable = core::dm1->tipoc;
    l.lookupKey = kCodigo;
    l.message = QStringLiteral("Tipo de contacto no válido");
    l.optional = true;
    l.pickerClass = QString::fromLatin1(tipoContacto().browseClass);
    l.pickedNumber = &core::seltipocon;
    l.button = btipoc;
    addLookup(l);
}

void registerContacts()
{
    // The type table is registered first, so its browse class already exists when a contact
    // browser checks it with `hasBrowse`.
    registerCodeTable(tipoContacto());
    const QString contacts = QStringLiteral("Tbrwcontacto");
    core::registerBrowse(contacts, [] { return new Tbrwcontacto; });
    core::registerDialog(QStringLiteral("Tdlgcontacto"), [] { return new Tdlgcontacto; });
    core::Screens::instance().add(contacts, [contacts] { core::abrirventana(contacts, false); });
}

} // namespace members
