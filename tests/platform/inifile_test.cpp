// The settings-file rules: names with blanks and any letter case, accented text as single-
// byte Windows Western text, Booleans as "1"/"0", defaults, and rewrites that keep what
// the program does not know.

#include "platform/inifile.h"
#include "platform/winlatin.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::IniFile;

namespace {

// Reads the whole file as raw bytes, so the checks see exact line ends and encodings. A failed
// open is recorded as a test failure, but an empty array is still returned.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Lays down hand-made bytes before an IniFile is built, so the class meets content it did not
// write itself. ASSERT_TRUE in a void helper only leaves the helper on failure, not the calling
// test.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test gets a fresh temporary folder, and the settings file inside it does not exist until a
// test writes it.
class Ini : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Returns the same name on every call, so several IniFile objects in one test all open the one
    // file.
    QString path() const { return dir.filePath(QStringLiteral("kestrova.ini")); }
};

// Decoding and then encoding all 256 byte values must give back the same bytes, so no byte is lost
// even where the code page has no character for it. A character outside the code page becomes one
// '?' per character: the emoji is two UTF-16 units but still yields a single '?', hence three in
// all.
TEST(WinLatin, EveryByteSurvivesARoundTripAndForeignCharactersBecomeQuestionMarks)
{
    QByteArray all;
    // char(b) turns 128–255 into negative chars where char is signed, but the stored byte is the
    // same.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(platform::winlatin::encode(platform::winlatin::decode(all)), all);

    EXPECT_EQ(platform::winlatin::decode(QByteArray("\x80\xf1\xd1\x9c")), QStringLiteral("€ñÑœ"));
    EXPECT_EQ(platform::winlatin::encode(QStringLiteral("Cajón €")), QByteArray("Caj\xf3n \x80"));
    EXPECT_EQ(platform::winlatin::encode(QStringLiteral("ĉ漢😀")), QByteArray("???"));
}

// Reading never creates the file: every read returns the default it is given, and exists,
// sectionExists and sections all report nothing.
TEST_F(Ini, MissingFileReadsAsDefaults)
{
    IniFile ini(path());
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.readString(QStringLiteral("Impresoras"), QStringLiteral("Facturas"), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Listados"), QStringLiteral("Ancho"), 210), 210);
    EXPECT_TRUE(ini.readBool(QStringLiteral("Impresion"), QStringLiteral("Visualizar"), true));
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("X"), QStringLiteral("Y"), 1.5), 1.5);
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Impresoras")));
    EXPECT_TRUE(ini.sections().isEmpty());
}

