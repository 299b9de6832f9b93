/*
 * Edit dialog for one member, on the member table through TWndDatos. The constructor builds a
 * header (code, name, NIF, fee, main card) and a photo box. It adds a tab widget whose first page
 * comes from generalPage; pages p3 to p7 are created empty and handed, with the tab widget, to
 * HistoriaSocio. It also adds buttons that walk to the first, previous, next or last member. Edits
 * feed back into the record: periodicity and way of paying recompute the fee, and bank fields mark
 * the account for checking and refresh the IBAN label. A chosen photo stays a temporary file until
 * guardarSocio saves the member; leaving without saving, or walking to another member, deletes it.
 */
#include "alumdlg1.h"
#include "alumhistoria.h"

#include "fotobox.h"
#include "controls/asker.h"
#include "controls/dbcheckbox.h"
#include "controls/dbdateedit.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/dbmemo.h"
#include "controls/dbradiogroup.h"
#include "controls/dbtext.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
#include "core/cuentabancaria.h"
#include "core/routines.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "members/historia.h"
#include "members/memberrules.h"
#include "platform/programs.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace members {

namespace {

// Shows text in a warning box titled "Aviso".
void tell(const QString &text) { controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning); }

// Each name is both the caption and the bound field of one month check box: "Ene" edits field
// "Ene", and so on.
const char *const kMonths[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

// Turning off autoDefault means Enter in an edit does not press these buttons. Only "..." buttons
// get the narrow fixed width.
QPushButton *smallButton(const QString &name, const QString &text = QStringLiteral("..."))
{
    auto *b = new QPushButton(text);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    if (text == QLatin1String("..."))
        b->setFixedWidth(28);
    return b;
}

// Controls on the member table.
controls::DBEdit *memberEdit(QWidget *parent, const QString &name, const QString &field, bool upper)
{
    auto *e = new controls::DBEdit(name, parent);
    e->bind(core::dm1->alumnos, field);
    e->setUpperCase(upper);
    return e;
}

controls::DBText *memberText(QWidget *parent, const QString &name, const QString &field)
{
    auto *t = new controls::DBText(name, parent);
    t->bind(core::dm1->alumnos, field);
    return t;
}

} // namespace

// A static function object returned by reference. Cargaimagen1Click calls it, and assigning
// another function to the reference replaces the file dialog for every later call. The default
// asks for one JPG file starting in core::carpetaimagenes(); cancelling gives an empty path.
std::function<QString(QWidget *)> &Tdlgalum1::pictureChooser()
{
    static std::function<QString(QWidget *)> chooser = [](QWidget *parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Cargar imagen"), core::carpetaimagenes(),
                                            QStringLiteral("Imagen JPG (*.jpg)"));
    };
    return chooser;
}

