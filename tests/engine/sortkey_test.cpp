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
