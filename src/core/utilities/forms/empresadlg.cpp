/*
 * Edits the company settings kept in the single records of dm1->params and dm1->paramsi, the bank
 * accounts table dm1->bancosb and the list paper of the INI file. The constructor builds seven tab
 * pages, and each page appends its focus target to firstOfPage_, so the order in which pages are
 * built decides which tree node focuses which widget. The tree has six nodes, so the Internet page
 * is reached only through its tab. Both records are put in edit on opening, and done() either
 * saves them through aceptar() or cancels everything. The two web passwords bypass the records and
 * go through the secret store hook.
 */
#include "empresadlg.h"

#include "controls/asker.h"
#include "controls/dbcheckbox.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/dbimage.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "core/utilities/forms/papelcontrols.h"
#include "core/utilities/printsettings.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "platform/inifile.h"
#include "platform/secretstore.h"
#include "platform/sounds.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace core {

namespace {

// A report-template row: its label and the PARAMS column that holds the chosen layout.
// templatesPage() also names the row's picker button "b" followed by that column name.
struct Template {
    const char *caption;
    const char *field;
};
// In the order of the page.
const Template kTemplates[] = {
    {"Factura serie A", "PfacturaA"}, {"Factura serie B", "PfacturaB"}, {"Factura serie C", "PfacturaC"},
    {"Carne", "Palmacen"},           {"Carta cumpleaños socios", "Pcartasoc"}, {"Recibo", "Precibo"},
    {"Albarán", "Palbaran"},         {"Código barras socios", "Ptaller"},
};

// A message row: n builds the column names Mf<n>, Smf<n> and Os<n>, so n 4 gives Mf4, Smf4 and
// Os4.
struct Message {
    const char *caption;
    int n;
};
// The numbers are column suffixes, not positions, which is why 3 is absent. Rows are laid out in
// this array's order.
const Message kMessages[] = {
    {"Cumpleaños", 1}, {"Pagos pendientes", 2}, {"Varios #1", 4}, {"Varios #2", 5}, {"Error socia", 6}};

// Builds the narrow side buttons of the template and sound rows. autoDefault is off so that a
// focused button does not become the dialog's default for Enter.
QPushButton *smallButton(QWidget *parent, const QString &name, const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    b->setMaximumWidth(32);
    return b;
}

// Starts editing the single record of a settings table (appending it when there is none).
void editSingle(engine::Table &t)
{
    // Acts only from Browse. A record already in Edit or Insert is left as it is, so a call made
    // after a failed save does not restart the edit.
    if (t.state() != engine::State::Browse)
        return;
    if (t.isEmpty())
        t.append();
    else
        t.edit();
}

// Keeps the changes and ends editing; the table's own error handler tells what failed.
bool postTable(engine::Table &t)
{
    // A table already in Browse counts as saved and returns true. Both exception kinds return
    // false, and the callers use that to stop their save chain.
    try {
        if (t.state() == engine::State::Edit || t.state() == engine::State::Insert)
            t.post();
        return true;
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), QStringLiteral("Error"), controls::Icon::Critical);
    }
    return false;
}

} // namespace

