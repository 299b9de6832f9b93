/*
 * Runs the mail-merge dialog: the user picks a data-source kind, builds a list of conditions that
 * select members, names a template in the documents folder and presses "Vista preliminar". The
 * conditions table is the only store of the conditions, and conditions() and setConditions()
 * convert between it and MergeCondition lists. bvistaClick() opens the "alumnos.db" table, loads
 * the MailMerge member with the template and the filled letters, merges into the temporary folder
 * and opens the result. The merge's status texts reach the status label through a callback set in
 * the constructor.
 */
#include "combinarworddlg.h"

#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/mainwindow/screens.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "reports/engine/exportarpdf.h" // isBareFileName
#include "reports/export/exportdata.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace comms {

namespace {

// Returns the same pointer it receives, so a widget can be created and named in one expression.
template<class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

void warn(const QString &text) { controls::Asker::instance().tell(text, QStringLiteral("Aviso"), controls::Icon::Warning); }

} // namespace

Tcombinarworddlg::Tcombinarworddlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("combinarworddlg"));
    setWindowTitle(QStringLiteral("Combinar correspondencia"));
    lbxDataSource = named(new QListWidget(this), "lbxDataSource");
    lbxDataSource->addItems(MailMerge::kindNames());
    // The list is initialised from the merge's kind, so the kinds from kindNames() are expected in
    // the same order as the enum values.
    lbxDataSource->setCurrentRow(int(merge_.kind));
    // The clamp turns a row of -1 (list cleared, no selection) into kind 0 and any row above 2
    // into 2, so only the values 0 to 2 are ever stored.
    connect(lbxDataSource, &QListWidget::currentRowChanged, this,
            [this](int row) { merge_.kind = DataSourceKind(std::clamp(row, 0, 2)); });
    lcampos = named(new QListWidget(this), "lcampos");
    campo = named(new QComboBox(this), "campo");
    // Without a data module both field lists stay empty, and conditions can then only be added
    // with an empty field name.
    if (core::dm1) {
        const QStringList fields = conditionFields(core::dm1->alumnos->def());
        lcampos->addItems(fields);
        campo->addItems(fields);
    }
    operador = named(new QComboBox(this), "operador");
    operador->addItems(conditionOperators());
    valor = named(new QLineEdit(this), "valor");
    banadir = named(new QPushButton(QStringLiteral("Añadir"), this), "banadir");
    bquitar = named(new QPushButton(QStringLiteral("Quitar"), this), "bquitar");
    condiciones = named(new QTableWidget(0, 3, this), "condiciones");
    condiciones->setHorizontalHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Condición"), QStringLiteral("Valor")});
    condiciones->horizontalHeader()->setStretchLastSection(true);
    condiciones->setSelectionBehavior(QAbstractItemView::SelectRows);
    condiciones->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Edit1 = named(new QLineEdit(QStringLiteral("TEMPLATE.docx"), this), "Edit1");
    bplantilla = named(new QPushButton(QStringLiteral("..."), this), "bplantilla");
    bvista = named(new QPushButton(QStringLiteral("&Vista preliminar"), this), "bvista");
    bsalir = named(new QPushButton(QStringLiteral("Salir"), this), "bsalir");
    estado = named(new QLabel(merge_.status(), this), "estado");

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Sistema"), this), 0, 0);
    grid->addWidget(lbxDataSource, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Campos de la tabla"), this), 0, 1);
    grid->addWidget(lcampos, 1, 1, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Socios a los que se escribe (se cumplen todas las condiciones)"), this), 2, 0);
    grid->addWidget(condiciones, 3, 0);
    auto *editRow = new QHBoxLayout;
    editRow->addWidget(campo);
    editRow->addWidget(operador);
    editRow->addWidget(valor);
    editRow->addWidget(banadir);
    editRow->addWidget(bquitar);
    auto *templ = new QHBoxLayout;
    templ->addWidget(new QLabel(QStringLiteral("Plantilla"), this));
    templ->addWidget(Edit1);
    templ->addWidget(bplantilla);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(estado, 1);
    buttons->addWidget(bvista);
    buttons->addWidget(bsalir);
    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(editRow);
    main->addLayout(templ);
    main->addLayout(buttons);

    // processEvents repaints the label while the merge is still running in this call; excluding
    // user input keeps clicks from re-entering the dialog mid-merge.
    merge_.onStatusMessage = [this](const QString &s) {
        estado->setText(s);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    connect(banadir, &QPushButton::clicked, this, &Tcombinarworddlg::banadirClick);
    connect(bquitar, &QPushButton::clicked, this, &Tcombinarworddlg::bquitarClick);
    connect(bplantilla, &QPushButton::clicked, this, &Tcombinarworddlg::bplantillaClick);
    connect(bvista, &QPushButton::clicked, this, [this] { bvistaClick(); });
    connect(bsalir, &QPushButton::clicked, this, &QDialog::close);
    // Called last, once the table exists, so the default conditions fill it through the same path
    // as later edits.
    setConditions(defaultConditions());
}

// Reads every row's three cells; each row always has all three items because setConditions() is
// the only place rows are added.
QList<MergeCondition> Tcombinarworddlg::conditions() const
{
    QList<MergeCondition> out;
    for (int r = 0; r < condiciones->rowCount(); ++r)
        out.append({condiciones->item(r, 0)->text(), condiciones->item(r, 1)->text(), condiciones->item(r, 2)->text()});
    return out;
}

// Clears the table before refilling it, so passing an empty list leaves no conditions.
void Tcombinarworddlg::setConditions(const QList<MergeCondition> &c)
{
    condiciones->setRowCount(0);
    for (const MergeCondition &x : c) {
        const int r = condiciones->rowCount();
        condiciones->insertRow(r);
        condiciones->setItem(r, 0, new QTableWidgetItem(x.field));
        condiciones->setItem(r, 1, new QTableWidgetItem(x.op));
        condiciones->setItem(r, 2, new QTableWidgetItem(x.value));
    }
}

// Appends by rebuilding the whole table from its current contents plus the new condition; the
// value is taken as typed, even when empty.
void Tcombinarworddlg::banadirClick()
{
    QList<MergeCondition> c = conditions();
    c.append({campo->currentText(), operador->currentText(), valor->text()});
    setConditions(c);
}

// When no row is current, currentRow() is -1 and nothing is removed.
void Tcombinarworddlg::bquitarClick()
{
    const int r = condiciones->currentRow();
    if (r >= 0)
        condiciones->removeRow(r);
}

// Only the file name is kept because bvistaClick() refuses paths and always looks in
// core::dirword; a file chosen in another folder is therefore looked up there under the same name.
void Tcombinarworddlg::bplantillaClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Plantilla"), core::dirword,
                                                      QStringLiteral("Documentos de texto (*.docx *.odt)"));
    if (!file.isEmpty())
        Edit1->setText(QFileInfo(file).fileName());
}

