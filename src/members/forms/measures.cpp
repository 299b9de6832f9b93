/*
 * Handles members' weights and measures in dm1 pesmed, whose twenty measure slots are named in dm1
 * defmed. abrirDefmed prepares defmed through editarDefmed and then opens Tdlgdefmed to type the
 * twenty names. Tbrwmedida browses pesmed by code or name, with letter tabs that narrow the list
 * on the name index, and adds rows dated today. Tdlgmedidas edits one row: it shows only the slots
 * that have a name, checks the member code against dm1 alumnos and shows the member's photograph.
 */
#include "measures.h"

#include "fotobox.h"
#include "lettertabs.h"
#include "controls/asker.h"
#include "controls/dbdateedit.h"
#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "members/fitness.h"
#include "members/memberrules.h"
#include "core/datamodule/views.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace members {

namespace {

void warn(const QString &text) { controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning); }

// Weight and measures show with two decimals.
void numberFormats(engine::Table *t)
{
    // A null table, as when there is no data module, is skipped.
    if (!t)
        return;
    QStringList fields{QStringLiteral("Peso")};
    // Peso plus Campo1 to Campo20 gives 21 fields set to two decimals.
    for (int n = 1; n <= 20; ++n)
        fields << QStringLiteral("Campo%1").arg(n);
    dosDecimales(*t, fields);
}

core::BrowseSetup medidaSetup()
{
    core::BrowseSetup s;
    s.caption = QStringLiteral("Pesos y medidas socios");
    s.table = core::dm1 ? core::dm1->pesmed : nullptr;
    s.keyField = QStringLiteral("Codigo");
    s.numericKey = true;
    s.indexItems = {QStringLiteral("Codigo"), QStringLiteral("Nombre")};
    s.indexNames = {QString(), QStringLiteral("INOMBRE")};
    s.columns = {{QStringLiteral("Codigo"), QStringLiteral("Código"), 60},
                 {QStringLiteral("Nombre"), QStringLiteral("Nombre"), 260},
                 {QStringLiteral("Fecha"), QStringLiteral("Fecha"), 90},
                 {QStringLiteral("Peso"), QStringLiteral("Peso"), 80}};
    s.dialogClass = QStringLiteral("Tdlgmedidas");
    s.focusGridAfterNew = true;
    return s;
}

} // namespace

// ---- measure names

Tdlgdefmed::Tdlgdefmed(QWidget *parent) : core::TWndDatos(core::dm1->defmed, parent)
{
    setObjectName(QStringLiteral("dlgdefmed"));
    setWindowTitle(QStringLiteral("Definir medidas"));
    auto *grid = new QGridLayout;
    for (int n = 1; n <= 20; ++n) {
        auto *e = new controls::DBEdit(QStringLiteral("vcampo%1").arg(n), this);
        e->bind(core::dm1->defmed, QStringLiteral("Campo%1").arg(n));
        auto *label = new QLabel(QString::number(n), this);
        label->setBuddy(e);
        // Names 1 to 10 fill columns 0 and 1, and names 11 to 20 fill columns 2 and 3. For
        // example, name 13 lands on row 2, with its label in column 2 and its edit in column 3.
        const int row = (n - 1) % 10, col = (n - 1) / 10 * 2;
        grid->addWidget(label, row, col, Qt::AlignRight);
        grid->addWidget(e, row, col + 1);
        campos_ << e;
    }
    body()->addLayout(grid);
    // a refused OK close comes back to the first name
    setNameEdit(campos_.first());
}

void Tdlgdefmed::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    campos_.first()->setFocus();
}

void abrirDefmed()
{
    if (!core::dm1)
        return;
    // Abort stops quietly, and a database error is shown without opening the dialog. Only a
    // successful editarDefmed reaches abrirdialogo.
    try {
        editarDefmed(*core::dm1->defmed);
    } catch (const engine::Abort &) {
        return;
    } catch (const engine::DbError &e) {
        warn(e.message());
        return;
    }
    core::abrirdialogo(QStringLiteral("Tdlgdefmed"));
}

