/*
 * Shows the program's questions, messages and input boxes on screen, and routes callers to
 * whichever Asker is set. instance() returns the one given to setInstance or, when none is set, a
 * BoxAsker created on first use. BoxAsker parents each modal box to the active window, gives its
 * buttons Spanish labels and maps Qt's results back to Button.
 */
#include "asker.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace controls {

namespace {
// Not owned; it is set by setInstance and is null while the on-screen boxes are in use.
Asker *current = nullptr;

QMessageBox::Icon toIcon(Icon i)
{
    switch (i) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the enum.
    return QMessageBox::NoIcon;
}

// Messages break lines with a carriage return, as the program's texts were written; the
// message box breaks them on a line feed.
QString shown(const QString &text)
{
    QString t = text;
    // Pairs are replaced first, so "a\r\nb" becomes "a\nb"; replacing lone carriage returns first
    // would give "a\n\nb".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QMessageBox::StandardButton toStd(Button b)
{
    switch (b) {
    case Button::Yes:
        return QMessageBox::Yes;
    case Button::No:
        return QMessageBox::No;
    case Button::Ok:
        return QMessageBox::Ok;
    case Button::Cancel:
        return QMessageBox::Cancel;
    case Button::None:
        break;
    }
    return QMessageBox::NoButton;
}
} // namespace

Asker &Asker::instance()
{
    static BoxAsker boxes;
    return current ? *current : boxes;
}

void Asker::setInstance(Asker *asker) { current = asker; }

Button BoxAsker::ask(const QString &text, const QString &caption, Icon icon, const QList<Button> &buttons,
                     Button defaultButton)
{
    QMessageBox box(toIcon(icon), caption, shown(text), QMessageBox::NoButton, QApplication::activeWindow());
    for (Button b : buttons) {
        QAbstractButton *pb = box.addButton(toStd(b));
        if (b == Button::Yes)
            pb->setText(QStringLiteral("&Sí"));
        else if (b == Button::No)
            pb->setText(QStringLiteral("&No"));
        else if (b == Button::Cancel)
            pb->setText(QStringLiteral("Cancelar"));
        else if (b == Button::Ok)
            pb->setText(QStringLiteral("Aceptar"));
    }
    // Button::None leaves Qt's own choice of default button.
    if (defaultButton != Button::None)
        box.setDefaultButton(toStd(defaultButton));
    // exec returns the standard button pressed, and any other result maps to Button::None.
    const int r = box.exec();
    switch (r) {
    case QMessageBox::Yes:
        return Button::Yes;
    case QMessageBox::No:
        return Button::No;
    case QMessageBox::Ok:
        return Button::Ok;
    case QMessageBox::Cancel:
        return Button::Cancel;
    default:
        return Button::None;
    }
}

void BoxAsker::tell(const QString &text, const QString &caption, Icon icon)
{
    QMessageBox box(toIcon(icon), caption, shown(text), QMessageBox::Ok, QApplication::activeWindow());
    // Only the label changes; the button still reports Ok.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    box.exec();
}

std::optional<QString> BoxAsker::input(const QString &caption, const QString &prompt, const QString &text)
{
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setLabelText(shown(prompt));
    box.setTextValue(text);
    box.setOkButtonText(QStringLiteral("Aceptar"));
    box.setCancelButtonText(QStringLiteral("Cancelar"));
    // Closing or cancelling gives nullopt, while an accepted box returns its text even when that
    // text is empty.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

} // namespace controls
