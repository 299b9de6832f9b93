// The bound line edit and label: showing the current record, writing what is typed.

#include "controls_fixture.h"

#include "controls/dbedit.h"
#include "controls/dbgrid.h"
#include "controls/dbtext.h"
#include "controls/fieldtext.h"
#include "engine/money.h"
#include "engine/query.h"

#include <QVBoxLayout>

using namespace engine;
using controls::DBEdit;

namespace {

class DBEditTest : public testutil::ControlsFixture {};

TEST_P(DBEditTest, ShowsTheCurrentRecordAndFollowsMoves)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    addSocio(t, 2, QStringLiteral("LUIS"));
    addSocio(t, 3, QStringLiteral("MARTA"));
    t.first();

    QWidget form;
    DBEdit edit(QStringLiteral("vnombre"), &form);
    edit.bind(&t, QStringLiteral("Nombre"));
    EXPECT_EQ(edit.objectName(), QStringLiteral("vnombre"));
    EXPECT_EQ(edit.text(), QStringLiteral("ANA"));
    t.next();
    EXPECT_EQ(edit.text(), QStringLiteral("LUIS"));
    t.last();
    EXPECT_EQ(edit.text(), QStringLiteral("MARTA"));
    t.setRecNo(0);
    EXPECT_EQ(edit.text(), QStringLiteral("ANA"));

    // A value set by code while editing shows at once; cancelling shows the stored one.
    t.edit();
    t[QStringLiteral("Nombre")].setValue(QStringLiteral("ANABEL"));
    EXPECT_EQ(edit.text(), QStringLiteral("ANABEL"));
    t.cancel();
    EXPECT_EQ(edit.text(), QStringLiteral("ANA"));

    // A new record shows blank.
    t.append();
    EXPECT_EQ(edit.text(), QString());
    t.cancel();
    t.close();
    EXPECT_EQ(edit.text(), QString());
}

// Whatever limit a screen gives a bound edit, it takes no more characters than the field
// holds, so nothing typed is cut without a word when the record is saved.
TEST_P(DBEditTest, ALimitLongerThanTheFieldIsCutToItsWidth)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    struct Case {
        int limit; // given by the screen after binding; 0: none
        int typed; // characters that stay
    };
    for (const Case &c : {Case{0, 10}, Case{12, 10}, Case{40, 10}, Case{4, 4}}) {
        QWidget form;
        DBEdit edit(QStringLiteral("vnombre"), &form);
        edit.bind(&t, QStringLiteral("Nombre"));
        if (c.limit)
            edit.setMaxLength(c.limit);
        focus(&edit);
        edit.selectAll();
        typeText(&edit, QStringLiteral("ABCDEFGHIJKLMNO"));
        EXPECT_EQ(edit.text().size(), c.typed) << c.limit;
        EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), edit.text()) << c.limit;
        t.cancel();
    }
}

TEST_P(DBEditTest, TypingWritesTheFieldCutAtItsWidthAndInCapitals)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));

    QWidget form;
    DBEdit edit(QStringLiteral("vnombre"), &form);
    edit.setUpperCase(true);
    edit.bind(&t, QStringLiteral("Nombre"));
    EXPECT_EQ(edit.maxLength(), 10);

    // Browsing: the first key puts the record into edit.
    focus(&edit);
    edit.selectAll();
    typeText(&edit, QStringLiteral("josé maría lópez"));
    EXPECT_EQ(t.state(), State::Edit);
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("JOSÉ MARÍA"));
    EXPECT_EQ(edit.text(), QStringLiteral("JOSÉ MARÍA"));
    t.post();
    t.refresh();
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("JOSÉ MARÍA"));

    // Without the capitals option the text goes in as typed; erasing blanks the field.
    edit.setUpperCase(false);
    t.edit();
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("Eva"));
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("Eva"));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_TRUE(t[QStringLiteral("Nombre")].isNull());
}

