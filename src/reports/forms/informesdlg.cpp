/*
 * Builds the reports window: a tree of report groups and their reports, read from two tables of
 * the data module. A fixed table maps each report key either to a list dialog, opened through a
 * registered opener, or to a dialog class opened by name. Moving through the tree keeps both
 * tables' cursors on the matching rows (follow). Activating a leaf reads its key and runs its
 * action through runReportAction. Reports whose key is known but whose target is unavailable are
 * shown disabled.
 */
#include "informesdlg.h"

#include "controls/asker.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "core/forms/forms.h"
#include "engine/errors.h"
#include "engine/table.h"
#include "platform/folders.h"

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QFileInfo>

namespace reports {

namespace {

// The opener for list actions. It stays empty until setListDialogOpener is called, and while it is
// empty every list action counts as unavailable.
std::function<void(const ListArgs &)> &listOpener()
{
    static std::function<void(const ListArgs &)> f;
    return f;
}

// All list actions use the alphabetic index INOMBRE and export the dataset named after their
// table. The title is read as UTF-8 because the titles contain accented letters.
ReportAction list(const char *key, const char *table, const char *code, const char *name, const char *title)
{
    ReportAction a;
    a.key = QString::fromLatin1(key);
    a.list = true;
    a.args.table = QString::fromLatin1(table);
    a.args.codeField = QString::fromLatin1(code);
    a.args.nameField = QString::fromLatin1(name);
    a.args.title = QString::fromUtf8(title);
    a.args.alphabeticIndex = QStringLiteral("INOMBRE");
    a.args.exportDataSet = a.args.table;
    return a;
}

ReportAction dialog(const char *key, const char *cls)
{
    ReportAction a;
    a.key = QString::fromLatin1(key);
    a.dialogClass = QString::fromLatin1(cls);
    return a;
}

// Item data roles start at Qt::UserRole. Kinds start at 1, so an item without kind data reads as 0
// and matches neither kind.
enum Role { KindRole = Qt::UserRole, GroupRole, AutoRole, KeyRole };
enum Kind { GroupNode = 1, ReportNode = 2 };

} // namespace

void setListDialogOpener(std::function<void(const ListArgs &)> opener) { listOpener() = std::move(opener); }
bool hasListDialog() { return bool(listOpener()); }

// Built once on first call. findReportAction returns pointers into this list, which stay valid for
// the rest of the program. Each key appears only once, so the first match is the only one.
const QList<ReportAction> &reportActions()
{
    static const QList<ReportAction> actions = {
        list("clientesg", "cli", "CODIGO", "NOMBRE", "Clientes"),
        list("clientestel", "cli", "CODIGO", "NOMBRE", "Clientes-Teléfonos"),
        list("sociosg", "alumnos", "Codigo", "Nombre", "Socios"),
        list("sociostel", "alumnos", "Codigo", "Nombre", "Socios-Teléfonos"),
        list("sociosacti", "alumnos", "Codigo", "Nombre", "Socios-Actividades"),
        list("sociosdb", "alumnos", "Codigo", "Nombre", "Socios-Datos bancarios"),
        list("profgen", "prof", "CODIGO", "NOMBRE", "Profesores general"),
        list("proftel", "prof", "CODIGO", "NOMBRE", "Profesores Teléfonos"),
        list("proveedorg", "pro", "CODIGO", "NOMBRE", "Proveedores"),
        list("articulosg", "art", "Ref", "Nombre", "Artículos-General"),
        dialog("articulossfam", "Tdlgartfamsto"),
        dialog("articulosprec", "Tdlgartpvp"),
        dialog("cajas", "Tdlgcierrecaj"),
        dialog("fraclie", "Tdlgfactcli"),
        dialog("frapro", "Tprovfras"),
        dialog("fracliecon", "Tdlgfraclirep"),
        dialog("albacli", "Tdlgalbacli"),
        dialog("albapro", "Tdlgalbapro"),
        dialog("gastos", "Tgrupfrasdlg"),
        dialog("recialu", "Tdlgrecicli"),
        dialog("recialuacti", "Tdlgrecialuacti"),
        dialog("penclie", "Tdlgpenrep"),
        dialog("lpendcli", "Tdlgpenpedcli"),
        dialog("ventasart", "Tdlgvenart"),
        dialog("ventascli", "Tdlgventarticli"),
        dialog("proacti", "Tdlgactipro"),
    };
    return actions;
}

// An empty key returns null without scanning.
const ReportAction *findReportAction(const QString &key)
{
    if (key.isEmpty())
        return nullptr;
    for (const ReportAction &a : reportActions())
        if (a.key == key) // exact: letter case and blanks count
            return &a;
    return nullptr;
}

bool actionAvailable(const ReportAction &a) { return a.list ? hasListDialog() : core::hasDialog(a.dialogClass); }

// Returns false and opens nothing for an unknown key or an unavailable target, and true once the
// dialog is asked to open.
bool runReportAction(const QString &key)
{
    const ReportAction *a = findReportAction(key);
    if (!a || !actionAvailable(*a))
        return false;
    if (a->list)
        listOpener()(a->args);
    else
        core::abrirdialogo(a->dialogClass);
    return true;
}

// ================================================================ the window

Tdlginformes::Tdlginformes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlginformes"));
    setWindowTitle(QStringLiteral("Informes"));
    // A tool window that stays above the others, with only a title and a close button.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    resize(351, 299);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto *bar = new QToolBar(this);
    auto *salir = new QToolButton;
    salir->setObjectName(QStringLiteral("salir"));
    salir->setToolTip(QStringLiteral("Salir"));
    salir->setText(QStringLiteral("Salir"));
    bar->addWidget(salir);
    lay->addWidget(bar);
    connect(salir, &QToolButton::clicked, this, &QDialog::reject);

