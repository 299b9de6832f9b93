#pragma once
// Checking and rebuilding the declared tables of a database, one at a time.
//
// Verify compares a table with its declaration (columns, indexes, change trigger, the
// sort keys of name-order indexes) and asks the engine to check what it stores (SQLite's
// integrity check of the table; on PostgreSQL a full read, the validity of the indexes and
// amcheck's B-tree check where that extension is installed).
//
// Rebuild takes the table for itself (refused while another connection writes it),
// creates what is missing, sets aside the rows that break a unique key, copies a damaged
// SQLite table into a fresh one, rebuilds the indexes and refreshes the sort keys. Rows it
// removes or cannot read are kept in a work file of their own (one per run and table);
// a damaged table is backed up there before it is touched. No row is ever lost silently.

#include "database.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace engine {

// The ten numbers shown for a table (0 where the engine has nothing alike).
struct TableFacts {
    int fields = 0, recordSize = 0, indexes = 0, checks = 0, references = 0;
    int structureVersion = 0, auxPasswords = 0, codePage = 0, blockSize = 0, tableLevel = 0;
};

struct TableProblem {
    QString message;
    int code = 0;  // kinds below
    int level = 0; // 1 repairable by a rebuild, 2 damage in the stored data
};

enum ProblemCode {
    MissingTable = 1,
    MissingColumn = 2,
    MissingIndex = 3,
    MissingTrigger = 4,
    StaleSortKey = 5,
    EngineReport = 6,  // what the engine's own check said
    InvalidIndex = 7,
    DuplicateKey = 8,
};

struct VerifyResult {
    // 0 sound; 1 errors listed; 2 the check could not finish (the engine's text in
    // `failure`); 3 the verification could not run at all (`failure`).
    int status = 0;
    QList<TableProblem> problems;
    QString failure;
};

struct RebuildResult {
    bool ok = false;
    QString message;        // why it failed (Spanish, for the user)
    qint64 rowsBefore = 0;  // rows read (or counted) before the rebuild
    qint64 rowsKept = 0;    // rows in the table afterwards
    qint64 rowsSetAside = 0; // rows moved to the work file for breaking a unique key
    qint64 rowsUnreadable = 0; // rows lost to damage before the rebuild (estimated)
    QString workFile;       // the work file of this table (empty when none was needed)
};

enum class Phase { Header, Indexes, Data, Creation };

class TableMaintenance {
public:
    using Progress = std::function<void(Phase, int percent)>;

    // The work files go below workFolder, in a folder of this run.
    TableMaintenance(Database &db, const QString &workFolder);

    // The declared tables (file names as the program names them), not the work tables.
    QStringList tables() const;
    TableFacts facts(const QString &table);
    VerifyResult verify(const QString &table, const Progress &progress = {});
    RebuildResult rebuild(const QString &table, const Progress &progress = {});
    // After rebuilding everything: VACUUM (SQLite) or ANALYZE (PostgreSQL).
    bool compact(QString *error = nullptr);

    QString runFolder() const { return runFolder_; }

private:
    // The rebuild's own look first: the structure of the pages (not each index against its
    // rows, which the rebuild builds again anyway) and what is missing.
    VerifyResult check(const QString &table, const Progress &progress, bool thorough);
    const TableDef &def(const QString &table) const;
    QStringList existingColumns(const QString &sqlName);
    bool hasChangeTrigger(const TableDef &d);
    QStringList uniqueKeys(const TableDef &d, QList<QStringList> *fieldsOut) const;
    QString expectedIndexName(const TableDef &d, const QString &suffix) const;
    QStringList expectedIndexes(const TableDef &d) const;
    // Rows whose stored sort keys are not their names' keys; mended when `fix`.
    qint64 staleSortKeys(const TableDef &d, bool fix, const Progress &progress);
    QString workFile(const QString &sqlName);

    Database &db_;
    QString workFolder_;
    QString runFolder_;
};

} // namespace engine