// The base class is tied to dm1->params. The pages must be built in this order: each appends to
// firstOfPage_ by position, and templatesPage() creates papel_, which is used further down.
Tempresadlg1::Tempresadlg1(const Hooks &hooks, QWidget *parent) : TWndDatos(dm1->params, parent), hooks_(hooks)
{
    setObjectName(QStringLiteral("Tempresadlg1"));
    setWindowTitle(QStringLiteral(" Parametros empresa "));
    auto *split = new QHBoxLayout;
    body()->addLayout(split, 1);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("arbol"));
    tree_->setHeaderHidden(true);
    tree_->setMaximumWidth(170);
    for (const char *node : {"Datos generales", "Contadores", "Plantillas", "Datos bancarios", "Tipos de Iva / Re",
                             "Mensajes"})
        tree_->addTopLevelItem(new QTreeWidgetItem({QString::fromUtf8(node)}));
    split->addWidget(tree_);
    pc_ = new QTabWidget(this);
    pc_->setObjectName(QStringLiteral("pc"));
    split->addWidget(pc_, 1);
    pc_->addTab(generalPage(), QStringLiteral(" Datos generales "));
    pc_->addTab(countersPage(), QStringLiteral(" Contadores "));
    pc_->addTab(templatesPage(), QStringLiteral(" Plantillas "));
    pc_->addTab(banksPage(), QStringLiteral(" Datos bancarios "));
    pc_->addTab(vatPage(), QStringLiteral(" Tipos de Iva - Re "));
    pc_->addTab(messagesPage(), QStringLiteral(" Mensajes "));
    pc_->addTab(internetPage(), QStringLiteral(" Configuración Internet"));
    // Tree node i shows tab i. Node indices 0 to 5 match the six firstOfPage_ entries.
    connect(tree_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *it) { showPage(tree_->indexOfTopLevelItem(it)); });
    resize(760, 480);

    // The list paper of this workstation, and the two records in edit.
    papel_->set(leePapel(platform::IniFile(hooks_.iniPath)));
    // If either record cannot enter edit, both are cancelled and ready_ stays false. The
    // constructor then returns early, so the password edits stay blank.
    try {
        editSingle(*dm1->params);
        editSingle(*dm1->paramsi);
        ready_ = true;
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), QStringLiteral("Error"), controls::Icon::Critical);
    }
    if (!ready_) {
        dm1->params->cancel();
        dm1->paramsi->cancel();
        return;
    }
    // The web passwords: from the secret store; one left in its column moves there on Aceptar.
    for (Password &p : passwords_) {
        const QString inColumn = dm1->paramsi->field(p.field).asString();
        std::optional<QString> stored = hooks_.secrets ? hooks_.secrets->read(p.key) : std::nullopt;
        p.inColumn = !inColumn.isEmpty();
        p.shown = p.inColumn ? inColumn : stored.value_or(QString());
        p.edit->setText(p.shown);
    }
    pc_->setCurrentIndex(0);
}

// Every data edit of the dialog is made here. It is bound to ds, or to dm1->params when ds is
// null. A maxLength of 0 leaves the length unset, and upper forces capitals.
controls::DBEdit *Tempresadlg1::edit(const QString &field, QWidget *parent, int maxLength, bool upper,
                                     engine::DataSet *ds)
{
    auto *e = new controls::DBEdit(field, parent);
    e->bind(ds ? ds : dm1->params, field);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    if (upper)
        e->setUpperCase(true);
    return e;
}

// The identity fields are upper-cased. Only the first one, NOMBRE, enters firstOfPage_ (as entry
// 0), and it is also handed to setNameEdit().
QWidget *Tempresadlg1::generalPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    auto *form = new QFormLayout;
    const struct {
        const char *caption, *field;
    } fields[] = {{"Nombre", "NOMBRE"},       {"Razón social", "RAZONSOCIAL"}, {"CIF", "CIF"},
                  {"Dirección", "DIRECCION"}, {"Población", "POBLACION"},      {"D.Postal", "CP"},
                  {"Provincia", "PROVINCIA"}};
    for (const auto &f : fields) {
        auto *e = edit(QString::fromLatin1(f.field), page, 0, true);
        form->addRow(QString::fromUtf8(f.caption), e);
        if (firstOfPage_.isEmpty())
            firstOfPage_ << e;
    }
    setNameEdit(firstOfPage_.first());
    form->addRow(QStringLiteral("E mail"), edit(QStringLiteral("EMAIL"), page));
    auto *tel = new QGroupBox(QStringLiteral(" Teléfonos - Fax "), page);
    auto *tf = new QFormLayout(tel);
    tf->addRow(QStringLiteral("Tel #1"), edit(QStringLiteral("TELEFONO"), tel));
    tf->addRow(QStringLiteral("Tel #2"), edit(QStringLiteral("TELEFONO1"), tel));
    tf->addRow(QStringLiteral("Fax"), edit(QStringLiteral("FAX"), tel));
    form->addRow(tel);
    form->addRow(QStringLiteral("Firma Sms"), edit(QStringLiteral("Firmasms"), page));
    grid->addLayout(form, 0, 0);
    logo_ = new controls::DBImage(QStringLiteral("LOGO"), page);
    logo_->bind(dm1->params, QStringLiteral("LOGO"));
    logo_->setMinimumSize(180, 140);
    logo_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The logo has no buttons of its own; loading and removing the image are reached only through
    // this right-click menu.
    connect(logo_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Cargar imagen"), this, &Tempresadlg1::cargarImagen);
        menu.addAction(QStringLiteral("Eliminar imagen"), this, &Tempresadlg1::eliminarImagen);
        menu.exec(logo_->mapToGlobal(pos));
    });
    grid->addWidget(logo_, 0, 1, Qt::AlignTop);
    return page;
}