// ---- the browse window

Tbrwmedida::Tbrwmedida(QWidget *parent) : core::Twndbrowers(medidaSetup(), parent)
{
    setObjectName(QStringLiteral("brwmedida"));
    numberFormats(setup_.table);
    // false: the tabs are "*" and A to Z, without "Ch" or "Ll".
    tabs_ = new LetterTabs(this, false);
    static_cast<QVBoxLayout *>(layout())->addWidget(tabs_);
    connect(tabs_, &QTabBar::currentChanged, this, [this] { TabSet1Change(); });
}

void Tbrwmedida::TabSet1Change()
{
    if (!setup_.table)
        return;
    // The name index is chosen before the tab is applied, because the letter restriction is
    // applied on INOMBRE.
    indice_->setCurrentIndex(1);
    indiceClick();
    try {
        tabs_->apply(*setup_.table, QStringLiteral("INOMBRE"));
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        warn(e.message());
    }
}

void Tbrwmedida::nuevoClick()
{
    engine::Table *t = setup_.table;
    if (!t)
        return;
    try {
        {
            // Signals are blocked while the tab goes back to "*", so TabSet1Change does not run
            // and switch to the name index.
            const QSignalBlocker block(tabs_);
            tabs_->setCurrentIndex(0);
        }
        indice_->setCurrentIndex(0);
        indiceClick();
        // Code order with no range drops any letter restriction before the new row is appended.
        t->cancelRange();
        // no code is proposed: the member is typed in the dialog
        t->append();
        t->field(QStringLiteral("Fecha")).setValue(QDate::currentDate());
        runDialog();
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        warn(e.message());
    }
    // Focus returns to the grid after the dialog, and also after an abort or a database error.
    grid_->setFocus();
}

// ---- the dialog of one row

Tdlgmedidas::Tdlgmedidas(QWidget *parent) : core::TWndDatos(core::dm1->pesmed, parent)
{
    setObjectName(QStringLiteral("dlgmedidas"));
    setWindowTitle(QStringLiteral("Pesos y medidas socios"));
    engine::Table *t = core::dm1->pesmed;
    numberFormats(t);
    auto edit = [&](const QString &name, const QString &field) {
        auto *e = new controls::DBEdit(name, this);
        e->bind(t, field);
        return e;
    };
    auto *top = new QHBoxLayout;
    auto *form = new QFormLayout;
    vcodigo_ = edit(QStringLiteral("vcodigo"), QStringLiteral("Codigo"));
    // Member codes are at most five characters.
    vcodigo_->setMaxLength(5);
    bacti1_ = new QPushButton(QStringLiteral("..."), this);
    bacti1_->setObjectName(QStringLiteral("bacti1"));
    // It is not an auto-default button and never takes focus, so Enter in the form does not press
    // it and tabbing skips it.
    bacti1_->setAutoDefault(false);
    bacti1_->setFocusPolicy(Qt::NoFocus);
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(vcodigo_);
    codeRow->addWidget(bacti1_);
    form->addRow(QStringLiteral("Código"), codeRow);
    auto *nombre = edit(QStringLiteral("nombre"), QStringLiteral("Nombre"));
    // Filled from the member lookup and never typed.
    nombre->setReadOnly(true);
    nombre->setFocusPolicy(Qt::NoFocus);
    form->addRow(QString(), nombre);
    auto *fecha = new controls::DBDateEdit(QStringLiteral("fecha"), this);
    fecha->bind(t, QStringLiteral("Fecha"));
    form->addRow(QStringLiteral("Fecha"), fecha);
    form->addRow(QStringLiteral("Peso"), edit(QStringLiteral("peso"), QStringLiteral("Peso")));
    top->addLayout(form, 1);
    foto_ = new FotoBox(QStringLiteral("Image1"), this);
    foto_->setFixedSize(160, 114);
    top->addWidget(foto_);
    body()->addLayout(top);

    auto *measures = new QGridLayout;
    for (int n = 1; n <= 20; ++n) {
        auto *label = new QLabel(QString::number(n), this);
        label->setObjectName(QStringLiteral("Label%1").arg(n));
        auto *e = edit(QStringLiteral("vcampo%1").arg(n), QStringLiteral("Campo%1").arg(n));
        label->setBuddy(e);
        // Every slot starts hidden. showEvent reveals only the slots that defmed names.
        label->setVisible(false);
        e->setVisible(false);
        const int row = (n - 1) % 10, col = (n - 1) / 10 * 2;
        measures->addWidget(label, row, col, Qt::AlignRight);
        measures->addWidget(e, row, col + 1);
        etiquetas_ << label;
        campos_ << e;
    }
    body()->addLayout(measures);
    body()->addStretch();

    setKeyEdit(vcodigo_, true);
    setNameEdit(fecha); // edited rows start at the date
    Lookup socio;
    socio.edit = vcodigo_;
    socio.field = QStringLiteral("Codigo");
    socio.lookupTable = core::dm1->alumnos;
    socio.lookupKey = QStringLiteral("Codigo");
    socio.message = QStringLiteral("Socio no existe");
    socio.pickerClass = QStringLiteral("Tbrwalum1");
    socio.pickedNumber = &core::selalumno;
    socio.button = bacti1_;
    // The name is written only when table()->editing() holds, while the photo is shown in every
    // case.
    socio.onFound = [this](engine::DataSet &al) {
        if (table()->editing())
            table()->field(QStringLiteral("Nombre")).setValue(al.field(QStringLiteral("Nombre")).value());
        mostrarFoto(al.field(QStringLiteral("Photo")).asString());
    };
    addLookup(socio);
}

