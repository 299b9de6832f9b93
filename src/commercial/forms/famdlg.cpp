/*
 * Families and brands share one edit dialog and one browser layout, told apart by Kind and by the
 * table each is bound to. codeSetup builds a browser over the text key Codigo and Nombre that
 * stores the chosen code in a global; the family browser adds the Publicar column. Tdlgfam binds
 * code, name and image path to fam or marcas, shows the picture and offers the internet checkbox
 * to families only. registerFamilies makes both browsers, both dialogs and a screen entry for each
 * browser available by class name.
 */
#include "commercial/forms/famdlg.h"

#include "commercial/forms/fotoview.h"
#include "controls/dbcheckbox.h"
#include "controls/dbedit.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "core/mainwindow/screens.h"
#include "engine/table.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace commercial {

namespace {

// The key is text; the Código choice uses an empty index name and the Nombre choice the INOMBRE
// index. The picked code is written to *picked and a new or edited row opens the dialog class
// given.
core::BrowseSetup codeSetup(const QString &caption, engine::Table *t, QString *picked, const QString &dialog)
{
    core::BrowseSetup s;
    s.caption = caption;
    s.table = t;
    s.keyField = QStringLiteral("Codigo");
    s.numericKey = false;
    s.indexItems = {QStringLiteral("Código"), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Código"), 0},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 0}};
    s.dialogClass = dialog;
    s.pickedText = picked;
    return s;
}

} // namespace

core::BrowseSetup famBrowseSetup()
{
    // core::dm1 may not exist yet when this runs, and the browser then gets a null table.
    core::BrowseSetup s = codeSetup(QStringLiteral("Familias"), core::dm1 ? core::dm1->fam : nullptr,
                                    &core::selfamilia, QStringLiteral("Tdlgfam"));
    s.columns.append({QStringLiteral("Publicar"), QStringLiteral("Internet"), 0});
    return s;
}

core::BrowseSetup marcaBrowseSetup()
{
    return codeSetup(QStringLiteral("Marcas"), core::dm1 ? core::dm1->marcas : nullptr, &core::selmarca,
                     QStringLiteral("Tdlgmarca"));
}

Tdlgfam::Tdlgfam(Kind kind, QWidget *parent)
    : core::TWndDatos(kind == Kind::Familia ? core::dm1->fam : core::dm1->marcas, parent)
{
    setWindowTitle(kind == Kind::Familia ? QStringLiteral("Familias") : QStringLiteral("Marcas"));
    engine::Table *t = table();
    auto *form = new QFormLayout;
    auto *vcodigo = new controls::DBEdit(QStringLiteral("vcodigo"), this);
    vcodigo->bind(t, QStringLiteral("Codigo"));
    // Code and name are kept in upper case.
    vcodigo->setUpperCase(true);
    auto *vnombre = new controls::DBEdit(QStringLiteral("vnombre"), this);
    vnombre->bind(t, QStringLiteral("Nombre"));
    vnombre->setUpperCase(true);
    vfoto_ = new controls::DBEdit(QStringLiteral("vfoto"), this);
    vfoto_->bind(t, QStringLiteral("Foto"));
    form->addRow(QStringLiteral("Código"), vcodigo);
    form->addRow(QStringLiteral("Nombre"), vnombre);
    form->addRow(QStringLiteral("Imagen"), vfoto_);
    if (kind == Kind::Familia) {
        auto *vpublicar = new controls::DBCheckBox(QStringLiteral("vpublicar"), QStringLiteral("Venta en Internet"), this);
        vpublicar->bind(t, QStringLiteral("Publicar"));
        form->addRow(QString(), vpublicar);
    }
    body()->addLayout(form);
    imagen_ = new PictureView(QStringLiteral("imagen"), this);
    imagen_->setMinimumSize(320, 240);
    body()->addWidget(imagen_, 1);
    auto *buttons = new QHBoxLayout;
    auto *babrir = new QPushButton(QStringLiteral("Cargar desde fichero"), this);
    babrir->setObjectName(QStringLiteral("babrir"));
    auto *bborrar = new QPushButton(QStringLiteral("Borrar imagen"), this);
    bborrar->setObjectName(QStringLiteral("bborrar"));
    for (QPushButton *b : {babrir, bborrar}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    body()->addLayout(buttons);
    setKeyEdit(vcodigo, false);
    setNameEdit(vnombre);
    connect(babrir, &QPushButton::clicked, this, &Tdlgfam::babrirClick);
    connect(bborrar, &QPushButton::clicked, this, &Tdlgfam::bborrarClick);
    // The picture is shown from the Foto path of the record open when the dialog is built.
    mostrarimagen(imagen_, t->field(QStringLiteral("Foto")).asString());
}

// Both buttons act on the Foto of the table's current record and refresh the view.
void Tdlgfam::babrirClick() { cargarEnFoto(this, imagen_, *table()); }

void Tdlgfam::bborrarClick() { borrarDeFoto(imagen_, *table()); }

void Tdlgfam::done(int r)
{
    // Accepting is refused while fotoAdmitida rejects the typed path, and the dialog stays open;
    // any other result closes as usual.
    if (r == QDialog::Accepted && !fotoAdmitida(vfoto_, vfoto_->text()))
        return;
    core::TWndDatos::done(r);
}

void registerFamilies()
{
    core::registerBrowse(QStringLiteral("Tbrwfam"), [] { return new core::Twndbrowers(famBrowseSetup()); });
    core::registerBrowse(QStringLiteral("Tbrwmarca"), [] { return new core::Twndbrowers(marcaBrowseSetup()); });
    core::registerDialog(QStringLiteral("Tdlgfam"), [] { return new Tdlgfam(Tdlgfam::Kind::Familia); });
    core::registerDialog(QStringLiteral("Tdlgmarca"), [] { return new Tdlgfam(Tdlgfam::Kind::Marca); });
    for (const char *c : {"Tbrwfam", "Tbrwmarca"}) {
        const QString name = QString::fromLatin1(c);
        // The name is captured by value, so each screen entry opens its own browser.
        core::Screens::instance().add(name, [name] { core::abrirventana(name, false); });
    }
}

} // namespace commercial