// The writing object is destroyed at the end of the inner block, and a second object is built
// afterwards, so every value read back must come from the bytes on disk.
TEST_F(Ini, RoundTripWithBlanksInNamesAccentsBooleansAndNumbers)
{
    {
        IniFile ini(path());
        ASSERT_TRUE(ini.writeString(QStringLiteral("Impresora Ticket"), QStringLiteral("Data bits"), QStringLiteral("8")));
        ASSERT_TRUE(ini.writeInteger(QStringLiteral("Impresora Ticket"), QStringLiteral("Stop bits"), 1));
        ASSERT_TRUE(ini.writeString(QStringLiteral("Tickets"), QStringLiteral("Abrir Cajón"), QStringLiteral("Señal €5 – ñ")));
        ASSERT_TRUE(ini.writeBool(QStringLiteral("Impresion"), QStringLiteral("Visualizar"), false));
        ASSERT_TRUE(ini.writeBool(QStringLiteral("Impresion"), QStringLiteral("Borrador"), true));
        ASSERT_TRUE(ini.writeFloat(QStringLiteral("Listados"), QStringLiteral("Margen"), 12.5));
        ASSERT_TRUE(ini.writeInteger(QStringLiteral("Listados"), QStringLiteral("Papel"), -2));
    }
    const QByteArray bytes = readBytes(path());
    // Written files get CR LF line ends, keep the blanks inside section and key names, and hold
    // keys in the order they were written.
    EXPECT_TRUE(bytes.contains("[Impresora Ticket]\r\nData bits=8\r\nStop bits=1\r\n")) << bytes.constData();
    // Each accented letter, the euro sign and the en dash land as one single-byte code. The
    // literal is split into pieces because a hex escape runs on through later hex digits: "\x805"
    // would be one escape, not "\x80" followed by '5'.
    EXPECT_TRUE(bytes.contains("Abrir Caj\xf3n=Se\xf1" "al \x80" "5 \x96 \xf1\r\n")) << bytes.constData();
    // Booleans are stored as 1 and 0, not as words.
    EXPECT_TRUE(bytes.contains("Visualizar=0\r\nBorrador=1\r\n"));
    // Floats are written with a decimal comma, so 12.5 is stored as "12,5".
    EXPECT_TRUE(bytes.contains("Margen=12,5\r\n"));

    IniFile ini(path());
    // Names in any letter case, with blanks around them.
    EXPECT_EQ(ini.readInteger(QStringLiteral("IMPRESORA TICKET"), QStringLiteral("data BITS"), 0), 8);
    // Blanks around a key name are ignored as well as its letter case.
    EXPECT_EQ(ini.readInteger(QStringLiteral("impresora ticket"), QStringLiteral(" Stop bits "), 0), 1);
    // Case folding covers accented letters too, so "Ó" matches "ó".
    EXPECT_EQ(ini.readString(QStringLiteral("tickets"), QStringLiteral("ABRIR CAJÓN")), QStringLiteral("Señal €5 – ñ"));
    EXPECT_FALSE(ini.readBool(QStringLiteral("Impresion"), QStringLiteral("Visualizar"), true));
    EXPECT_TRUE(ini.readBool(QStringLiteral("Impresion"), QStringLiteral("Borrador"), false));
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("Listados"), QStringLiteral("Margen"), 0), 12.5);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Listados"), QStringLiteral("Papel"), 0), -2);
    // keys returns names in the case they were written and in file order, even when the section is
    // asked for in lower case.
    EXPECT_EQ(ini.keys(QStringLiteral("impresora ticket")), (QStringList{QStringLiteral("Data bits"), QStringLiteral("Stop bits")}));
}

