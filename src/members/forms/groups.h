#pragma once
// Activity groups ("Grupos"): the browser with the current group's members below it (also
// the group picker, `selgrupo`), the group dialog with its member list, the list-entry
// dialog, the printed group list and the photo pager of a group's members.

#include "core/forms/browse.h"
#include "core/forms/dialog.h"
#include "members/grouprules.h"

#include <QDialog>
#include <memory>

class QPushButton;

namespace controls {
class DBGrid;
}

namespace members {

class Tbrwgrupos : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwgrupos(QWidget *parent = nullptr);
    // A group goes with its member list.
    void borrarClick() override;
    void imprimirClick();   // the group list "grupos.qr2"
    void integrantesClick(); // the photo pager

private:
    controls::DBGrid *socios_;
};

class Tdlggrupos : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlggrupos(QWidget *parent = nullptr);
    // The member entries of the group.
    void anadirClick();
    void editarClick();
    void borrarClick();

protected:
    // The entries written while the dialog ran follow the group's final code, or go when
    // a new group is not kept.
    bool closeRecord(int r) override;

private:
    controls::DBGrid *lineas_;
    QList<double> added_; // row numbers of the entries this run wrote
};

class Tdlggrupos1 : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlggrupos1(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *e) override;

private:
    QLineEdit *vcodigo_;
};

// "Integrantes grupo actividades": the members of the current group, ten pictures a page.
class Tdelgrumen : public QDialog {
    Q_OBJECT
public:
    explicit Tdelgrumen(QWidget *parent = nullptr);
    void abajoClick();  // next page
    void arribaClick(); // the ten before the page shown

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mostrar(bool ok);
    struct Integrante {
        QString nombre;
        QString photo;
    };
    QList<Integrante> filas_;
    std::unique_ptr<PaginadorFotos> pager_;
};

} // namespace members
