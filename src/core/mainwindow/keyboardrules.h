#pragma once
// The program-wide keyboard rules, applied to every key pressed in any window before the
// window sees it: Enter moves on like Tab in edit boxes, combos, check boxes and radio
// buttons; Esc in an edit box closes the active window; Up and Down move between
// controls; the numeric pad's decimal key types a comma; F1 opens the euro converter.

#include <QObject>
#include <functional>

class QWidget;

namespace core {

class KeyboardRules : public QObject {
    Q_OBJECT
public:
    // The two flags are the program-wide "last key in an edit was Enter / Esc".
    KeyboardRules(bool &pulsoenter, bool &pulsoescape, QObject *parent = nullptr);

    // Called on F1, once for each press; the key goes no further.
    std::function<void()> onF1;

    // Installs the rules on the application.
    void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool isMultiLine(QWidget *w);
    static bool isEditBox(QWidget *w);
    static bool isChoice(QWidget *w);
    static void moveFocus(QWidget *from, bool forward);
    static void closeActiveWindow(QWidget *from);

    bool &pulsoenter_;
    bool &pulsoescape_;
    bool inF1_ = false;
};

} // namespace core