// Only the two receipt counters are limited to 10 characters. Reciboa becomes firstOfPage_ entry
// 1, because the list holds exactly one entry when this page is built.
QWidget *Tempresadlg1::countersPage()
{
    auto *page = new QWidget;
    auto *lay = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral(" Contadores y series de documentos "), page);
    auto *form = new QFormLayout(box);
    const struct {
        const char *caption, *field;
        int max;
    } fields[] = {{"NºRec.domiciliado", "Reciboa", 10},  {"NºRec efectivo", "Recibo", 10},
                  {"Remesa", "Remesa", 0},               {"Nombre fichero remesa", "Fichero", 0},
                  {"Factura Serie A", "FACTURAA", 0},    {"Factura Serie B", "FACTURAB", 0},
                  {"Factura Serie C", "FACTURAC", 0},    {"Cliente", "CLIENTE", 0},
                  {"Código barra artículo", "Cbarra", 0}, {"Código barra socio", "Cbarras", 0}};
    for (const auto &f : fields) {
        auto *e = edit(QString::fromLatin1(f.field), box, f.max);
        form->addRow(QString::fromUtf8(f.caption), e);
        if (firstOfPage_.size() == 1)
            firstOfPage_ << e;
    }
    lay->addWidget(box);
    lay->addStretch();
    return page;
}

// Each template field gets a "..." button that runs pickTemplate() on its own column. The Recibo
// row, not the first row, is the page's focus target (entry 2). The list-paper controls are
// created here and stored in papel_, which the constructor and aceptar() rely on.
QWidget *Tempresadlg1::templatesPage()
{
    auto *page = new QWidget;
    auto *lay = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral(" Plantillas documentos "), page);
    auto *form = new QFormLayout(box);
    QWidget *first = nullptr;
    for (const Template &t : kTemplates) {
        const QString field = QString::fromLatin1(t.field);
        auto *row = new QHBoxLayout;
        auto *e = edit(field, box);
        row->addWidget(e, 1);
        auto *b = smallButton(box, QStringLiteral("b") + field, QStringLiteral("..."),
                              QStringLiteral("Seleccionar plantilla"));
        connect(b, &QPushButton::clicked, this, [this, field] { pickTemplate(field); });
        row->addWidget(b);
        form->addRow(QString::fromUtf8(t.caption), row);
        if (field == QLatin1String("Precibo"))
            first = e;
    }
    firstOfPage_ << first;
    lay->addWidget(box);
    auto *paper = new QFormLayout;
    papel_ = new PapelControls(page, paper, QStringLiteral("Papel listados"), QStringLiteral("279"), QStringLiteral("216"));
    lay->addLayout(paper);
    lay->addStretch();
    return page;
}

