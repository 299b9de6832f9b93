#pragma once
// The start of most benchmarks' fixtures: a seeded SQLite database of the program's tables
// in a folder of its own, gone with the fixture.

#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "engine/database.h"

#include <QTemporaryDir>
#include <memory>

struct BenchDb {
    QTemporaryDir dir;
    engine::Catalog catalog;
    std::unique_ptr<engine::Database> db;

    explicit BenchDb(const QString &file)
    {
        core::declareTables(catalog);
        db = std::make_unique<engine::Database>(engine::ConnectionParams::sqlite(dir.filePath(file)), &catalog);
        db->ensureSchema();
        core::seedDatabase(*db);
    }
};