Tdlgalum1::Tdlgalum1(QWidget *parent) : core::TWndDatos(core::dm1->alumnos, parent)
{
    setWindowTitle(QStringLiteral("Socios"));
    auto edit = [this](const QString &name, const QString &field, bool upper = false) {
        return memberEdit(this, name, field, upper);
    };
    auto text = [this](const QString &name, const QString &field) { return memberText(this, name, field); };

    // ---- header
    auto *header = new QHBoxLayout;
    auto *hf = new QFormLayout;
    vcodigo_ = edit(QStringLiteral("vcodigo"), QStringLiteral("Codigo"));
    // The member code is limited to five characters.
    vcodigo_->setMaxLength(5);
    vnombre_ = edit(QStringLiteral("vnombre"), QStringLiteral("Nombre"));
    auto *vnif = edit(QStringLiteral("vnif"), QStringLiteral("CIF"), true);
    vnif->setToolTip(QStringLiteral("Ctrl+N, activa ventana comprobación letra"));
    // The event filter watches this edit for Ctrl+N.
    vnif->installEventFilter(this);
    vnif_ = vnif;
    hf->addRow(QStringLiteral("Código"), vcodigo_);
    hf->addRow(QStringLiteral("Nombre"), vnombre_);
    hf->addRow(QStringLiteral("Nif"), vnif);
    auto *cuota = text(QStringLiteral("vcuota"), QStringLiteral("cuota"));
    cuota->setStyleSheet(QStringLiteral("font-weight: bold; color: navy;"));
    hf->addRow(QStringLiteral("TOTAL CUOTA"), cuota);
    hf->addRow(QStringLiteral("Tarjeta principal"), edit(QStringLiteral("vpin"), QStringLiteral("Pin")));
    header->addLayout(hf, 1);
    auto *cards = new QGroupBox(QStringLiteral(" Tarjetas adicionales "));
    // The additional-cards group starts with an empty layout and is handed to HistoriaSocio below.
    new QVBoxLayout(cards);
    header->addWidget(cards, 1);

    // ---- photograph
    auto *photo = new QGroupBox;
    auto *pl = new QVBoxLayout(photo);
    foto1_ = new FotoBox(QStringLiteral("foto1"), this);
    foto1_->setFixedSize(200, 143);
    pl->addWidget(foto1_);
    vfoto1_ = edit(QStringLiteral("vfoto1"), QStringLiteral("Photo"), true);
    // The photo's file name is only shown, never typed. Clicking this field selects foto1 through
    // the event filter.
    vfoto1_->setReadOnly(true);
    pl->addWidget(vfoto1_);
    auto *pb = new QGridLayout;
    auto *bborrar = smallButton(QStringLiteral("bborrar"), QStringLiteral("Borrar imagen"));
    auto *babrir = smallButton(QStringLiteral("babrir"), QStringLiteral("Cargar desde fichero"));
    auto *bpegar = smallButton(QStringLiteral("bpegar"), QStringLiteral("Pegar"));
    auto *scan = smallButton(QStringLiteral("ScanBtn"), QStringLiteral("Obtener imagen"));
    pb->addWidget(bborrar, 0, 0);
    pb->addWidget(babrir, 0, 1);
    pb->addWidget(bpegar, 1, 0);
    pb->addWidget(scan, 1, 1);
    pl->addLayout(pb);
    auto *zl = new QHBoxLayout;
    zl->addWidget(new QLabel(QStringLiteral("Ampliar imagen al %")));
    // 44 is the starting zoom in both the edit and the spin box. The spin box writes its value
    // into the edit, which applies the zoom through ZoomEditChange. Typing in the edit does not
    // move the spin box.
    zoomEdit_ = new QLineEdit(QStringLiteral("44"));
    zoomEdit_->setObjectName(QStringLiteral("ZoomEdit"));
    zoomEdit_->setMaxLength(3);
    zoomEdit_->setFixedWidth(40);
    zoomUpDown_ = new QSpinBox;
    zoomUpDown_->setObjectName(QStringLiteral("ZoomUpDown"));
    zoomUpDown_->setRange(5, 999);
    zoomUpDown_->setValue(44);
    zl->addWidget(zoomEdit_);
    zl->addWidget(zoomUpDown_);
    pl->addLayout(zl);
    header->addWidget(photo);
    body()->addLayout(header);

    // ---- pages
    pc1_ = new QTabWidget;
    pc1_->setObjectName(QStringLiteral("pc1"));
    QWidget *p1 = generalPage();
    pc1_->addTab(p1, QStringLiteral("Datos generales"));
    // Pages p3 to p7 start empty. Their object names let the focus table below find them with
    // findChild.
    const std::pair<const char *, const char *> pages[] = {{"p3", " Recibos emitidos "},
                                                           {"p4", " Facturas gestión "},
                                                           {"p5", " Bonos "},
                                                           {"p6", " Cobros "},
                                                           {"p7", " Restricciones de acceso "}};
    for (const auto &[name, caption] : pages) {
        auto *w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        pc1_->addTab(w, QString::fromUtf8(caption));
    }
    // HistoriaSocio receives the tab widget and the cards group. Its recibos(), facturas() and
    // hora() return the widgets that get focus when those pages are entered.
    historia_ = new HistoriaSocio(pc1_, cards, this);
    body()->addWidget(pc1_, 1);
    setPages(pc1_);
    // entering a page: the general page's company name, the list of a history page, the
    // Sunday start time of the access restrictions
    const std::pair<const char *, QWidget *> firsts[] = {
        {"p1", p1->findChild<QWidget *>(QStringLiteral("vrazonsocial"))},
        {"p3", historia_->recibos()},
        {"p4", historia_->facturas()},
        {"p5", pc1_->findChild<QWidget *>(QStringLiteral("gbonos"))},
        {"p6", pc1_->findChild<QWidget *>(QStringLiteral("gcobros"))},
        {"p7", historia_->hora(camposHorario().value(0))}};
    // An entry whose widget is null is skipped, so that page gets no focus target.
    // camposHorario().value(0) gives an empty name when that list is empty.
    for (const auto &[page, first] : firsts)
        if (first)
            setPageFocus(pc1_->findChild<QWidget *>(QString::fromLatin1(page)), first);

    // ---- navigation
    auto *nav = new QHBoxLayout;
    // Each navigation button carries its walk() case: 0 first, 1 previous, 2 next, 3 last. h
    // copies the loop value so each lambda keeps its own case.
    for (const auto &[name, caption, how] : std::initializer_list<std::tuple<const char *, const char *, int>>{
             {"inicial", "Principio", 0}, {"banterior", "Anterior", 1}, {"bproximo", "Siguiente", 2}, {"final", "Final", 3}}) {
        auto *b = smallButton(QString::fromLatin1(name), QString::fromLatin1(caption));
        nav->addWidget(b);
        const int h = how;
        connect(b, &QPushButton::clicked, this, [this, h] { walk(h); });
    }
    nav->addStretch();
    body()->addLayout(nav);

    setKeyEdit(vcodigo_, true);
    setNameEdit(vnombre_);
    connect(babrir, &QPushButton::clicked, this, [this] { Cargaimagen1Click(); });
    connect(bborrar, &QPushButton::clicked, this, [this] { bborrarClick(); });
    connect(bpegar, &QPushButton::clicked, this, [this] { bpegarClick(); });
    connect(scan, &QPushButton::clicked, this, [this] { ScanBtnClick(); });
    connect(zoomEdit_, &QLineEdit::textChanged, this, [this] { ZoomEditChange(); });
    connect(zoomUpDown_, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { zoomEdit_->setText(QString::number(v)); });
    // Loading and zooming act on the picture last clicked. With a single picture box, that is
    // always foto1.
    connect(foto1_, &FotoBox::clicked, this, [this] { current_ = foto1_; });
    vfoto1_->installEventFilter(this);
    vbarras_->installEventFilter(this);
    // The groups of the record as loaded when the dialog is built are kept in groupsBefore_ and
    // passed to guardarSocio on save.
    rememberGroups();
    resize(1000, 720);
}

// A photo chosen but not saved is deleted together with the dialog.
Tdlgalum1::~Tdlgalum1() { dropPendingPhoto(); }

