#pragma once
// `Tdlgcalculanif`: checks a DNI/NIF, NIE or CIF typed by the user.

#include <QDialog>

class QLineEdit;

namespace core {

class Tdlgcalculanif : public QDialog {
    Q_OBJECT
public:
    explicit Tdlgcalculanif(QWidget *parent = nullptr);
    // Checks the text; an invalid one is told and the focus goes back to the edit.
    bool comprobar();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *edit_ = nullptr;
};

} // namespace core