QString Tcombinarworddlg::bvistaClick()
{
    // the template is a bare file name in the documents folder
    const QString name = Edit1->text().trimmed();
    if (!reports::isBareFileName(name)) {
        warn(QStringLiteral("Escriba solo el nombre de la plantilla, sin carpeta: se busca en %1").arg(core::dirword));
        return QString();
    }
    if (!core::dm1)
        return QString();
    try {
        engine::Table alumnos(core::dm1->database(), QStringLiteral("alumnos.db"));
        alumnos.open();
        // The merge is cleared before the document and letters are set, so rows from an earlier
        // preview are not carried into this one.
        merge_.clear();
        merge_.setDocument(QDir(core::dirword).absoluteFilePath(name));
        const QString centre = core::dm1->params->field(QStringLiteral("NOMBRE")).asString();
        fillLetters(alumnos, conditions(), centre, merge_);
        // When no temporary folder is configured, the system's temporary directory is used.
        const QString out = merge_.merge(core::dirtemporal.isEmpty() ? QDir::tempPath() : core::dirtemporal);
        lbxDataSource->setCurrentRow(int(merge_.kind)); // the kind actually used
        reports::openFile(out);
        return out;
    } catch (const MailMergeError &e) {
        // The list is resynchronised on failure too, since merge_.kind may have been changed
        // before the error was raised.
        lbxDataSource->setCurrentRow(int(merge_.kind));
        warn(e.message());
    } catch (const engine::DbError &e) {
        warn(e.message());
    }
    return QString();
}

// Registers a screen under the name "Tcombinarworddlg" whose action shows a new modal dialog each
// time; the dialog is destroyed once exec() returns.
void registerMailMerge()
{
    core::Screens::instance().add(QStringLiteral("Tcombinarworddlg"), [] {
        Tcombinarworddlg dlg;
        dlg.exec();
    });
}

} // namespace comms