TEST_P(DBEditTest, NumbersTakeADecimalCommaAndShowTheirFormatOutOfFocus)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"), 1234.5);
    t[QStringLiteral("Cuota")].displayFormat = QStringLiteral("#,0.00");

    QWidget form;
    DBEdit other(QStringLiteral("vnombre"), &form);
    DBEdit edit(QStringLiteral("vcuota"), &form);
    other.bind(&t, QStringLiteral("Nombre"));
    edit.bind(&t, QStringLiteral("Cuota"));
    EXPECT_EQ(edit.text(), QStringLiteral("1.234,50"));

    focus(&edit);
    ASSERT_TRUE(edit.hasFocus());
    EXPECT_EQ(edit.text(), QStringLiteral("1234,5"));

    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("12"));
    QTest::keyClick(&edit, Qt::Key_Period, Qt::KeypadModifier); // the keypad's "." types a comma
    QTest::keyClicks(&edit, QStringLiteral("75"));
    EXPECT_EQ(edit.text(), QStringLiteral("12,75"));
    EXPECT_DOUBLE_EQ(t[QStringLiteral("Cuota")].asFloat(), 12.75);
    QTest::keyClicks(&edit, QStringLiteral("a,"));              // letters and a second comma are refused
    EXPECT_EQ(edit.text(), QStringLiteral("12,75"));

    other.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(edit.text(), QStringLiteral("12,75"));
    t.post();
    EXPECT_EQ(edit.text(), QStringLiteral("12,75"));
    t[QStringLiteral("Cuota")].displayFormat = QStringLiteral("#,0.000");
    t.refresh();
    EXPECT_EQ(edit.text(), QStringLiteral("12,750"));

    // Negative amounts and a blank amount.
    focus(&edit);
    edit.selectAll();
    QTest::keyClicks(&edit, QStringLiteral("-3,5"));
    EXPECT_DOUBLE_EQ(t[QStringLiteral("Cuota")].asFloat(), -3.5);
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_TRUE(t[QStringLiteral("Cuota")].isNull());
}

// An amount of money is stored as it is shown, to the cent, rounded half away from zero
// on its decimal value, whether typed in an edit box or in a grid's cell; a number that is
// not money keeps every decimal typed.
TEST_P(DBEditTest, MoneyTypedIsStoredToTheCent)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"), 0);
    t.first();
    QWidget form;
    DBEdit edit(QStringLiteral("vcuota"), &form);
    edit.bind(&t, QStringLiteral("Cuota"));
    controls::DBGrid grid(&form);
    grid.setDataSet(&t);
    grid.addColumn(QStringLiteral("Cuota"));
    grid.setRowSelect(false);
    const struct {
        const char *tecleado;
        double dinero, otro; // stored in a money field, and in a number field that is not money
    } casos[] = {
        {"12,345", 12.35, 12.345}, {"5,625", 5.63, 5.625},   {"0,005", 0.01, 0.005},
        {"-1,005", -1.01, -1.005}, {"2,675", 2.68, 2.675},   {"1234,5", 1234.5, 1234.5},  
        {"7", 7, 7},               {"0,004", 0, 0.004},
    };
    for (const QString &formato : {engine::kMoneyFormat, QStringLiteral("#,0.000")}) {
        t[QStringLiteral("Cuota")].displayFormat = formato;
        const bool dinero = formato == engine::kMoneyFormat;
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(c.tecleado) + (dinero ? " as money" : " as a number"));
            focus(&edit);
            edit.selectAll();
            QTest::keyClicks(&edit, QString::fromLatin1(c.tecleado));
            EXPECT_DOUBLE_EQ(t[QStringLiteral("Cuota")].asFloat(), dinero ? c.dinero : c.otro) << "typed in the edit";
            t.cancel();
            ASSERT_TRUE(grid.model()->setData(grid.model()->index(0, 0), QString::fromLatin1(c.tecleado)));
            EXPECT_DOUBLE_EQ(t[QStringLiteral("Cuota")].asFloat(), dinero ? c.dinero : c.otro) << "typed in a cell";
            t.cancel();
        }
    }
}

