#pragma once
// Teachers ("Profesores"): the browser, also the teacher picker (`selprof`), the teacher
// dialog, and the teacher-hours window "Control horas profesorado" with its dialog.

#include "core/forms/browse.h"
#include "core/forms/dialog.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace controls {
class DBGrid;
class DBDateEdit;
}
namespace engine {
class Table;
}

namespace members {

class Tbrwprof : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwprof(QWidget *parent = nullptr);
};

class Tdlgprof : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgprof(QWidget *parent = nullptr);
};

// The hours worked by the teachers, all of them or one: a child window of its own.
class Tbrwhorasprof : public QWidget {
    Q_OBJECT
public:
    explicit Tbrwhorasprof(QWidget *parent = nullptr);

    // The handlers, public so that keys and tests can run them.
    void todosClick();         // every teacher
    void codprovExit();        // the teacher typed into the filter box
    void bproveedorClick();    // F2 and the picker button
    void nuevoClick();         // only while the filter holds one teacher
    void editarClick();
    void borrarClick();
    double filtro() const { return filtro_; } // the teacher shown; 0: all of them

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mostrarProfesor(double code, const QString &name);
    engine::Table *t_;
    QLineEdit *codprov_;
    QLineEdit *nomprov_;
    controls::DBGrid *grid_;
    double filtro_ = 0;
    // the code last told "Profesor inexistente": leaving it again as it stands (into another
    // window) says nothing more until the person types into the box
    QString toldFor_;
    bool shown_ = false;
};

class Tdlghorasprof : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlghorasprof(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *e) override;

private:
    controls::DBDateEdit *vfecha_;
};

} // namespace members
