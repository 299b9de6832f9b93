#pragma once
// The edit dialog base: data-bound controls above a bottom panel with a status bar and
// the buttons `aceptar` and `cancelar`. The table is put into edit or append by the
// caller; Aceptar posts, anything else cancels (asking first when something changed).
// Key and lookup fields are checked when the user leaves them.
//
// The tables are shared with every other window (core/datamodule/views.h): a lookup field
// finds its row whatever view a window has put on the lookup table, without widening it
// (an open browser keeps listing what its bar says while the dialog is open), and the dialog gives
// every table of the data module back as it found it (order, range, filter) when it
// closes, so what it narrows or widens for its own pages never reaches another window.

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QPushButton;
class QStatusBar;
class QLineEdit;
class QVBoxLayout;
class QWidget;
class QTabWidget;

namespace engine {
class Table;
class DataSet;
}

namespace core {

class VistasDelModulo;

class TWndDatos : public QDialog {
    Q_OBJECT
public:
    TWndDatos(engine::Table *table, QWidget *parent = nullptr);
    ~TWndDatos() override;

    engine::Table *table() const { return table_; }
    QPushButton *aceptar() const { return aceptar_; }
    QPushButton *cancelar() const { return cancelar_; }
    QStatusBar *statusBar() const { return status_; }
    // Where the descendants put their controls.
    QVBoxLayout *body() const { return body_; }

    // The key edit and the first descriptive edit (the focus rules use them).
    // An empty (or 0) key shows `message` when the user leaves its edit (an empty message:
    // the focus goes back without one).
    void setKeyEdit(QLineEdit *vcodigo, bool numericKey, const QString &message = QStringLiteral("Código no válido"));
    void setNameEdit(QWidget *vnombre) { vnombre_ = vnombre; }

    // A page control (`pc1`): entering it, or a page by clicking its tab, puts the focus on
    // the page's first control: the one named by setPageFocus, else its first edit.
    void setPages(QTabWidget *pages);
    void setPageFocus(QWidget *page, QWidget *first);

    // A field holding the key of another table, checked when the user leaves its edit.
    struct Lookup {
        QLineEdit *edit = nullptr;        // E
        QString field;                    // F, in the dialog's table
        engine::Table *lookupTable = nullptr; // L
        QString lookupKey;                // L's key field
        QString message;                  // shown when the value is not in L
        bool optional = false;            // a blank or 0 value is not checked
        bool skipBackwards = false;       // moving back in the tab order skips the check
        bool blankIsZero = false;         // a blank number is looked up as 0 (not optional fields)
        bool errorBox = false;            // the message goes in an error box (caption "Error")
        QString pickerClass;              // browse class of L, for F2 and the button
        double *pickedNumber = nullptr;   // L's picked-key variable
        QString *pickedText = nullptr;
        QWidget *button = nullptr;        // the picker button b + field
        // after a value was found or picked, given the row found (L itself when the row is in
        // the view a window gave L, else the row read by itself: L's view stays as it is)
        std::function<void(engine::DataSet &fila)> onFound;
        engine::Table *fieldTable = nullptr; // the table of F when not the dialog's
    };
    void addLookup(const Lookup &l);
    const QList<Lookup> &lookups() const { return lookups_; }
    // Runs the picker of the lookup on that edit (F2 and the button).
    void pick(QLineEdit *edit);

    // The checks, public for tests and for descendants that call them themselves.
    virtual bool checkKey();
    bool checkLookup(QLineEdit *edit);

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int r) override;
    // Ends the record's edit as the dialog closes with result r; true when it may close.
    // terminaedicion by default; dialogs that save more than their record give their own.
    virtual bool closeRecord(int r);
    // Gives every table of the data module back as the dialog found it (done does it; a
    // dialog that closes by its own road calls it).
    void devolverVistas();
    // Whether every date and number field the person can type in holds a date or a number,
    // or nothing; the first that does not is told and takes the focus (done checks it before
    // Aceptar saves; a dialog that saves by its own road calls it).
    bool valoresValidos();

private:
    void leaveLater(QLineEdit *edit);
    void enterPage(QWidget *page);
    bool focusGoesToCancel() const;

    engine::Table *table_;
    QVBoxLayout *body_ = nullptr;
    QPushButton *aceptar_ = nullptr;
    QPushButton *cancelar_ = nullptr;
    QStatusBar *status_ = nullptr;
    QPointer<QLineEdit> vcodigo_;
    bool numericKey_ = true;
    QString keyMessage_;
    QPointer<QWidget> vnombre_;
    QList<Lookup> lookups_;
    QPointer<QTabWidget> pages_;
    QHash<QWidget *, QPointer<QWidget>> pageFocus_;
    bool shown_ = false;
    bool closing_ = false;
    // the views of the data module's tables as the dialog found them
    std::unique_ptr<VistasDelModulo> vistas_;
};

} // namespace core
