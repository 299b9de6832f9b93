/*
 * Checks and rebuilds database tables through engine::TableMaintenance, on a connection the dialog
 * opens itself. connectTo opens the database, builds the maintenance object on it and lists its
 * tables. chooseTable selects one table and shows its ten facts. verifyCurrent and rebuildCurrent
 * work on the selected table and report progress per phase to four bars, through a callback that
 * also processes events. The whole-list actions walk the combo, calling chooseTable and then the
 * single-table step. Terrorbrw shows the problems of a failed check in a read-only grid with
 * first, previous, next and last buttons.
 */
#include "regenerar.h"

#include "controls/asker.h"
#include "platform/engineconfig.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace core {

namespace {

// Captions of the ten table facts, in the same order as the values array in chooseTable. The
// constructor builds one value label per caption.
const char *const kFacts[] = {"Campos:",        "Long. Registro:", "Indices:",      "Validaciones:", "Referencias:",
                              "Versión Estructura:", "Aux Passwords:", "Código Página:", "Long. Bloque:", "Nivel Tabla:"};

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Not auto-default, so pressing Enter does not click whichever of these buttons has focus.
    b->setAutoDefault(false);
    return b;
}

// Every message box here carries the dialog's title, and the icon defaults to critical.
void tell(const QString &text, controls::Icon icon = controls::Icon::Critical)
{
    controls::Asker::instance().tell(text, QStringLiteral("Verificación y Regeneración de Ficheros"), icon);
}

} // namespace

Terrorbrw::Terrorbrw(const QList<engine::TableProblem> &problems, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Terrorbrw"));
    setWindowTitle(QStringLiteral("Visualizador de errores"));
    auto *lay = new QVBoxLayout(this);
    auto *grid = new QTableWidget(int(problems.size()), 3, this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Error Message"), QStringLiteral("Error Code"), QStringLiteral("Error Level")});
    grid->setColumnWidth(0, 400);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int i = 0; i < problems.size(); ++i) {
        grid->setItem(i, 0, new QTableWidgetItem(problems[i].message));
        grid->setItem(i, 1, new QTableWidgetItem(QString::number(problems[i].code)));
        grid->setItem(i, 2, new QTableWidgetItem(QString::number(problems[i].level)));
    }
    lay->addWidget(grid);
    auto *nav = new QHBoxLayout;
    const struct {
        const char *name, *text;
        int how;
    } moves[] = {{"primero", "|<", 0}, {"anterior", "<", 1}, {"siguiente", ">", 2}, {"ultimo", ">|", 3}};
    for (const auto &m : moves) {
        auto *b = button(this, m.name, QString::fromLatin1(m.text));
        connect(b, &QPushButton::clicked, this, [grid, how = m.how] {
            // With no current row, cur counts as 0. Next and previous stop at the ends: with n = 5
            // and cur = 4, next gives 4. An empty grid selects nothing.
            const int n = grid->rowCount(), cur = qMax(0, grid->currentRow());
            const int to = how == 0 ? 0 : how == 1 ? qMax(0, cur - 1) : how == 2 ? qMin(n - 1, cur + 1) : n - 1;
            if (n > 0)
                grid->selectRow(to);
        });
        nav->addWidget(b);
    }
    nav->addStretch();
    auto *cerrar = button(this, "cerrar", QStringLiteral("Cerrar"));
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    nav->addWidget(cerrar);
    lay->addLayout(nav);
    resize(640, 360);
}

