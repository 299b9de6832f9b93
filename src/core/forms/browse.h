#pragma once
// The browse window base: a toolbar (new, edit, delete, close), the search box `clave`,
// a record navigator, the index selector `indice` and the grid `DBGrid1` over one table
// of the data module. The same window doubles as a modal picker.
//
// Each browse window gives its table, key, index items, grid columns, dialog and picked
// key; the common handlers below do the rest.
//
// The table is shared with every other window (core/datamodule/views.h): the window holds
// it from its creation, narrows it as its bar and selector say, and gives it back as it
// found it when it closes. A picker then leaves the table on the chosen row, whatever view
// the table was given back, so the caller copies from the table as before.

#include "controls/datasetmodel.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QToolBar;
class QToolButton;
class QEventLoop;

namespace engine {
class Table;
}
namespace controls {
class DBGrid;
class DBNavigator;
}

namespace core {

class VistaPropia;

struct BrowseSetup {
    QString caption;
    engine::Table *table = nullptr;
    QString keyField;             // the key K
    bool numericKey = true;       // numeric codes (new record: highest + 1) or text keys
    QStringList indexItems;       // items of the index selector, code index first
    QStringList indexNames;       // index of each item; empty name: the primary order
    QList<controls::GridColumn> columns;
    QString dialogClass;          // the edit dialog (abrirdialogo)
    double *pickedNumber = nullptr; // the picked-key variable of the table
    QString *pickedText = nullptr;
    bool focusGridAfterNew = false;
    // The code proposed for a new record (numeric keys); unset: the highest code + 1.
    std::function<double()> nextCode;
};

class Twndbrowers : public QWidget {
    Q_OBJECT
public:
    explicit Twndbrowers(const BrowseSetup &setup, QWidget *parent = nullptr);
    ~Twndbrowers() override;

    bool pickMode() const { return pick_; }
    const BrowseSetup &setup() const { return setup_; }
    engine::Table *table() const { return setup_.table; }

    QLineEdit *clave() const { return clave_; }
    QComboBox *indice() const { return indice_; }
    controls::DBGrid *grid() const { return grid_; }
    controls::DBNavigator *navigator() const { return nav_; }
    QToolBar *toolbar() const { return bar_; }
    // The search box, navigator and index selector.
    QToolBar *searchBar() const { return search_; }

    // Runs the window as a modal picker until it is closed.
    void execPick();
    // The window's hold on its table: it gives the table back as found when it closes.
    VistaPropia *vista() const { return vista_; }

    // The common handlers, public so that menus, keys and tests can run them.
    virtual void indiceClick();
    virtual void claveChange(const QString &text);
    virtual void nuevoClick();
    virtual void editarClick();
    virtual void borrarClick();
    virtual void DBGrid1DblClick();
    void nextIndex(); // F5

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    // Runs the edit dialog; returns its modal result.
    virtual int runDialog();
    void setPicked();
    // The search bar beside the buttons, or below them when both do not fit.
    void placeSearch();
    void clearPicked();

    BrowseSetup setup_;
    bool pick_ = false;
    bool shown_ = false;
    QToolBar *bar_ = nullptr;
    QToolBar *search_ = nullptr;
    QGridLayout *head_ = nullptr;
    QToolButton *nuevo_ = nullptr, *editar_ = nullptr, *borrar_ = nullptr, *salir_ = nullptr;
    QLineEdit *clave_ = nullptr;
    QComboBox *indice_ = nullptr;
    controls::DBNavigator *nav_ = nullptr;
    controls::DBGrid *grid_ = nullptr;
    QEventLoop *loop_ = nullptr;
    VistaPropia *vista_ = nullptr; // a child of the window
};

} // namespace core
