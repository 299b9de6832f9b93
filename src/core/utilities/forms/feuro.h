#pragma once
// `Tfeuro`: pesetas and euros, and the change to give. One at a time: F1 while it is open
// opens no second one.

#include <QDialog>

class QLineEdit;

namespace core {

class Tfeuro : public QDialog {
    Q_OBJECT
public:
    explicit Tfeuro(QWidget *parent = nullptr);
    ~Tfeuro() override;
    // The open converter, if any.
    static Tfeuro *current();
    // Opens the converter modally unless one is open already.
    static void abrir();

private:
    QLineEdit *edit(const QString &name, bool decimals);
    void cambioEuros();

    QLineEdit *e_ = nullptr, *p_ = nullptr, *e1_ = nullptr, *p1_ = nullptr, *e2_ = nullptr;
};

} // namespace core