Tdlgregen::Tdlgregen(const Hooks &hooks, QWidget *parent) : QDialog(parent), hooks_(hooks)
{
    setObjectName(QStringLiteral("Tdlgregen"));
    setWindowTitle(QStringLiteral("Verificación y Regeneración de Ficheros"));
    auto *lay = new QVBoxLayout(this);

    auto *sel = new QGroupBox(QStringLiteral(" Selección de Tablas "), this);
    auto *sf = new QFormLayout(sel);
    dir_ = new QLineEdit(sel);
    dir_->setObjectName(QStringLiteral("dir"));
    dir_->setReadOnly(true);
    seldir_ = button(sel, "seldir", QStringLiteral("..."));
    seldir_->setToolTip(QStringLiteral("Seleccionar carpeta"));
    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(dir_, 1);
    dirRow->addWidget(seldir_);
    sf->addRow(QStringLiteral("Carpeta"), dirRow);
    tables_ = new QComboBox(sel);
    tables_->setObjectName(QStringLiteral("TableCombo"));
    sf->addRow(QStringLiteral("Nombre de Tabla"), tables_);
    location_ = new QLineEdit(sel);
    location_->setObjectName(QStringLiteral("TableLocEdit"));
    location_->setReadOnly(true);
    sf->addRow(QStringLiteral("Ubicación"), location_);
    overall_ = bar("PGtablas");
    sf->addRow(overall_);
    lay->addWidget(sel);

    auto *info = new QGroupBox(QStringLiteral(" Información de la Tabla "), this);
    auto *ig = new QGridLayout(info);
    // Facts fill two column pairs of five rows each. i % 5 is the row and (i / 5) * 2 the label
    // column, so i = 7 lands in row 2 with its label in column 2 and its value in column 3. The
    // buttons take column 4.
    for (int i = 0; i < 10; ++i) {
        auto *v = new QLabel(QStringLiteral("0"), info);
        v->setObjectName(QStringLiteral("dato%1").arg(i + 1));
        facts_ << v;
        ig->addWidget(new QLabel(QString::fromUtf8(kFacts[i]), info), i % 5, (i / 5) * 2);
        ig->addWidget(v, i % 5, (i / 5) * 2 + 1);
    }
    verificar_ = button(info, "verificar", QStringLiteral("Verificar"));
    reconstruir_ = button(info, "reconstruir", QStringLiteral("Reconstruir"));
    ig->addWidget(verificar_, 0, 4);
    ig->addWidget(reconstruir_, 1, 4);
    lay->addWidget(info);

    auto *sit = new QGroupBox(QStringLiteral(" Situación "), this);
    auto *stf = new QFormLayout(sit);
    const char *names[] = {"PGcabecera", "PGindices", "PGdatos", "PGcreacion"};
    const char *captions[] = {"Cabecera :", "Indices:", "Datos:", "Creación:"};
    // progress indexes bars_ by the engine::Phase value, so these four must keep the order of
    // phase values 0 to 3.
    for (int i = 0; i < 4; ++i) {
        bars_[i] = bar(names[i]);
        bars_[i]->setRange(0, 100);
        stf->addRow(QString::fromUtf8(captions[i]), bars_[i]);
    }
    message_ = new QLabel(sit);
    message_->setObjectName(QStringLiteral("mensajes"));
    stf->addRow(QStringLiteral("Mensages:"), message_);
    lay->addWidget(sit);

    auto *buttons = new QHBoxLayout;
    auto *todo = button(this, "verificartodo", QStringLiteral("&Verificar todo"));
    auto *rtodo = button(this, "reconstruirtodo", QStringLiteral("&Reconstruir Todo"));
    auto *salir = button(this, "salir", QStringLiteral("&Salir"));
    buttons->addWidget(todo);
    buttons->addWidget(rtodo);
    buttons->addStretch();
    buttons->addWidget(salir);
    lay->addLayout(buttons);

    connect(tables_, &QComboBox::activated, this, [this](int) { chooseTable(tables_->currentText()); });
    connect(verificar_, &QPushButton::clicked, this, &Tdlgregen::verificar);
    connect(reconstruir_, &QPushButton::clicked, this, &Tdlgregen::reconstruir);
    connect(todo, &QPushButton::clicked, this, &Tdlgregen::verificarTodo);
    connect(rtodo, &QPushButton::clicked, this, &Tdlgregen::reconstruirTodo);
    connect(seldir_, &QPushButton::clicked, this, &Tdlgregen::seleccionarCarpeta);
    connect(salir, &QPushButton::clicked, this, &QDialog::accept);

    // another folder can be chosen only for the embedded database
    seldir_->setVisible(hooks_.connection.dialect == engine::Dialect::SQLite);
    // The work folder is created before connecting because the maintenance object is given it.
    QDir().mkpath(hooks_.workFolder);
    // If this fails, db_ and maint_ stay empty and the table list stays empty.
    connectTo(hooks_.connection);
}

Tdlgregen::~Tdlgregen()
{
    // maint_ was built on *db_, so it is destroyed first.
    maint_.reset();
    db_.reset();
}