    arbol_ = new QTreeWidget(this);
    arbol_->setObjectName(QStringLiteral("arbol"));
    arbol_->setHeaderHidden(true);
    arbol_->setIndentation(19);
    arbol_->setRootIsDecorated(true);
    arbol_->setAllColumnsShowFocus(true);
    arbol_->setMouseTracking(true);
    arbol_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    arbol_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lay->addWidget(arbol_, 1);

    // the background picture, tiled
    const QString folder = core::dirprograma.isEmpty() ? platform::folders::programFolder() : core::dirprograma;
    // only a file of data: a named pipe or a device would keep the reader waiting
    const QString greenbar = QDir(folder).filePath(QStringLiteral("bmp/greenbar.bmp"));
    const QImage pic = QFileInfo(greenbar).isFile() ? QImage(greenbar) : QImage();
    QPalette pal = arbol_->palette();
    // The base colour is taken from the tooltip base and is replaced by the tiled picture when one
    // is found.
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, QColor(Qt::darkBlue));
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(Qt::gray)); // reports not openable yet
    // Without the picture, the user is told each time the window is built, and highlighted text is
    // white; with the picture it is yellow.
    if (pic.isNull()) {
        controls::Asker::instance().tell(QStringLiteral(" No se encontro archivo "), QStringLiteral("Kestrova"),
                                         controls::Icon::Information);
        pal.setColor(QPalette::HighlightedText, Qt::white);
    } else {
        picture_ = true;
        pal.setBrush(QPalette::Base, QBrush(pic));
        pal.setColor(QPalette::HighlightedText, Qt::yellow);
    }
    arbol_->setPalette(pal);
    QFont f = arbol_->font();
    f.setBold(true);
    arbol_->setFont(f);

    connect(arbol_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *cur) { follow(cur); });
    // a double-click and Enter both arrive here (the view activates on a double-click)
    connect(arbol_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        // Only leaves are passed on. A group without reports is also a leaf, but activate rejects
        // it because of its kind.
        if (item && item->childCount() == 0)
            activate(item);
    });
    reload();
}

