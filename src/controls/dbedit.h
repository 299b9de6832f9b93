#pragma once
// A line edit bound to a field. Text fields stop input at the field's width and may be
// typed in capitals; numeric fields are typed and read as numberkeys.h says, the same as a
// grid's cell; the display format is shown while the edit does not have the focus. Every
// change the user makes is written to the field at once; a number being typed, once it
// reads as one. A text that is no number is told when the edit is left ("Importe no
// válido" for an amount), except towards `cancelar`, and stays as typed, with the focus
// back, for the person to correct it; the field has the value it had when the edit was
// entered.

#include "datalink.h"

#include <QLineEdit>

namespace engine {
class DataSet;
class Field;
} // namespace engine

namespace controls {

class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
    DBEdit(const QString &objectName, QWidget *parent);

    void bind(engine::DataSet *ds, const QString &fieldName);
    engine::DataSet *dataSet() const { return link_.dataSet(); }
    QString fieldName() const { return link_.fieldName(); }
    engine::Field *field() const { return link_.field(); }
    FieldDataLink &link() { return link_; }

    // Capitals as the user types (and as shown).
    void setUpperCase(bool on);
    bool upperCase() const { return upper_; }
    // The control's own read-only setting; the field and the dataset also make it read-only.
    void setReadOnly(bool on);
    bool isDataReadOnly() const { return link_.readOnly(); }

    // Shows the field's value again (display form unless the edit has the focus).
    void refresh();
    // Whether the text is empty or a number (always, for a text field). When it is not,
    // the person is told (unless already told of this very text) and the focus comes back.
    bool check();

signals:
    void entered();      // the edit got the focus
    void exited();       // the edit lost the focus
    void pickRequested(); // F2: open the picker of the field's table

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void configure();
    void updateEditable();
    void onTextEdited(const QString &text);
    bool textIsNumber() const;
    void refuse(bool tellAgain);

    FieldDataLink link_;
    bool upper_ = false;
    bool showingEditText_ = false;
    bool complaining_ = false;
    QString told_; // the text last told as no number
    QVariant entered_; // the field's value when the edit was entered
    // a text refused and kept for correcting, and the field's value then
    QString kept_;
    QVariant keptOver_;
};

} // namespace controls
