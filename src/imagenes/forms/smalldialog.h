#pragma once
// What the image utility's small dialogs share: OK and Cancel under a grid of labelled edits,
// and the whole-number check of an edit.

#include <QDialog>
#include <QString>
#include <optional>

class QComboBox;
class QGridLayout;
class QLineEdit;

namespace imagenes {

class SmallDialog : public QDialog {
public:
    SmallDialog(const QString &name, const QString &caption, QWidget *parent);

protected:
    // The grid the dialog fills; OK and Cancel sit below it.
    QGridLayout *grid() const { return grid_; }
    // A labelled edit on a new row.
    QLineEdit *addEdit(const QString &name, const QString &label, const QString &text);
    // A labelled list on a new row.
    QComboBox *addCombo(const QString &name, const QString &label, const QStringList &items = {});
    // The edit's whole number, or the conversion message (and the focus on the edit).
    std::optional<int> whole(QLineEdit *edit);
    // Called by OK: true closes the dialog.
    virtual bool check() { return true; }

private:
    QGridLayout *grid_;
};

} // namespace imagenes
