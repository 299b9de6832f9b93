#pragma once
// Every message box of the program goes through the Asker, so tests can answer them.

#include <QList>
#include <QString>
#include <QStringList>

namespace controls {

enum class Icon { Information, Warning, Critical, Question };
enum class Button { None, Yes, No, Ok, Cancel };

class Asker {
public:
    virtual ~Asker() = default;
    // A modal question; returns the button pressed.
    virtual Button ask(const QString &text, const QString &caption, Icon icon, const QList<Button> &buttons,
                       Button defaultButton) = 0;
    // A modal message with an OK button.
    virtual void tell(const QString &text, const QString &caption, Icon icon) = 0;

    // The one the program uses (message boxes by default).
    static Asker &instance();
    // Replaces it (tests); nullptr restores the message boxes. Not owned.
    static void setInstance(Asker *asker);
};

// Message boxes on screen.
class BoxAsker : public Asker {
public:
    Button ask(const QString &text, const QString &caption, Icon icon, const QList<Button> &buttons,
               Button defaultButton) override;
    void tell(const QString &text, const QString &caption, Icon icon) override;
};

// A test double: answers from a queue (default answer when empty) and records every message.
class ScriptedAsker : public Asker {
public:
    ScriptedAsker() { Asker::setInstance(this); }
    ~ScriptedAsker() override { Asker::setInstance(nullptr); }
    Button ask(const QString &text, const QString &caption, Icon icon, const QList<Button> &buttons,
               Button defaultButton) override
    {
        Q_UNUSED(icon);
        Q_UNUSED(buttons);
        asked << text;
        captions << caption;
        if (!answers.isEmpty())
            return answers.takeFirst();
        return defaultAnswer == Button::None ? defaultButton : defaultAnswer;
    }
    void tell(const QString &text, const QString &caption, Icon icon) override
    {
        Q_UNUSED(icon);
        told << text;
        captions << caption;
    }
    QList<Button> answers;
    Button defaultAnswer = Button::None; // None: the box's default button
    QStringList asked;
    QStringList told;
    QStringList captions;
};

} // namespace controls