TEST_F(Ini, ValuesAreReadByTheOldRules)
{
    // This file holds a comment line, padded names and values, a quoted value, an empty value, hex
    // and overflowing numbers, Boolean words, both decimal separators, a key given twice in
    // different case, and a second header for the same section.
    writeBytes(path(), "; hand-made\r\n"
                       "[Valores]\r\n"
                       "  Con blancos  =   texto con blancos   \r\n"
                       "Comillas=\"  entre comillas \"\r\n"
                       "Vacio=\r\n"
                       "Hex=0x1F\r\n"
                       "Dolar=$10\r\n"
                       "Todo1=0xFFFFFFFF\r\n"
                       "Basura=12abc\r\n"
                       "Gigante=99999999999\r\n"
                       "Verdad=true\r\n"
                       "Falso=FALSE\r\n"
                       "Dos=2\r\n"
                       "Cero=0\r\n"
                       "Palabra=si\r\n"
                       "Punto=3.25\r\n"
                       "Coma=3,25\r\n"
                       "Mezcla=1.234,5\r\n"
                       "Repetida=primera\r\n"
                       "repetida=segunda\r\n"
                       "[valores]\r\n"
                       "Otra=de la segunda cabecera\r\n");
    IniFile ini(path());
    // Asked for in upper case, while the file has "[Valores]" and, later, "[valores]".
    const QString s = QStringLiteral("VALORES");
    // Blanks around both the key and the value are trimmed.
    EXPECT_EQ(ini.readString(s, QStringLiteral("Con blancos")), QStringLiteral("texto con blancos"));
    // Double quotes are removed, and the blanks inside them are kept.
    EXPECT_EQ(ini.readString(s, QStringLiteral("Comillas")), QStringLiteral("  entre comillas "));
    // A key that is present with an empty value gives an empty string, not the default.
    EXPECT_EQ(ini.readString(s, QStringLiteral("Vacio"), QStringLiteral("def")), QString());
    // When one section has two spellings of the same key, the first line wins.
    EXPECT_EQ(ini.readString(s, QStringLiteral("Repetida")), QStringLiteral("primera"));
    // A key under a second header for the same section is not found, because only the first
    // matching section is read.
    EXPECT_EQ(ini.readString(s, QStringLiteral("Otra"), QStringLiteral("def")), QStringLiteral("def"));

    struct IntCase { const char *key; int expected; };
    // "0x" and "$" both mean hexadecimal, so 0x1F reads as 31 and $10 as 16. 0xFFFFFFFF is taken
    // as 32 bits and reads as -1. Trailing letters, a value beyond int range, an empty value and a
    // missing key all give the default 7.
    for (const IntCase &c : {IntCase{"Hex", 31}, IntCase{"Dolar", 16}, IntCase{"Todo1", -1}, IntCase{"Basura", 7},
                             IntCase{"Gigante", 7}, IntCase{"Vacio", 7}, IntCase{"Falta", 7}})
        EXPECT_EQ(ini.readInteger(s, QString::fromLatin1(c.key), 7), c.expected) << c.key;

    struct BoolCase { const char *key; bool def; bool expected; };
    // "true" and "false" are read in any case, and numbers count as true unless they are 0, so "2"
    // is true. A word such as "si" is not understood and gives the default, which is why it is
    // tried with both defaults. Empty and missing keys give the default too.
    for (const BoolCase &c : {BoolCase{"Verdad", false, true}, BoolCase{"Falso", true, false}, BoolCase{"Dos", false, true},
                              BoolCase{"Cero", true, false}, BoolCase{"Palabra", true, true},
                              BoolCase{"Palabra", false, false}, BoolCase{"Vacio", true, true}, BoolCase{"Falta", false, false}})
        EXPECT_EQ(ini.readBool(s, QString::fromLatin1(c.key), c.def), c.expected) << c.key << " default " << c.def;

    // A decimal point and a decimal comma are both accepted. A value with both separators, like
    // "1.234,5", is not parsed and gives the default -1.
    EXPECT_DOUBLE_EQ(ini.readFloat(s, QStringLiteral("Punto"), 0), 3.25);
    EXPECT_DOUBLE_EQ(ini.readFloat(s, QStringLiteral("Coma"), 0), 3.25);
    EXPECT_DOUBLE_EQ(ini.readFloat(s, QStringLiteral("Mezcla"), -1), -1);
}

TEST_F(Ini, RewriteKeepsOtherSectionsCommentsAndUnknownLines)
{
    // Starts with a comment in the single-byte encoding, a key the program never writes, a line
    // with no '=', and blank lines between sections; all of these must survive the rewrite.
    const QByteArray before = "; configuraci\xf3n de la estaci\xf3n\r\n"
                              "[Impresoras]\r\n"
                              "Facturas=HP Oficina\r\n"
                              "Desconocida=algo\r\n"
                              "\r\n"
                              "[Email]\r\n"
                              "De=recepcion@gimnasio.es\r\n"
                              "linea sin igual\r\n"
                              "\r\n"
                              "[Listados]\r\n"
                              "Papel=2\r\n";
    writeBytes(path(), before);
    IniFile ini(path());
    // The section and key are matched regardless of case, and the line keeps its own spelling
    // "Facturas"; only the value after '=' changes.
    ASSERT_TRUE(ini.writeString(QStringLiteral("impresoras"), QStringLiteral("FACTURAS"), QStringLiteral("Épson")));
    // A new key goes after the last key of its section, before the blank line that separates it
    // from the next section.
    ASSERT_TRUE(ini.writeString(QStringLiteral("Impresoras"), QStringLiteral("Tickets"), QStringLiteral("TM-T20")));
    // The last section has no trailing blank line, so the new key simply follows its last line.
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("Listados"), QStringLiteral("Ancho"), 150));
    // A section that is absent is appended at the end of the file with no blank line before it,
    // and an empty value is written as nothing after '='.
    ASSERT_TRUE(ini.writeString(QStringLiteral("Tickets"), QStringLiteral("Cortar Papel"), QString()));

    // Comparing whole files as std::string makes a failure print both texts.
    EXPECT_EQ(readBytes(path()).toStdString(), std::string("; configuraci\xf3n de la estaci\xf3n\r\n"
                                            "[Impresoras]\r\n"
                                            "Facturas=\xc9pson\r\n"
                                            "Desconocida=algo\r\n"
                                            "Tickets=TM-T20\r\n"
                                            "\r\n"
                                            "[Email]\r\n"
                                            "De=recepcion@gimnasio.es\r\n"
                                            "linea sin igual\r\n"
                                            "\r\n"
                                            "[Listados]\r\n"
                                            "Papel=2\r\n"
                                            "Ancho=150\r\n"
                                            "[Tickets]\r\n"
                                            "Cortar Papel=\r\n"));

    // Erasing and deleting touch only what they name.
    ASSERT_TRUE(ini.eraseSection(QStringLiteral("EMAIL")));
    // deleteKey matches key names regardless of letter case as well.
    ASSERT_TRUE(ini.deleteKey(QStringLiteral("Impresoras"), QStringLiteral("desconocida")));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Email")));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Impresoras"), QStringLiteral("Desconocida")));
    EXPECT_EQ(ini.readString(QStringLiteral("Impresoras"), QStringLiteral("Facturas")), QStringLiteral("Épson"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Listados"), QStringLiteral("Papel"), 0), 2);
    // sections lists names as they appear in the file, in file order, with the erased one gone.
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("Impresoras"), QStringLiteral("Listados"), QStringLiteral("Tickets")}));
}

