// Memo and rich memo: text written as typed, formatting kept.

#include "controls_fixture.h"

#include "controls/dbmemo.h"
#include "settle.h"

#include <QApplication>
#include <QLineEdit>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace engine;

namespace {

// Tests the plain and rich memo controls. Typing puts the table in edit and writes the text to the
// bound field as it is typed, and moving to another record posts it and reloads the control. Tab
// moves focus to the next widget and inserts nothing into the text. The rich memo stores formatted
// text that a second control reads back with its formatting, and it shows older RTF as plain text.
// The standalone `rtfToPlainText` is checked on its own.
class DBMemoTest : public testutil::ControlsFixture {};

TEST_P(DBMemoTest, MemoWritesItsTextAndFollowsTheRecord)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    addSocio(t, 2, QStringLiteral("LUIS"));
    t.first();
    QWidget form;
    controls::DBMemo memo(QStringLiteral("vnotas"), &form);
    memo.bind(&t, QStringLiteral("Notas"));
    EXPECT_TRUE(memo.toPlainText().isEmpty());

    // The Return key is written into the field as a single "\n" line break.
    typeText(&memo, QStringLiteral("Lesión de rodilla"));
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, QStringLiteral("sin saltos"));
    EXPECT_EQ(t.state(), State::Edit);
    EXPECT_EQ(t[QStringLiteral("Notas")].asString(), QStringLiteral("Lesión de rodilla\nsin saltos"));
    t.next(); // posts
    EXPECT_TRUE(memo.toPlainText().isEmpty());
    t.first();
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("Lesión de rodilla\nsin saltos"));

    // A read-only memo ignores keys, so the table stays in browse and the field is unchanged.
    memo.setReadOnly(true);
    QTest::keyClicks(&memo, QStringLiteral("x"));
    EXPECT_EQ(t.state(), State::Browse);
    EXPECT_EQ(t[QStringLiteral("Notas")].asString(), QStringLiteral("Lesión de rodilla\nsin saltos"));
}

// Tab leaves either memo for the next field of the form and types nothing into the text.
TEST_P(DBMemoTest, TabMovesOnFromEitherMemo)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *memo = new controls::DBMemo(QStringLiteral("vnotas"), &form);
    memo->bind(&t, QStringLiteral("Notas"));
    auto *rich = new controls::DBRichMemo(&form);
    rich->bind(&t, QStringLiteral("Texto"));
    auto *after = new QLineEdit(&form);
    for (QWidget *w : {static_cast<QWidget *>(memo), static_cast<QWidget *>(rich), static_cast<QWidget *>(after)})
        layout->addWidget(w);
    form.show();
    // Keyboard focus only moves between widgets that are shown, so the form must be visible and
    // settled first.
    ASSERT_TRUE(testutil::settle(&form));
    const std::pair<QWidget *, QWidget *> steps[] = {{memo, rich}, {rich, after}};
    for (const auto &[from, to] : steps) {
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), to) << from->metaObject()->className();
    }
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    EXPECT_TRUE(rich->toPlainText().isEmpty());
    EXPECT_EQ(t.state(), State::Browse) << "nothing was typed";
}

TEST_P(DBMemoTest, RichMemoKeepsTheFormatting)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    QWidget form;
    controls::DBRichMemo memo(&form);
    memo.bind(&t, QStringLiteral("Texto"));

    QTest::keyClicks(&memo, QStringLiteral("Importante"));
    QTextCursor c(memo.document());
    c.select(QTextCursor::Document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.mergeCharFormat(bold);
    t.post();

    // The stored form carries the weight as "font-weight" markup next to the text.
    const QString stored = t[QStringLiteral("Texto")].asString();
    EXPECT_TRUE(stored.contains(QStringLiteral("Importante")));
    EXPECT_TRUE(stored.contains(QStringLiteral("font-weight")));

    controls::DBRichMemo again(&form);
    again.bind(&t, QStringLiteral("Texto"));
    EXPECT_EQ(again.toPlainText(), QStringLiteral("Importante"));
    QTextCursor rc(again.document());
    // `charFormat` reports the format of the character before the cursor, so the cursor steps past
    // the first letter to read its weight.
    rc.movePosition(QTextCursor::NextCharacter);
    EXPECT_GE(rc.charFormat().fontWeight(), int(QFont::Bold));

    // Text kept in the older RTF form shows as its text.
    t.edit();
    // Setting the field while the table is in edit refreshes the bound rich memo at once.
    t[QStringLiteral("Texto")].setValue(QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Hola \\b mundo\\b0\\par Adi\\'f3s}"));
    EXPECT_EQ(again.toPlainText(), QStringLiteral("Hola mundo\nAdiós"));
    t.cancel();
}

TEST(RtfText, PlainTextOfRtf)
{
    struct Case {
        const char *rtf;
        const char *text;
    };
    const Case cases[] = {
        {"{\\rtf1 Hola}", "Hola"},
        {"{\\rtf1{\\colortbl;\\red0\\green0\\blue0;}{\\*\\generator Riched20;}Uno\\par Dos\\tab Tres}", "Uno\nDos\tTres"},
        {"{\\rtf1 a\\{b\\}c\\\\d}", "a{b}c\\d"},
        {"{\\rtf1\\uc1 Ni\\u241?o}", "Niño"},
        {"{\\rtf1 Espa\\'f1a\\par\\par}", "España"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(controls::rtfToPlainText(QByteArray(c.rtf)), QString::fromUtf8(c.text)) << c.rtf;
}

KESTROVA_ENGINES(DBMemoTest);

} // namespace
