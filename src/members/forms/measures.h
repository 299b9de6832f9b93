#pragma once
// Weights and measures of members: the names of the twenty measures ("Definir medidas"),
// the browse window of the rows with its letter tabs, and the dialog of one row, which
// shows only the measures that have a name.

#include "core/forms/browse.h"
#include "core/forms/dialog.h"

class QLabel;
class QPushButton;

namespace controls {
class DBEdit;
}

namespace members {

class FotoBox;
class LetterTabs;

class Tdlgdefmed : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgdefmed(QWidget *parent = nullptr);
    controls::DBEdit *campo(int n) const { return campos_.value(n - 1); }

protected:
    void showEvent(QShowEvent *e) override;

private:
    QList<controls::DBEdit *> campos_;
};

// The menu's "Definir medidas": the one record in edit (made when missing), then the dialog.
void abrirDefmed();

class Tbrwmedida : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwmedida(QWidget *parent = nullptr);
    LetterTabs *tabs() const { return tabs_; }
    void nuevoClick() override;
    void TabSet1Change();

private:
    LetterTabs *tabs_ = nullptr;
};

class Tdlgmedidas : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgmedidas(QWidget *parent = nullptr);
    QLabel *etiqueta(int n) const { return etiquetas_.value(n - 1); }
    controls::DBEdit *campo(int n) const { return campos_.value(n - 1); }
    FotoBox *foto() const { return foto_; }
    bool checkKey() override;
    // Shows the member's photo (the file name stored for the member).
    void mostrarFoto(const QString &foto);

protected:
    void showEvent(QShowEvent *e) override;

private:
    QList<QLabel *> etiquetas_;
    QList<controls::DBEdit *> campos_;
    QPushButton *bacti1_ = nullptr;
    FotoBox *foto_ = nullptr;
    QLineEdit *vcodigo_ = nullptr;
    bool shown_ = false;
};

} // namespace members