// An amount typed key by key reads the same in an edit box and in a grid's cell: dots
// group thousands where they can ("12.345" is twelve thousand) and are the decimal point
// where they cannot ("12.50"); the keypad's decimal key types the decimal comma. Once the
// field is left it shows what is stored, to the cent; a text that is no amount is told
// and changes nothing.
TEST_P(DBEditTest, AnAmountTypedReadsTheSameInAnEditBoxAndInAGridCell)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"), 7);
    t.first();
    t[QStringLiteral("Cuota")].displayFormat = engine::kMoneyFormat;

    QWidget form;
    auto *lay = new QVBoxLayout(&form);
    auto *edit = new DBEdit(QStringLiteral("vcuota"), &form);
    auto *other = new DBEdit(QStringLiteral("vnombre"), &form);
    auto *grid = new controls::DBGrid(&form);
    lay->addWidget(edit);
    lay->addWidget(other);
    lay->addWidget(grid);
    edit->bind(&t, QStringLiteral("Cuota"));
    other->bind(&t, QStringLiteral("Nombre"));
    grid->setDataSet(&t);
    grid->addColumn(QStringLiteral("Cuota"));
    grid->addColumn(QStringLiteral("Nombre"));
    grid->setRowSelect(false);
    form.resize(400, 300);
    QAbstractItemModel *m = grid->model();

    // Keys as typed; with `keypad` every "." comes from the keypad's decimal key.
    const auto typeKeys = [](QWidget *w, const char *keys, bool keypad) {
        for (const char *k = keys; *k; ++k) {
            if (*k == '.' && keypad)
                QTest::keyClick(w, Qt::Key_Period, Qt::KeypadModifier);
            else
                QTest::keyClick(w, *k);
        }
    };
    const struct {
        const char *keys;
        bool keypad;
        double stored; // unused when refused
        const char *shown; // nullptr: refused ("Importe no válido"), the amount stays 7
    } cases[] = {
        {"1.234,56", false, 1234.56, "1.234,56"}, {"1234,56", false, 1234.56, "1.234,56"},
        {"12.50", false, 12.5, "12,50"},          {"12.345", false, 12345, "12.345,00"},
        {"1.234", false, 1234, "1.234,00"},       {"0,005", false, 0.01, "0,01"},
        {"-3,5", false, -3.5, "-3,50"},           {",5", false, 0.5, "0,50"},
        {"12.50", true, 12.5, "12,50"},           {"12.345", true, 12.35, "12,35"},
        {"1234.5", true, 1234.5, "1.234,50"},     {"-0.005", true, -0.01, "-0,01"},
        {"12.75,5", false, 0, nullptr},           {"1.2.3", false, 0, nullptr},
        {"12.3456.7", false, 0, nullptr},         {"-", false, 0, nullptr},
        // thousands typed with a comma and the decimals with a dot: refused, never 1,23
        {"1,234.56", false, 0, nullptr},          {"1,5.", false, 0, nullptr},
        // a leading 0 groups no thousands: a half, never 500
        {"0.500", false, 0.5, "0,50"},            {"-0.500", false, -0.5, "-0,50"},
        {"0.500,5", false, 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.keys) + (c.keypad ? " on the keypad" : ""));
        const QString shown = c.shown ? QString::fromUtf8(c.shown) : QStringLiteral("7,00");
        const QStringList told = c.shown ? QStringList() : QStringList{QStringLiteral("Importe no válido")};

        // the edit box, left with Tab
        asker.told.clear();
        focus(other);
        QTest::keyClick(other, Qt::Key_Backtab);
        ASSERT_TRUE(edit->hasFocus());
        edit->selectAll();
        typeKeys(edit, c.keys, c.keypad);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(asker.told, told) << "edit box";
        if (c.shown) {
            EXPECT_EQ(edit->text(), shown) << "edit box";
            EXPECT_DOUBLE_EQ(t[QStringLiteral("Cuota")].asFloat(), c.stored) << "edit box";
        } else {
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.keys)) << "kept for correcting";
            EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); })) << "the focus comes back";
            EXPECT_DOUBLE_EQ(t[QStringLiteral("Cuota")].asFloat(), 7) << "edit box";
            edit->selectAll(); // corrected, so that it lets the focus go
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        t.cancel();

        // the grid's cell, left with Tab
        asker.told.clear();
        focus(grid);
        grid->setCurrentIndex(m->index(0, 0));
        grid->edit(grid->currentIndex());
        auto *cell = qobject_cast<QLineEdit *>(grid->indexWidget(grid->currentIndex()));
        ASSERT_NE(cell, nullptr);
        cell->selectAll();
        typeKeys(cell, c.keys, c.keypad);
        QTest::keyClick(cell, Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_EQ(asker.told, told) << "grid cell";
        EXPECT_EQ(m->data(m->index(0, 0)).toString(), shown) << "grid cell";
        EXPECT_DOUBLE_EQ(t[QStringLiteral("Cuota")].asFloat(), c.shown ? c.stored : 7) << "grid cell";
        t.cancel();
    }
}

// Tab into a field marks its whole text, as it shows for typing, so that what is typed
// replaces it: a price entered "12,00" and typed "15" is 15, never "1215".
TEST_P(DBEditTest, TabMarksTheWholeTextSoTypingReplacesIt)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"), 12);
    t[QStringLiteral("Cuota")].displayFormat = QStringLiteral("#,0.00");
    t.edit();

    QWidget form;
    auto *lay = new QVBoxLayout(&form);
    auto *other = new DBEdit(QStringLiteral("vnombre"), &form);
    auto *edit = new DBEdit(QStringLiteral("vcuota"), &form);
    lay->addWidget(other);
    lay->addWidget(edit);
    other->bind(&t, QStringLiteral("Nombre"));
    edit->bind(&t, QStringLiteral("Cuota"));
    EXPECT_EQ(edit->text(), QStringLiteral("12,00"));
    focus(other);
    QTest::keyClick(other, Qt::Key_Tab);
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("12"));
    QTest::keyClicks(edit, QStringLiteral("15"));
    EXPECT_DOUBLE_EQ(t[QStringLiteral("Cuota")].asFloat(), 15);
    // and back with Shift+Tab onto the name
    QTest::keyClick(edit, Qt::Key_Backtab);
    ASSERT_TRUE(other->hasFocus());
    QTest::keyClicks(other, QStringLiteral("EVA"));
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("EVA"));
    t.cancel();
}

