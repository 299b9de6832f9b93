/*
 * Tdlgart edits the current row of dm1->art through TWndDatos with controls bound to its fields,
 * on two tabs. "General" holds prices, stock settings, family and brand lookups, web-shop data and
 * the pictures kept in dm1->imagenes. "Proveedores" holds the supplier prices on the dialog's own
 * cursor artp_, which follows the article's Ref. A non-zero Dto makes the last cost derived from
 * P.v.p. 1 and read-only. The supplier grid routes columns through columnaAlEntrar and
 * accionAlSalir and saves a row being typed when the tab is left. Tdlgart2 edits one picture row.
 * Both dialogs are registered by class name.
 */
#include "commercial/forms/artdlg.h"

#include "engine/money.h"
#include "commercial/forms/formhelpers.h"
#include "commercial/forms/fotoview.h"
#include "commercial/pictures.h"
#include "commercial/rules.h"
#include "controls/asker.h"
#include "controls/dbcheckbox.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/dblookupcombo.h"
#include "controls/dbmemo.h"
#include "controls/dbnavigator.h"
#include "controls/dbradiogroup.h"
#include "controls/dbtext.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/routines.h"
#include "engine/table.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace commercial {

using namespace commercial::forms;

namespace {

// Field names used by both the article and the supplier-price tables.
const QString kRef = QStringLiteral("Ref"), kDto = QStringLiteral("Dto"), kPventa = QStringLiteral("Pventa");

// Key violations of the supplier prices have their own message.
engine::ErrorAction artpPostError(engine::DataSet &, const engine::DbError &e)
{
    // Errors other than key violations return Fail and are handled elsewhere. A duplicate supplier
    // reference gets its own message and aborts the post.
    if (e.kind() != engine::ErrorKind::KeyViolation)
        return engine::ErrorAction::Fail;
    warn(QStringLiteral("Referencia proveedor ya existe"));
    return engine::ErrorAction::Abort;
}

} // namespace