QWidget *Tdlgalum1::generalPage()
{
    engine::Table *al = core::dm1->alumnos;
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("p1"));
    auto edit = [page](const QString &name, const QString &field, bool upper = false) {
        return memberEdit(page, name, field, upper);
    };
    auto text = [page](const QString &name, const QString &field) {
        auto *t = memberText(page, name, field);
        t->setMinimumWidth(70);
        return t;
    };
    auto check = [&](const QString &name, const QString &caption, const QString &field) {
        auto *c = new controls::DBCheckBox(name, caption, page);
        c->bind(al, field);
        return c;
    };
    auto date = [&](const QString &name, const QString &field) {
        auto *d = new controls::DBDateEdit(name, page);
        d->bind(al, field);
        return d;
    };
    // Every lookup made here keys its table by "Codigo". blankIsZero is set exactly for the
    // lookups that are not optional.
    auto lookup = [&](QLineEdit *e, const QString &field, engine::Table *table, const QString &message, bool optional,
                      const QString &picker, double *pn, QString *pt, QWidget *button) {
        Lookup l;
        l.edit = e;
        l.field = field;
        l.lookupTable = table;
        l.lookupKey = QStringLiteral("Codigo");
        l.message = message;
        l.optional = optional;
        l.blankIsZero = !optional; // code 0 may be a row of its own
        l.pickerClass = picker;
        l.pickedNumber = pn;
        l.pickedText = pt;
        l.button = button;
        return l;
    };
    // The left column spans rows 0 and 1. Activities are at row 0, column 1, and payment at row 1,
    // column 1. The right column spans both rows in column 2.
    auto *grid = new QGridLayout(page);

    // left column: identity, address, phones, codes, medical data
    auto *left = new QVBoxLayout;
    auto *personal = new QFormLayout;
    personal->addRow(QStringLiteral("Razon social"), edit(QStringLiteral("vrazonsocial"), QStringLiteral("Razonsocial")));
    personal->addRow(QStringLiteral("Dirección"), edit(QStringLiteral("vdomicilio"), QStringLiteral("DOMICILIO"), true));
    auto *cp = edit(QStringLiteral("vcpostal"), QStringLiteral("CPOSTAL"), true);
    // The postal code accepts up to 12 characters.
    cp->setMaxLength(12);
    personal->addRow(QStringLiteral("C. Postal"), cp);
    personal->addRow(QStringLiteral("Población"), edit(QStringLiteral("vpoblacion"), QStringLiteral("POBLACION"), true));
    personal->addRow(QStringLiteral("Provincia"), edit(QStringLiteral("vprovincia"), QStringLiteral("PROVINCIA"), true));
    auto *sexo = new controls::DBRadioGroup(QStringLiteral("vsexo"), QStringLiteral(" Sexo "), page);
    // Sex is stored as "H" or "M".
    sexo->setItems({QStringLiteral("Hombre"), QStringLiteral("Mujer")}, {QStringLiteral("H"), QStringLiteral("M")});
    sexo->setColumns(2);
    sexo->bind(al, QStringLiteral("Sexo"));
    personal->addRow(sexo);
    personal->addRow(QStringLiteral("Fecha nacimiento"), date(QStringLiteral("vfecnac"), QStringLiteral("Fecnac")));
    personal->addRow(QStringLiteral("Fecha Alta"), date(QStringLiteral("vfalta"), QStringLiteral("Falta")));
    personal->addRow(QStringLiteral("Licencia"), edit(QStringLiteral("vlicencia"), QStringLiteral("Licencia"), true));
    personal->addRow(QStringLiteral("Grado"), edit(QStringLiteral("vgrado"), QStringLiteral("Grado"), true));
    personal->addRow(QStringLiteral("Profesión"), edit(QStringLiteral("vprofesion"), QStringLiteral("Profesion"), true));
    left->addLayout(personal);
    auto *phones = new QGroupBox(QStringLiteral(" Teléfonos / Internet "));
    auto *phl = new QFormLayout(phones);
    phl->addRow(QStringLiteral("#1"), edit(QStringLiteral("vtelefono"), QStringLiteral("TELEFONO")));
    phl->addRow(QStringLiteral("#2"), edit(QStringLiteral("vtelefono1"), QStringLiteral("TELEFONO1")));
    phl->addRow(QStringLiteral("#3"), edit(QStringLiteral("vtelefono2"), QStringLiteral("Telefono2")));
    phl->addRow(QStringLiteral("#4"), edit(QStringLiteral("vfax"), QStringLiteral("FAX")));
    phl->addRow(QStringLiteral("E mail"), edit(QStringLiteral("vemail"), QStringLiteral("EMAIL")));
    left->addWidget(phones);
    auto *codes = new QFormLayout;
    // The barcode edit is kept in vbarras_ so the event filter can fill the barcode when focus
    // leaves it.
    vbarras_ = edit(QStringLiteral("vbarras"), QStringLiteral("Barra"));
    codes->addRow(QStringLiteral("C.barras"), vbarras_);
    codes->addRow(QStringLiteral("Cta.Contable"), edit(QStringLiteral("vcontable"), QStringLiteral("CONTABLE")));
    codes->addRow(check(QStringLiteral("etiqueta"), QStringLiteral("Etiqueta"), QStringLiteral("Etiqueta")));
    left->addLayout(codes);
    auto *medical = new QGroupBox(QStringLiteral(" Datos medicos "));
    auto *ml = new QFormLayout(medical);
    ml->addRow(QStringLiteral("Peso"), edit(QStringLiteral("vpeso"), QStringLiteral("Peso"), true));
    ml->addRow(QStringLiteral("Estatura"), edit(QStringLiteral("vestatura"), QStringLiteral("Estatura"), true));
    ml->addRow(QStringLiteral("Ritmo Cardiaco"), edit(QStringLiteral("vritcar"), QStringLiteral("Ritcar"), true));
    ml->addRow(QStringLiteral("Tens.A.Sis"), edit(QStringLiteral("vtas"), QStringLiteral("Tas"), true));
    ml->addRow(QStringLiteral("Tens.A.Dia"), edit(QStringLiteral("vtad"), QStringLiteral("Tad"), true));
    ml->addRow(QStringLiteral("% Grasa Cor."), edit(QStringLiteral("vpgc"), QStringLiteral("Pgc"), true));
    ml->addRow(QStringLiteral("Grasa Cor."), edit(QStringLiteral("vgck"), QStringLiteral("Gck"), true));
    ml->addRow(check(QStringLiteral("fumador"), QStringLiteral("Fumador(a)"), QStringLiteral("Fumador")));
    ml->addRow(QStringLiteral("Indice masa corporal"), text(QStringLiteral("vimc"), QStringLiteral("imc")));
    left->addWidget(medical);
    auto *notas = new controls::DBMemo(QStringLiteral("vnotas"), page);
    notas->bind(al, QStringLiteral("NOTAS"));
    notas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    notas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    left->addWidget(notas, 1);
    grid->addLayout(left, 0, 0, 2, 1);

    // activities and groups
    auto *acts = new QGroupBox(QStringLiteral(" Actividades y grupos "));
    auto *al4 = new QGridLayout(acts);
    const QStringList heads{QStringLiteral("Actividad"), QString(), QStringLiteral("Descripción"), QStringLiteral("Dto"),
                            QStringLiteral("Grupo")};
    for (int c = 0; c < heads.size(); ++c)
        al4->addWidget(new QLabel(heads[c]), 0, c);
    // Four activity rows, each with ActiK and its name nactiK, discount DtoK and group GrupoK.
    // Activity 1 is required (k > 1 is optional) and picks into core::selacti. Every group is
    // optional and picks into core::selgrupo.
    for (int k = 1; k <= 4; ++k) {
        auto *va = edit(QStringLiteral("vacti%1").arg(k), QStringLiteral("Acti%1").arg(k), true);
        auto *ba = smallButton(QStringLiteral("bacti%1").arg(k));
        auto *vg = edit(QStringLiteral("vgrupo%1").arg(k), QStringLiteral("Grupo%1").arg(k));
        auto *bg = smallButton(QStringLiteral("bgrupo%1").arg(k));
        al4->addWidget(va, k, 0);
        al4->addWidget(ba, k, 1);
        al4->addWidget(text(QStringLiteral("nacti%1").arg(k), QStringLiteral("nacti%1").arg(k)), k, 2);
        al4->addWidget(edit(QStringLiteral("vdto%1").arg(k), QStringLiteral("Dto%1").arg(k)), k, 3);
        auto *gl = new QHBoxLayout;
        gl->addWidget(vg);
        gl->addWidget(bg);
        al4->addLayout(gl, k, 4);
        addLookup(lookup(va, QStringLiteral("Acti%1").arg(k), core::dm1->acti, QStringLiteral("Actividad no válida"),
                         k > 1, QStringLiteral("Tbrwacti"), nullptr, &core::selacti, ba));
        addLookup(lookup(vg, QStringLiteral("Grupo%1").arg(k), core::dm1->grupos, QStringLiteral("Grupo no válido"), true,
                         QStringLiteral("Tbrwgrupos"), &core::selgrupo, nullptr, bg));
    }
    // The surcharge row shows text Txtrecar across the first three columns and the Recargo edit
    // under the discount column.
    al4->addWidget(text(QStringLiteral("vtxtrecar"), QStringLiteral("Txtrecar")), 5, 0, 1, 3);
    al4->addWidget(edit(QStringLiteral("vrecargo"), QStringLiteral("Recargo")), 5, 3);
    grid->addWidget(acts, 0, 1);

    // payment
    auto *pay = new QWidget;
    auto *payl = new QGridLayout(pay);
    payl->setContentsMargins(0, 0, 0, 0);
    vpago_ = new controls::DBRadioGroup(QStringLiteral("vpago"), QStringLiteral(" Periodicidad pago "), page);
    // Pc stores 1 to 6 in the same order as periodicityTitles. vpagoClick receives the item index,
    // which is one less.
    vpago_->setItems({QStringLiteral("Mensual"), QStringLiteral("Bi Mensual"), QStringLiteral("Trimestral"),
                      QStringLiteral("Semestral"), QStringLiteral("Anual"), QStringLiteral("Semanal")},
                     {1.0, 2.0, 3.0, 4.0, 5.0, 6.0});
    vpago_->setColumns(3);
    vpago_->bind(al, QStringLiteral("Pc"));
    payl->addWidget(vpago_, 0, 0, 1, 2);
    auto *year = new QGroupBox(QStringLiteral(" Año "));
    auto *yl = new QGridLayout(year);
    // The months fill 2 rows of 6: m / 6 gives the row and m % 6 the column. For example, "Ago" (m
    // 7) is row 1, column 1.
    for (int m = 0; m < 12; ++m)
        yl->addWidget(check(QString::fromLatin1(kMonths[m]), QString::fromLatin1(kMonths[m]), QString::fromLatin1(kMonths[m])),
                      m / 6, m % 6);
    payl->addWidget(year, 1, 0, 1, 2);
    // the way of paying, made here to be reached by Tab after the months; shown over the
    // bank data, in sight as the dialog opens
    vfpago_ = new controls::DBRadioGroup(QStringLiteral("vfpago"), QStringLiteral(" Forma de pago "), page);
    // Eb stores "E" for cash or "B" for bank. Changing it runs vfpagoClick.
    vfpago_->setItems({QStringLiteral("Efectivo"), QStringLiteral("Banco")}, {QStringLiteral("E"), QStringLiteral("B")});
    vfpago_->setColumns(2);
    vfpago_->bind(al, QStringLiteral("Eb"));
    auto *vfpago1 = edit(QStringLiteral("vfpago1"), QStringLiteral("Fpago"));
    auto *bfpag = smallButton(QStringLiteral("bfpag"));
    auto *fpl = new QHBoxLayout;
    fpl->addWidget(vfpago1);
    fpl->addWidget(bfpag);
    fpl->addWidget(text(QStringLiteral("nomfp"), QStringLiteral("nomfp")), 1);
    auto *fpf = new QFormLayout;
    fpf->addRow(QStringLiteral("F.Pago"), fpl);
    // The way-of-paying code is required and picks into core::selfpago.
    addLookup(lookup(vfpago1, QStringLiteral("Fpago"), core::dm1->fpago, QStringLiteral("Forma de pago no válida"), false,
                     QStringLiteral("Tbrwfpag"), &core::selfpago, nullptr, bfpag));
    auto *iva = new controls::DBRadioGroup(QStringLiteral("viva"), QStringLiteral(" Iva "), page);
    // IVA is stored as "G", "R" or "E".
    iva->setItems({QStringLiteral("General"), QStringLiteral("Recargo"), QStringLiteral("Exento")},
                  {QStringLiteral("G"), QStringLiteral("R"), QStringLiteral("E")});
    iva->bind(al, QStringLiteral("Iva"));
    payl->addWidget(iva, 2, 0);
    auto *tarifa = new controls::DBRadioGroup(QStringLiteral("vtarifa"), QStringLiteral("T.Precios"), page);
    tarifa->setItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    tarifa->setColumns(3);
    tarifa->bind(al, QStringLiteral("Tarifa"));
    payl->addWidget(tarifa, 2, 1, Qt::AlignTop);
    auto *pf = new QFormLayout;
    pf->addRow(QStringLiteral("Pago a cuenta / Anticipo"), edit(QStringLiteral("vacuenta"), QStringLiteral("Acuenta")));
    auto *diapago = edit(QStringLiteral("vdiapago"), QStringLiteral("Diapago"));
    // The fixed pay day accepts up to 12 characters.
    diapago->setMaxLength(12);
    pf->addRow(QStringLiteral("Dia de pago fijo"), diapago);
    payl->addLayout(pf, 3, 0, 1, 2);
    payl->setRowStretch(4, 1);
    grid->addWidget(pay, 1, 1);
    // the activities keep the height of their rows, so that the months under them are in
    // sight as the dialog opens; the left column's extra height goes below the payment
    acts->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    grid->setRowStretch(0, 0);
    grid->setRowStretch(1, 1);

    // bank data and coded lookups
    auto *right = new QVBoxLayout;
    right->addWidget(vfpago_);
    right->addLayout(fpf);
    auto *bank = new QGroupBox(QStringLiteral(" Datos bancarios "));
    auto *bl = new QFormLayout(bank);
    auto *eo = new QHBoxLayout;
    // The four account edits, in the order entity, office, DC, account. checkBank focuses item 2
    // or item 0 of this list, and the event filter watches all four.
    bankEdits_ = {edit(QStringLiteral("ventidad"), QStringLiteral("ENTIDAD")),
                  edit(QStringLiteral("voficina"), QStringLiteral("OFICINA")), edit(QStringLiteral("vdc"), QStringLiteral("DC")),
                  edit(QStringLiteral("vccc"), QStringLiteral("CCC"))};
    eo->addWidget(bankEdits_[0]);
    eo->addWidget(bankEdits_[1]);
    auto *benti = smallButton(QStringLiteral("benti"));
    eo->addWidget(benti);
    connect(benti, &QPushButton::clicked, this, [this] { bentiClick(); });
    bl->addRow(QStringLiteral("Entidad / Oficina"), eo);
    bl->addRow(QStringLiteral("D.C."), bankEdits_[2]);
    bl->addRow(QStringLiteral("Cuenta"), bankEdits_[3]);
    // the whole IBAN of the account as typed, not only the check digits the table keeps
    viban_ = new QLabel(page);
    viban_->setObjectName(QStringLiteral("viban"));
    viban_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bl->addRow(QStringLiteral("Iban"), viban_);
    for (QLineEdit *e : bankEdits_)
        e->installEventFilter(this);
    engine::Table *alumnos = core::dm1->alumnos;
    // Moving to another record clears the dirty mark, so only account fields changed on the
    // current record are checked. A state change only refreshes the IBAN.
    connect(alumnos, &engine::DataSet::recordChanged, this, [this] {
        bankDirty_ = false;
        showIban();
    });
    connect(alumnos, &engine::DataSet::stateChanged, this, &Tdlgalum1::showIban);
    // fieldChanged gives a field number. If that field is one of the four bank fields, matched by
    // name in any case, the account is marked for checkBank and the IBAN is refreshed.
    connect(alumnos, &engine::DataSet::fieldChanged, this, [this, alumnos](int i) {
        static const QStringList bank{QStringLiteral("ENTIDAD"), QStringLiteral("OFICINA"), QStringLiteral("DC"),
                                      QStringLiteral("CCC")};
        if (bank.contains(alumnos->field(i).name(), Qt::CaseInsensitive)) {
            bankDirty_ = true;
            showIban();
        }
    });
    showIban();
    bl->addRow(QStringLiteral("Nombre"), edit(QStringLiteral("vnb"), QStringLiteral("NB")));
    bl->addRow(QStringLiteral("Dirección"), edit(QStringLiteral("vdb"), QStringLiteral("DB")));
    bl->addRow(QStringLiteral("Población"), edit(QStringLiteral("vpb"), QStringLiteral("PB")));
    bl->addRow(QStringLiteral("Titular cuenta"), edit(QStringLiteral("vtitularcta"), QStringLiteral("Titularcta")));
    right->addWidget(bank);
    auto *codes2 = new QFormLayout;
    // Each coded row has a code edit, a "..." button and, when nameField is given, a DBText
    // showing the looked-up name. Otherwise an empty label keeps the row's shape. The edit and
    // button are returned for the lookup.
    auto coded = [&](const QString &editName, const QString &field, const QString &buttonName, const QString &nameName,
                     const QString &nameField, const QString &caption) {
        auto *e = edit(editName, field);
        auto *b = smallButton(buttonName);
        auto *row = new QHBoxLayout;
        row->addWidget(e);
        row->addWidget(b);
        QLabel *n = nameField.isEmpty() ? new QLabel : static_cast<QLabel *>(text(nameName, nameField));
        row->addWidget(n, 1);
        codes2->addRow(caption, row);
        return std::make_pair(e, b);
    };
    auto [vtiposoc, btiposoc] = coded(QStringLiteral("vvtiposoc"), QStringLiteral("Tiposoc"), QStringLiteral("btiposoc"),
                                      QStringLiteral("ntiposoc"), QStringLiteral("ntiposoc"), QStringLiteral("Tipo de socio"));
    addLookup(lookup(vtiposoc, QStringLiteral("Tiposoc"), core::dm1->tiposoc, QStringLiteral("Tipo de socio no valido"), true,
                     QStringLiteral("Tbrwtiposoc"), &core::seltiposoc, nullptr, btiposoc));
    auto [vtipopro, btipoprof] = coded(QStringLiteral("vtipopro"), QStringLiteral("Tipopro"), QStringLiteral("btipoprof"),
                                       QString(), QString(), QStringLiteral("Tipo de profesión"));
    // The profession type is optional and has no name label of its own.
    Lookup prof = lookup(vtipopro, QStringLiteral("Tipopro"), core::dm1->tipoprof,
                         QStringLiteral("Tipo de profesión no valida"), true, QStringLiteral("Tbrwtipoprof"),
                         &core::seltipoprof, nullptr, btipoprof);
    // the profession's name goes into the member's profession
    prof.onFound = [](engine::DataSet &profesion) {
        // The profession name is written into the member only while the member record is in edit.
        if (core::dm1->alumnos->editing())
            core::dm1->alumnos->field(QStringLiteral("Profesion")).setValue(profesion.field(QStringLiteral("Nombre")).value());
    };
    addLookup(prof);
    auto [valtas, bfalta] = coded(QStringLiteral("valtas"), QStringLiteral("Calta"), QStringLiteral("bfalta"),
                                  QStringLiteral("nalta"), QStringLiteral("nalta"), QStringLiteral("¿Como nos ha\nconocido?"));
    // The "how did you find us" code is required and picks into core::selalta.
    addLookup(lookup(valtas, QStringLiteral("Calta"), core::dm1->altas, QStringLiteral("Código no válido"), false,
                     QStringLiteral("Tbrwaltas"), &core::selalta, nullptr, bfalta));
    right->addLayout(codes2);
    auto *baja = new QGroupBox(QStringLiteral(" Baja "));
    auto *bjl = new QFormLayout(baja);
    bjl->addRow(check(QStringLiteral("activo"), QStringLiteral("Socio activo"), QStringLiteral("Activo")));
    bjl->addRow(QStringLiteral("Fecha Baja"), date(QStringLiteral("vfbaja"), QStringLiteral("Fbaja")));
    auto *cbaja = edit(QStringLiteral("cbaja"), QStringLiteral("Cbaja"));
    auto *bfbaja = smallButton(QStringLiteral("bfbaja"));
    auto *cbl = new QHBoxLayout;
    cbl->addWidget(cbaja);
    cbl->addWidget(bfbaja);
    cbl->addWidget(text(QStringLiteral("nbaja"), QStringLiteral("nbaja")), 1);
    bjl->addRow(QStringLiteral("Motivo de baja"), cbl);
    // The reason for leaving is optional and picks into core::selbaja.
    addLookup(lookup(cbaja, QStringLiteral("Cbaja"), core::dm1->bajass, QStringLiteral("Código no válido"), true,
                     QStringLiteral("Tbrwbajass"), &core::selbaja, nullptr, bfbaja));
    right->addWidget(baja);
    right->addStretch();
    grid->addLayout(right, 0, 2, 2, 1);

    // Both radio groups report the item index, counted from 0.
    connect(vpago_, &controls::DBRadioGroup::itemChanged, this, [this](int i) { vpagoClick(i); });
    connect(vfpago_, &controls::DBRadioGroup::itemChanged, this, [this](int i) { vfpagoClick(i); });
    return page;
}

