#include "engine/sortkey.h"
#include "engine/values.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(NameSortKey, SpanishNameOrderIgnoresCaseAndAccentsWithEnyeAfterN)
{
    const QStringList ordered = {QStringLiteral("Ávila"), QStringLiteral("BELTRÁN"), QStringLiteral("beltran z"),
                                 QStringLiteral("NUNEZ"), QStringLiteral("NÚÑEZ"),  QStringLiteral("NUÑO"),
                                 QStringLiteral("nuo"),   QStringLiteral("Ñu"),      QStringLiteral("OSO")};
    for (int i = 0; i + 1 < ordered.size(); ++i)
        EXPECT_LT(nameSortKey(ordered[i]), nameSortKey(ordered[i + 1]))
            << ordered[i].toStdString() << " should sort before " << ordered[i + 1].toStdString();
}

TEST(NameSortKey, CaseAndAccentVariantsShareOneKey)
{
    EXPECT_EQ(nameSortKey(QStringLiteral("José Pérez")), nameSortKey(QStringLiteral("JOSE PEREZ")));
    EXPECT_EQ(nameSortKey(QStringLiteral("güell")), nameSortKey(QStringLiteral("GUELL")));
    EXPECT_NE(nameSortKey(QStringLiteral("PENA")), nameSortKey(QStringLiteral("PEÑA")));
}

namespace {

// The key as it was first written: each letter beyond ASCII decomposed on its own. Keys are
// stored in every table, so a faster way to the key must give these same keys.
QString keyAsFirstWritten(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == 0x00D1 || u == 0x00F1) {
            out += QStringLiteral("N{");
        } else if (u == 0x00C7 || u == 0x00E7) {
            out += QLatin1Char('C');
        } else if (u < 0x80) {
            out += c.toUpper();
        } else {
            const QString d = QString(c).normalized(QString::NormalizationForm_D);
            out += (d.isEmpty() ? c : d.at(0)).toUpper();
        }
    }
    return out;
}

} // namespace

TEST(NameSortKey, KeysAreTheStoredOnesForAwkwardNames)
{
    QStringList names{QString(),
                      QStringLiteral(" "),
                      QStringLiteral("Núñez Peña, María José"),
                      QStringLiteral("ÑANDÚ ñoño"),
                      QStringLiteral("Güell Çelik Françoise"),
                      QStringLiteral("O'Brien D’Angelo"),
                      QStringLiteral("García-Lorca  de  la Peña"),
                      QStringLiteral("Juan 23 B-12º 3ª"),
                      QStringLiteral("Łukasz Øster Åse Æsir ß œ ĳ Ǆ ǅ ǆ Ș ț"),
                      QStringLiteral("Ελένη Иван 李 😀 \u0301e"),
                      QStringLiteral("Tab\tLínea\nFin\\"),
                      QStringLiteral("ÀÁÂÃÄÅàáâãäåÈÉÊËèéêëÌÍÎÏìíîïÒÓÔÕÖòóôõöÙÚÛÜùúûüÝýÿ")};
    names << QStringLiteral("Muñoz-Sánchez de Güemes ").repeated(200);
    QString everyLatin; // every letter of the Latin blocks and a little beyond
    for (ushort u = 0x20; u < 0x0300; ++u)
        everyLatin += QChar(u);
    names << everyLatin;
    for (const QString &n : names)
        EXPECT_EQ(nameSortKey(n), keyAsFirstWritten(n)) << n.left(60).toStdString();

    // from the name's bytes: the same key, or none where it leaves the name to nameSortKey
    names << QStringLiteral("Ǆ ǅ ǉ ſ ƀ ɏ ɐ Ỳ") << QStringLiteral("Muñoz ẞ") << QStringLiteral("Zoë Noël Čapek");
    for (ushort u = 0x80; u < 0x0300; ++u)
        names << QStringLiteral("a") + QChar(u) + QStringLiteral("z");
    QByteArray out("junk from before");
    int keyed = 0;
    for (const QString &n : names) {
        if (nameSortKeyUtf8(n.toUtf8(), out)) {
            EXPECT_EQ(out, keyAsFirstWritten(n).toUtf8()) << n.left(60).toStdString();
            ++keyed;
        }
    }
    EXPECT_GE(keyed, 0x0250 - 0x80 + 9); // every Latin letter and the names written in them
    for (const char *n : {"N\xC3\xBA\xC3\xB1" "ez Pe\xC3\xB1" "a", "Zo\xC3\xAB", "\xC3\x87" "ELIK o'brien-garc\xC3\xAD" "a 12", ""}) {
        ASSERT_TRUE(nameSortKeyUtf8(QByteArrayView(n), out)) << n;
        EXPECT_EQ(out, nameSortKey(QString::fromUtf8(n)).toUtf8()) << n;
    }
    // bytes that are not UTF-8 are left to nameSortKey
    for (const char *n : {"Pe\xF1" "a", "\xC3", "a\xC3(", "\xE2\x82\xAC", "\xC0\x80", "\x80"})
        EXPECT_FALSE(nameSortKeyUtf8(QByteArrayView(n), out)) << n;
}