Tdlgart::Tdlgart(QWidget *parent) : core::TWndDatos(core::dm1->art, parent)
{
    setWindowTitle(QStringLiteral("Artículos"));
    engine::Table *art = table();
    core::Tdm1 *dm = core::dm1;

    // the dialog's own cursor on the supplier prices, following the article
    artp_ = dm->ownTable(QStringLiteral("artp"));
    artp_->setObjectName(QStringLiteral("artp"));
    artp_->setMaster(art, {kRef});
    artp_->onPostError = artpPostError;
    artp_->onEditError = core::cliEditError;
    artp_->onDeleteError = core::cliEditError;
    artp_->open();
    // Money formats are set after open, on the opened fields.
    artp_->field(kPventa).displayFormat = engine::kMoneyFormat;
    artp_->field(QStringLiteral("Pcoste")).displayFormat = engine::kMoneyFormat;

    auto *top = new QFormLayout;
    auto *vref = edit(this, art, "Ref");
    auto *vnombre = edit(this, art, "Nombre", true);
    top->addRow(QStringLiteral("Referencia"), vref);
    top->addRow(QStringLiteral("Descripción"), vnombre);
    body()->addLayout(top);

    pc1_ = new QTabWidget(this);
    pc1_->setObjectName(QStringLiteral("pc1"));
    auto *p1 = new QWidget;
    p1->setObjectName(QStringLiteral("p1"));
    auto *p2 = new QWidget;
    p2->setObjectName(QStringLiteral("p2"));
    pc1_->addTab(p1, QStringLiteral("General"));
    pc1_->addTab(p2, QStringLiteral("Proveedores"));
    body()->addWidget(pc1_, 1);

    // ---- General
    auto *g = new QGridLayout(p1);
    auto *left = new QFormLayout;
    vbarras_ = edit(p1, art, "Barras");
    left->addRow(QStringLiteral("Cod.Barras"), vbarras_);
    auto *vpventa = edit(p1, art, "Pventa");
    auto *vpventa2 = edit(p1, art, "Pventa2");
    auto *vpventa3 = edit(p1, art, "Pventa3");
    left->addRow(QStringLiteral("P.v.p. 1"), vpventa);
    left->addRow(QStringLiteral("P.v.p. 2"), vpventa2);
    left->addRow(QStringLiteral("P.v.p. 3"), vpventa3);
    auto *vpriva = new controls::DBText(QStringLiteral("vpriva"), p1);
    vpriva->bind(art, QStringLiteral("priva"));
    left->addRow(QStringLiteral("Precio con Iva"), vpriva);
    auto *vdto = edit(p1, art, "Dto");
    left->addRow(QStringLiteral("Dto"), vdto);
    vupcoste_ = edit(p1, art, "Upcoste");
    left->addRow(QStringLiteral("Ultimo precio de coste"), vupcoste_);
    left->addRow(QStringLiteral("Precio de coste medio"), edit(p1, art, "Pcostem"));
    auto *viva = new controls::DBRadioGroup(QStringLiteral("viva"), QStringLiteral("Iva"), p1);
    viva->setItems({QStringLiteral("Normal"), QStringLiteral("Reducido"), QStringLiteral("Superreducido")},
                   {QStringLiteral("N"), QStringLiteral("R"), QStringLiteral("S")});
    viva->bind(art, QStringLiteral("Iva"));
    left->addRow(viva);
    g->addLayout(left, 0, 0);

    auto *right = new QFormLayout;
    auto *vstock = edit(p1, art, "Stock");
    // Stock is shown here but cannot be edited.
    vstock->setEnabled(false);
    right->addRow(QStringLiteral("Stock"), vstock);
    auto *vcstock = new controls::DBCheckBox(QStringLiteral("vcstock"), QStringLiteral("Controlar stock"), p1);
    vcstock->bind(art, QStringLiteral("Cstock"));
    right->addRow(vcstock);
    right->addRow(QStringLiteral("Stock mínimo"), edit(p1, art, "Minimo"));
    right->addRow(QStringLiteral("Stock máximo"), edit(p1, art, "Maximo"));
    auto *vpedicl = new controls::DBText(QStringLiteral("vpedicl"), p1);
    vpedicl->bind(art, QStringLiteral("Pedicl"));
    auto *vpedipr = new controls::DBText(QStringLiteral("vpedipr"), p1);
    vpedipr->bind(art, QStringLiteral("Pedipr"));
    right->addRow(QStringLiteral("Pedido clientes"), vpedicl);
    right->addRow(QStringLiteral("Pedido proveedores"), vpedipr);
    vfamilia_ = edit(p1, art, "Familia", true);
    auto *bfamilia = button(p1, "bfamilia", QStringLiteral("..."));
    bfamilia->setToolTip(QStringLiteral("Buscar Familia"));
    bfamilia->setFocusPolicy(Qt::NoFocus);
    auto *vnomfam = new controls::DBText(QStringLiteral("vnomfam"), p1);
    vnomfam->bind(art, QStringLiteral("nomfam"));
    auto *fl = new QHBoxLayout;
    fl->addWidget(vfamilia_);
    fl->addWidget(bfamilia);
    fl->addWidget(vnomfam, 1);
    right->addRow(QStringLiteral("Familia"), fl);
    auto *vmarca = edit(p1, art, "Marca", true);
    auto *bmarca = button(p1, "bmarca", QStringLiteral("..."));
    bmarca->setToolTip(QStringLiteral("Buscar marca producto"));
    bmarca->setFocusPolicy(Qt::NoFocus);
    auto *vnmarca = new controls::DBText(QStringLiteral("vnmarca"), p1);
    vnmarca->bind(art, QStringLiteral("nmarca"));
    auto *ml = new QHBoxLayout;
    ml->addWidget(vmarca);
    ml->addWidget(bmarca);
    ml->addWidget(vnmarca, 1);
    right->addRow(QStringLiteral("Marca"), ml);
    auto *veditar = new controls::DBCheckBox(QStringLiteral("veditar"), QStringLiteral("Editar descripción en documentos"), p1);
    veditar->bind(art, QStringLiteral("Editar"));
    right->addRow(veditar);
    g->addLayout(right, 0, 1);

    // web shop and pictures
    auto *web = new QGroupBox(QStringLiteral("Tienda en Internet"), p1);
    web->setObjectName(QStringLiteral("gbweb"));
    auto *wl = new QGridLayout(web);
    auto *wf = new QFormLayout;
    auto *vdes = new controls::DBMemo(QStringLiteral("vdes"), web);
    vdes->bind(art, QStringLiteral("Des"));
    vdes->setMaximumHeight(70);
    wf->addRow(QStringLiteral("Descripción ampliada artículo"), vdes);
    auto *vdisponibilidad = new controls::DBLookupCombo(QStringLiteral("vdisponibilidad"), web);
    vdisponibilidad->setList(dm->dispo, QStringLiteral("Codigo"), QStringLiteral("Txt"));
    vdisponibilidad->bind(art, QStringLiteral("Disponibilidad"));
    wf->addRow(QStringLiteral("Disponibilidad"), vdisponibilidad);
    wf->addRow(QStringLiteral("Peso (Kg.)"), edit(web, art, "Peso"));
    auto *vinternet = new controls::DBCheckBox(QStringLiteral("vinternet"), QStringLiteral("Venta en Internet"), web);
    vinternet->bind(art, QStringLiteral("Internet"));
    auto *vdestacado = new controls::DBCheckBox(QStringLiteral("vdestacado"), QStringLiteral("Producto destacado"), web);
    vdestacado->bind(art, QStringLiteral("Destacado"));
    wf->addRow(vinternet);
    wf->addRow(vdestacado);
    wl->addLayout(wf, 0, 0);
    auto *pics = new QVBoxLayout;
    auto *gimagenes = new controls::DBGrid(QStringLiteral("gimagenes"), web);
    gimagenes->setDataSet(dm->imagenes);
    gimagenes->setColumns({{QStringLiteral("Foto"), QStringLiteral("Imagen"), 0}});
    gimagenes->setReadOnly(true);
    gimagenes->setMaximumHeight(110);
    auto *navimg = new controls::DBNavigator(QStringLiteral("navimagenes"), web);
    navimg->setDataSet(dm->imagenes);
    navimg->setVisibleButtons({controls::DBNavigator::First, controls::DBNavigator::Prior, controls::DBNavigator::Next,
                               controls::DBNavigator::Last});
    auto *bimgadd = button(web, "bimgadd", QStringLiteral("Añadir"));
    auto *bimgdel = button(web, "bimgdel", QStringLiteral("Borrar Línea"));
    auto *pb = new QHBoxLayout;
    pb->addWidget(navimg);
    pb->addWidget(bimgadd);
    pb->addWidget(bimgdel);
    pb->addStretch();
    pics->addWidget(gimagenes);
    pics->addLayout(pb);
    wl->addLayout(pics, 1, 0);
    imagen_ = new PictureView(QStringLiteral("imagen"), web);
    imagen_->setMinimumSize(240, 180);
    wl->addWidget(imagen_, 0, 1, 2, 1);
    // This hidden edit is bound to the picture table's Foto field. Its textChanged signal is how
    // the viewer learns that the current picture row changed.
    vfoto_ = edit(web, dm->imagenes, "Foto");
    vfoto_->hide();
    g->addWidget(web, 1, 0, 1, 2);

    // ---- Proveedores
    auto *pv = new QVBoxLayout(p2);
    gprov_ = new controls::DBGrid(QStringLiteral("gprov"), p2);
    gprov_->setDataSet(artp_.get());
    gprov_->setColumns({{QStringLiteral("Proveedor"), QStringLiteral("Proveedor"), 0},
                        {QStringLiteral("nompro"), QStringLiteral("Nombre"), 200, QColor(), true},
                        {QStringLiteral("Refp"), QStringLiteral("Ref. Proveedor"), 0},
                        {kPventa, QStringLiteral("Pvp"), 0},
                        {kDto, QStringLiteral("Dto"), 0},
                        {QStringLiteral("Pcoste"), QStringLiteral("Pr.Coste"), 0},
                        {QStringLiteral("Ultcompra"), QStringLiteral("Ultima Compra"), 0}});
    gprov_->setRowSelect(false);
    gprov_->setReadOnly(false);
    // The Proveedor column shows an ellipsis button, which is connected to bprovClick.
    gprov_->setEllipsisColumn(colsprov::Proveedor);
    auto *navprov = new controls::DBNavigator(QStringLiteral("navprov"), p2);
    navprov->setDataSet(artp_.get());
    navprov->setVisibleButtons({controls::DBNavigator::First, controls::DBNavigator::Prior, controls::DBNavigator::Next,
                                controls::DBNavigator::Last});
    auto *bprovadd = button(p2, "bprovadd", QStringLiteral("Añadir"));
    auto *bprovdel = button(p2, "bprovdel", QStringLiteral("Borrar Línea"));
    auto *pvb = new QHBoxLayout;
    pvb->addWidget(navprov);
    pvb->addWidget(bprovadd);
    pvb->addWidget(bprovdel);
    pvb->addStretch();
    pv->addLayout(pvb);
    pv->addWidget(gprov_, 1);

    pc1_->setCurrentIndex(0);
    pc1_->setFocusPolicy(Qt::StrongFocus);
    // Focus arriving on the tab widget or its bar is passed on into the page by eventFilter.
    pc1_->installEventFilter(this);
    pc1_->tabBar()->installEventFilter(this);
    // If saving the supplier row fails, the dialog switches back to the "Proveedores" tab.
    connect(pc1_, &QTabWidget::currentChanged, this, [this](int page) {
        // a supplier row being typed is saved when its page is left
        if (page != 1 && artp_->editing() && !postSupplierRow())
            pc1_->setCurrentIndex(1);
    });

    setKeyEdit(vref, false, QStringLiteral("Referencia no válida"));
    setNameEdit(vnombre);
    Lookup lf;
    lf.edit = vfamilia_;
    lf.field = QStringLiteral("Familia");
    lf.lookupTable = dm->fam;
    lf.lookupKey = QStringLiteral("Codigo");
    lf.message = QStringLiteral("Familia no válida");
    lf.optional = true;
    // lm starts as a copy of lf, so the brand lookup keeps optional, skipBackwards and the
    // "Codigo" lookup key.
    lf.skipBackwards = true;
    lf.pickerClass = QStringLiteral("Tbrwfam");
    lf.pickedText = &core::selfamilia;
    lf.button = bfamilia;
    addLookup(lf);
    Lookup lm = lf;
    lm.edit = vmarca;
    lm.field = QStringLiteral("Marca");
    lm.lookupTable = dm->marcas;
    lm.message = QStringLiteral("Marca no válida");
    lm.pickerClass = QStringLiteral("Tbrwmarca");
    lm.pickedText = &core::selmarca;
    lm.button = bmarca;
    addLookup(lm);

    connect(vdto, &controls::DBEdit::exited, this, &Tdlgart::vdtoExit);
    for (controls::DBEdit *e : {vpventa, vpventa2, vpventa3})
        connect(e, &controls::DBEdit::exited, this, &Tdlgart::precioExit);
    // The initial state of the last-cost edit matches the article's discount.
    vupcoste_->setEnabled(!conDto());
    connect(gprov_, &controls::DBGrid::columnEntered, this, &Tdlgart::columnaEntrada);
    connect(gprov_, &controls::DBGrid::columnExited, this, &Tdlgart::columnaSalida);
    connect(gprov_, &controls::DBGrid::ellipsisClicked, this, &Tdlgart::bprovClick);
    connect(bprovadd, &QPushButton::clicked, this, &Tdlgart::bprovaddClick);
    connect(bprovdel, &QPushButton::clicked, this, &Tdlgart::bprovdelClick);
    connect(bimgadd, &QPushButton::clicked, this, &Tdlgart::bimgaddClick);
    connect(bimgdel, &QPushButton::clicked, this, &Tdlgart::bimgdelClick);
    // the viewer follows the current picture row
    connect(vfoto_, &QLineEdit::textChanged, this, &Tdlgart::mostrarimagen);
    // Shows the picture of the row that is current when the dialog opens.
    mostrarimagen();
}

