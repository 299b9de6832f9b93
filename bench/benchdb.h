#pragma once
// The start of most benchmarks' fixtures: a seeded database of the program's tables, gone
// with the fixture. SQLite in a folder of its own; or PostgreSQL, in a schema of its own,
// when KESTROVA_BENCH_PG (or else KESTROVA_TEST_PG, which scripts/test sets with a
// throwaway server) holds a connection string ("host=... port=... dbname=... user=...").

#include "benchcheck.h"
#include "core/datamodule/seed.h"
#include "core/schema/tables.h"
#include "engine/database.h"

#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The PostgreSQL server the benchmarks may use; empty when none is named.
inline QString benchPgConninfo()
{
    const QString bench = qEnvironmentVariable("KESTROVA_BENCH_PG");
    return bench.isEmpty() ? qEnvironmentVariable("KESTROVA_TEST_PG") : bench;
}

inline const char *benchEngineName(BenchEngine e) { return e == BenchEngine::PostgreSQL ? "PostgreSQL" : "SQLite"; }

// The engines a benchmark can run on here: SQLite always, PostgreSQL when a server is named.
inline std::vector<BenchEngine> benchEngines()
{
    std::vector<BenchEngine> engines{BenchEngine::SQLite};
    if (!benchPgConninfo().isEmpty())
        engines.push_back(BenchEngine::PostgreSQL);
    return engines;
}

// Registers `fn` once per engine available, named "<name>/sqlite" and "<name>/postgresql";
// the function is given the engine. Returns the registrations for further settings.
// A benchmark's fixtures, one per engine, each made on first use and kept for the rest of
// the run; cleared while the application still stands (a PostgreSQL fixture drops its schema).
template <class F>
struct PerEngine {
    std::map<BenchEngine, std::unique_ptr<F>> made;
    F &operator()(BenchEngine e)
    {
        auto &f = made[e];
        if (!f)
            f = std::make_unique<F>(e);
        return *f;
    }
    void clear() { made.clear(); }
};

inline std::vector<benchmark::internal::Benchmark *>
registerOnEngines(const std::string &name, const std::function<void(benchmark::State &, BenchEngine)> &fn)
{
    std::vector<benchmark::internal::Benchmark *> out;
    for (BenchEngine e : benchEngines()) {
        const std::string full = name + (e == BenchEngine::PostgreSQL ? "/postgresql" : "/sqlite");
        out.push_back(benchmark::RegisterBenchmark(full.c_str(), [fn, e](benchmark::State &s) {
            s.SetLabel(benchEngineName(e));
            fn(s, e);
        }));
    }
    return out;
}

// A run outside Google Benchmark whose figures do not add up: told on stderr, and the
// program's exit status 1 (see benchcheck.h). Returns false, for `return failRun(...)`.
inline bool failRun(const char *engineName, const QString &why)
{
    std::fprintf(stderr, "ERROR: %s: %s\n", engineName, qPrintable(why));
    benchFailed() = true;
    return false;
}

struct BenchDb {
    QTemporaryDir dir; // SQLite's file, and any file a benchmark writes, on either engine
    engine::Catalog catalog;
    std::unique_ptr<engine::Database> db;
    BenchEngine engine;
    QString schema; // PostgreSQL: the benchmark's own schema, dropped at the end
    engine::ConnectionParams params; // for another workstation's connection

    // On PostgreSQL when a server is named, SQLite otherwise.
    explicit BenchDb(const QString &file)
        : BenchDb(file, benchPgConninfo().isEmpty() ? BenchEngine::SQLite : BenchEngine::PostgreSQL)
    {
    }

    BenchDb(const QString &file, BenchEngine e) : BenchDb(file, e, {}) {}

    // With the tables `declare` puts in the catalog instead of the program's (and no seed).
    BenchDb(const QString &file, BenchEngine e, const std::function<void(engine::Catalog &)> &declare) : engine(e)
    {
        if (declare)
            declare(catalog);
        else
            core::declareTables(catalog);
        if (e == BenchEngine::PostgreSQL) {
            schema = QStringLiteral("bench_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
            params = engine::ConnectionParams::postgres(benchPgConninfo() + QStringLiteral(" schema=") + schema);
        } else {
            params = engine::ConnectionParams::sqlite(dir.filePath(file));
        }
        std::fprintf(stderr, "database: %s\n", benchEngineName(e));
        db = std::make_unique<engine::Database>(params, &catalog);
        db->ensureSchema();
        if (!declare)
            core::seedDatabase(*db);
    }

    ~BenchDb()
    {
        if (!db || schema.isEmpty())
            return;
        try {
            if (db->inTransaction())
                db->rollback();
            db->execDirect(QStringLiteral("SET search_path TO public"));
            db->execDirect(QStringLiteral("DROP SCHEMA \"%1\" CASCADE").arg(schema));
        } catch (...) {
        }
    }

    bool pg() const { return engine == BenchEngine::PostgreSQL; }
    const char *engineName() const { return benchEngineName(engine); }
};
