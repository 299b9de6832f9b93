#pragma once
// The desk of a shop fixture reaching the test's PostgreSQL server through a relay that can
// lose the answer to a commit (commit_cut.h): the data module is made again on the relay's
// connection, while the fixture's own connection still reads the server directly.

#include "commit_cut.h"
#include "core/datamodule/datamodule.h"
#include "engine/database.h"

#include <memory>

namespace shoptest {

struct RelayDesk {
    std::unique_ptr<testutil::CommitCut> road;
    std::unique_ptr<engine::Database> db;

    void open(const engine::ConnectionParams &server, const engine::Catalog *catalog, std::unique_ptr<core::Tdm1> &dm)
    {
        road = std::make_unique<testutil::CommitCut>(server);
        db = std::make_unique<engine::Database>(road->params(), catalog);
        db->ensureSchema(); // its work tables
        dm.reset();
        dm = std::make_unique<core::Tdm1>(*db);
    }
    // Before the fixture's own tear-down: the module goes with its connection.
    void close(std::unique_ptr<core::Tdm1> &dm)
    {
        if (road)
            road->setReachable(true);
        if (db)
            dm.reset();
        db.reset();
        road.reset();
    }
    // What a booking whose answer was lost says while the server cannot tell.
    QString noSeSabe(const QString &que) const
    {
        return QStringLiteral("Se ha perdido la conexión con el servidor de base de datos %1 mientras se guardaba %2, y "
                              "aún no se sabe si se ha guardado. Se le avisará en cuanto se sepa; hasta entonces no lo "
                              "vuelva a hacer.")
            .arg(db->place(), que);
    }
};

} // namespace shoptest