Tdlgart::~Tdlgart()
{
    // the grid lets go of the cursor before it closes
    gprov_->setDataSet(nullptr);
    // A pending supplier row is discarded. All exceptions are swallowed because a destructor must
    // not throw.
    try {
        if (artp_->editing())
            artp_->cancel();
        artp_->close();
    } catch (...) {
    }
}

bool Tdlgart::conDto() const
{
    engine::Table *art = table();
    // False when the article table is closed or Dto is 0.
    return art->active() && art->field(kDto).asFloat() != 0;
}

void Tdlgart::vdtoExit()
{
    engine::Table *art = table();
    if (conDto()) {
        // The cost is only written while the article is being edited. The edit is disabled either
        // way, because its value is derived.
        if (art->editing())
            art->field(QStringLiteral("Upcoste")).setValue(netoDescuento(art->field(kPventa).asFloat(), art->field(kDto).asFloat()));
        vupcoste_->setEnabled(false);
    } else {
        vupcoste_->setEnabled(true);
    }
}

void Tdlgart::precioExit()
{
    // always from P.v.p. 1, whichever price was left
    engine::Table *art = table();
    // Nothing is written unless the article is being edited and has a discount.
    if (conDto() && art->editing())
        art->field(QStringLiteral("Upcoste")).setValue(netoDescuento(art->field(kPventa).asFloat(), art->field(kDto).asFloat()));
}