// The grid edits dm1->bancosb in place and is itself firstOfPage_ entry 3.
QWidget *Tempresadlg1::banksPage()
{
    auto *page = new QWidget;
    auto *lay = new QVBoxLayout(page);
    bancos_ = new controls::DBGrid(QStringLiteral("DBGrid1"), page);
    bancos_->setDataSet(dm1->bancosb);
    bancos_->setColumns({{QStringLiteral("Entidad"), QString(), 0, {}, false},
                         {QStringLiteral("Nombre"), QString(), 0, {}, false},
                         {QStringLiteral("Oficina"), QString(), 0, {}, false},
                         {QStringLiteral("Dc"), QString(), 0, {}, false},
                         {QStringLiteral("Ccclib"), QStringLiteral("NºCuenta / Libreta"), 0, {}, false},
                         {QStringLiteral("Titular"), QString(), 0, {}, false},
                         {QStringLiteral("Nif"), QString(), 0, {}, false}});
    // Typed in place: Insert, or the down arrow on the last account, starts a new one;
    // Ctrl+Supr deletes the current one once confirmed.
    bancos_->setRowSelect(false);
    bancos_->setReadOnly(false);
    bancos_->installEventFilter(this);
    connect(bancos_, &controls::DBGrid::deletePressed, this, &Tempresadlg1::borrarCuenta);
    lay->addWidget(bancos_);
    firstOfPage_ << bancos_;
    return page;
}

// A pending new row the user has not touched is reused rather than stacked. A touched one is
// posted first, so its data are kept before the next append. On an error the table stays as the
// failing call left it.
void Tempresadlg1::nuevaCuenta()
{
    engine::Table *t = dm1->bancosb;
    try {
        if (t->state() == engine::State::Insert) {
            if (!t->modified())
                return; // the new account is still blank
            t->post();
        }
        t->append();
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), QStringLiteral("Error"), controls::Icon::Critical);
    }
}

// A row still being inserted is dropped without asking. Otherwise an empty table or a declined
// confirmation does nothing, and pending edits are cancelled before the row is removed.
void Tempresadlg1::borrarCuenta()
{
    engine::Table *t = dm1->bancosb;
    try {
        if (t->state() == engine::State::Insert) {
            t->cancel();
            return;
        }
        if (t->isEmpty() || !confirmaborrar())
            return;
        if (t->editing())
            t->cancel();
        t->remove();
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        controls::Asker::instance().tell(e.message(), QStringLiteral("Error"), controls::Icon::Critical);
    }
}

// Insert, or Down on the last row, adds an account, and the key is consumed so the grid does not
// also move. ultima is true on an empty table or when recNo() is at least recordCount() - 1; with
// 3 accounts, recNo() 2 counts as last. Keys with any modifier, and all other events, go to the
// base filter.
bool Tempresadlg1::eventFilter(QObject *watched, QEvent *event)
{
    // (while a cell is being typed its editor has the keys, not the grid)
    if (watched == bancos_ && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        engine::Table *t = dm1->bancosb;
        const bool ultima = t->active() && (t->isEmpty() || t->recNo() >= t->recordCount() - 1);
        if (k->modifiers() == Qt::NoModifier
            && (k->key() == Qt::Key_Insert || (k->key() == Qt::Key_Down && ultima))) {
            nuevaCuenta();
            return true;
        }
    }
    return TWndDatos::eventFilter(watched, event);
}

// Row 0 holds the VAT rates IVAN, IVAR and IVAS, and row 1 the surcharges Re1 to Re3, each up to 7
// characters. IVAN becomes firstOfPage_ entry 4, since four entries precede it.
QWidget *Tempresadlg1::vatPage()
{
    auto *page = new QWidget;
    auto *lay = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral(" Tipo de Iva - Re / Libro de gastos - Compras "), page);
    auto *g = new QGridLayout(box);
    g->addWidget(new QLabel(QStringLiteral("Tipo IVA %"), box), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Tipo RE %"), box), 1, 0);
    int col = 1;
    for (const char *f : {"IVAN", "IVAR", "IVAS"}) {
        auto *e = edit(QString::fromLatin1(f), box, 7);
        g->addWidget(e, 0, col++);
        if (firstOfPage_.size() == 4)
            firstOfPage_ << e;
    }
    col = 1;
    for (const char *f : {"Re1", "Re2", "Re3"})
        g->addWidget(edit(QString::fromLatin1(f), box, 7), 1, col++);
    lay->addWidget(box);
    lay->addStretch();
    return page;
}

