// The shared routines: rounding, sub-accounts, IBAN, ages, file lists, tab order, the
// settings folder and form style, and the delete and close rules of the screens.

#include "core/routines.h"

#include "app_fixture.h"
#include "controls/asker.h"
#include "core/schema/tables.h"
#include "db_fixture.h"
#include "engine/drivertext.h"
#include "engine/table.h"
#include "platform/folders.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using controls::Button;
using controls::ScriptedAsker;

namespace {

// ---------------------------------------------------------------- redondea

struct RoundCase {
    // Table-driven tests pin down the shared core routines, each row holding an input and the
    // value the routine must return. Pure routines run without a database. ConfigDir points the
    // settings folder at a temporary folder through KESTROVA_CONFIG_DIR and restores the variable
    // afterwards. RoutinesDb runs on each engine with the settings tables and pruebas.db, checking
    // calculasubcuenta against PARAMS, reposicionar, and the accept and cancel rules of
    // terminaedicion. Messages are caught by ScriptedAsker, whose queued answers are used in order
    // and which otherwise gives the question's default button.
    double value;
    int decimals;
    double expected;
};

TEST(Redondea, HalfAwayFromZeroOnTheDecimalValue)
{
    // Rounding is on the decimal value, not the stored binary one: 2.675 is stored just below
    // 2.675 yet gives 2.68, and negative decimals act as zero, so 7.5 gives 8.
    const RoundCase cases[] = {
        {2.675, 2, 2.68},   {1.005, 2, 1.01},   {-2.675, 2, -2.68},  {-1.005, 2, -1.01},
        {0.125, 2, 0.13},   {-0.125, 2, -0.13}, {0, 2, 0},           {2.5, 0, 3},
        {-2.5, 0, -3},      {1.115, 2, 1.12},   {8.345, 2, 8.35},    {0.005, 2, 0.01},
        {0.004999, 2, 0},   {-0.004, 2, 0},     {2.674999, 2, 2.67}, {10.0, 2, 10.0},
        {1.1149999999999998, 2, 1.12}, // 1.115 reached by arithmetic, one ulp below
        {0.1 + 0.2, 2, 0.3},            {3 * 1.005, 2, 3.02},
        {1.23456, 4, 1.2346},           {1.23455, 4, 1.2346}, {1.23454, 4, 1.2345},
        {0.4, 0, 0},                    {0.5, 0, 1},          {7.5, -1, 8}, // negative decimals: none
        // large amounts
        {1234567.895, 2, 1234567.9},    {1234567.0045, 2, 1234567.0}, {-1234567.005, 2, -1234567.01},
        {99999999.995, 2, 100000000.0}, {123456789012.345, 2, 123456789012.35},
        {987654321.125, 2, 987654321.13},
    };
    for (const RoundCase &c : cases) {
        const double r = core::redondea(c.value, c.decimals);
        EXPECT_EQ(r, c.expected) << "redondea(" << c.value << ", " << c.decimals << ")";
    }
    // A negative value that rounds to zero must give plain zero, not -0.
    EXPECT_FALSE(std::signbit(core::redondea(-0.001, 2))) << "no negative zero";
    EXPECT_EQ(core::redondea(2.675), 2.68) << "two decimals by default";
}

// ---------------------------------------------------------------- calculasubcuenta

TEST(Calculasubcuenta, PadsTheCodeToTheCashAccountLength)
{
    struct Case {
        double code;
        const char *caja;
        const char *expected;
        int longcaja;
    };
    // The result is 43 and the code, zero-padded to the length of CAJA without trailing spaces:
    // CAJA 5700001 has 7 characters, so 7 gives 43 + 00007. A longer code stays whole, an empty
    // CAJA pads nothing, and longcaja ends as the length used.
    const Case cases[] = {
        {7, "5700001", "4300007", 7}, {7, "57", "437", 2},          {5, "570000", "430005", 6},
        {12345, "570000", "4312345", 6}, {123456, "570000", "43123456", 6}, // longer stays whole
        {0, "570000", "430000", 6},   {7, "", "437", 0},            {7, "570000  ", "430007", 6},
        {12.5, "570000", "4312.5", 6},
    };
    for (const Case &c : cases) {
        // Reset before each case so the check below sees the value this call set.
        core::longcaja = -1;
        EXPECT_EQ(core::calculasubcuenta(c.code, QString::fromUtf8(c.caja)), QString::fromUtf8(c.expected))
            << c.code << " with CAJA '" << c.caja << "'";
        EXPECT_EQ(core::longcaja, c.longcaja) << c.caja;
    }
    const QString longCaja(300, QLatin1Char('5'));
    // A 300-character CAJA still yields only 255 characters.
    EXPECT_EQ(core::calculasubcuenta(1, longCaja).size(), 255);
}

// ---------------------------------------------------------------- IBAN

// An IBAN check independent of calculaiban: move the first four characters to the end,
// turn letters into numbers (A = 10 ... Z = 35) and check that the number modulo 97 is 1.
bool ibanIsValid(const QString &printed)
{
    QString s = printed;
    s.remove(QLatin1Char(' '));
    // Fewer than five characters cannot hold country, check digits and an account.
    if (s.size() < 5)
        return false;
    // The rotation puts the country and check digits after the account.
    s = s.mid(4) + s.left(4);
    long long rest = 0;
    for (const QChar c : s) {
        if (c.isDigit())
            rest = (rest * 10 + c.digitValue()) % 97;
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            rest = (rest * 100 + (c.unicode() - 'A' + 10)) % 97;
        else
            return false;
    }
    return rest == 1;
}

TEST(Calculaiban, KnownSpanishAccounts)
{
    struct Case {
        const char *entidad, *oficina, *dc, *cuenta, *iban;
    };
    // Each expected IBAN is first checked with ibanIsValid, so a wrong test value fails apart from
    // calculaiban.
    const Case cases[] = {
        {"2100", "0418", "45", "0200051332", "ES91 2100 0418 4502 0005 1332"},
        {"2100", "0813", "61", "0123456789", "ES79 2100 0813 6101 2345 6789"},
        {"2100", "0418", "40", "1234567891", "ES66 2100 0418 4012 3456 7891"},
        {"0182", "0600", "12", "0123456789", "ES87 0182 0600 1201 2345 6789"},
        {"2038", "9000", "00", "0000000000", "ES83 2038 9000 0000 0000 0000"},
    };
    for (const Case &c : cases) {
        const QString expected = QString::fromLatin1(c.iban);
        ASSERT_TRUE(ibanIsValid(expected)) << c.iban << " is not a valid IBAN";
        const QString got = core::calculaiban(QString::fromLatin1(c.entidad), QString::fromLatin1(c.oficina),
                                              QString::fromLatin1(c.dc), QString::fromLatin1(c.cuenta));
        EXPECT_EQ(got, expected);
        // Six groups of four characters with five spaces between them make 29.
        EXPECT_EQ(got.size(), 29);
        EXPECT_TRUE(ibanIsValid(got)) << got.toStdString();
    }
}

TEST(Calculaiban, ShortAndEmptyPartsCountAsLeadingZeros)
{
    // Parts are padded on the left with zeros to 4, 4, 2 and 10 digits, so the short forms give
    // the same IBAN as the full ones.
    const QString padded = core::calculaiban(QStringLiteral("49"), QStringLiteral("1500"), QStringLiteral("5"),
                                             QStringLiteral("1234567"));
    EXPECT_EQ(padded, QStringLiteral("ES36 0049 1500 0500 0123 4567"));
    EXPECT_EQ(padded, core::calculaiban(QStringLiteral("0049"), QStringLiteral("1500"), QStringLiteral("05"),
                                        QStringLiteral("0001234567")));
    EXPECT_TRUE(ibanIsValid(padded));

    // Four empty parts count as all zeros and still give a valid IBAN.
    const QString zeros = core::calculaiban(QString(), QString(), QString(), QString());
    EXPECT_EQ(zeros, QStringLiteral("ES82 0000 0000 0000 0000 0000"));
    EXPECT_TRUE(ibanIsValid(zeros));
}

TEST(Calculaiban, NonDigitsAndOverlongPartsGiveNothing)
{
    // A letter, space or hyphen, or a part longer than its width, gives an empty string rather
    // than a padded or cut value.
    const char *bad[][4] = {
        {"21A0", "0418", "45", "0200051332"}, {"2100", "0418", "4B", "0200051332"},
        {"2100", "0418", "45", "020005133X"}, {"2100", " 418", "45", "0200051332"},
        {"2100", "0418", "45", "0200-51332"}, {"ES91", "2100", "04", "1845020005"},
        {"21000", "418", "45", "0200051332"}, {"2100", "0418", "45", "02000513321"},
        {"2100", "0418", "450", "200051332"},
    };
    for (const auto &b : bad)
        EXPECT_EQ(core::calculaiban(QString::fromLatin1(b[0]), QString::fromLatin1(b[1]), QString::fromLatin1(b[2]),
                                    QString::fromLatin1(b[3])),
                  QString())
            << b[0] << "|" << b[1] << "|" << b[2] << "|" << b[3];
}

TEST(Calculaiban, HelperRoutines)
{
    EXPECT_EQ(core::modulo97(QString()), 0);
    EXPECT_EQ(core::modulo97(QStringLiteral("97")), 0);
    EXPECT_EQ(core::modulo97(QStringLiteral("98")), 1);
    EXPECT_EQ(core::modulo97(QStringLiteral("0000096")), 96);
    // ES91 2100 0418 4502 0005 1332: the check digits are 98 minus this remainder
    EXPECT_EQ(core::modulo97(QStringLiteral("21000418450200051332142800")), 98 - 91);
    // A non-digit throws rather than being skipped.
    EXPECT_THROW(core::modulo97(QStringLiteral("12a4")), std::invalid_argument);

    // An empty string counts as all digits.
    EXPECT_TRUE(core::solodigitos(QString()));
    EXPECT_TRUE(core::solodigitos(QStringLiteral("0123456789")));
    EXPECT_FALSE(core::solodigitos(QStringLiteral("12 3")));
    EXPECT_FALSE(core::solodigitos(QStringLiteral("-1")));
    EXPECT_FALSE(core::solodigitos(QStringLiteral("١٢"))); // other scripts' digits are not digits here

    EXPECT_EQ(core::rellenaceros(QStringLiteral("7"), 4), QStringLiteral("0007"));
    EXPECT_EQ(core::rellenaceros(QString(), 2), QStringLiteral("00"));
    // Only padding: longer input, and width zero, come back as they are.
    EXPECT_EQ(core::rellenaceros(QStringLiteral("12345"), 4), QStringLiteral("12345"));
    EXPECT_EQ(core::rellenaceros(QStringLiteral("12"), 0), QStringLiteral("12"));
}

// ---------------------------------------------------------------- calculaedad

TEST(Calculaedad, WholeYears)
{
    struct Case {
        QDate birth, today;
        int years;
    };
    // Age is whole birthdays passed, a 29 February birthday being reached on 1 March in other
    // years; -1 means no age, for a null birth date or one after today.
    const Case cases[] = {
        {QDate(2000, 2, 29), QDate(2023, 2, 28), 22}, // leap-day birthday, ordinary year: not yet
        {QDate(2000, 2, 29), QDate(2023, 3, 1), 23},
        {QDate(2000, 2, 29), QDate(2024, 2, 29), 24},
        {QDate(2000, 2, 29), QDate(2024, 2, 28), 23},
        {QDate(1990, 5, 10), QDate(2020, 5, 10), 30}, // birthday today counts
        {QDate(1990, 5, 10), QDate(2020, 5, 9), 29},
        {QDate(1990, 5, 10), QDate(2020, 12, 31), 30},
        {QDate(1990, 12, 31), QDate(2021, 1, 1), 30},
        {QDate(2020, 6, 1), QDate(2020, 6, 1), 0},    // born today
        {QDate(), QDate(2020, 6, 1), -1},             // no birth date: no age
        {QDate(2021, 6, 1), QDate(2020, 6, 1), -1},   // born in the future: no age
        {QDate(2020, 6, 2), QDate(2020, 6, 1), -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::calculaedad(c.birth, c.today), c.years)
            << c.birth.toString(Qt::ISODate).toStdString() << " on " << c.today.toString(Qt::ISODate).toStdString();
    const QDate today = QDate::currentDate();
    // Without a second argument the current date is used.
    EXPECT_EQ(core::calculaedad(today.addYears(-40)), 40);
}

// ---------------------------------------------------------------- confirmaborrar

TEST(Confirmaborrar, AsksWithNoAsDefault)
{
    {
        ScriptedAsker asker; // nobody answers: the default button
        EXPECT_FALSE(core::confirmaborrar());
        // The question and caption shown are fixed.
        EXPECT_EQ(asker.asked, QStringList{QStringLiteral("¿Seguro que quiere borrar el registro?")});
        EXPECT_EQ(asker.captions, QStringList{QStringLiteral("Atención")});
    }
    {
        ScriptedAsker asker;
        // Yes confirms the delete; an explicit No refuses it as the default does.
        asker.answers = {Button::Yes};
        EXPECT_TRUE(core::confirmaborrar());
    }
    {
        ScriptedAsker asker;
        asker.answers = {Button::No};
        EXPECT_FALSE(core::confirmaborrar());
    }
}

// ---------------------------------------------------------------- listaficheros

void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

TEST(Listaficheros, FolderOrMask)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString d = tmp.path();
    // The hidden .oculto.jpg, and foto.jpeg, which *.jpg does not match, test what a mask leaves
    // out.
    for (const char *n : {"b.jpg", "a.JPG", "c.txt", "sinextension", ".oculto.jpg", "foto.jpeg"})
        touch(d + QLatin1Char('/') + QString::fromLatin1(n));
    // A folder named like a .jpg file, holding a .jpg of its own, checks that folders are not
    // listed and subfolders are not searched.
    ASSERT_TRUE(QDir(d).mkdir(QStringLiteral("carpeta.jpg")));
    touch(d + QStringLiteral("/carpeta.jpg/dentro.jpg"));

    const QStringList all{QStringLiteral("a.JPG"), QStringLiteral("b.jpg"), QStringLiteral("c.txt"),
                          QStringLiteral("foto.jpeg"), QStringLiteral("sinextension")};
    // A trailing slash or backslash means the whole folder, the same as *.*.
    EXPECT_EQ(core::listaficheros(d + QLatin1Char('/')), all);
    EXPECT_EQ(core::listaficheros(d + QLatin1Char('\\')), all);
    EXPECT_EQ(core::listaficheros(d + QStringLiteral("/*.*")), all);
    // The extension is matched without case, so a.JPG is listed with b.jpg.
    EXPECT_EQ(core::listaficheros(d + QStringLiteral("/*.jpg")), (QStringList{QStringLiteral("a.JPG"), QStringLiteral("b.jpg")}));
    EXPECT_EQ(core::listaficheros(d + QStringLiteral("\\*.txt")), QStringList{QStringLiteral("c.txt")});
    // A mask without wildcards names a single file.
    EXPECT_EQ(core::listaficheros(d + QStringLiteral("/c.txt")), QStringList{QStringLiteral("c.txt")});
    EXPECT_TRUE(core::listaficheros(d + QStringLiteral("/*.gif")).isEmpty());
    EXPECT_TRUE(core::listaficheros(d + QStringLiteral("/carpeta.jpg")).isEmpty()) << "a folder is not a file";
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(core::listaficheros(d + QStringLiteral("/no/existe/")).isEmpty());
    EXPECT_TRUE(core::listaficheros(d + QStringLiteral("/no/existe/*.jpg")).isEmpty());
}

// ---------------------------------------------------------------- controlanterior

TEST(Controlanterior, FollowsTheTabOrderOfTheEditsWindow)
{
    testutil::ensureGuiApp();
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto make = [&](QWidget *parent, QLayout *into, const char *name) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        into->addWidget(e);
        return e;
    };
    QLineEdit *vcodigo = make(&form, layout, "vcodigo");
    QLineEdit *vfamilia = make(&form, layout, "vfamilia"); // created before vnombre ...
    QLineEdit *vnombre = make(&form, layout, "vnombre");
    auto *box = new QGroupBox(&form);
    box->setObjectName(QStringLiteral("datos"));
    auto *boxLayout = new QVBoxLayout(box);
    QLineEdit *vmarca = make(box, boxLayout, "vmarca");
    layout->addWidget(box);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), &form);
    cancelar->setObjectName(QStringLiteral("cancelar"));
    layout->addWidget(cancelar);
    // ... but comes after it in the tab order
    QWidget::setTabOrder(vcodigo, vnombre);
    QWidget::setTabOrder(vnombre, vfamilia);
    QWidget::setTabOrder(vfamilia, vmarca);
    QWidget::setTabOrder(vmarca, cancelar);

    QWidget other; // another window with a control of the same name
    auto *otherLayout = new QVBoxLayout(&other);
    QLineEdit *otherEdit = make(&other, otherLayout, "votro");
    make(&other, otherLayout, "vfinal");

    struct Case {
        QWidget *edit;
        const char *name;
        bool before;
    };
    // True when the control of exactly that object name lies before the edit in its window's tab
    // order; creation order does not count, and the group box datos counts as a control. Other
    // case, the edit itself, a later control or one only in another window give false.
    const Case cases[] = {
        {vfamilia, "vnombre", true},   {vfamilia, "vcodigo", true},   {vnombre, "vfamilia", false},
        {vnombre, "vcodigo", true},    {vcodigo, "vnombre", false},   {vfamilia, "cancelar", false},
        {vmarca, "vfamilia", true},    {cancelar, "vmarca", true},    {vmarca, "datos", true},
        {vfamilia, "VNOMBRE", false},  {vfamilia, "noexiste", false}, {vfamilia, "vfamilia", false},
        {otherEdit, "vcodigo", false}, {otherEdit, "vfinal", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::controlanterior(c.edit, QString::fromLatin1(c.name)), c.before)
            << c.edit->objectName().toStdString() << " / " << c.name;
    // A null edit gives false.
    EXPECT_FALSE(core::controlanterior(nullptr, QStringLiteral("vcodigo")));
}