bool Tdlgart::postSupplierRow()
{
    // Returns whether the post ran without an error caught by runSafely. The tab-change handler
    // and the column rules rely on that result.
    return runSafely([this] { artp_->post(); });
}

void Tdlgart::columnaEntrada(int column)
{
    // setCurrentColumn below emits the column signals again, and this flag stops them from being
    // handled twice.
    if (redirigiendo_)
        return;
    int target = column;
    // An empty table with no row being typed gets no redirection, so the requested column stands.
    if (!artp_->isEmpty() || artp_->editing()) {
        const bool sinProveedor = artp_->field(QStringLiteral("nompro")).asString().isEmpty();
        const bool dto = artp_->field(kDto).asFloat() != 0;
        // The rule is given the requested column, the previous one, whether the row has no
        // supplier name yet, and whether it has a discount.
        target = columnaAlEntrar(column, ultimaColumna_, sinProveedor, dto);
    }
    if (target != column) {
        redirigiendo_ = true;
        gprov_->setCurrentColumn(target);
        redirigiendo_ = false;
    }
    // Remembers the column actually entered for the next call.
    ultimaColumna_ = target;
}

void Tdlgart::columnaSalida(int column)
{
    if (redirigiendo_)
        return;
    // The discount is only considered while a row is being edited.
    const bool dto = artp_->editing() && artp_->field(kDto).asFloat() != 0;
    switch (accionAlSalir(column, artp_->editing(), dto)) {
    case AccionAlSalir::Nada:
        return;
    case AccionAlSalir::Coste:
        // Coste recomputes Pcoste from Pventa and Dto. CosteYGrabar does the same and then posts
        // the row.
        artp_->field(QStringLiteral("Pcoste")).setValue(netoDescuento(artp_->field(kPventa).asFloat(), artp_->field(kDto).asFloat()));
        return;
    case AccionAlSalir::CosteYGrabar:
        artp_->field(QStringLiteral("Pcoste")).setValue(netoDescuento(artp_->field(kPventa).asFloat(), artp_->field(kDto).asFloat()));
        postSupplierRow();
        return;
    case AccionAlSalir::Grabar:
        postSupplierRow();
        return;
    }
}