TEST_P(DBEditTest, ReadOnlyWhenTheFieldTheDataSetOrTheControlSaysSo)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    Query q(*db_);
    q.setSql(QStringLiteral("SELECT \"Codigo\", \"Nombre\" FROM socios"));
    q.open();

    QWidget form;
    DBEdit onTable(&form), onQuery(&form);
    onTable.bind(&t, QStringLiteral("Nombre"));
    onQuery.bind(&q, QStringLiteral("Nombre"));
    EXPECT_FALSE(onTable.isReadOnly());
    EXPECT_TRUE(onQuery.isReadOnly());
    EXPECT_EQ(onQuery.text(), QStringLiteral("ANA"));

    t[QStringLiteral("Nombre")].readOnly = true;
    onTable.refresh();
    EXPECT_TRUE(onTable.isReadOnly());
    t[QStringLiteral("Nombre")].readOnly = false;
    onTable.setReadOnly(true);
    EXPECT_TRUE(onTable.isReadOnly());
    QTest::keyClicks(&onTable, QStringLiteral("X"));
    EXPECT_EQ(t.state(), State::Browse);
    EXPECT_EQ(t[QStringLiteral("Nombre")].asString(), QStringLiteral("ANA"));
    onTable.setReadOnly(false);
    EXPECT_FALSE(onTable.isReadOnly());

    // Without automatic edit a browsing record cannot be typed into; in edit it can.
    onTable.link().setAutoEdit(false);
    EXPECT_TRUE(onTable.isReadOnly());
    t.edit();
    EXPECT_FALSE(onTable.isReadOnly());
}

