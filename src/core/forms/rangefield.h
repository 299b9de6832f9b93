#pragma once
// A code field of a from/to range of a table (members, customers, articles ...): the
// edit, its picker button and the label with the name. The code typed is checked when
// the user leaves the edit; F2 and the button open the table's picker.

#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace engine {
class Table;
}

namespace core {

// ---- a code field of a from/to range: the edit, its picker button and the name label.
struct RangeSource {
    engine::Table *table = nullptr; // the data-module table the codes belong to
    QString codeField;              // "Codigo", "CODIGO", "Ref" ...
    QString nameField;              // "Nombre", "NOMBRE" ...
    bool numeric = true;            // numeric codes or text references
    QString pickerClass;            // browse window opened in pick mode ("Tbrwalum1" ...)
    double *pickedNumber = nullptr; // its picked-key variable
    QString *pickedText = nullptr;
    QString notFound;               // "Cliente inexistente" ...
};

class RangeField : public QWidget {
    Q_OBJECT
public:
    // The edit is named `name`, its button "b" + name and the name label "l" + name.
    RangeField(const QString &name, const RangeSource &source, QWidget *parent = nullptr);
    RangeField(const QString &editName, const QString &buttonName, const QString &labelName,
               const RangeSource &source, QWidget *parent = nullptr);

    QLineEdit *edit() const { return edit_; }
    QToolButton *button() const { return button_; }
    QLabel *label() const { return label_; }
    const RangeSource &source() const { return src_; }

    // The code as a query parameter: a number for numeric codes (the text read with the
    // decimal comma), the text for references; an invalid QVariant when the text is not
    // a code.
    QVariant code() const;
    void setCode(const QVariant &code, const QString &name);
    // Looks the typed code up: shows its name, or the message and keeps the focus here.
    // True when found.
    bool check();
    // Runs the picker: the table's picked-key variable cleared, the browse window opened
    // in pick mode; a pick copies the code and the name of the table's current row.
    void pick();
    // The picker opens in the order of the list: by code when byCode says so, by name
    // otherwise; afterwards pickers open by name again.
    void setPickOrder(std::function<bool()> byCode) { pickByCode_ = std::move(byCode); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    RangeSource src_;
    std::function<bool()> pickByCode_;
    QLineEdit *edit_;
    QToolButton *button_;
    QLabel *label_;
    bool checking_ = false;
};

// The name of the row of that code in the table (read through a table of its own, so the
// shared one keeps its index, range and record); nullopt when there is none.
std::optional<QString> nameOfCode(const engine::Table &table, const QString &codeField, const QVariant &code,
                                  const QString &nameField);

// Names the picker button and the name label of a range field as a dialog's own controls.
void nameRangeControls(RangeField *f, const QString &button, const QString &label);

// Fills a from/to pair with the first and the last code of the table in its primary
// order, with their names (the shared table's cursor is not moved).
void fillFirstLast(RangeField *from, RangeField *to);

} // namespace core