void Tdlgart::bprovClick()
{
    // Reset so that 0 after the modal browser means no supplier was picked.
    core::selprov = 0;
    core::abrirventana(QStringLiteral("Tbrwprov"), true);
    if (core::selprov == 0)
        return;
    runSafely([this] {
        if (!artp_->editing())
            artp_->edit();
        // The code comes from the current row of dm1->pro, the row the supplier browser left
        // selected.
        artp_->field(QStringLiteral("Proveedor")).setValue(core::dm1->pro->field(QStringLiteral("CODIGO")).value());
    });
    gprov_->setFocus();
}

void Tdlgart::bprovaddClick()
{
    // If appending fails, the grid is left as it was.
    if (!runSafely([this] { artp_->append(); }))
        return;
    gprov_->setFocus();
    // The flag stops columnaEntrada from redirecting this move. ultimaColumna_ is set by hand
    // because that handler was skipped.
    redirigiendo_ = true;
    gprov_->setCurrentColumn(colsprov::Proveedor);
    redirigiendo_ = false;
    ultimaColumna_ = colsprov::Proveedor;
}

void Tdlgart::bprovdelClick()
{
    runSafely([this] {
        // A new row that was never saved is discarded without asking.
        if (artp_->state() == engine::State::Insert) {
            artp_->cancel();
            return;
        }
        if (!artp_->isEmpty() && core::confirmaborrar())
            artp_->remove();
    });
}

void Tdlgart::mostrarimagen()
{
    engine::Table *img = core::dm1->imagenes;
    QString foto;
    try {
        // Foto is read only when the table is open and has a row or one is being edited. Otherwise
        // an empty name goes to the viewer.
        if (img->active() && (!img->isEmpty() || img->editing()))
            foto = img->field(QStringLiteral("Foto")).asString();
    } catch (const engine::DbError &) {
    }
    commercial::mostrarimagen(imagen_, foto);
}

void Tdlgart::bimgaddClick()
{
    engine::Table *img = core::dm1->imagenes;
    // The article's reference is taken before the append so the new picture row is linked to it.
    const QString ref = table()->field(kRef).asString();
    if (!runSafely([&] {
            img->append();
            img->field(kRef).setValue(ref);
        }))
        return;
    // The appended row is then edited in Tdlgart2, and the viewer is refreshed afterwards.
    core::abrirdialogo(QStringLiteral("Tdlgart2"));
    mostrarimagen();
}