QProgressBar *Tdlgregen::bar(const char *name)
{
    auto *b = new QProgressBar(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setValue(0);
    return b;
}

// The new database is opened before anything is replaced. If it throws DbError, the message is
// shown, false is returned and the current connection stays.
bool Tdlgregen::connectTo(const engine::ConnectionParams &params)
{
    std::unique_ptr<engine::Database> db;
    try {
        db = std::make_unique<engine::Database>(params, hooks_.catalog);
    } catch (const engine::DbError &e) {
        tell(QStringLiteral("No se puede abrir la base de datos: ") + e.message());
        return false;
    }
    // The old maintenance object goes before the database it refers to is replaced.
    maint_.reset();
    db_ = std::move(db);
    params_ = params;
    maint_ = std::make_unique<engine::TableMaintenance>(*db_, hooks_.workFolder);
    // SQLite shows the folder of the database file; other dialects show host:port/dbname.
    dir_->setText(params.dialect == engine::Dialect::SQLite
                      ? QDir::toNativeSeparators(QFileInfo(params.path).absolutePath())
                      : QStringLiteral("%1:%2/%3").arg(params.host).arg(params.port).arg(params.dbname));
    tables_->clear();
    tables_->addItems(maint_->tables());
    // After connecting no table is selected, the facts read 0, and Verificar and Reconstruir stay
    // disabled until chooseTable runs.
    tables_->setCurrentIndex(-1);
    resetProgress();
    for (QLabel *l : facts_)
        l->setText(QStringLiteral("0"));
    location_->clear();
    verificar_->setEnabled(false);
    reconstruir_->setEnabled(false);
    return true;
}

void Tdlgregen::resetProgress()
{
    for (QProgressBar *b : bars_)
        b->setValue(0);
    message_->clear();
}

void Tdlgregen::progress(engine::Phase phase, int percent)
{
    // percent is clamped to 0–100, and phase must be 0 to 3 to index bars_.
    bars_[int(phase)]->setValue(qBound(0, percent, 100));
    QCoreApplication::processEvents(); // the bars move and the window repaints
}

QString Tdlgregen::message() const { return message_->text(); }

void Tdlgregen::chooseTable(const QString &table)
{
    // Unknown names are ignored, leaving the selection, buttons and facts as they were.
    const int i = tables_->findText(table);
    if (i < 0)
        return;
    tables_->setCurrentIndex(i);
    // The location is the shown folder text plus a forward slash and the table name.
    location_->setText(dir_->text() + QLatin1Char('/') + table);
    verificar_->setEnabled(true);
    reconstruir_->setEnabled(true);
    // This clears the bars and the message, so a caller that wants a message must set it after
    // this call.
    resetProgress();
    const engine::TableFacts f = maint_->facts(table);
    const int values[] = {f.fields,           f.recordSize,   f.indexes,  f.checks,    f.references,
                          f.structureVersion, f.auxPasswords, f.codePage, f.blockSize, f.tableLevel};
    for (int k = 0; k < 10; ++k)
        facts_[k]->setText(QString::number(values[k]));
}

// Returns true when no table is selected or the check found nothing. Returns false when errors
// were found or the check failed.
bool Tdlgregen::verifyCurrent()
{
    const QString table = tables_->currentText();
    if (table.isEmpty())
        return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    resetProgress();
    const engine::VerifyResult r = maint_->verify(table, [this](engine::Phase p, int v) { progress(p, v); });
    // The wait cursor is restored before any message box opens.
    QApplication::restoreOverrideCursor();
    // Status 0 means clean. Status 1 means problems were found; they are shown through
    // hooks_.showErrors or a modal Terrorbrw. Status 2 means the check could not finish, and any
    // other value is an error; in both cases failure carries the engine's text.
    switch (r.status) {
    case 0:
        message_->setText(QStringLiteral("Verificacion Terminada. Tabla sin Errores."));
        return true;
    case 1:
        message_->setText(QStringLiteral("Verificacion Terminada. Tabla tiene Errores."));
        tell(QStringLiteral("Tabla ") + table + QStringLiteral(" tiene errores"));
        if (hooks_.showErrors) {
            hooks_.showErrors(r.problems);
        } else {
            Terrorbrw viewer(r.problems, this);
            viewer.exec();
        }
        return false;
    case 2:
        message_->setText(QStringLiteral("Error, no se puede terminar la verificación. ") + r.failure);
        return false;
    default:
        message_->setText(QStringLiteral("Error de verificación: ") + r.failure);
        return false;
    }
}

// Rebuilds the selected table. When summary is given, one line is appended for the table: its
// counts on success, or "no reconstruida" on failure. An empty selection returns true and adds
// nothing.
bool Tdlgregen::rebuildCurrent(QStringList *summary)
{
    const QString table = tables_->currentText();
    if (table.isEmpty())
        return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    resetProgress();
    const engine::RebuildResult r = maint_->rebuild(table, [this](engine::Phase p, int v) { progress(p, v); });
    QApplication::restoreOverrideCursor();
    // Example: 120 rows kept, 2 set aside and 0 unreadable give "T: 120 filas, 2 apartadas por
    // clave duplicada, 0 ilegibles (en <work file>)". With nothing set aside and nothing
    // unreadable, only the first part remains.
    QString counts = QStringLiteral("%1: %2 filas").arg(table).arg(r.rowsKept);
    if (r.rowsSetAside > 0 || r.rowsUnreadable > 0)
        counts += QStringLiteral(", %1 apartadas por clave duplicada, %2 ilegibles (en %3)")
                      .arg(r.rowsSetAside)
                      .arg(r.rowsUnreadable)
                      .arg(QDir::toNativeSeparators(r.workFile));
    if (!r.ok) {
        message_->setText(QStringLiteral("Creacion no Completada."));
        tell(QStringLiteral("Tabla ") + table + QStringLiteral(" tiene errores\n") + r.message);
        if (summary)
            *summary << table + QStringLiteral(": no reconstruida");
        return false;
    }
    message_->setText(QStringLiteral("Creacion Completada. ") + counts);
    if (summary)
        *summary << counts;
    return true;
}

void Tdlgregen::verificar() { verifyCurrent(); }

void Tdlgregen::reconstruir()
{
    QStringList summary;
    if (rebuildCurrent(&summary) && maint_) {
        const QString table = tables_->currentText();
        chooseTable(table); // the numbers as they are now
        // chooseTable has just cleared the message, so the success line is set again from the
        // single summary entry.
        message_->setText(QStringLiteral("Creacion Completada. ") + summary.value(0));
    }
}

void Tdlgregen::verificarTodo()
{
    const int n = tables_->count();
    // The range is at least 0–1 because a 0–0 range makes QProgressBar show a busy indicator.
    overall_->setRange(0, qMax(1, n));
    overall_->setValue(0);
    for (int i = 0; i < n; ++i) {
        // Each table is selected and then checked. A failed check does not stop the loop, and
        // every table with problems opens its own viewer in turn.
        chooseTable(tables_->itemText(i));
        QCoreApplication::processEvents();
        verifyCurrent();
        overall_->setValue(i + 1);
    }
    overall_->setValue(0);
}

void Tdlgregen::reconstruirTodo()
{
    const int n = tables_->count();
    // With no tables nothing is done, not even compaction or the closing message.
    if (n == 0)
        return;
    overall_->setRange(0, n);
    overall_->setValue(0);
    QStringList summary;
    for (int i = 0; i < n; ++i) {
        chooseTable(tables_->itemText(i));
        QCoreApplication::processEvents();
        // A failure is only recorded in summary, and the loop goes on with the next table.
        rebuildCurrent(&summary);
        overall_->setValue(i + 1);
    }
    QString error;
    // The database is compacted once, after all tables. A failure becomes the last summary line.
    if (!maint_->compact(&error))
        summary << QStringLiteral("No se ha podido compactar la base de datos: ") + error;
    overall_->setValue(0);
    tell(QStringLiteral("Reconstrucción terminada.\n") + summary.join(QLatin1Char('\n')), controls::Icon::Information);
}

void Tdlgregen::seleccionarCarpeta()
{
    // Only an SQLite connection can move to another folder, and only when a folder-chooser hook
    // exists. An empty choice cancels.
    if (params_.dialect != engine::Dialect::SQLite || !hooks_.chooseFolder)
        return;
    const QString folder = hooks_.chooseFolder(QFileInfo(params_.path).absolutePath());
    if (folder.isEmpty())
        return;
    // The same file name is looked for in the chosen folder: /a/datos.db with folder /c gives
    // /c/datos.db. If that file is missing, a warning is shown and nothing changes.
    const QString path = QDir(folder).filePath(QFileInfo(params_.path).fileName());
    if (!QFileInfo(path).isFile()) {
        tell(QStringLiteral("No hay ninguna base de datos «%1» en la carpeta %2")
                 .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(folder)),
             controls::Icon::Warning);
        return;
    }
    // When an EngineConfig is given, the dbregen alias is pointed at the new file first. If that
    // fails, the current connection stays.
    if (hooks_.engineConfig
        && !hooks_.engineConfig->setAlias(QStringLiteral("dbregen"), {QStringLiteral("SQLITE"), path})) {
        tell(QStringLiteral("Error en creación de Alias"), controls::Icon::Information);
        return;
    }
    // connectTo replaces the connection and refills the table list; if it fails, the old
    // connection remains.
    connectTo(engine::ConnectionParams::sqlite(path));
}

} // namespace core