void Tdlgalum1::showEvent(QShowEvent *e)
{
    // The base class runs first. The rest runs only the first time the dialog is shown.
    core::TWndDatos::showEvent(e);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The first page is brought forward and the history reloaded. The photo is loaded only for a
    // member in Edit state, so a member being inserted gets no photo load here.
    pc1_->setCurrentIndex(0);
    historia_->reload();
    if (table()->state() == engine::State::Edit)
        loadPhoto();
}

// The member's photograph in foto1: its file fitted, or "sinimg.jpg" when it has none,
// the file is missing or cannot be read.
void Tdlgalum1::loadPhoto()
{
    // Clearing first means a failed load never leaves another member's picture in view. Only the
    // member's own file is fitted; the placeholder image is shown as loaded.
    foto1_->clearPicture();
    const QString file = ficheroFoto(core::dirfotosoc, table()->field(QStringLiteral("Photo")).asString());
    if (!file.isEmpty() && foto1_->loadFile(file)) {
        foto1_->fit();
        return;
    }
    const QString none = ficheroFoto(core::dirfotosoc, QStringLiteral("sinimg.jpg"));
    if (!none.isEmpty())
        foto1_->loadFile(none);
}

void Tdlgalum1::rememberGroups()
{
    // groupsBefore_[0] to [3] take Grupo1 to Grupo4 as numbers.
    for (int k = 0; k < 4; ++k)
        groupsBefore_[k] = table()->field(QStringLiteral("Grupo%1").arg(k + 1)).asFloat();
}