void Tdlgart::bimgdelClick()
{
    engine::Table *img = core::dm1->imagenes;
    QString foto;
    bool borrada = false;
    runSafely([&] {
        if (img->isEmpty())
            return;
        // The file name is kept before the row is removed, because the file cleanup below needs
        // it.
        foto = img->field(QStringLiteral("Foto")).asString();
        if (core::confirmaborrar()) {
            img->remove();
            borrada = true;
        }
    });
    if (borrada) {
        // the file goes only when no picture row, family or brand still names it
        engine::Database &db = core::dm1->database();
        // The callback checks each candidate name against the database. A false result from
        // borrarFotoLibre is reported.
        if (!borrarFotoLibre(core::dirfotoprod, foto, [&db](const QString &n) { return fotoEnUso(db, n); }))
            warn(QStringLiteral(" Error borrando imagen "));
    }
    mostrarimagen();
}

bool Tdlgart::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == pc1_ || watched == pc1_->tabBar()) && event->type() == QEvent::FocusIn) {
        // Page 0 sends focus to the barcode edit and page 1 to the supplier grid. This is deferred
        // so the tab widget finishes its own focus handling first.
        QWidget *to = pc1_->currentIndex() == 0 ? static_cast<QWidget *>(vbarras_) : gprov_;
        QTimer::singleShot(0, to, [to] { to->setFocus(Qt::TabFocusReason); });
    }
    return core::TWndDatos::eventFilter(watched, event);
}

void Tdlgart::done(int r)
{
    // the supplier prices are left first, whatever closes the dialog
    if (pc1_->currentIndex() == 1)
        return;
    // Saving requires a family even though the family lookup is optional while typing. Cancel is
    // not checked.
    if (r == QDialog::Accepted && table()->field(QStringLiteral("Familia")).asString().trimmed().isEmpty()) {
        warn(QStringLiteral("Familia no válida"));
        vfamilia_->setFocus();
        return;
    }
    core::TWndDatos::done(r);
}

// ---------------------------------------------------------------- Tdlgart2

Tdlgart2::Tdlgart2(QWidget *parent) : core::TWndDatos(core::dm1->imagenes, parent)
{
    // Edits the current row of dm1->imagenes, the row bimgaddClick appends for the article.
    setWindowTitle(QStringLiteral("Asignar imagen artículos"));
    engine::Table *t = table();
    auto *form = new QFormLayout;
    auto *vref = edit(this, t, "Ref");
    // The reference is set by bimgaddClick and is only shown here.
    vref->setReadOnly(true);
    auto *vfoto = edit(this, t, "Foto");
    vfoto_ = vfoto;
    form->addRow(QStringLiteral("Referencia"), vref);
    form->addRow(QStringLiteral("Imagen"), vfoto);
    body()->addLayout(form);
    imagen_ = new PictureView(QStringLiteral("imagen"), this);
    imagen_->setMinimumSize(320, 240);
    body()->addWidget(imagen_, 1);
    auto *bl = new QHBoxLayout;
    auto *babrir = button(this, "babrir", QStringLiteral("Cargar desde fichero"));
    auto *bborrar = button(this, "bborrar", QStringLiteral("Borrar imagen"));
    bl->addWidget(babrir);
    bl->addWidget(bborrar);
    bl->addStretch();
    body()->addLayout(bl);
    setNameEdit(vfoto);
    connect(babrir, &QPushButton::clicked, this, &Tdlgart2::babrirClick);
    connect(bborrar, &QPushButton::clicked, this, &Tdlgart2::bborrarClick);
    // Shows the picture named by the row when the dialog opens.
    commercial::mostrarimagen(imagen_, t->field(QStringLiteral("Foto")).asString());
}

void Tdlgart2::babrirClick() { cargarEnFoto(this, imagen_, *table()); }

void Tdlgart2::bborrarClick() { borrarDeFoto(imagen_, *table()); }

void Tdlgart2::done(int r)
{
    // Only OK checks the picture name with fotoAdmitida. A rejected name keeps the dialog open.
    if (r == QDialog::Accepted && !fotoAdmitida(vfoto_, vfoto_->text()))
        return;
    core::TWndDatos::done(r);
}

void registerArticles()
{
    // The names registered here are the ones core::abrirdialogo uses, as bimgaddClick does with
    // "Tdlgart2".
    core::registerDialog(QStringLiteral("Tdlgart"), [] { return new Tdlgart; });
    core::registerDialog(QStringLiteral("Tdlgart2"), [] { return new Tdlgart2; });
}

} // namespace commercial