bool Tdlgmedidas::checkKey()
{
    // 0 is not a member; any other code must name one
    return core::TWndDatos::checkKey() && checkLookup(vcodigo_);
}

void Tdlgmedidas::showEvent(QShowEvent *e)
{
    core::TWndDatos::showEvent(e);
    // Captions and visibility are set once per dialog object, and later shows skip this.
    if (shown_)
        return;
    shown_ = true;
    QList<QPair<int, QString>> named;
    try {
        // A database error leaves every measure slot hidden.
        named = medidasDefinidas(*core::dm1->defmed);
    } catch (const engine::DbError &) {
    }
    for (const auto &[n, caption] : named) {
        // Slot numbers are 1-based: n = 3 names etiquetas_[2] and campos_[2].
        etiquetas_[n - 1]->setText(caption);
        etiquetas_[n - 1]->setVisible(true);
        campos_[n - 1]->setVisible(true);
    }
    const bool editing = table()->state() == engine::State::Edit;
    // In Edit state the picker is disabled and the photo is found directly from the stored member
    // code. A new row gets its photo from the lookup instead.
    bacti1_->setEnabled(!editing);
    if (editing) {
        try {
            if (const core::FilaBuscada al = core::buscaFila(*core::dm1->alumnos, QStringLiteral("Codigo"),
                                                             table()->field(QStringLiteral("Codigo")).value()))
                mostrarFoto(al.field(QStringLiteral("Photo")).asString());
        } catch (const engine::DbError &) {
        }
    }
}

void Tdlgmedidas::mostrarFoto(const QString &foto)
{
    // Cleared first, so a blank name or a failed load leaves no earlier member's photograph
    // behind.
    foto_->clearPicture();
    const QString photo = foto.trimmed();
    // A blank photo name is not an error and gives no warning.
    if (photo.isEmpty())
        return;
    const QString file = ficheroFoto(core::dirfotosoc, photo);
    // A name that resolves to no file, or a file the box cannot load, gives one warning and leaves
    // the box empty.
    if (file.isEmpty() || !foto_->loadFile(file)) {
        controls::Asker::instance().tell(QStringLiteral(" Error cargando imagen "), QStringLiteral("Aviso"),
                                         controls::Icon::Warning);
        return;
    }
    foto_->fit();
}

} // namespace members