TEST_P(DBEditTest, ARecordLockedElsewhereIsReportedAndTheTextComesBack)
{
    Table t(*db_, QStringLiteral("socios.db"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"));
    Table holder(*db_, QStringLiteral("socios.db"));
    holder.open();
    holder.edit(); // takes the record lock

    QWidget form;
    DBEdit edit(&form);
    edit.bind(&t, QStringLiteral("Nombre"));
    QTest::keyClicks(&edit, QStringLiteral("X"));
    EXPECT_EQ(t.state(), State::Browse);
    ASSERT_EQ(asker.told.size(), 1);
    EXPECT_EQ(edit.text(), QStringLiteral("ANA"));
    holder.cancel();
}

TEST_P(DBEditTest, TextFollowsTheFieldsALookupIsComputedFrom)
{
    Table tipos(*db_, QStringLiteral("tipos.db"));
    tipos.open();
    addTipo(tipos, 1, QStringLiteral("SOCIO"));
    addTipo(tipos, 2, QStringLiteral("ABONADO"));
    Table t(*db_, QStringLiteral("socios.db"));
    t.addLookupField(QStringLiteral("nomtipo"), FieldType::String, 20, {QStringLiteral("Tipo")},
                     QStringLiteral("tipos.db"), {QStringLiteral("Codigo")}, QStringLiteral("Nombre"));
    t.open();
    addSocio(t, 1, QStringLiteral("ANA"), 10, 1);

    QWidget form;
    controls::DBText label(QStringLiteral("lnomtipo"), &form);
    label.bind(&t, QStringLiteral("nomtipo"));
    DBEdit tipo(&form);
    tipo.bind(&t, QStringLiteral("Tipo"));
    EXPECT_EQ(label.text(), QStringLiteral("SOCIO"));
    tipo.selectAll();
    QTest::keyClicks(&tipo, QStringLiteral("2"));
    EXPECT_EQ(label.text(), QStringLiteral("ABONADO"));
    EXPECT_TRUE(tipo.isReadOnly() == false);

    DBEdit lookupEdit(&form);
    lookupEdit.bind(&t, QStringLiteral("nomtipo"));
    EXPECT_TRUE(lookupEdit.isReadOnly());
}

TEST(FieldText, NumbersAndDatesAsTyped)
{
    struct NumberCase {
        const char *text;
        FieldType type;
        QVariant expected;
        bool ok;
    };
    const NumberCase numbers[] = {
        {"12,5", FieldType::Float, 12.5, true},       {"1.234,50", FieldType::Float, 1234.5, true},
        {"-0,75", FieldType::Float, -0.75, true},     {"", FieldType::Float, QVariant(), true},
        {"-", FieldType::Float, QVariant(), false},   {",", FieldType::Float, QVariant(), false},
        {"7,9", FieldType::Integer, 7, true},         {"1.000", FieldType::Integer, 1000, true},
    };
    for (const NumberCase &c : numbers) {
        bool ok = false;
        const QVariant v = controls::numberFromText(QString::fromUtf8(c.text), c.type, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(v, c.expected) << c.text;
    }

    const QDate today(2025, 6, 15);
    struct DateCase {
        const char *text;
        QDate expected;
    };
    const DateCase dates[] = {
        {"05/03/2024", QDate(2024, 3, 5)}, {"5/3/2024", QDate(2024, 3, 5)}, {"05032024", QDate(2024, 3, 5)},
        {"050324", QDate(2024, 3, 5)},     {"1-2-24", QDate(2024, 2, 1)},   {"1.2.75", QDate(2075, 2, 1)},
        {"1/2/76", QDate(1976, 2, 1)},     {"31/02/2024", QDate()},         {"29/02/2024", QDate(2024, 2, 29)},
        {"", QDate()},                     {"12/2024", QDate()},            {"aa/bb/cccc", QDate()},
    };
    for (const DateCase &c : dates)
        EXPECT_EQ(controls::dateFromText(QString::fromUtf8(c.text), today), c.expected) << c.text;

    EXPECT_EQ(controls::editText(FieldType::Float, 1234.5), QStringLiteral("1234,5"));
    EXPECT_EQ(controls::editText(FieldType::Date, QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    EXPECT_EQ(controls::editText(FieldType::Date, QVariant()), QString());
}

TEST(FieldText, DotsAsDecimalPointAndWholeNumbersWithinTheirType)
{
    struct NumberCase {
        const char *text;
        FieldType type;
        QVariant expected;
        bool ok;
    };
    const NumberCase numbers[] = {
        // a dot that does not group thousands is the decimal point
        {"12.50", FieldType::Float, 12.5, true},
        {"-0.75", FieldType::Float, -0.75, true},
        {"1.5", FieldType::Float, 1.5, true},
        {"1234.5", FieldType::Float, 1234.5, true},
        {"12.5", FieldType::Integer, 12, true},
        // dots grouping thousands, or beside a comma, are thousands separators
        {"1.234", FieldType::Float, 1234.0, true},
        {"-1.234.567", FieldType::Float, -1234567.0, true},
        {"1.234,5", FieldType::Float, 1234.5, true},
        {"1.2.3", FieldType::Float, QVariant(), false},
        {"12.345", FieldType::Float, 12345.0, true},
        {"12.75,5", FieldType::Float, QVariant(), false},
        {"1.23,4", FieldType::Float, QVariant(), false},
        {"1.234.5", FieldType::Float, QVariant(), false},
        {"1,234.56", FieldType::Float, QVariant(), false},
        // a leading 0 groups no thousands
        {"0.500", FieldType::Float, 0.5, true},
        {"-0.500", FieldType::Float, -0.5, true},
        {"0.500.000", FieldType::Float, QVariant(), false},
        {"abc", FieldType::Float, QVariant(), false},
        {"abc", FieldType::Integer, QVariant(), false},
        {"12abc", FieldType::Float, QVariant(), false},
        // whole numbers the type cannot hold are not numbers
        {"2147483647", FieldType::Integer, 2147483647, true},
        {"-2147483648", FieldType::Integer, int(-2147483647 - 1), true},
        {"2147483648", FieldType::Integer, QVariant(), false},
        {"9999999999", FieldType::Integer, QVariant(), false},
        {"-9999999999", FieldType::Integer, QVariant(), false},
        {"9999999999", FieldType::AutoInc, QVariant(), false},
        {"32767", FieldType::SmallInt, 32767, true},
        {"-32767", FieldType::SmallInt, -32767, true},
        {"32768", FieldType::SmallInt, QVariant(), false},
        {"-40000", FieldType::SmallInt, QVariant(), false},
        {"9999999999", FieldType::Float, 9999999999.0, true},
    };
    for (const NumberCase &c : numbers) {
        SCOPED_TRACE(c.text);
        bool ok = !c.ok;
        const QVariant v = controls::numberFromText(QString::fromUtf8(c.text), c.type, &ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(v, c.expected);
    }
}

KESTROVA_ENGINES(DBEditTest);

} // namespace