// Each kMessages entry gets one grid row: a text, a sound file name, choose and play buttons, and
// an enable box stored as "S" or "N". The first text edit is firstOfPage_ entry 5. The lambdas
// capture the sound column by value, so each button acts on its own row.
QWidget *Tempresadlg1::messagesPage()
{
    auto *page = new QWidget;
    auto *lay = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral(" Mensajes de avisos a usuarios "), page);
    auto *g = new QGridLayout(box);
    int row = 0;
    for (const Message &m : kMessages) {
        const QString mf = QStringLiteral("Mf%1").arg(m.n), smf = QStringLiteral("Smf%1").arg(m.n);
        g->addWidget(new QLabel(QString::fromUtf8(m.caption), box), row, 0);
        auto *text = edit(mf, box);
        if (row == 0)
            firstOfPage_ << text;
        g->addWidget(text, row, 1);
        g->addWidget(edit(smf, box), row, 2);
        auto *choose = smallButton(box, QStringLiteral("bs") + smf, QStringLiteral("..."),
                                   QStringLiteral("Selección de sonidos"));
        auto *play = smallButton(box, QStringLiteral("bp") + smf, QStringLiteral("►"), QStringLiteral("Probar sonido"));
        connect(choose, &QPushButton::clicked, this, [this, smf] { chooseSound(smf); });
        connect(play, &QPushButton::clicked, this, [this, smf] { playSound(smf); });
        g->addWidget(choose, row, 3);
        g->addWidget(play, row, 4);
        auto *os = new controls::DBCheckBox(QStringLiteral("Os%1").arg(m.n), QStringLiteral("Activar"), box);
        os->setValues(QStringLiteral("S"), QStringLiteral("N"));
        os->bind(dm1->params, QStringLiteral("Os%1").arg(m.n));
        g->addWidget(os, row, 5);
        ++row;
    }
    lay->addWidget(box);
    lay->addStretch();
    return page;
}

// Unlike the other pages, most fields here bind to dm1->paramsi. The two password edits are plain,
// unbound line edits. passwords_ links each one to its store key, its paramsi column and the
// wording used in keepPasswords()'s warning. No widget of this page joins firstOfPage_.
QWidget *Tempresadlg1::internetPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    auto masked = [&](const char *name) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(255);
        return e;
    };
    password_ = masked("Password");
    passftp_ = masked("Passftp");
    passwords_[0] = {password_, passwordKey(), QStringLiteral("Password"), QStringLiteral("la contraseña de la base de datos")};
    passwords_[1] = {passftp_, ftpPasswordKey(), QStringLiteral("Passftp"), QStringLiteral("la contraseña FTP")};
    form->addRow(QStringLiteral("Ruta datos"), edit(QStringLiteral("Rutadatos"), page, 0, false, dm1->paramsi));
    form->addRow(QStringLiteral("Servidor o IP"), edit(QStringLiteral("Servidor"), page, 0, false, dm1->paramsi));
    form->addRow(QStringLiteral("Base de Datos"), edit(QStringLiteral("Database"), page, 0, false, dm1->paramsi));
    form->addRow(QStringLiteral("Usuario"), edit(QStringLiteral("Usuario"), page, 0, false, dm1->paramsi));
    form->addRow(QStringLiteral("Password"), password_);
    form->addRow(QStringLiteral("Usuario FTP"), edit(QStringLiteral("Usuftp"), page, 0, false, dm1->paramsi));
    form->addRow(QStringLiteral("Password"), passftp_);
    form->addRow(QStringLiteral("Carpeta FTP"), edit(QStringLiteral("Rutaftp"), page, 0, false, dm1->paramsi));
    form->addRow(QStringLiteral("Carpeta para imagenes"), edit(QStringLiteral("Rutafotos"), page, 0, false, dm1->paramsi));
    auto *marcas = new controls::DBCheckBox(QStringLiteral("Marcas"), QStringLiteral("Publicar marcas de productos"), page);
    marcas->setValues(QStringLiteral("S"), QStringLiteral("N"));
    marcas->bind(dm1->paramsi, QStringLiteral("Marcas"));
    form->addRow(marcas);
    form->addRow(QStringLiteral("Nº productos por filas"), edit(QStringLiteral("Prod_categ"), page, 0, false, dm1->paramsi));
    form->addRow(QStringLiteral("Tarifa precios artículos"), edit(QStringLiteral("Tarifa_precios"), page, 0, false, dm1->paramsi));
    form->addRow(QStringLiteral("Carpeta FAMILIAS.PHP"), edit(QStringLiteral("Path_phpfam"), page, 0, false, dm1->paramsi));
    form->addRow(QStringLiteral("Carpeta ARTICULOS.PHP"), edit(QStringLiteral("Path_phpart"), page, 0, false, dm1->paramsi));
    return page;
}