TEST_F(Ini, UnixLineEndsStayAndNamesThatWouldBreakTheFileAreRefused)
{
    // This file uses LF line ends only.
    writeBytes(path(), "[A]\nx=1\n");
    IniFile ini(path());
    // A new line takes the file's LF ending instead of CR LF. A line break inside the value
    // becomes a blank, so the value stays on one line.
    ASSERT_TRUE(ini.writeString(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("dos\nlineas")));
    EXPECT_EQ(readBytes(path()), QByteArray("[A]\nx=1\ny=dos lineas\n"));

    // Names that could not be read back as the same entry are refused: '=' in a key, ']' in a
    // section, a key starting with '[', and a key made only of blanks. Each refused call returns
    // false, and the bytes are left exactly as they were.
    EXPECT_FALSE(ini.writeString(QStringLiteral("A"), QStringLiteral("a=b"), QStringLiteral("v")));
    EXPECT_FALSE(ini.writeString(QStringLiteral("A]x"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_FALSE(ini.writeString(QStringLiteral("A"), QStringLiteral("[k"), QStringLiteral("v")));
    EXPECT_FALSE(ini.writeString(QStringLiteral("A"), QStringLiteral(" "), QStringLiteral("v")));
    EXPECT_EQ(readBytes(path()), QByteArray("[A]\nx=1\ny=dos lineas\n"));
}

TEST_F(Ini, LinesNotWrittenKeepTheirBytesAndLineEnds)
{
    // a UTF-8 file of our own: byte order mark, bytes that are not UTF-8, a NUL, every kind
    // of line end and no line end at the very end
    const QByteArray before = QByteArrayLiteral("\xEF\xBB\xBF; motor\r\n"
                                                "[SYSTEM\\INIT]\n"
                                                "LOCAL SHARE=FALSE\r\n"
                                                "ruido=\xFF\xFE\x80 \xC3\r"
                                                "nulo=a\0b\r\n"
                                                "[Otra]\n"
                                                "sin fin=\xC3\xA9");
    // Both cases start from the same bytes: one rewrites an existing key in place, the other adds
    // a key to the same section. The stray bytes, the NUL and the lone CR must come through
    // untouched.
    const struct {
        const char *key;
        QByteArray after;
    } cases[] = {
        {"LOCAL SHARE", QByteArrayLiteral("\xEF\xBB\xBF; motor\r\n"
                                          "[SYSTEM\\INIT]\n"
                                          "LOCAL SHARE=TRUE\r\n"
                                          "ruido=\xFF\xFE\x80 \xC3\r"
                                          "nulo=a\0b\r\n"
                                          "[Otra]\n"
                                          "sin fin=\xC3\xA9")},
        {"Nueva", QByteArrayLiteral("\xEF\xBB\xBF; motor\r\n"
                                    "[SYSTEM\\INIT]\n"
                                    "LOCAL SHARE=FALSE\r\n"
                                    "ruido=\xFF\xFE\x80 \xC3\r"
                                    "nulo=a\0b\r\n"
                                    "Nueva=TRUE\r\n"
                                    "[Otra]\n"
                                    "sin fin=\xC3\xA9")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        // The file is rewritten before each case, so the second case does not see the first case's
        // change.
        writeBytes(path(), before);
        IniFile ini(path(), IniFile::Encoding::Utf8);
        // The section name, backslash included, is matched literally.
        ASSERT_TRUE(ini.writeString(QStringLiteral("SYSTEM\\INIT"), QString::fromLatin1(c.key), QStringLiteral("TRUE")));
        // Compared as hex text, so a NUL or a stray byte shows up in a failure message.
        EXPECT_EQ(readBytes(path()).toHex(' ').toStdString(), c.after.toHex(' ').toStdString());
    }
    // a line appended after a last line without a line end starts a line of its own
    IniFile ini(path(), IniFile::Encoding::Utf8);
    // The accented key and value are written as UTF-8 because of the encoding chosen for this
    // object.
    ASSERT_TRUE(ini.writeString(QStringLiteral("Otra"), QStringLiteral("más"), QStringLiteral("sí")));
    // The old last line had no line end, so the writer puts CR LF before the new line rather than
    // joining it onto "sin fin".
    EXPECT_TRUE(readBytes(path()).endsWith("sin fin=\xC3\xA9\r\nm\xC3\xA1s=s\xC3\xAD\r\n"));
    // The untouched line still reads back as the decoded text.
    EXPECT_EQ(ini.readString(QStringLiteral("Otra"), QStringLiteral("sin fin")), QStringLiteral("é"));
}

TEST_F(Ini, RewritingAnyFileChangesOnlyTheLineItWrites)
{
    // Files of random bytes, made mostly of what INI files hold, in both encodings.
    const QByteArray alphabet = QByteArrayLiteral("[]=; ab\t\r\n\r\n\0\xC3\xA9\xFF\x80\xE2\x82\xAC\xEF\xBB\xBF");
    // A fixed seed makes a failing round repeat identically on every run.
    QRandomGenerator rng(20240501);
    for (const IniFile::Encoding enc : {IniFile::Encoding::Utf8, IniFile::Encoding::Windows1252}) {
        for (int round = 0; round < 25; ++round) {
            QByteArray noise;
            // bounded(400) gives 0 to 399 bytes, so some files end right after the key line.
            const int n = rng.bounded(400);
            for (int i = 0; i < n; ++i)
                noise.append(alphabet.at(rng.bounded(int(alphabet.size()))));
            // The noise is traced as hex, so a failing round shows the exact file.
            SCOPED_TRACE(noise.toHex(' ').toStdString());
            writeBytes(path(), "[K]\r\nclave=1\r\n" + noise);
            IniFile ini(path(), enc);
            // Only the single digit of the key's value may change; every noise byte after it must
            // stay in place.
            ASSERT_TRUE(ini.writeString(QStringLiteral("K"), QStringLiteral("clave"), QStringLiteral("2")));
            ASSERT_EQ(readBytes(path()), "[K]\r\nclave=2\r\n" + noise);
            // a new section goes after everything the file had
            ASSERT_TRUE(ini.writeString(QStringLiteral("Zz9"), QStringLiteral("k"), QStringLiteral("v")));
            const QByteArray after = readBytes(path());
            ASSERT_TRUE(after.startsWith("[K]\r\nclave=2\r\n" + noise));
            ASSERT_TRUE(after.endsWith("[Zz9]\r\nk=v\r\n"));
        }
    }
}

TEST_F(Ini, UnwritableFileReportsFailure)
{
    // /dev/null is not a folder, so no file can be created under it; the write must return false
    // and leave a message in lastError.
    IniFile ini(QStringLiteral("/dev/null/kestrova.ini"));
    EXPECT_FALSE(ini.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_FALSE(ini.lastError().isEmpty());
}

} // namespace
