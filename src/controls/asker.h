#pragma once
// Every message box of the program goes through the Asker, so tests can answer them.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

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
    // A modal input box: `prompt` over an edit that starts with `text`. What was typed, or
    // nullopt when it was cancelled.
    virtual std::optional<QString> input(const QString &caption, const QString &prompt, const QString &text) = 0;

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
    std::optional<QString> input(const QString &caption, const QString &prompt, const QString &text) override;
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
    // Input boxes: each prompt and the text it started with are recorded; the answer is the
    // next of `typed` (nullopt: cancelled), or the text left as it was.
    std::optional<QString> input(const QString &caption, const QString &prompt, const QString &text) override
    {
        captions << caption;
        prompts << prompt;
        inputTexts << text;
        if (!typed.isEmpty())
            return typed.takeFirst();
        return text;
    }
    QList<Button> answers;
    QList<std::optional<QString>> typed;
    QStringList prompts, inputTexts;
    Button defaultAnswer = Button::None; // None: the box's default button
    QStringList asked;
    QStringList told;
    QStringList captions;
};

} // namespace controls