void Tdlgalum1::dropPendingPhoto()
{
    // pendingPhoto_ names the temporary copy made by Cargaimagen1Click. Removing that file is how
    // an unsaved photo is discarded.
    if (!pendingPhoto_.isEmpty())
        QFile::remove(pendingPhoto_);
    pendingPhoto_.clear();
}

bool Tdlgalum1::checkKey()
{
    // If the base key check fails, nothing else happens here.
    if (!core::TWndDatos::checkKey())
        return false;
    const QWidget *f = QApplication::focusWidget();
    // No barcode is set while focus is on Cancelar, while the code edit is disabled (a member
    // reached by walking), or outside edit.
    if ((f && f->objectName() == QLatin1String("cancelar")) || !vcodigo_->isEnabled() || !table()->editing())
        return true;
    // a new member's barcode is its code
    const QString code = vcodigo_->text().trimmed();
    // Only a code that code128Valid accepts is copied. For example, a valid code "1234" makes
    // Barra "1234"; a rejected code leaves Barra as it was.
    if (code128Valid(code))
        table()->field(QStringLiteral("Barra")).setValue(code);
    return true;
}

void Tdlgalum1::vbarrasExit()
{
    const QWidget *f = QApplication::focusWidget();
    if ((f && f->objectName() == QLatin1String("cancelar")) || !table()->editing())
        return;
    engine::Field &barra = table()->field(QStringLiteral("Barra"));
    // Only a blank barcode is filled; a typed barcode is kept.
    if (!barra.asString().isEmpty())
        return;
    try {
        // nextBarcode reads the params table. A value that code128Valid rejects is not stored, and
        // an error is only shown.
        const QString next = nextBarcode(*core::dm1->params);
        if (code128Valid(next))
            barra.setValue(next);
    } catch (const engine::DbError &e) {
        tell(e.message());
    }
}

