#pragma once
// The desk of a shop fixture reaching the test's PostgreSQL server through a relay that can
// lose the answer to a commit (commit_cut.h): the data module is made again on the relay's
// connection, while the fixture's own connection still reads the server directly.

#include "commit_cut.h"
#include "core/datamodule/datamodule.h"

#include <memory>

namespace shoptest {

struct RelayDesk {
    std::unique_ptr<testutil::RelayedDesk> desk;
    testutil::CommitCut *road = nullptr;
    engine::Database *db = nullptr;

    void open(const engine::ConnectionParams &server, const engine::Catalog *catalog, std::unique_ptr<core::Tdm1> &dm)
    {
        desk = std::make_unique<testutil::RelayedDesk>(server, catalog);
        road = &desk->road;
        db = &desk->db;
        dm.reset();
        dm = std::make_unique<core::Tdm1>(*db);
    }
    // Before the fixture's own tear-down: the module goes with its connection.
    void close(std::unique_ptr<core::Tdm1> &dm)
    {
        if (!desk)
            return;
        road->setReachable(true);
        dm.reset();
        desk.reset();
    }
    QString noSeSabe(const QString &que) const { return desk->noSeSabe(que); }
};

} // namespace shoptest
