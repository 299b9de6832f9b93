#pragma once
// The predefined reports: a two-level tree of report groups (infor) and reports (infor1).
// A double-click on a report runs the action its PROCEDIMIENTO key names: the generic
// list dialog with the table and title of the list, or the report's selection dialog
// (an edit-dialog class opened with abrirdialogo). A report whose dialog is not built
// yet stays in the tree, greyed and not openable.

#include <QDialog>
#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace reports {

// What the generic list dialog receives.
struct ListArgs {
    QString table;       // data-module dataset listed and ranged ("cli", "alumnos" ...)
    QString codeField;   // "CODIGO", "Codigo", "Ref"
    QString nameField;   // "NOMBRE", "Nombre"
    QString title;       // caption, and what selects the picker and the report form
    QString numericIndex;    // empty: the primary order
    QString alphabeticIndex; // "INOMBRE"
    QString exportDataSet;   // the dataset exported (the listed table)
};
// The generic list dialog registers itself here; until then the list reports are greyed.
void setListDialogOpener(std::function<void(const ListArgs &)> opener);
bool hasListDialog();

struct ReportAction {
    QString key;         // PROCEDIMIENTO, compared exactly
    bool list = false;   // the generic list dialog
    ListArgs args;       // list reports
    QString dialogClass; // selection dialogs ("Tdlgfactcli" ...)
};
// The dispatch table, in the order the keys are tried.
const QList<ReportAction> &reportActions();
// The action of a key (exact comparison); nullptr for none.
const ReportAction *findReportAction(const QString &key);
// Whether the action can run now (its dialog is registered).
bool actionAvailable(const ReportAction &a);
// Runs the action of a key; false when the key matches nothing or its dialog is missing.
bool runReportAction(const QString &key);

class Tdlginformes : public QDialog {
    Q_OBJECT
public:
    explicit Tdlginformes(QWidget *parent = nullptr);

    QTreeWidget *arbol() const { return arbol_; }
    bool hasPicture() const { return picture_; }
    // Reloads the tree from the tables.
    void reload();
    // The double-click on a node: acts only on a report with a key whose dialog exists.
    // True when a dialog was opened.
    bool activate(QTreeWidgetItem *item);

private:
    bool follow(QTreeWidgetItem *item); // the tables follow the current node; true when its row is found
    QTreeWidget *arbol_ = nullptr;
    bool picture_ = false;
};

} // namespace reports