namespace {

QString bankPart(const char *field) { return core::dm1->alumnos->field(QString::fromLatin1(field)).asString().trimmed(); }

} // namespace

void Tdlgalum1::showIban()
{
    // The IBAN is shown only when entity and office are not blank and the member table is open. DC
    // and account are passed even when blank.
    const QString e = bankPart("ENTIDAD"), o = bankPart("OFICINA");
    viban_->setText(e.isEmpty() || o.isEmpty() || !core::dm1->alumnos->active()
                        ? QString()
                        : core::calculaiban(e, o, bankPart("DC"), bankPart("CCC")));
}

bool Tdlgalum1::checkBank()
{
    // Each change is checked once: the dirty mark is cleared before asking and set again only when
    // the user chooses to correct.
    if (!bankDirty_ || !table()->editing())
        return true;
    bankDirty_ = false;
    const QString e = bankPart("ENTIDAD"), o = bankPart("OFICINA"), dc = bankPart("DC"), c = bankPart("CCC");
    // An account left completely blank passes, as does one that cuentaValida accepts.
    if ((e + o + dc + c).isEmpty() || core::cuentaValida(e, o, dc, c))
        return true;
    // If check digits can be computed and DC has two characters, only the DC is wrong and the DC
    // edit gets focus. Otherwise the account is incomplete and the entity edit gets focus.
    const bool complete = !core::digitosControl(e, o, c).isEmpty() && dc.size() == 2;
    const QString problem = complete ? QStringLiteral("Los dígitos de control (D.C.) no corresponden a la entidad, la oficina y la cuenta.")
                                     : QStringLiteral("La cuenta bancaria no está completa: la entidad y la oficina llevan 4 cifras, "
                                                      "el D.C. 2 y la cuenta 10.");
    const controls::Button answer = controls::Asker::instance().ask(
        problem + QStringLiteral("\nEl banco no aceptará recibos domiciliados en esta cuenta.\n\n¿Quiere corregirla?"),
        QStringLiteral("Datos bancarios"), controls::Icon::Warning, {controls::Button::Yes, controls::Button::No},
        controls::Button::Yes);
    // Answering No keeps the account as typed and lets the save go on.
    if (answer != controls::Button::Yes)
        return true; // kept as typed
    bankDirty_ = true;
    QLineEdit *wrong = bankEdits_[complete ? 2 : 0];
    // The tab page holding the edit to correct is brought forward before that edit is focused.
    for (int i = 0; i < pc1_->count(); ++i)
        if (pc1_->widget(i)->isAncestorOf(wrong))
            pc1_->setCurrentIndex(i);
    wrong->setFocus();
    wrong->selectAll();
    return false;
}

