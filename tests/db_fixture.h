#pragma once
// Runs the same engine cases on SQLite and, when KESTROVA_TEST_PG holds a connection
// string, on PostgreSQL (each test in a schema of its own).

#include "app_fixture.h"
#include "engine/database.h"
#include "engine/table.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace testutil {

// A QApplication (app_fixture.h), so that widget tests may share the test program.
inline QCoreApplication *ensureApp()
{
    ensureGuiApp();
    return QCoreApplication::instance();
}

// A table with a field of each kind, keyed by its code; `Foto` (a blob) on request.
inline engine::TableDef tablaDeTipos(bool conFoto = false)
{
    engine::TableDef t(QStringLiteral("tipos.db"));
    t.flt(QStringLiteral("Codigo"))
        .str(QStringLiteral("Texto"), 10)
        .flt(QStringLiteral("Importe"))
        .integer(QStringLiteral("Entero"))
        .small(QStringLiteral("Corto"))
        .date(QStringLiteral("Fecha"))
        .time(QStringLiteral("Hora"))
        .dateTime(QStringLiteral("Momento"))
        .boolean(QStringLiteral("Activo"))
        .memo(QStringLiteral("Notas"));
    if (conFoto)
        t.blob(QStringLiteral("Foto"));
    return t.key({QStringLiteral("Codigo")});
}

inline QString pgConninfo() { return qEnvironmentVariable("KESTROVA_TEST_PG"); }

class DbFixture : public ::testing::TestWithParam<std::string> {
protected:
    bool pg() const { return GetParam() == "pg"; }

    // Declares the tables of the test; called before the first connection.
    virtual void declare(engine::Catalog &c) = 0;

    void SetUp() override
    {
        ensureApp();
        if (pg()) {
            if (pgConninfo().isEmpty())
                GTEST_SKIP() << "KESTROVA_TEST_PG is not set";
            schema_ = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
            params_ = engine::ConnectionParams::postgres(pgConninfo() + QStringLiteral(" schema=") + schema_);
        } else {
            ASSERT_TRUE(dir_.isValid());
            params_ = engine::ConnectionParams::sqlite(dir_.filePath(QStringLiteral("test.sqlite")));
        }
        declare(catalog_);
        db_ = connect();
    }

    void TearDown() override
    {
        const bool dropSchema = db_ && pg();
        if (dropSchema) {
            try {
                db_->execDirect(QStringLiteral("SET search_path TO public"));
                db_->execDirect(QStringLiteral("DROP SCHEMA \"%1\" CASCADE").arg(schema_));
            } catch (...) {
            }
        }
        db_.reset();
    }

    std::unique_ptr<engine::Database> connect()
    {
        auto db = std::make_unique<engine::Database>(params_, &catalog_);
        db->ensureSchema();
        return db;
    }

    // Another workstation on the same database: on PostgreSQL with record locks of its own,
    // as another program's.
    std::unique_ptr<engine::Database> anotherWorkstation()
    {
        auto db = connect();
        if (pg())
            db->separateLockRegistry();
        return db;
    }

    // Deletes the row `t` stands on and appends in its row id a copy of it with these fields
    // changed (an own counter field gets a new value), as SQLite gives the id of the highest
    // row deleted to the next row appended; `t` stands on the copy.
    static void replaceInItsRowId(engine::Table &t, std::initializer_list<std::pair<const char *, QVariant>> changes)
    {
        const qint64 rid = t.currentRid();
        QVariantList values;
        for (int i = 0; i < t.dataFieldCount(); ++i)
            values << t.field(i).value();
        t.remove();
        t.append();
        for (int i = 0; i < t.dataFieldCount(); ++i)
            if (t.field(i).type() != engine::FieldType::AutoInc)
                t.field(i).setValue(values[i]);
        for (const auto &[f, v] : changes)
            t.field(QString::fromLatin1(f)).setValue(v);
        t.post();
        t.database().execDirect(QStringLiteral("UPDATE \"%1\" SET \"__rid\" = %2 WHERE \"__rid\" = %3")
                                    .arg(t.tableName())
                                    .arg(rid)
                                    .arg(t.currentRid()));
        t.refresh();
        ASSERT_TRUE(t.findRow(rid));
    }

    // Another workstation deletes the row of `table` whose fields equal the values.
    void deleteElsewhere(const QString &table, const QStringList &fields, const QVariantList &values)
    {
        auto db = anotherWorkstation();
        engine::Table t(*db, table);
        t.open();
        ASSERT_TRUE(t.locate(fields, values));
        t.remove();
    }

    // PostgreSQL: a figure of the server's statistics (a sum over this schema's rows of
    // pg_stat_user_tables, say), counting what this connection has done until now.
    qint64 pgStat(const QString &select)
    {
        db_->execDirect(QStringLiteral("SELECT pg_stat_force_next_flush()"));
        db_->execDirect(QStringLiteral("SELECT 1"));
        db_->execDirect(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
        QSqlQuery q(db_->sql());
        EXPECT_TRUE(q.exec(select)) << select.toStdString();
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    engine::Catalog catalog_;
    engine::ConnectionParams params_;
    std::unique_ptr<engine::Database> db_;
    QTemporaryDir dir_;
    QString schema_;
};

} // namespace testutil

#define KESTROVA_ENGINES(Suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(std::string("sqlite"), std::string("pg")), \
                             [](const auto &info) { return info.param; })