// Out-of-range nodes are ignored. A null entry only switches the tab, without moving the focus.
void Tempresadlg1::showPage(int node)
{
    if (node < 0 || node >= firstOfPage_.size())
        return;
    pc_->setCurrentIndex(node);
    if (firstOfPage_[node])
        firstOfPage_[node]->setFocus();
}

// Focus goes to NOMBRE each time the dialog is shown, after the base class's own handling.
void Tempresadlg1::showEvent(QShowEvent *e)
{
    TWndDatos::showEvent(e);
    if (!firstOfPage_.isEmpty())
        firstOfPage_.first()->setFocus();
}

// selinforme is cleared first, so a picker closed without a choice leaves the column unchanged
// instead of reusing an earlier pick. The result is read as soon as the hook or abrirventana()
// returns.
void Tempresadlg1::pickTemplate(const QString &field)
{
    selinforme.clear();
    if (hooks_.pickTemplate)
        hooks_.pickTemplate();
    else
        abrirventana(QStringLiteral("Tbrwreport"), true);
    if (!selinforme.isEmpty())
        dm1->params->field(field).setValue(selinforme);
}

// Without a chooseFile hook the button does nothing. Only the file name is stored: a chosen
// folder/aviso.wav is stored as aviso.wav, which playSound() resolves against dirsonidos.
void Tempresadlg1::chooseSound(const QString &field)
{
    if (!hooks_.chooseFile)
        return;
    const QString file = hooks_.chooseFile(QStringLiteral("Selección de sonidos"), dirprograma + QStringLiteral("sonidos"),
                                           QStringLiteral("Archivos de sonidos (*.wav)"));
    if (!file.isEmpty())
        dm1->params->field(field).setValue(QFileInfo(file).fileName());
}

// The sound also plays only when the resolved path is an existing regular file; otherwise nothing
// happens.
void Tempresadlg1::playSound(const QString &field)
{
    const QString name = dm1->params->field(field).asString().trimmed();
    // only a file of the program's sounds folder, never a path taken from the record
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || !hooks_.player)
        return;
    const QString path = dirsonidos + name;
    if (QFileInfo(path).isFile())
        hooks_.player->play(path);
}

// Any failure ends in the same single message: a read error, a path that is not a regular file,
// PNG encoding failing, or the control refusing the data.
void Tempresadlg1::cargarImagen()
{
    if (!hooks_.chooseFile)
        return;
    const QString file = hooks_.chooseFile(QStringLiteral("Cargar imagen"), carpetaimagenes(),
                                           QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.gif *.bmp *.ico)"));
    if (file.isEmpty())
        return;
    // stored as PNG whatever the file was; only a file of data is read (a named pipe or a
    // device would keep the reader waiting)
    QImageReader reader(file);
    const QImage img = QFileInfo(file).isFile() ? reader.read() : QImage();
    QByteArray png;
    QBuffer buf(&png);
    if (img.isNull() || !buf.open(QIODevice::WriteOnly) || !img.save(&buf, "PNG") || !logo_->setImageData(png)) {
        controls::Asker::instance().tell(QStringLiteral("Error al cargar imagen"), windowTitle(),
                                         controls::Icon::Critical);
    }
}

void Tempresadlg1::eliminarImagen() { logo_->clearImage(); }