bool Tdlgalum1::eventFilter(QObject *watched, QEvent *event)
{
    // leaving the account fields (not for one another, nor for Cancelar) checks the account
    if (event->type() == QEvent::FocusOut && bankEdits_.contains(qobject_cast<QLineEdit *>(watched))) {
        // Focus lost to another window or to a popup is ignored. The check is queued so that
        // focusWidget() names the widget receiving focus. It is skipped when that widget is
        // another account edit or Cancelar, or when the dialog is already hidden.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    QWidget *to = QApplication::focusWidget();
                    if (!isVisible() || (to && (bankEdits_.contains(qobject_cast<QLineEdit *>(to)) || to == cancelar())))
                        return;
                    checkBank();
                },
                Qt::QueuedConnection);
    }
    if (watched == vbarras_ && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // The barcode is filled the same way: queued after the focus change, and skipped when
        // focus went to another window or a popup.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(this, [this] { vbarrasExit(); }, Qt::QueuedConnection);
    }
    if (watched == vnif_ && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        // Ctrl+N on the NIF edit opens the NIF check window, and the key press is consumed.
        if (k->key() == Qt::Key_N && (k->modifiers() & Qt::ControlModifier)) {
            core::Screens::instance().open(QStringLiteral("Tdlgcalculanif"));
            return true;
        }
    }
    if (watched == vfoto1_ && event->type() == QEvent::MouseButtonPress)
        current_ = foto1_;
    // Every event except the consumed Ctrl+N also goes to the base filter.
    return core::TWndDatos::eventFilter(watched, event);
}

void Tdlgalum1::Cargaimagen1Click()
{
    // With no picture chosen yet, the load goes to foto1 and its file-name field is tinted.
    if (!current_) {
        current_ = foto1_;
        vfoto1_->setStyleSheet(QStringLiteral("background: #ffffe1;"));
    }
    const QString file = pictureChooser()(this);
    if (file.isEmpty())
        return;
    // prepararFoto copies the file into core::dirtemporal, or into the system temporary folder
    // when that is blank. An empty result, or a copy the box cannot load, is reported, and any
    // copy is removed.
    const QString temp = prepararFoto(file, core::dirtemporal.isEmpty() ? QDir::tempPath() : core::dirtemporal);
    if (temp.isEmpty() || !current_->loadFile(temp)) {
        if (!temp.isEmpty())
            QFile::remove(temp);
        tell(QStringLiteral("Error al cargar foto"));
        return;
    }
    // The previous pending copy is deleted only after the new one has loaded, so a failed load
    // keeps the earlier choice.
    dropPendingPhoto();
    pendingPhoto_ = temp;
    current_->fit();
    try {
        // the file takes the member's code when the member is saved
        table()->field(QStringLiteral("Photo")).setValue(nombreFoto(table()->field(QStringLiteral("Codigo")).asFloat()));
    } catch (const engine::DbError &e) {
        tell(e.message());
    }
}

