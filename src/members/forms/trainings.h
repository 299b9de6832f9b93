#pragma once
// Member trainings ("Entrenamientos socios"): a routine assigned to a member for each day of
// the week, its lines copied into the member's own training lines, where they are adjusted.

#include "core/forms/browse.h"
#include "core/forms/dialog.h"
#include "members/fitness.h"

#include <memory>
#include <vector>

class QTabWidget;

namespace controls {
class DBGrid;
}

namespace members {

class Tbrwentre : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwentre(QWidget *parent = nullptr);
    void nuevoClick() override;
    // Deletes the training with its lines.
    void borrarClick() override;
};

class Tdlgentre : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgentre(QWidget *parent = nullptr);
    ~Tdlgentre() override;

    QTabWidget *pages() const { return pc1_; }
    // The lines of day d (1 Monday .. 7 Sunday), the day's routine edit and its grid.
    engine::Table *lineas(int d) const { return days_.at(d - 1).lines.get(); }
    QLineEdit *rutina(int d) const { return days_.at(d - 1).code; }
    controls::DBGrid *grid(int d) const { return days_.at(d - 1).grid; }

    bool checkKey() override;
    // Leaving the routine edit of day d: checks the code and, when it changed, copies the
    // routine's lines into that day. False when the code was refused.
    bool salirRutina(int d);
    // The routine picker of day d (F2 and the button).
    void elegirRutina(int d);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool closeRecord(int r) override;

private:
    struct Day {
        std::unique_ptr<engine::Table> lines;
        QLineEdit *code = nullptr;
        QLineEdit *name = nullptr;
        controls::DBGrid *grid = nullptr;
        double copied = 0; // the routine whose lines the day holds
    };
    QWidget *dayPage(int d);
    void showDayRoutines();
    void followMember();
    void setRoutine(int d, double code, const QString &name);
    int dayOf(QObject *edit) const;

    QTabWidget *pc1_ = nullptr;
    std::vector<Day> days_;
    bool isNew_ = false;
    LineasEscritas written_;
    double linesKey_ = 0;
    bool checking_ = false;
};

} // namespace members