// The paper is checked before anything is saved. The three tables are posted in the order params,
// paramsi, bancosb, and the chain stops at the first failure. The INI is written only after every
// post succeeds, and the passwords go last so their warning can say the data were saved. A bad
// paper size switches to tab 2, where papel_ lives.
bool Tempresadlg1::aceptar()
{
    const PapelListados paper = papel_->value();
    const QString bad = compruebaPapel(paper);
    if (!bad.isEmpty()) {
        controls::Asker::instance().tell(bad, windowTitle(), controls::Icon::Warning);
        pc_->setCurrentIndex(2);
        papel_->anchol()->setFocus();
        return false;
    }
    if (!postTable(*dm1->params) || !postTable(*dm1->paramsi) || !postTable(*dm1->bancosb))
        return false;
    platform::IniFile ini(hooks_.iniPath);
    QString error;
    if (!escribePapel(ini, paper, &error)) {
        controls::Asker::instance().tell(error, windowTitle(), controls::Icon::Critical);
        return false;
    }
    keepPasswords();
    return true;
}

// Once the company data are saved, the passwords typed or changed go to the secret store
// (one still in its column is moved there). Without a store, the rest stays saved and the
// user is told which password was not kept.
void Tempresadlg1::keepPasswords()
{
    QStringList lost;
    for (Password &p : passwords_) {
        const QString text = p.edit->text();
        // A store-held password left as shown is skipped. One still in its column is always
        // processed, so it can be moved to the store.
        if (text == p.shown && !p.inColumn)
            continue; // untouched: the store is not asked at all
        bool kept = false;
        if (hooks_.secrets) {
            QString ignored; // the keyring's own words are not the user's language
            // An emptied edit removes the store entry; any other text is written.
            kept = text.isEmpty() ? hooks_.secrets->remove(p.key, &ignored) : hooks_.secrets->write(p.key, text, &ignored);
        }
        const bool changed = text != p.shown;
        // Only a new, non-empty password that could not be kept is reported. With no store and the
        // column value left as it was, changed is false, so nothing is reported and the column
        // keeps the value.
        if (!kept && changed && !text.isEmpty())
            lost << p.description;
        if (kept)
            p.shown = text;
        // the column is emptied once its password is in the store, or replaced by the user
        if (p.inColumn && (kept || changed)) {
            try {
                editSingle(*dm1->paramsi);
                dm1->paramsi->field(p.field).clear();
                // A failed post leaves inColumn true, so the next Aceptar tries again.
                p.inColumn = !postTable(*dm1->paramsi);
            } catch (const engine::DbError &) {
                dm1->paramsi->cancel();
            }
        }
    }
    if (lost.isEmpty())
        return;
    // With two losses the sentence switches to the plural and the descriptions are joined with "
    // ni ".
    const bool both = lost.size() > 1;
    controls::Asker::instance().tell(
        QStringLiteral("Los datos de la empresa se han guardado, pero no %1 %2: el almacén de claves del sistema no está "
                       "disponible.\nPuede volver a %3 en \"Configuración Internet\" cuando lo esté.")
            .arg(both ? QStringLiteral("se han guardado") : QStringLiteral("se ha guardado"),
                 lost.join(QStringLiteral(" ni ")), both ? QStringLiteral("escribirlas") : QStringLiteral("escribirla")),
        windowTitle(), controls::Icon::Warning);
}

// On accept, aceptar() runs. If it fails, both records go back into edit, because the chain may
// already have posted params, and the dialog stays open. Focus then goes to NOMBRE, unless
// aceptar() has moved it to the paper width.
void Tempresadlg1::done(int r)
{
    if (r == QDialog::Accepted) {
        if (!aceptar()) {
            try {
                editSingle(*dm1->params);
                editSingle(*dm1->paramsi);
            } catch (...) {
            }
            if (!papel_->anchol()->hasFocus())
                firstOfPage_.first()->setFocus();
            return;
        }
    } else {
        // The question is asked about params when params is modified or when neither record is,
        // and about paramsi only when paramsi alone has changes.
        engine::Table *asked = dm1->params->modified() || !dm1->paramsi->modified() ? dm1->params : dm1->paramsi;
        // A false return keeps the dialog open without cancelling anything.
        if (!terminaedicion(QDialog::Rejected, *asked))
            return;
        dm1->params->cancel();
        dm1->paramsi->cancel();
        if (dm1->bancosb->editing())
            dm1->bancosb->cancel(); // the account being typed; those already left are kept
    }
    QDialog::done(r);
}

} // namespace core