// Clears the tree first and stops when there is no data module. Each group's reports are read
// through a separate Table on the same file as infor1, indexed by PADRE and ranged to the group's
// code, so infor1's own cursor and range are never moved. The group table's record number is
// restored after the walk. On a DbError the user is warned and the tree keeps the nodes built so
// far; expandAll runs in both cases.
void Tdlginformes::reload()
{
    arbol_->clear();
    if (!core::dm1)
        return;
    engine::Table *groups = core::dm1->infor;
    engine::Table *items = core::dm1->infor1;
    try {
        if (!groups->active())
            groups->open();
        if (!items->active())
            items->open();
        groups->disableControls();
        const int saved = groups->recNo();
        for (groups->first(); !groups->eof(); groups->next()) {
            auto *g = new QTreeWidgetItem(arbol_, {groups->field(QStringLiteral("TITULO")).asString()});
            const int code = groups->field(QStringLiteral("CODIGO")).asInteger();
            g->setData(0, KindRole, GroupNode);
            g->setData(0, GroupRole, code);
            // the reports of the group, read by their own link value
            engine::Table rep(groups->database(), items->tableFileName());
            rep.setIndexFieldNames({QStringLiteral("PADRE")});
            rep.open();
            rep.setRange({code}, {code});
            for (rep.first(); !rep.eof(); rep.next()) {
                const QString key = rep.field(QStringLiteral("PROCEDIMIENTO")).asString();
                auto *r = new QTreeWidgetItem(g, {rep.field(QStringLiteral("TITULO")).asString()});
                r->setData(0, KindRole, ReportNode);
                r->setData(0, GroupRole, code);
                r->setData(0, AutoRole, rep.field(QStringLiteral("Auto")).asInteger());
                r->setData(0, KeyRole, key);
                const ReportAction *a = findReportAction(key);
                // A key that is not in reportActions leaves the node enabled. Activating it then
                // does nothing, because runReportAction returns false.
                if (a && !actionAvailable(*a)) {
                    // built by a later piece of work: shown, not openable
                    r->setFlags(r->flags() & ~Qt::ItemIsEnabled);
                    r->setToolTip(0, QStringLiteral("Este informe todavía no está disponible"));
                } else {
                    r->setToolTip(0, r->text(0));
                }
            }
        }
        if (saved >= 0)
            groups->setRecNo(saved);
        groups->enableControls();
    } catch (const engine::DbError &e) {
        groups->enableControls();
        controls::Asker::instance().tell(e.message(), QStringLiteral("Aviso"), controls::Icon::Warning);
    }
    arbol_->expandAll();
}

// Moves infor to the group by CODIGO. For a report node it also moves infor1 to the row with that
// PADRE and Auto and returns that result, whatever the group lookup gave. A DbError returns false
// and leaves both cursors where they were.
bool Tdlginformes::follow(QTreeWidgetItem *item)
{
    if (!item || !core::dm1)
        return false;
    try {
        const bool group = core::dm1->infor->locate(QStringLiteral("CODIGO"), item->data(0, GroupRole));
        if (item->data(0, KindRole).toInt() == ReportNode)
            return core::dm1->infor1->locate({QStringLiteral("PADRE"), QStringLiteral("Auto")},
                                             {item->data(0, GroupRole), item->data(0, AutoRole)});
        return group;
    } catch (const engine::DbError &) {
        // the tree only follows; a row gone meanwhile leaves the tables where they are
        return false;
    }
}

bool Tdlginformes::activate(QTreeWidgetItem *item)
{
    // groups do nothing, even with a key of their own
    if (!item || item->data(0, KindRole).toInt() != ReportNode || !(item->flags() & Qt::ItemIsEnabled))
        return false;
    // the row's key when the row is found, else the key the node was built with
    QString key = item->data(0, KeyRole).toString();
    // When the row is found, its current PROCEDIMIENTO is used, so a key changed in the table
    // since reload takes effect.
    if (follow(item) && core::dm1->infor1->active() && !core::dm1->infor1->eof())
        key = core::dm1->infor1->field(QStringLiteral("PROCEDIMIENTO")).asString();
    return runReportAction(key);
}

} // namespace reports
