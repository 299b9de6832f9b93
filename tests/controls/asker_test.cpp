// The message boxes on screen: texts broken with a carriage return show on two lines, and
// the buttons answer in Spanish.

#include "app_fixture.h"
#include "controls/asker.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace controls;

namespace {

// Returns the first visible top-level message box, or null when none is on screen.
QMessageBox *openBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            return b;
    return nullptr;
}

TEST(BoxAsker, CarriageReturnsBreakTheLineAndButtonsSpeakSpanish)
{
    testutil::ensureGuiApp();
    BoxAsker asker;
    QString text;
    QStringList buttons;
    // The zero timer fires once ask has opened its box and is running its event loop; the lambda
    // reads the text and the button captions, then clicks No so that ask returns.
    QTimer::singleShot(0, [&] {
        QMessageBox *b = openBox();
        ASSERT_NE(b, nullptr);
        text = b->text();
        for (QAbstractButton *x : b->buttons())
            buttons << x->text();
        b->button(QMessageBox::No)->click();
    });
    const Button answer = asker.ask(QStringLiteral("Error en la tabla CLIENTES\rCódigo ya existe"), QStringLiteral("Atención"),
                                    Icon::Question, {Button::Yes, Button::No}, Button::No);
    EXPECT_EQ(answer, Button::No);
    // The "\r" in the message reaches the box as "\n", which puts the text on two lines.
    EXPECT_EQ(text, QStringLiteral("Error en la tabla CLIENTES\nCódigo ya existe"));
    EXPECT_TRUE(buttons.contains(QStringLiteral("&Sí")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("&No")));
}

} // namespace