// ---------------------------------------------------------------- settings folder and style

class ConfigDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        // Both the value and whether it was set are saved so TearDown can restore or unset it.
        saved_ = qgetenv("KESTROVA_CONFIG_DIR");
        hadSaved_ = qEnvironmentVariableIsSet("KESTROVA_CONFIG_DIR");
        // Every test starts with the settings folder pointed at a fresh temporary folder.
        qputenv("KESTROVA_CONFIG_DIR", tmp_.path().toUtf8());
    }
    void TearDown() override
    {
        if (hadSaved_)
            qputenv("KESTROVA_CONFIG_DIR", saved_);
        else
            qunsetenv("KESTROVA_CONFIG_DIR");
    }
    void writeIni(const QByteArray &bytes)
    {
        QFile f(tmp_.path() + QStringLiteral("/formularios.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QTemporaryDir tmp_;
    QByteArray saved_;
    bool hadSaved_ = false;
};

TEST_F(ConfigDir, TheEnvironmentNamesTheFolder)
{
    const QString sub = tmp_.path() + QStringLiteral("/uno/dos/");
    // A missing path with a trailing slash: the result drops the slash and the folder is created.
    qputenv("KESTROVA_CONFIG_DIR", sub.toUtf8());
    const QString dir = core::directoriowindows();
    EXPECT_EQ(dir, QDir::cleanPath(sub));
    EXPECT_FALSE(dir.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(dir).isDir()) << "created when missing";
}

TEST_F(ConfigDir, OtherwiseTheFolderOfTheProgramsSettingsFiles)
{
    qunsetenv("KESTROVA_CONFIG_DIR");
    QStandardPaths::setTestModeEnabled(true); // keep the real folders of the machine out of it
    const QString dir = core::directoriowindows();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_TRUE(dir.startsWith(QDir::cleanPath(config) + QLatin1Char('/'))) << dir.toStdString();
    EXPECT_TRUE(dir.contains(QStringLiteral("Kestrova")));
    // the same folder the settings files are written to by the rest of the program
    EXPECT_EQ(dir, platform::folders::configFolder());
    EXPECT_FALSE(dir.endsWith(QLatin1Char('/')));
    // Test mode is switched off so later tests see the normal locations.
    QStandardPaths::setTestModeEnabled(false);
}

TEST_F(ConfigDir, LeeestiloReadsFlatAllEstilo)
{
    struct Case {
        QByteArray ini;
        const char *estilo;
    };
    // Estilo is read from FlatAll, section and key matched without case and the value trimmed; the
    // first Estilo wins, comments and CRLF lines are skipped, a comma stays in the value, bytes
    // are read as Windows Western text, and no such key gives an empty style.
    const Case cases[] = {
        {"[FlatAll]\nEstilo=Plano\n", "Plano"},
        {"[Otros]\r\nEstilo=Malo\r\n[flatall]\r\n; comentario\r\n  estilo = Relieve 3D \r\nEstilo=Segundo\r\n",
         "Relieve 3D"},
        {"[FlatAll]\nEstilo=Azul, gris\n", "Azul, gris"},
        {"[FlatAll]\nEstilo=Espa\xf1" "a\n", "España"}, // Windows Western text
        {"[FlatAll]\nOtra=1\n[Estilo]\nEstilo=No\n", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        // A marker value first, so each case shows that leeestilo overwrote it.
        core::estiloform = QStringLiteral("anterior");
        writeIni(c.ini);
        core::leeestilo();
        EXPECT_EQ(core::estiloform, QString::fromUtf8(c.estilo)) << c.ini.toStdString();
    }

    QFile::remove(tmp_.path() + QStringLiteral("/formularios.ini"));
    core::estiloform = QStringLiteral("anterior");
    core::leeestilo();
    EXPECT_EQ(core::estiloform, QString()) << "no file: no style";

    // a file that cannot be read leaves the style as it was
    ASSERT_TRUE(QDir(tmp_.path()).mkdir(QStringLiteral("formularios.ini")));
    core::estiloform = QStringLiteral("anterior");
    core::leeestilo();
    EXPECT_EQ(core::estiloform, QStringLiteral("anterior"));
}

// ---------------------------------------------------------------- on a database

class RoutinesDb : public testutil::DbFixture {
protected:
    void declare(engine::Catalog &c) override
    {
        // The settings tables include PARAMS.DB, where calculasubcuenta reads CAJA.
        core::declareSettingsTables(c);
        engine::TableDef t(QStringLiteral("pruebas.db"));
        t.flt("Codigo").str("Nombre", 30).key({QStringLiteral("Codigo")});
        c.add(t);
    }

    std::unique_ptr<engine::Table> table()
    {
        auto t = std::make_unique<engine::Table>(*db_, QStringLiteral("pruebas.db"));
        t->open();
        return t;
    }

    void add(engine::Table &t, double code, const char *name)
    {
        t.append();
        t[QStringLiteral("Codigo")].setAsFloat(code);
        t[QStringLiteral("Nombre")].setAsString(QString::fromUtf8(name));
        t.post();
    }

    // A fresh dataset sees only what was posted; the stored name is returned when asked.
    bool exists(double code, QString *name = nullptr)
    {
        auto t = table();
        if (!t->findKey({code}))
            return false;
        if (name)
            *name = t->field(QStringLiteral("Nombre")).asString();
        return true;
    }
};

TEST_P(RoutinesDb, CalculasubcuentaReadsCajaFromParams)
{
    core::longcaja = -1;
    EXPECT_EQ(core::calculasubcuenta(7, *db_), QStringLiteral("437")) << "no PARAMS record: no padding";
    // With no record, longcaja becomes 0 as for an empty CAJA.
    EXPECT_EQ(core::longcaja, 0);

    engine::Table params(*db_, QStringLiteral("PARAMS.DB"));
    params.open();
    params.append();
    params[QStringLiteral("CAJA")].setAsString(QStringLiteral("5700001"));
    params.post();
    EXPECT_EQ(core::calculasubcuenta(7, *db_), QStringLiteral("4300007"));
    EXPECT_EQ(core::longcaja, 7);

    params.edit();
    params[QStringLiteral("CAJA")].setAsString(QStringLiteral("570000"));
    params.post();
    // A changed CAJA takes effect on the next call: with six characters, 12345 stays whole and 5
    // becomes 430005.
    EXPECT_EQ(core::calculasubcuenta(12345, *db_), QStringLiteral("4312345"));
    EXPECT_EQ(core::calculasubcuenta(5, *db_), QStringLiteral("430005"));
    EXPECT_EQ(core::longcaja, 6);
}

TEST_P(RoutinesDb, ReposicionarStepsBackOntoARealRecord)
{
    auto t = table();
    // On an empty table nothing moves and the dataset keeps browsing.
    core::reposicionar(*t);
    EXPECT_TRUE(t->eof()) << "an empty table stays as it is";
    EXPECT_EQ(t->state(), engine::State::Browse);

    add(*t, 1, "uno");
    add(*t, 2, "dos");
    add(*t, 3, "tres");

    t->last();
    // Stepping past the last record gives end of file; reposicionar moves back onto code 3.
    t->next();
    ASSERT_TRUE(t->eof());
    core::reposicionar(*t);
    EXPECT_FALSE(t->eof());
    EXPECT_EQ(t->field(QStringLiteral("Codigo")).asInteger(), 3);

    // deleting the last record
    t->last();
    t->remove();
    // The cursor is forced to end of file whatever remove left, so reposicionar lands on code 2,
    // now the last record.
    if (!t->eof())
        t->next();
    ASSERT_TRUE(t->eof());
    core::reposicionar(*t);
    EXPECT_FALSE(t->eof());
    EXPECT_EQ(t->field(QStringLiteral("Codigo")).asInteger(), 2);

    // not at end-of-file: left alone
    t->first();
    core::reposicionar(*t);
    EXPECT_EQ(t->field(QStringLiteral("Codigo")).asInteger(), 1);

    engine::Table closed(*db_, QStringLiteral("pruebas.db"));
    // A closed dataset must not make it throw.
    EXPECT_NO_THROW(core::reposicionar(closed));
}

TEST_P(RoutinesDb, TerminaedicionOkPosts)
{
    ScriptedAsker asker;
    auto t = table();
    t->append();
    t->field(QStringLiteral("Codigo")).setAsFloat(1);
    t->field(QStringLiteral("Nombre")).setAsString(QStringLiteral("uno"));
    // OK posts the record being inserted, returns to browsing, and true lets the dialog close.
    EXPECT_TRUE(core::terminaedicion(QDialog::Accepted, *t));
    EXPECT_EQ(t->state(), engine::State::Browse);
    EXPECT_TRUE(exists(1));

    // the dialog's own result
    testutil::ensureGuiApp();
    QDialog dialog;
    t->edit();
    t->field(QStringLiteral("Nombre")).setAsString(QStringLiteral("uno cambiado"));
    // Given the dialog, its result stands in for the code.
    dialog.setResult(QDialog::Accepted);
    EXPECT_TRUE(core::terminaedicion(&dialog, *t));
    QString name;
    ASSERT_TRUE(exists(1, &name));
    EXPECT_EQ(name, QStringLiteral("uno cambiado"));

    // OK with nothing being edited: nothing to post, the dialog closes
    EXPECT_TRUE(core::terminaedicion(QDialog::Accepted, *t));
    EXPECT_TRUE(asker.asked.isEmpty());
    EXPECT_TRUE(asker.told.isEmpty());
}

TEST_P(RoutinesDb, TerminaedicionAfterAReportedKeyViolationSaysNothingMore)
{
    auto t = table();
    add(*t, 1, "uno");
    ScriptedAsker asker;
    // The handler shows its own message and aborts, which counts as the error already reported.
    t->onPostError = [](engine::DataSet &, const engine::DbError &e) {
        if (e.kind() == engine::ErrorKind::KeyViolation)
            controls::Asker::instance().tell(QStringLiteral("Código ya existe"), QStringLiteral("Error"),
                                             controls::Icon::Warning);
        return engine::ErrorAction::Abort;
    };
    t->append();
    t->field(QStringLiteral("Codigo")).setAsFloat(1);
    t->field(QStringLiteral("Nombre")).setAsString(QStringLiteral("duplicado"));
    // The failed post returns false and keeps the insert with its values for correction, adding no
    // message of its own.
    EXPECT_FALSE(core::terminaedicion(QDialog::Accepted, *t));
    EXPECT_EQ(asker.told, QStringList{QStringLiteral("Código ya existe")}) << "only the handler's message";
    EXPECT_TRUE(asker.asked.isEmpty());
    EXPECT_EQ(t->state(), engine::State::Insert);
    EXPECT_EQ(t->field(QStringLiteral("Nombre")).asString(), QStringLiteral("duplicado"));
    QString name;
    ASSERT_TRUE(exists(1, &name));
    EXPECT_EQ(name, QStringLiteral("uno"));

    // the user corrects the code and accepts again
    t->field(QStringLiteral("Codigo")).setAsFloat(2);
    // Accepting again after the fix posts the record.
    EXPECT_TRUE(core::terminaedicion(QDialog::Accepted, *t));
    EXPECT_TRUE(exists(2));
}

TEST_P(RoutinesDb, TerminaedicionShowsAnErrorNobodyReported)
{
    auto t = table();
    add(*t, 1, "uno");
    {
        ScriptedAsker asker; // no error handler: the key violation reaches the dialog
        t->append();
        t->field(QStringLiteral("Codigo")).setAsFloat(1);
        t->field(QStringLiteral("Nombre")).setAsString(QStringLiteral("duplicado"));
        // With no handler the failure is told once, under the caption Aviso.
        EXPECT_FALSE(core::terminaedicion(QDialog::Accepted, *t));
        ASSERT_EQ(asker.told.size(), 1) << "a failed Aceptar must not be silent";
        EXPECT_EQ(asker.captions, QStringList{QStringLiteral("Aviso")});
        EXPECT_EQ(t->state(), engine::State::Insert);
        QString message;
        // Posting again by hand recovers the database's own message; it is caught since the key
        // still clashes.
        try {
            t->post();
        } catch (const engine::DbError &e) {
            message = e.message();
        }
        EXPECT_FALSE(message.isEmpty());
        EXPECT_EQ(asker.told.value(0), message) << "the database's own message";
        t->cancel();
    }
    {
        ScriptedAsker asker;
        // An error thrown by beforePost is shown with its message and the edit stays open.
        t->beforePost = [](engine::DataSet &) {
            throw engine::DbError(engine::ErrorKind::Other, QStringLiteral("El nombre no puede quedar vacío"));
        };
        t->edit();
        t->field(QStringLiteral("Nombre")).setAsString(QString());
        EXPECT_FALSE(core::terminaedicion(QDialog::Accepted, *t));
        EXPECT_EQ(asker.told, QStringList{QStringLiteral("El nombre no puede quedar vacío")});
        EXPECT_EQ(t->state(), engine::State::Edit);
        // the server gone: what was not saved goes before why
        t->beforePost = [](engine::DataSet &) {
            throw engine::driverError(QStringLiteral("No hay conexión con el servidor de base de datos s:5432/g"),
                                      QStringLiteral("no connection to the server"));
        };
        // A driver error is shown after a line saying the record was not saved.
        EXPECT_FALSE(core::terminaedicion(QDialog::Accepted, *t));
        EXPECT_EQ(asker.told.value(1),
                  QStringLiteral("No se ha guardado el registro.\nNo hay conexión con el servidor de base de datos s:5432/g"));
        // Removing it makes the next message land at index 1 again.
        asker.told.removeAt(1);
        // An exception outside the database's errors is shown with its what() text.
        t->beforePost = [](engine::DataSet &) { throw std::runtime_error("disco lleno"); };
        EXPECT_FALSE(core::terminaedicion(QDialog::Accepted, *t));
        EXPECT_EQ(asker.told.value(1), QStringLiteral("disco lleno"));
        EXPECT_EQ(t->state(), engine::State::Edit);
        t->beforePost = nullptr;
        t->cancel();
    }
    QString name;
    ASSERT_TRUE(exists(1, &name));
    EXPECT_EQ(name, QStringLiteral("uno"));
}

TEST_P(RoutinesDb, TerminaedicionCancelAsksOnlyWhenModified)
{
    auto t = table();
    add(*t, 1, "uno");

    {
        // modified: No keeps editing, Yes cancels
        ScriptedAsker asker;
        // Answers are used in order: No to the first question, Yes to the second.
        asker.answers = {Button::No, Button::Yes};
        t->edit();
        t->field(QStringLiteral("Nombre")).setAsString(QStringLiteral("cambiado"));
        // A modified record asks before cancelling; No returns false and keeps the edit and its
        // value.
        EXPECT_FALSE(core::terminaedicion(QDialog::Rejected, *t));
        EXPECT_EQ(t->state(), engine::State::Edit);
        EXPECT_EQ(t->field(QStringLiteral("Nombre")).asString(), QStringLiteral("cambiado"));
        EXPECT_TRUE(core::terminaedicion(QDialog::Rejected, *t));
        EXPECT_EQ(t->state(), engine::State::Browse);
        EXPECT_EQ(asker.asked, (QStringList{QStringLiteral("¿ Cancelar edición ?"), QStringLiteral("¿ Cancelar edición ?")}));
        EXPECT_EQ(asker.captions, (QStringList{QStringLiteral("Atención"), QStringLiteral("Atención")}));
        QString name;
        ASSERT_TRUE(exists(1, &name));
        EXPECT_EQ(name, QStringLiteral("uno"));
    }
    {
        // Yes is the default button; a new record is dropped
        ScriptedAsker asker;
        t->append();
        t->field(QStringLiteral("Codigo")).setAsFloat(5);
        // No answer queued, so the default Yes cancels and code 5 is never written.
        EXPECT_TRUE(core::terminaedicion(QDialog::Rejected, *t));
        EXPECT_EQ(asker.asked.size(), 1);
        EXPECT_EQ(t->state(), engine::State::Browse);
        EXPECT_FALSE(exists(5));
    }
    {
        // nothing modified: cancels without asking
        ScriptedAsker asker;
        // An edit or insert with no field changed is cancelled without a question.
        t->edit();
        EXPECT_TRUE(core::terminaedicion(QDialog::Rejected, *t));
        EXPECT_EQ(t->state(), engine::State::Browse);
        t->append();
        EXPECT_TRUE(core::terminaedicion(QDialog::Rejected, *t));
        EXPECT_EQ(t->state(), engine::State::Browse);
        EXPECT_TRUE(asker.asked.isEmpty());
        EXPECT_EQ(t->recordCount(), 1);
    }
    {
        // closing a window that is not an accepted dialog counts as Cancel
        testutil::ensureGuiApp();
        ScriptedAsker asker;
        asker.answers = {Button::No};
        QDialog dialog;
        dialog.setResult(QDialog::Rejected);
        QWidget plain;
        t->edit();
        t->field(QStringLiteral("Nombre")).setAsString(QStringLiteral("otra vez"));
        // The dialog's Rejected result counts as Cancel, and No keeps the edit.
        EXPECT_FALSE(core::terminaedicion(&dialog, *t));
        EXPECT_TRUE(core::terminaedicion(&plain, *t)); // default answer Yes
        EXPECT_EQ(asker.asked.size(), 2);
        EXPECT_EQ(t->state(), engine::State::Browse);
    }
}

KESTROVA_ENGINES(RoutinesDb);

} // namespace
