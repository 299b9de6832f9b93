#pragma once
// The exercise catalogue ("Ejercicios"): its browse window, which is also the exercise
// picker of the routine lines, and the exercise dialog with its description and ten
// picture slots.

#include "controls/dbimage.h"
#include "core/forms/browse.h"
#include "core/forms/dialog.h"

#include <functional>

class QTabWidget;

namespace controls {
class DBRichMemo;
}

namespace members {

class Tbrwejer : public core::Twndbrowers {
    Q_OBJECT
public:
    explicit Tbrwejer(QWidget *parent = nullptr);
};

// A picture slot of an exercise: a picture stored as a bitmap in its field, exchanged with
// the clipboard through the usual keys (copy, cut, paste).
class FiguraSlot : public controls::DBImage {
    Q_OBJECT
public:
    FiguraSlot(const QString &objectName, QWidget *parent);
    // Stores the picture as a bitmap; false when there is none or the record cannot change.
    bool setPicture(const QImage &image);
    void copy();
    void cut();
    void paste();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
};

class Tdlgejer : public core::TWndDatos {
    Q_OBJECT
public:
    explicit Tdlgejer(QWidget *parent = nullptr);

    QTabWidget *pages() const { return pc1_; }
    FiguraSlot *slot(int n) const { return slots_.value(n - 1); }
    // "Cargar desde fichero" and "Eliminar" of slot n (1..10).
    void cargarClick(int n);
    void eliminarClick(int n);

    // The open-picture dialog (tests put their own chooser here).
    static std::function<QString(QWidget *parent)> &fileChooser();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTabWidget *pc1_ = nullptr;
    controls::DBRichMemo *des_ = nullptr;
    QList<FiguraSlot *> slots_;
};

} // namespace members