void Tdlgalum1::bborrarClick()
{
    // Clears the shown picture, discards any pending copy and blanks Photo. No file is removed
    // from the photo folder here.
    foto1_->clearPicture();
    dropPendingPhoto();
    try {
        table()->field(QStringLiteral("Photo")).clear();
    } catch (const engine::DbError &e) {
        tell(e.message());
    }
}

void Tdlgalum1::bpegarClick()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (!image.isNull())
        foto1_->setPicture(image); // shown only: the member's picture does not change
}

void Tdlgalum1::ScanBtnClick()
{
    const auto result = platform::OutsidePrograms::companions().start(QString::fromLatin1(platform::kImageUtility));
    // Starts the image program as a companion program and shows its message if it fails to start.
    if (!result.ok)
        tell(result.message);
}

void Tdlgalum1::ZoomEditChange()
{
    bool ok = false;
    // Text that is not a whole number is ignored, as is any zoom while no picture is chosen.
    const int percent = zoomEdit_->text().toInt(&ok);
    if (!ok || !current_)
        return;
    current_->setZoom(percent);
}

void Tdlgalum1::setFee(double fee)
{
    // A failure to write the fee is dropped, so a periodicity or way-of-paying change never stops
    // on it.
    try {
        table()->field(QStringLiteral("cuota")).setValue(fee);
    } catch (const engine::DbError &) {
    }
}

void Tdlgalum1::vpagoClick(int item)
{
    // Runs only while editing. Item i stores Pc i + 1, so "Trimestral", item 2, gives 3.
    // presetMonths gets that value, then the fee is recomputed with the chosen way of paying, or
    // an empty one when none is chosen.
    if (!table()->editing())
        return;
    presetMonths(*table(), item + 1);
    setFee(cuotaMostrada(table()->database(), *table(), item + 1,
                         vfpago_->itemIndex() < 0 ? QString() : vfpago_->storedValue(vfpago_->itemIndex()).toString()));
}

void Tdlgalum1::vfpagoClick(int item)
{
    if (!table()->editing())
        return;
    // Item -1 (nothing chosen) gives an empty way of paying. The periodicity is read from Pc.
    const QString eb = item < 0 ? QString() : vfpago_->storedValue(item).toString();
    setFee(cuotaMostrada(table()->database(), *table(), int(table()->field(QStringLiteral("Pc")).asFloat()), eb));
}

void Tdlgalum1::bentiClick()
{
    // Both selections are cleared so that an empty entity after the browser closes means nothing
    // was picked. A pick writes entity and office, and fieldChanged then marks the account for
    // checking.
    core::selentidad.clear();
    core::seloficina.clear();
    core::abrirventana(QStringLiteral("Tbrwentidades"), true);
    if (core::selentidad.isEmpty() || !table()->editing())
        return;
    table()->field(QStringLiteral("ENTIDAD")).setValue(core::selentidad);
    table()->field(QStringLiteral("OFICINA")).setValue(core::seloficina);
}

void Tdlgalum1::inicialClick() { walk(0); }
void Tdlgalum1::banteriorClick() { walk(1); }
void Tdlgalum1::bproximoClick() { walk(2); }
void Tdlgalum1::finalClick() { walk(3); }

// Leaves the record unsaved, without asking, and edits the first, previous, next or last one.
void Tdlgalum1::walk(int how)
{
    engine::Table *t = table();
    try {
        // Cancelling drops unsaved changes, and the pending photo copy is discarded before moving.
        if (t->editing())
            t->cancel();
        dropPendingPhoto();
        switch (how) {
        case 0: t->first(); break;
        case 1: t->prior(); break;
        case 2: t->next(); break;
        default: t->last(); break;
        }
        core::reposicionar(*t);
        // After the move, an empty table stops here, before any record is put in edit.
        if (t->isEmpty())
            return;
        loadPhoto();
        // Each member reached is put in edit. The code edit is then disabled, so an existing
        // member's key is not retyped.
        t->edit();
        historia_->reload();
        rememberGroups();
        vcodigo_->setEnabled(false);
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        tell(e.message());
    }
}

void Tdlgalum1::done(int r)
{
    // When the dialog is not accepted, the base class handles it first. The pending photo is
    // dropped only if the dialog actually closed.
    if (r != QDialog::Accepted) {
        core::TWndDatos::done(r);
        if (!isVisible())
            dropPendingPhoto();
        return;
    }
    // Accepting while nothing is in edit just closes the dialog.
    if (!table()->editing()) {
        QDialog::done(r);
        return;
    }
    // Field checks run first, then the bank check. Either one failing keeps the dialog open.
    if (!valoresValidos() || !checkBank())
        return;
    bool photoFailed = false;
    // guardarSocio saves the member with the groups read when the record was loaded and with the
    // pending photo file. It reports a photo failure separately and calls back with the member
    // code to save the history. An empty reason means the member was saved.
    const QString reason = guardarSocio(*core::dm1, groupsBefore_, pendingPhoto_, &photoFailed,
                                        [this](double code) { historia_->save(code); });
    if (reason.isEmpty()) {
        // The pending path is forgotten, not deleted, so the destructor leaves that file alone.
        pendingPhoto_.clear();
        if (photoFailed)
            tell(QStringLiteral("Error al cargar foto"));
        QDialog::done(r);
        return;
    }
    // A "-" reason fails without a message. Focus returns to the code when inserting, otherwise to
    // the name.
    if (reason != QLatin1String("-"))
        tell(reason);
    if (table()->state() == engine::State::Insert)
        vcodigo_->setFocus();
    else
        vnombre_->setFocus();
}

} // namespace members
