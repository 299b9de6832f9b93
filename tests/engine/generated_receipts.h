#pragma once
// Receipts written by one statement, the same rows on both engines, in the order of i: row i
// (1..rows, row id i, Codigo i) has series "A" mostly, "B" every 7th and blank every 501st;
// number i, blank every 23rd (a unique key allows several blanks); a name repeating, blank
// every 1000th (written as its own sort key); a date repeating, blank every 997th. The
// functions give each row's values, to work out what a view must show.

#include "engine/database.h"
#include "engine/schema.h"

#include <QDate>
#include <QString>
#include <optional>

namespace testutil {

inline std::optional<QString> serieOf(int i)
{
    if (i % 501 == 0)
        return std::nullopt;
    return i % 7 == 0 ? QStringLiteral("B") : QStringLiteral("A");
}

inline std::optional<int> numeroOf(int i)
{
    if (i % 23 == 0)
        return std::nullopt;
    return i;
}

inline std::optional<QString> nameOf(int i)
{
    if (i % 1000 == 0)
        return std::nullopt;
    return QStringLiteral("N%1").arg(100000 + (i * 7919) % 20011 / 2);
}

inline std::optional<QDate> dateOf(int i)
{
    if (i % 997 == 0)
        return std::nullopt;
    return QDate(2020, 1, 1).addDays(i * 31 % 3650);
}

// The receipts' table with its fields; each test adds its key and indexes.
inline engine::TableDef generatedReceiptsTable()
{
    return engine::TableDef(QStringLiteral("recibos.db"))
        .str(QStringLiteral("Serie"), 1)
        .flt(QStringLiteral("Numero"))
        .flt(QStringLiteral("Codigo"))
        .str(QStringLiteral("Nombre"), 35)
        .date(QStringLiteral("Fecha"));
}

// Fills "recibos" (fields Serie, Numero, Codigo, Nombre with its name order, Fecha) with
// `rows` receipts; on PostgreSQL the table's statistics are then taken.
inline void fillGeneratedReceipts(engine::Database &db, bool pg, int rows)
{
    const QString date = pg ? QStringLiteral("DATE '2020-01-01' + (i * 31 %% 3650)")
                            : QStringLiteral("date('2020-01-01', '+' || (i * 31 %% 3650) || ' days')");
    const QString name = QStringLiteral("CASE WHEN i %% 1000 = 0 THEN NULL ELSE 'N' || "
                                        "CAST(100000 + (i * 7919) %% 20011 / 2 AS VARCHAR(10)) END");
    QString sqlText =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO \"recibos\" (\"Serie\", \"Numero\", \"Codigo\", \"Nombre\", \"__sk_nombre\", \"Fecha\") "
                       "SELECT CASE WHEN i %% 501 = 0 THEN NULL WHEN i %% 7 = 0 THEN 'B' ELSE 'A' END, "
                       "CASE WHEN i %% 23 = 0 THEN NULL ELSE i END, i, %2, %2, "
                       "CASE WHEN i %% 997 = 0 THEN NULL ELSE %3 END FROM n")
            .arg(rows)
            .arg(name, date);
    sqlText.replace(QStringLiteral("%%"), QStringLiteral("%"));
    db.startTransaction();
    db.execDirect(sqlText, QStringLiteral("recibos"));
    db.commit();
    if (pg)
        db.execDirect(QStringLiteral("ANALYZE \"recibos\""));
}

} // namespace testutil
