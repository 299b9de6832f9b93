#pragma once
// A desk whose server connection goes through a relay that can lose the answer to a commit
// (commit_cut.h): a data module of its own on that connection, which the screens work on,
// the main window at 1024 x 768 refreshing the module's tables each time the event loop
// turns (as its three-minute refresh does, only more often), and message boxes that take
// the focus and give it back. The test's own data module is the screens' again afterwards.

#include "commit_cut.h"
#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"
#include "desk_driver.h"

#include <QMdiArea>

namespace testutil {

class CutDesk {
public:
    CutDesk(const engine::ConnectionParams &server, const engine::Catalog &catalog, controls::Asker &asker)
        : road(server), db_(road.params(), &catalog), own_{core::dm1}, dm_(withSchema(db_)),
          window_([] {
              if (core::dm1)
                  core::dm1->refrescartablas();
          }),
          boxes_(asker)
    {
        window_.window().refreshTimer()->start(20);
    }
    ~CutDesk()
    {
        window_.window().mdiArea()->closeAllSubWindows();
        window_.window().refreshTimer()->stop();
    }
    CutDesk(const CutDesk &) = delete;
    CutDesk &operator=(const CutDesk &) = delete;

    MainWindowDriver &window() { return window_; }
    core::Tdm1 &dm() { return dm_; }
    engine::Database &db() { return db_; }

    CommitCut road;

private:
    static engine::Database &withSchema(engine::Database &db)
    {
        db.ensureSchema(); // its work tables
        return db;
    }
    // The screens' data module is this desk's while it lives.
    struct Restore {
        core::Tdm1 *own;
        ~Restore() { core::dm1 = own; }
    };

    engine::Database db_;
    Restore own_;
    core::Tdm1 dm_;
    MainWindowDriver window_;
    FocusTakingAsker boxes_;
};

} // namespace testutil
