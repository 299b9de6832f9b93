// The window of a table's view: seeking on the index key in both directions, positions,
// and the pages of rows fetched for it.

#include "table.h"

#include "database.h"
#include "sqlitevalues.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <sqlite3.h>

namespace engine {

static constexpr int kPage = 64;
static constexpr size_t kCacheLimit = 512;
// Rows read at a time when the cursor walks past the window's edge.
static constexpr int kStep = 4 * kPage;
// Rows the window holds at most beyond those between the cursor and what is read.
static constexpr int kMaxWindow = 4096;
// Beyond this distance from the window a known position is read afresh, not walked to.
static constexpr int kFar = 4 * kPage;
// Where positions are counted from after a jump into the middle of the view, until the
// real ones are asked for: far enough from 0 that walking back never reaches it.
static constexpr int kVirtualBase = 1 << 29;
// Rows counted at most on each side of the window before its positions are estimated
// rather than counted; the rows within this distance of the window are then known to lie
// away from both ends of the view.
static constexpr int kCountedAway = 2048;

// The window's statements ask for the rows next to a key in the view's order, a page at a
// time. Where the view has conditions of its own (a filter, a master's link) the server may
// plan such a statement as "every row meeting the conditions, then sorted": cheap while the
// table's statistics say the conditions choose a few rows, and a read of all of them for
// each page when those statistics are older than the rows (a monthly run, a change of many
// rows, before the server looks at the table again), so that a walk grew with the square of
// its rows. While one of these lives the statements read the key's index in order and stop
// at the page's end: a view whose conditions truly choose few rows pays one read of the
// index for a page, never one for each page of a long walk.
class Table::KeyOrderReads {
public:
    explicit KeyOrderReads(const Table &t)
    {
        // The plans that sort anyway (none is left without) are then costed past the point
        // where the server compiles a plan to machine code, which took longer than the
        // statement: that is kept off too.
        if (t.db_->dialect() == Dialect::PostgreSQL && (!t.filter_.isEmpty() || t.master_))
            setting_.emplace(*t.db_,
                             std::initializer_list<std::pair<QString, QString>>{
                                 {QStringLiteral("enable_sort"), QStringLiteral("off")}, {QStringLiteral("jit"), QStringLiteral("off")}},
                             false);
    }

private:
    std::optional<PlannerSetting> setting_;
};

// ---------------------------------------------------------------- keys

QString Table::keyColumns() const
{
    QStringList cols{QStringLiteral("\"__rid\"")};
    for (const OrderPart &p : effectiveOrder())
        cols << orderColumn(p);
    return cols.join(QStringLiteral(", "));
}

Table::Entry Table::readEntry(QSqlQuery &qq, int firstCol) const
{
    Entry e;
    e.rid = qq.value(firstCol).toLongLong();
    const int n = effectiveOrder().size();
    e.key.reserve(n);
    for (int i = firstCol + 1; i <= firstCol + n; ++i)
        e.key << (qq.isNull(i) ? QVariant() : qq.value(i));
    return e;
}

// The entry's place in the view as key parts, the row id last.
QVector<Table::KeyPart> Table::entryParts(const Entry &e) const
{
    const QVector<OrderPart> order = effectiveOrder();
    QVector<KeyPart> parts;
    for (int i = 0; i < order.size(); ++i) {
        const OrderPart &p = order[i];
        const FieldType t = p.nameOrder ? FieldType::String : def_->fields[p.field].type;
        parts.append(KeyPart{orderColumn(p), t, p.desc, e.key.value(i), true});
    }
    parts.append(KeyPart{QStringLiteral("\"__rid\""), FieldType::Integer, false, QVariant(e.rid), true});
    return parts;
}

// A row's entry from its values as written.
Table::Entry Table::entryOf(const Row &row) const
{
    Entry e;
    e.rid = row.rid;
    for (const OrderPart &p : effectiveOrder()) {
        const FieldType t = p.nameOrder ? FieldType::String : def_->fields[p.field].type;
        const QVariant v = orderValue(p, row.values.value(p.field));
        e.key << (v.isValid() && !v.isNull() ? toSql(t, v, db_->dialect()) : QVariant());
    }
    return e;
}

int Table::compareEntries(const Entry &a, const Entry &b) const
{
    const QVector<OrderPart> order = effectiveOrder();
    for (int i = 0; i < order.size(); ++i) {
        const OrderPart &p = order[i];
        const FieldType t = p.nameOrder ? FieldType::String : def_->fields[p.field].type;
        int c = compareValues(t, a.key.value(i), b.key.value(i));
        if (p.desc)
            c = -c;
        if (c != 0)
            return c;
    }
    return a.rid < b.rid ? -1 : (a.rid > b.rid ? 1 : 0);
}

// Conditions for the rows after (After, AtOrAfter) or before (Before, AtOrBefore) the key,
// nearest first, each one an index range: the rows equal to the key in its first k fields
// and beyond it in field k+1, for k from the last field down to none. Bounding only the
// first field read the whole table when that field holds one value (a series "A"), so a
// seek backwards from the first receipt stepped through a million rows to find none. In a
// field the rows with a value come in one condition and the blanks in another. Under a
// range, the conditions whose rows all lie outside it are left out: the index would be
// read through the whole range to find none of them.
QVector<Table::SeekStep> Table::seekSteps(const QVector<KeyPart> &parts, Rel rel) const
{
    QVector<SeekStep> steps;
    if (parts.isEmpty()) {
        steps.append(SeekStep{QStringLiteral("1=1"), {}});
        return steps;
    }
    const bool forward = rel == Rel::After || rel == Rel::AtOrAfter;
    const Rel strict = forward ? Rel::After : Rel::Before;
    for (int k = int(parts.size()) - 1; k >= 0; --k) {
        QString prefix;
        QVariantList prefixBinds;
        for (int i = 0; i < k; ++i)
            prefix += relSql(parts[i], Rel::Equal, prefixBinds) + QStringLiteral(" AND ");
        const KeyPart &p = parts[k];
        const Rel r = k == parts.size() - 1 ? rel : strict;
        const bool blank = !p.value.isValid() || p.value.isNull();
        if (!blank && forward == p.desc) {
            // toward the blanks (smaller values first, then the blanks): two ranges
            const bool inclusive = r == Rel::AtOrAfter || r == Rel::AtOrBefore;
            const QVariant bound = p.raw ? p.value : toSql(p.type, p.value, db_->dialect());
            if (!stepMissesRange(parts, k, false, inclusive))
                steps.append(SeekStep{prefix + p.col + (inclusive ? QStringLiteral(" <= ?") : QStringLiteral(" < ?")),
                                      prefixBinds + QVariantList{bound}, k, p, forward, false});
            if (!stepMissesRange(parts, k, true, inclusive))
                steps.append(SeekStep{prefix + p.col + QStringLiteral(" IS NULL"), prefixBinds, k, p, forward, true});
            continue;
        }
        QVariantList binds = prefixBinds;
        const QString cond = relSql(p, r, binds);
        if (cond != QLatin1String("1=0") && !stepMissesRange(parts, k, false, r == Rel::AtOrAfter || r == Rel::AtOrBefore))
            steps.append(SeekStep{prefix + cond, binds, k, p, forward, false});
    }
    return steps;
}

// Whether the rows of the k-th seek step (equal to the key in its first k parts, beyond it
// in part k, or at it when `inclusive`; with `blanks`, blank in part k) all lie outside
// the range: their first fields differ from the values every row of the range has there,
// the step leaves the one value the range has in part k, the key's value in the range's
// first free field lies beyond one of its ends, or the range's end on the blanks' side
// leaves the blanks out.
bool Table::stepMissesRange(const QVector<KeyPart> &parts, int k, bool blanks, bool inclusive) const
{
    if (!hasRange_)
        return false;
    const QVector<KeyPart> lo = keyParts(rangeLo_), hi = keyParts(rangeHi_);
    const auto blank = [](const QVariant &v) { return !v.isValid() || v.isNull(); };
    // -1, 0, 1 as a stands before, with or after b in the view's order
    const auto inOrder = [](const KeyPart &bound, const QVariant &a, const QVariant &b) {
        const int c = compareValues(bound.type, a, b);
        return bound.desc ? -c : c;
    };
    int p = 0; // the first field in which the range's ends differ
    while (p < lo.size() && p < hi.size() && compareValues(lo[p].type, lo[p].value, hi[p].value) == 0)
        ++p;
    const int fixed = qMin<int>(p, qMin(k, int(parts.size())));
    for (int i = 0; i < fixed; ++i)
        if (compareValues(lo[i].type, parts[i].value, lo[i].value) != 0)
            return true;
    if (k < p) { // the range has one value there: a step beyond the key's own meets none
        if (blanks)
            return !blank(lo[k].value);
        const int c = compareValues(lo[k].type, parts[k].value, lo[k].value);
        return blank(lo[k].value) ? !(inclusive && c == 0) : c == 0 && !inclusive;
    }
    if (k > p && p < parts.size()) {
        if (p < lo.size() && inOrder(lo[p], parts[p].value, lo[p].value) < 0)
            return true;
        if (p < hi.size() && inOrder(hi[p], parts[p].value, hi[p].value) > 0)
            return true;
    }
    if (k == p && blanks) {
        // the blanks come first in an ascending field and last in a descending one
        const QVector<KeyPart> &end = parts[k].desc ? hi : lo;
        return p < end.size() && !blank(end[p].value);
    }
    return false;
}

// Up to `limit` rows of the view after or before the key (see seekSteps), given back in
// view order; without key parts, from the first or the last row (skipping `offset`).
QVector<Table::Entry> Table::seek(const QVector<KeyPart> &parts, Rel rel, int limit, int offset)
{
    const bool forward = rel == Rel::After || rel == Rel::AtOrAfter;
    QVector<Entry> out;
    const KeyOrderReads keyOrder(*this);
    for (const SeekStep &step : seekSteps(parts, rel)) {
        if (out.size() >= limit)
            break;
        QVariantList binds;
        const QString where = viewWhere(binds, true, &step);
        binds += step.binds;
        // the limit and offset are bound, so that one statement serves every page size
        binds << (limit - int(out.size())) << offset;
        QSqlQuery &qq = db_->prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4 ORDER BY %5 LIMIT ? OFFSET ?")
                                          .arg(keyColumns(), q(def_->sqlName), where, step.cond, orderBy(!forward)));
        bindAll(qq, binds);
        db_->execRead(qq, def_->sqlName);
        while (qq.next())
            out.append(readEntry(qq));
        qq.finish();
    }
    if (!forward)
        std::reverse(out.begin(), out.end());
    return out;
}

// How many rows of the view come before the entry (Rel::Before) or after it (Rel::After);
// with a limit, no more than that many are counted (the count then says "at least").
// Without the filter, the rows the filter chooses from are counted.
int Table::countBeside(const Entry &e, Rel side, int limit, bool withFilter)
{
    int n = 0;
    std::optional<KeyOrderReads> keyOrder;
    if (limit >= 0)
        keyOrder.emplace(*this);
    for (const SeekStep &step : seekSteps(entryParts(e), side)) {
        if (limit >= 0 && n >= limit)
            break;
        QVariantList binds;
        const QString where = viewWhere(binds, withFilter, &step);
        binds += step.binds;
        const QString rows = QStringLiteral("%1 WHERE %2 AND %3").arg(q(def_->sqlName), where, step.cond);
        // A limited count reads the index from the entry outwards, as a seek does: without
        // the order PostgreSQL may scan the table from its start for rows far along it. On
        // PostgreSQL the limit is written in (a number of ours), so that the plan is made
        // knowing it; SQLite plans alike with it bound, and one statement serves every limit
        // (they follow the size of the view).
        const bool bound = db_->dialect() == Dialect::SQLite;
        if (limit >= 0 && bound)
            binds << limit;
        QSqlQuery &qq = db_->prepared(
            limit >= 0 ? QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM %1 ORDER BY %2 LIMIT %3) AS \"n\"")
                             .arg(rows, orderBy(side == Rel::Before), bound ? QStringLiteral("?") : QString::number(limit))
                       : QStringLiteral("SELECT COUNT(*) FROM %1").arg(rows));
        bindAll(qq, binds);
        db_->execRead(qq, def_->sqlName);
        if (qq.next())
            n += qq.value(0).toInt();
        if (limit >= 0)
            n = qMin(n, limit);
        qq.finish();
    }
    return n;
}

// The first row of the view (in its order) meeting the condition.
bool Table::findEntry(const QString &cond, const QVariantList &condBinds, Entry *out)
{
    QVariantList binds;
    const QString where = viewWhere(binds);
    binds += condBinds;
    QSqlQuery &qq = db_->prepared(QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND (%4) ORDER BY %5 LIMIT 1")
                                      .arg(keyColumns(), q(def_->sqlName), where, cond, orderBy()));
    bindAll(qq, binds);
    db_->execRead(qq, def_->sqlName);
    const bool found = qq.next();
    if (found)
        *out = readEntry(qq);
    qq.finish();
    return found;
}

// The row's place in the view as stored now; false when it is not in the view.
bool Table::fetchEntry(qint64 rid, Entry *out) { return findEntry(QStringLiteral("\"__rid\" = ?"), {rid}, out); }

// ---------------------------------------------------------------- the window

void Table::loadHead()
{
    win_ = seek({}, Rel::After, kPage);
    base_ = 0;
    anchored_ = true;
    estimated_ = false;
    atHead_ = true;
    atTail_ = win_.size() < kPage;
    if (atTail_)
        count_ = win_.size();
}

void Table::loadTail()
{
    win_ = seek({}, Rel::Before, kPage);
    atTail_ = true;
    atHead_ = win_.size() < kPage;
    if (atHead_)
        count_ = win_.size();
    anchored_ = count_ >= 0;
    estimated_ = false;
    base_ = anchored_ ? count_ - int(win_.size()) : kVirtualBase - int(win_.size());
}

// A window with the cursor on the first row at or after the key (the last row when
// none is): pos_ is set, bof and eof are left to the caller. One statement reads the rows
// from the key onwards and those before it (each side by the steps of seekSteps), with
// the columns the pages bring, so the rows around the cursor need no page of their own.
// Without a key the window starts at the first row.
void Table::windowAt(const QVector<KeyPart> &parts)
{
    const int wantAfter = kPage, wantBefore = parts.isEmpty() ? 0 : kPage / 2;
    const bool sqlite = db_->dialect() == Dialect::SQLite;
    const QString &cols = pageColumns();
    // On SQLite the rows before the key come without their columns: there a page costs no
    // round trip, and the key columns alone are read from the index.
    QString noCols;
    if (sqlite)
        for (int c = 0; c < qMax<int>(1, pageFields_.size()); ++c)
            noCols += QStringLiteral("%1NULL").arg(c ? QStringLiteral(", ") : QString());
    QStringList selects;
    QVariantList binds;
    const auto side = [&](Rel rel, int limit) {
        const bool forward = rel == Rel::AtOrAfter;
        for (const SeekStep &step : seekSteps(parts, rel)) {
            QVariantList viewBinds;
            const QString where = viewWhere(viewBinds, true, &step);
            // The limits are written out: with them bound, the server found its plan for
            // the statement costlier than planning each run anew, and planned every run.
            selects << QStringLiteral("SELECT * FROM (SELECT %1 AS \"__side\", %2, %3 FROM %4 WHERE %5 AND %6 "
                                      "ORDER BY %7 LIMIT %9) AS \"__w%8\"")
                           .arg(QString::number(forward ? 1 : 0), keyColumns(), forward || !sqlite ? cols : noCols,
                                q(def_->sqlName), where, step.cond, orderBy(!forward), QString::number(selects.size()),
                                QString::number(limit));
            binds += viewBinds;
            binds += step.binds;
        }
    };
    side(Rel::AtOrAfter, wantAfter);
    if (wantBefore > 0)
        side(Rel::Before, wantBefore);
    // SQLite gives the parts of a UNION ALL one after the other, each in its own order, so
    // the rows before the key come nearest first. The server's rows are put in order here,
    // those after the key first, each side in view order: a sort of the whole on the server
    // would be one a filtered view's plan must not leave out (see KeyOrderReads).
    const QString sqlText = selects.join(QStringLiteral(" UNION ALL "));
    const int n = int(effectiveOrder().size());
    QVector<Entry> before, after;
    std::vector<std::optional<Row>> beforeRows, afterRows;
    const auto take = [&](bool forward, Entry &&e, std::optional<Row> &&r) {
        if (forward && after.size() >= wantAfter)
            return; // the rows after the key come nearest first
        (forward ? after : before).append(std::move(e));
        (forward ? afterRows : beforeRows).push_back(std::move(r));
    };
    if (selects.isEmpty()) {
    } else if (sqlite3_stmt *st = db_->sqliteStatement(sqlText)) {
        for (int k = 0; k < binds.size(); ++k)
            if (detail::bindSqliteValue(st, k + 1, binds[k]) != SQLITE_OK)
                sqliteFailed(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            Entry e;
            e.rid = sqlite3_column_int64(st, 1);
            e.key.reserve(n);
            for (int i = 0; i < n; ++i)
                e.key << detail::sqliteColumn(st, 2 + i);
            const bool forward = sqlite3_column_int(st, 0) == 1;
            std::optional<Row> r;
            if (forward)
                r = sqlitePageRow(st, e.rid, 2 + n);
            take(forward, std::move(e), std::move(r));
        }
        if (rc != SQLITE_DONE)
            sqliteFailed(st);
        sqlite3_reset(st);
        std::reverse(before.begin(), before.end());
        std::reverse(beforeRows.begin(), beforeRows.end());
    } else {
        struct Read {
            bool forward;
            Entry e;
            std::optional<Row> r;
        };
        std::vector<Read> read;
        {
            const KeyOrderReads keyOrder(*this);
            QSqlQuery &qq = db_->prepared(sqlText);
            bindAll(qq, binds);
            db_->execRead(qq, def_->sqlName);
            while (qq.next())
                read.push_back(Read{qq.value(0).toInt() == 1, readEntry(qq, 1), pageRow(qq, 1, 2 + n)});
            qq.finish();
        }
        std::stable_sort(read.begin(), read.end(), [this](const Read &a, const Read &b) {
            return a.forward != b.forward ? a.forward : compareEntries(a.e, b.e) < 0;
        });
        for (Read &x : read)
            take(x.forward, std::move(x.e), std::move(x.r));
    }
    // the rows before the key: the last ones in view order are the nearest
    const bool head = parts.isEmpty() || before.size() < wantBefore;
    if (before.size() > wantBefore) {
        const int drop = int(before.size()) - wantBefore;
        before.remove(0, drop);
        beforeRows.erase(beforeRows.begin(), beforeRows.begin() + drop);
    }
    win_ = before + after;
    estimated_ = false;
    atHead_ = head;
    atTail_ = after.size() < wantAfter;
    if (atHead_ && atTail_)
        count_ = win_.size();
    if (atHead_) {
        base_ = 0;
        anchored_ = true;
    } else if (atTail_ && count_ >= 0) {
        base_ = count_ - int(win_.size());
        anchored_ = true;
    } else {
        base_ = kVirtualBase;
        anchored_ = false;
    }
    pos_ = base_ + int(before.size()) - (after.isEmpty() && !before.isEmpty() ? 1 : 0);
    // rows fetched before keep what was read of them, as when a page is fetched
    if (cache_.size() + beforeRows.size() + afterRows.size() > kCacheLimit)
        clearCache();
    for (std::vector<std::optional<Row>> *rows : {&beforeRows, &afterRows})
        for (std::optional<Row> &r : *rows)
            if (r)
                cache_.try_emplace(r->rid, std::move(*r));
}

// The current record's entry, when the view has one.
bool Table::currentEntry(Entry *out)
{
    if (win_.isEmpty() || !ensure(pos_))
        return false;
    *out = win_[pos_ - base_];
    return true;
}

// Reads the window again: around the current record (or, when it has left the view, the
// row now in its place), or from the first row.
void Table::reload(bool keepCurrent)
{
    Entry current;
    const bool have = keepCurrent && currentEntry(&current);
    reloadAround(have ? &current : nullptr, true);
}

// Reads the window again around the row (its old entry standing for it when it has left
// the view and the order is the same), or from the first row.
void Table::reloadAround(const Entry *current, bool sameOrder)
{
    count_ = -1;
    clearCache();
    bool placed = false;
    if (current) {
        Entry now;
        if (fetchEntry(current->rid, &now)) {
            windowAt(entryParts(now));
            placed = true;
        } else if (sameOrder) {
            windowAt(entryParts(*current));
            placed = true;
        }
    }
    if (!placed) {
        loadHead();
        pos_ = 0;
        bof_ = true;
        eof_ = win_.isEmpty();
        return;
    }
    bof_ = eof_ = win_.isEmpty();
}

// Brings the window up to date with rows changed elsewhere: each leaves the window and
// comes back where its stored key now puts it, when that is within what is held. The
// other rows keep what was read of them. A change outside the window may have added or
// removed rows before it, so positions and the count are then worked out again when asked.
void Table::patchRows(const QSet<qint64> &rids)
{
    forgetEstimate();
    Entry current;
    if (!currentEntry(&current)) { // an empty view may have got rows
        reload(true);
        return;
    }
    const auto less = [this](const Entry &a, const Entry &b) { return compareEntries(a, b) < 0; };
    bool outside = false;
    bool currentLeft = false; // the current record was held and has left the view
    int left = 0;             // rows of the window no longer in the view
    for (const qint64 rid : rids) {
        cache_.erase(rid);
        const int k = windowIndexOf(rid);
        if (k >= 0)
            win_.remove(k);
        else
            outside = true;
        Entry e;
        if (!fetchEntry(rid, &e)) {
            if (k >= 0) {
                ++left;
                currentLeft = currentLeft || rid == current.rid;
            }
            continue;
        }
        if (rid == current.rid)
            current = e;
        const int ip = int(std::upper_bound(win_.begin(), win_.end(), e, less) - win_.begin());
        if ((ip > 0 || atHead_) && (ip < win_.size() || atTail_))
            win_.insert(ip, e);
        else if (k >= 0)
            outside = true; // it went beyond what is held
    }
    if (atHead_ && atTail_)
        count_ = win_.size();
    else if (outside)
        count_ = -1;
    else if (count_ >= 0)
        count_ -= left;
    if (outside && anchored_ && !atHead_) {
        const int shift = kVirtualBase - base_;
        base_ += shift;
        savedPos_ += shift;
        anchored_ = false;
    }
    // the current record, or the row now in its place: when it was held and has left the
    // view, the window still holds that place and the positions stay known
    int k = windowIndexOf(current.rid);
    if (k < 0 && (win_.isEmpty() || (rids.contains(current.rid) && !currentLeft))) {
        // it has moved beyond what is held
        windowAt(entryParts(current));
        bof_ = eof_ = win_.isEmpty();
        return;
    }
    if (k < 0)
        k = int(std::upper_bound(win_.begin(), win_.end(), current, less) - win_.begin());
    pos_ = base_ + k;
    if (!ensure(pos_))
        pos_ = base_ + int(win_.size()) - 1;
    bof_ = eof_ = false;
}

// Makes position i part of the window when the view has a row there; walks from the
// window's edge, or reads afresh a known position far from it.
bool Table::ensure(int i)
{
    if (win_.isEmpty())
        return false;
    if (i >= base_ && i < base_ + win_.size())
        return true;
    if (i >= base_ + win_.size()) {
        if (atTail_)
            return false;
        const int gap = i - (base_ + int(win_.size())) + 1;
        if (anchored_ && gap > kFar) {
            relocate(i);
        } else {
            const int want = gap + kStep;
            const QVector<Entry> more = seek(entryParts(win_.last()), Rel::After, want);
            win_ += more;
            if (more.size() < want) {
                atTail_ = true;
                if (anchored_)
                    count_ = base_ + win_.size();
            }
        }
    } else {
        if (atHead_)
            return false;
        const int gap = base_ - i;
        if (anchored_ && gap > kFar) {
            relocate(i);
        } else {
            const int want = gap + kStep;
            const QVector<Entry> more = seek(entryParts(win_.first()), Rel::Before, want);
            win_ = more + win_;
            base_ -= more.size();
            if (more.size() < want)
                atHead_ = true;
        }
    }
    trim(i);
    return i >= base_ && i < base_ + win_.size();
}

// Reads the window afresh at a known position, counted from the nearer end.
void Table::relocate(int i)
{
    const int from = qMax(0, i - kPage / 4);
    if (count_ >= 0 && from > count_ / 2) {
        const int fromEnd = qMax(0, count_ - (from + kPage));
        win_ = seek({}, Rel::Before, kPage, fromEnd);
        atTail_ = fromEnd == 0;
        atHead_ = win_.size() < kPage;
        base_ = atHead_ ? 0 : count_ - fromEnd - int(win_.size());
    } else {
        win_ = seek({}, Rel::After, kPage, from);
        base_ = from;
        atHead_ = from == 0;
        atTail_ = win_.size() < kPage;
    }
    if (win_.isEmpty()) { // the view has shrunk meanwhile
        count_ = -1;
        loadTail();
    } else if (atTail_) {
        count_ = base_ + win_.size();
    }
}

// Keeps the window small: rows far from both the cursor and position i are let go (the
// cursor's own only while positions are real, since then they find it again).
void Table::trim(int i)
{
    if (win_.size() <= kMaxWindow)
        return;
    int lo = qMin(i, pos_), hi = qMax(i, pos_);
    if (hi - lo > kMaxWindow / 2) {
        if (!anchored_)
            return;
        lo = hi = i;
    }
    lo = qMax(base_, lo - kPage);
    hi = qMin(base_ + int(win_.size()) - 1, hi + kPage);
    const int dropBack = base_ + int(win_.size()) - 1 - hi;
    if (dropBack > 0) {
        win_.resize(win_.size() - dropBack);
        atTail_ = false;
    }
    const int dropFront = lo - base_;
    if (dropFront > 0) {
        win_.remove(0, dropFront);
        base_ += dropFront;
        atHead_ = false;
    }
}

int Table::doRowCount()
{
    if (count_ < 0) {
        if (atHead_ && atTail_) {
            count_ = win_.size();
        } else if (anchored_ && atTail_) {
            count_ = base_ + win_.size();
        } else {
            QVariantList binds;
            const QString where = viewWhere(binds);
            QSqlQuery &qq = db_->prepared(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(q(def_->sqlName), where));
            bindAll(qq, binds);
            db_->execRead(qq, def_->sqlName);
            ++viewCounts_;
            count_ = qq.next() ? qq.value(0).toInt() : 0;
            qq.finish();
        }
    }
    return count_;
}

int Table::doFirstPos()
{
    if (!atHead_)
        loadHead();
    return base_;
}

int Table::doLastPos()
{
    if (!atTail_)
        loadTail();
    return win_.isEmpty() ? base_ : base_ + int(win_.size()) - 1;
}

// A key value as a number for telling where it stands between two others: numbers, and
// dates (also as the ISO text SQLite keeps). nullopt for anything else.
static std::optional<double> keyNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toDouble();
    case QMetaType::QDate:
        return double(v.toDate().toJulianDay());
    case QMetaType::QString: {
        const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
        if (d.isValid())
            return double(d.toJulianDay());
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

// The range of characters a character stands in for telling places between texts: the
// digits, the letters of its case, or itself.
static std::pair<int, int> charClass(QChar c)
{
    const int u = c.unicode();
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return {'0', '9'};
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        return {'A', 'Z'};
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        return {'a', 'z'};
    return {u, u};
}

// Three texts as numbers in the same mixed radix, from their characters past the first
// `skip` (those of the first and the last row's keys that are the same): each place counts
// within the range of the characters found there (digits as digits, letters as letters),
// so the numbers keep the texts' order and spread as they do.
static std::array<double, 3> textPlaces(const std::array<QString, 3> &texts, int skip)
{
    std::array<double, 3> v{0, 0, 0};
    double unit = 1;
    for (int i = skip; i < skip + 6; ++i) {
        int lo = std::numeric_limits<int>::max(), hi = -1;
        std::array<int, 3> c{};
        for (int k = 0; k < 3; ++k) {
            const QChar ch = i < texts[k].size() ? texts[k][i] : QChar(0);
            c[k] = ch.unicode();
            const auto [a, b] = charClass(ch);
            lo = qMin(lo, a);
            hi = qMax(hi, b);
        }
        unit /= hi - lo + 1;
        for (int k = 0; k < 3; ++k)
            v[k] += (c[k] - lo) * unit;
    }
    return v;
}

// Where the entry seems to stand in the view, from 0 (the first row) to 1 (the last), told
// from the first order field in which the first and the last row differ, when that field
// holds numbers, dates or text; -1 when it cannot be told. Only estimates and where counts
// start from depend on it, never an exact position.
double Table::placeInView(const Entry &e)
{
    const QVector<Entry> head = seek({}, Rel::After, 1), tail = seek({}, Rel::Before, 1);
    if (head.isEmpty() || tail.isEmpty())
        return -1;
    for (int i = 0; i < head.first().key.size() && i < e.key.size(); ++i) {
        const QVariant &lo = head.first().key[i], &hi = tail.first().key[i];
        if (lo == hi)
            continue;
        const QVariant &v = e.key[i];
        double a, b, x;
        if (const auto na = keyNumber(lo), nb = keyNumber(hi), nv = keyNumber(v); na && nb && nv) {
            a = *na, b = *nb, x = *nv;
        } else if (lo.typeId() == QMetaType::QString && hi.typeId() == QMetaType::QString
                   && v.typeId() == QMetaType::QString) {
            const QString sa = lo.toString(), sb = hi.toString();
            int common = 0;
            while (common < sa.size() && common < sb.size() && sa[common] == sb[common])
                ++common;
            const auto places = textPlaces({sa, sb, v.toString()}, common);
            a = places[0], b = places[1], x = places[2];
        } else {
            return -1;
        }
        if (a == b)
            return -1;
        return qBound(0.0, (x - a) / (b - a), 1.0);
    }
    return -1;
}

// Whether the entry seems nearer the end of the view than its start. Only where positions
// are counted from depends on it, never what they are: counting the rows after a receipt
// near the end of a million is far quicker than counting those before it.
bool Table::nearerTheEnd(const Entry &e) { return placeInView(e) > 0.5; }

void Table::shiftPositions(int shift)
{
    base_ += shift;
    pos_ += shift;
    savedPos_ += shift;
}

// Whether the view surely holds at least kCountedAway rows before the window (side Before) or
// after it, told without reading a row of the table: the view's `viewRows` rows are those of
// the window and those on either side, and the rows on the other side are at most as many as
// the rows there that the filter chooses from, which the index alone counts. On SQLite,
// under a filter the index cannot answer (the articles in stock in barcode order), counting
// kCountedAway rows of the view reads each of them from the table, a page at random for each;
// an index entry costs a small part of that, so up to 32 times as many entries are counted
// instead. (A server reads the rows from its own memory: there the rows are counted.)
// False when it cannot tell: without a filter, when the other side is too long to count, or
// when the filter leaves out too many rows for the bound to reach.
bool Table::farFromTheEnd(Rel side, int viewRows)
{
    const int limit = viewRows - int(win_.size()) - kCountedAway + 1;
    if (filter_.isEmpty() || db_->dialect() != Dialect::SQLite || limit <= 0 || limit > 32 * kCountedAway)
        return false;
    const bool before = side == Rel::Before;
    return countBeside(before ? win_.last() : win_.first(), before ? Rel::After : Rel::Before, limit, false) < limit;
}

// Numbers the window from an estimate when the rows on both sides of it are too many to
// count cheaply: a few thousand are counted on each side (nearer one first), and when one
// side holds fewer the positions are exact. Otherwise the window's first row is placed by
// where its key stands between those of the first and the last row, kept at least that
// many rows away from both ends.
void Table::estimatePositions()
{
    const int n = doRowCount();
    const int w = int(win_.size());
    const double place = placeInView(win_.first());
    int shift = 0;
    bool exact = true;
    if (atTail_) { // the count has just been made
        shiftPositions(n - w - base_);
        anchored_ = true;
        estimated_ = false;
        return;
    }
    const auto fromTheStart = [&]() {
        if (farFromTheEnd(Rel::Before, n))
            return false;
        const int before = countBeside(win_.first(), Rel::Before, kCountedAway);
        if (before < kCountedAway)
            shift = before - base_;
        return before < kCountedAway;
    };
    const auto fromTheEnd = [&]() {
        if (farFromTheEnd(Rel::After, n))
            return false;
        const int after = countBeside(win_.last(), Rel::After, kCountedAway);
        if (after < kCountedAway)
            shift = n - w - after - base_;
        return after < kCountedAway;
    };
    if (place > 0.5 ? !fromTheEnd() && !fromTheStart() : !fromTheStart() && !fromTheEnd()) {
        exact = false;
        const int lo = kCountedAway, hi = qMax(lo, n - w - kCountedAway);
        const int guess = place >= 0 ? int(std::lround(place * (n - w))) : (n - w) / 2;
        shift = qBound(lo, guess, hi) - base_;
    }
    shiftPositions(shift);
    anchored_ = exact;
    estimated_ = !exact;
    if (exact) {
        if (atTail_)
            count_ = base_ + w;
        return;
    }
    // the rows known to stand away from both ends
    zoneLo_ = base_ - kCountedAway + 1;
    zoneHi_ = base_ + w + kCountedAway - 2;
    emit positionsRenumbered();
}

// Estimated positions are given up before the window is changed in place (a post, a
// deletion, a refresh): the window is numbered from a point of its own again. Gives back
// how far the positions moved.
int Table::forgetEstimate()
{
    if (!estimated_)
        return 0;
    const int shift = kVirtualBase - base_;
    shiftPositions(shift);
    estimated_ = false;
    return shift;
}

int Table::doResolvePositions(Positions p, int near)
{
    if (win_.isEmpty()) {
        base_ = 0;
        anchored_ = true;
        estimated_ = false;
        return 0;
    }
    const bool wasEstimated = estimated_;
    const auto inZone = [this](int i) { return i >= zoneLo_ && i <= zoneHi_; };
    int shift;
    if (atHead_) {
        shift = -base_;
    } else if (anchored_) {
        return 0;
    } else if (atTail_ && count_ >= 0) {
        shift = count_ - int(win_.size()) - base_;
    } else if (p == Positions::Estimated && estimated_ && inZone(pos_) && (near == noRow || inZone(near))) {
        return 0;
    } else if (p == Positions::Estimated && !estimated_) {
        estimatePositions();
        return 0;
    } else if (count_ >= 0 && nearerTheEnd(win_.first())) {
        shift = count_ - int(win_.size()) - countBeside(win_.last(), Rel::After) - base_;
    } else {
        shift = countBeside(win_.first(), Rel::Before) - base_;
    }
    shiftPositions(shift);
    anchored_ = true;
    estimated_ = false;
    if (atTail_)
        count_ = base_ + win_.size();
    return wasEstimated ? shift : 0;
}

int Table::windowIndexOf(qint64 rid) const
{
    const int k = pos_ - base_;
    if (k >= 0 && k < win_.size() && win_[k].rid == rid)
        return k;
    for (int j = 0; j < win_.size(); ++j)
        if (win_[j].rid == rid)
            return j;
    return -1;
}

// The cursor on the record found: bof and eof off, afterScroll, controls told.
void Table::stepOnto()
{
    bof_ = eof_ = win_.isEmpty();
    if (afterScroll)
        afterScroll(*this);
    notifyRecordChanged();
}

// Puts a posted row where the view's order puts it and the cursor on it; a row that has
// left the view leaves the cursor where it stood.
void Table::positionRow(const Row &row, int oldPos)
{
    const int shift = forgetEstimate();
    if (oldPos >= 0)
        oldPos += shift;
    int at = oldPos >= 0 ? oldPos : savedPos_;
    const int k = oldPos >= 0 ? windowIndexOf(row.rid) : -1;
    Entry old;
    if (k >= 0) {
        old = win_[k];
        win_.remove(k);
        at = base_ + k;
        if (count_ >= 0)
            --count_;
    }
    // Without a range, filter or link every row is in the view, and its place is known
    // from the values just written.
    Entry e = entryOf(row);
    if (hasViewConds() && !fetchEntry(row.rid, &e)) {
        if (win_.isEmpty()) {
            if (atHead_ && atTail_)
                pos_ = base_;
            else if (k >= 0)
                windowAt(entryParts(old));
            else
                reloadAround(nullptr, true);
            return;
        }
        if (!ensure(at))
            at = at < base_ ? base_ : base_ + int(win_.size()) - 1;
        pos_ = at;
        return;
    }
    if (count_ >= 0)
        ++count_;
    const auto it = std::upper_bound(win_.begin(), win_.end(), e,
                                     [this](const Entry &a, const Entry &b) { return compareEntries(a, b) < 0; });
    const int ip = int(it - win_.begin());
    if ((ip > 0 || atHead_) && (ip < win_.size() || atTail_)) {
        win_.insert(ip, e);
        pos_ = base_ + ip;
        trim(pos_);
    } else {
        windowAt(entryParts(e));
    }
}

// A deleted row leaves the window; the cursor goes to the row now in its place.
void Table::dropRow(qint64 rid)
{
    forgetEstimate();
    cache_.erase(rid);
    const int k = windowIndexOf(rid);
    if (k < 0) {
        bof_ = eof_ = win_.isEmpty();
        return;
    }
    const Entry gone = win_[k];
    win_.remove(k);
    if (count_ >= 0)
        --count_;
    if (win_.isEmpty()) {
        if (!(atHead_ && atTail_))
            windowAt(entryParts(gone));
        else
            pos_ = base_;
        bof_ = eof_ = win_.isEmpty();
        return;
    }
    pos_ = base_ + k;
    if (!ensure(pos_))
        pos_ = base_ + int(win_.size()) - 1;
    bof_ = eof_ = false;
}

// ---------------------------------------------------------------- rows

qint64 Table::currentRid()
{
    Row *r = currentRow();
    return r ? r->rid : 0;
}

void Table::clearCache() { cache_.clear(); }

void Table::invalidateFromDatabase()
{
    stale_ = true;
    clearCache();
    if (active()) {
        notifyDataSetChanged();
        notifyRecordChanged();
    }
}

// PostgreSQL: a print of every column of the row as the server holds it; a large one by a
// print of its own, so that a picture is not spelt out in text to be printed.
QString Table::rowPrintSql() const
{
    QStringList cols{QStringLiteral("\"__rid\"")};
    for (const FieldDef &f : def_->fields)
        cols << (isLargeType(f.type) ? QStringLiteral("md5(%1)").arg(q(f.name)) : q(f.name));
    return QStringLiteral("md5(CAST(ROW(%1) AS text))").arg(cols.join(QStringLiteral(", ")));
}

QString Table::dataColumns() const
{
    QStringList cols;
    for (const FieldDef &f : def_->fields)
        cols << (isLargeType(f.type) ? QStringLiteral("NULL") : q(f.name));
    return cols.join(QStringLiteral(", "));
}

Row Table::makeRow(QSqlQuery &qq, int firstCol)
{
    Row r;
    r.rid = qq.value(firstCol).toLongLong();
    const int n = def_->fields.size();
    r.values.resize(fields_.size());
    r.loaded = QBitArray(n, true);
    for (int i = 0; i < n; ++i) {
        if (isLargeType(def_->fields[i].type)) {
            r.loaded.clearBit(i);
            continue;
        }
        r.values[i] = fromSql(def_->fields[i].type, qq.value(firstCol + 1 + i));
    }
    return r;
}

// The columns read so far (see used_), each named by its place among them, so that they
// can stand beside the key columns of a statement.
const QString &Table::pageColumns()
{
    if (pageCols_.isEmpty()) {
        QStringList cols;
        pageFields_.clear();
        for (int i = 0; i < def_->fields.size(); ++i) {
            if (!used_.testBit(i))
                continue;
            cols << QStringLiteral("%1 AS \"__d%2\"").arg(q(def_->fields[i].name)).arg(pageFields_.size());
            pageFields_ << i;
        }
        if (cols.isEmpty())
            cols << QStringLiteral("NULL AS \"__d0\"");
        pageCols_ = cols.join(QStringLiteral(", "));
    }
    return pageCols_;
}

// A row of a page: the row id, then the page columns from firstCol on.
Row Table::pageRow(QSqlQuery &qq, int ridCol, int firstCol)
{
    Row r;
    r.rid = qq.value(ridCol).toLongLong();
    r.values.resize(fields_.size());
    r.loaded = QBitArray(def_->fields.size());
    for (int c = 0; c < pageFields_.size(); ++c) {
        const int i = pageFields_[c];
        r.loaded.setBit(i);
        r.values[i] = fromSql(def_->fields[i].type, qq.value(firstCol + c));
    }
    return r;
}

// A page on the server: one prepared statement whatever the number of rows, the row ids
// bound as one array.
void Table::fetchPageServer(const QVector<qint64> &ids)
{
    QSqlQuery &qq = db_->prepared(QStringLiteral("SELECT \"__rid\", %1 FROM %2 WHERE \"__rid\" = ANY(?::bigint[])")
                                      .arg(pageColumns(), q(def_->sqlName)));
    QStringList idText;
    idText.reserve(ids.size());
    for (const qint64 id : ids)
        idText << QString::number(id);
    qq.bindValue(0, QStringLiteral("{%1}").arg(idText.join(QLatin1Char(','))));
    db_->execRead(qq, def_->sqlName);
    while (qq.next()) {
        Row r = pageRow(qq, 0, 1);
        cache_[r.rid] = std::move(r);
    }
    qq.finish();
}

// A row of a page read by a statement of the SQLite library: the page columns from
// firstCol on.
Row Table::sqlitePageRow(sqlite3_stmt *st, qint64 rid, int firstCol)
{
    Row r;
    r.rid = rid;
    r.values.resize(fields_.size());
    r.loaded = QBitArray(def_->fields.size());
    QVariant *out = r.values.data();
    for (int c = 0; c < pageFields_.size(); ++c) {
        const int i = pageFields_[c];
        r.loaded.setBit(i);
        const int storage = sqlite3_column_type(st, firstCol + c);
        if (storage != SQLITE_NULL)
            out[i] = detail::sqliteValue(def_->fields[i].type, storage, st, firstCol + c);
    }
    return r;
}

void Table::sqliteFailed(sqlite3_stmt *st)
{
    const DbError e = db_->sqliteError(st, def_->sqlName);
    sqlite3_reset(st);
    throw e;
}

bool Table::fetchPageSqlite(const QVector<qint64> &ids)
{
    if (db_->dialect() != Dialect::SQLite)
        return false;
    if (pageSql_.isEmpty()) {
        const QString head = QStringLiteral("SELECT \"__rid\", %1 FROM %2 WHERE ").arg(pageColumns(), q(def_->sqlName));
        pageSql_ = head + QStringLiteral("\"__rid\" IN (%1)").arg(QStringLiteral("?,").repeated(kPage - 1) + QLatin1Char('?'));
        rangeSql_ = head + QStringLiteral("\"__rid\" BETWEEN ? AND ?");
    }
    for (int from = 0; from < ids.size(); from += kPage) {
        const int count = qMin<int>(kPage, ids.size() - from);
        const qint64 *want = ids.constData() + from;
        // Rows walked in the order they were written come as one range of row ids, read
        // in one pass; other pages are looked up by id.
        bool ascending = true;
        for (int k = 1; k < count && ascending; ++k)
            ascending = want[k] > want[k - 1];
        const bool range = ascending && want[count - 1] - want[0] < 2 * qint64(count);
        sqlite3_stmt *st = db_->sqliteStatement(range ? rangeSql_ : pageSql_);
        if (!st)
            return false;
        if (range) {
            sqlite3_bind_int64(st, 1, want[0]);
            sqlite3_bind_int64(st, 2, want[count - 1]);
        } else {
            for (int k = 0; k < kPage; ++k) // the unused places repeat the first id
                sqlite3_bind_int64(st, k + 1, want[k < count ? k : 0]);
        }
        int next = 0; // in a range, the next wanted id
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const qint64 rid = sqlite3_column_int64(st, 0);
            if (range) {
                while (next < count && want[next] < rid)
                    ++next;
                if (next == count || want[next] != rid)
                    continue;
            }
            cache_[rid] = sqlitePageRow(st, rid, 1);
        }
        if (rc != SQLITE_DONE)
            sqliteFailed(st);
        sqlite3_reset(st);
    }
    return true;
}

void Table::fetchAround(int i)
{
    const int end = base_ + int(win_.size());
    const auto cached = [&](int k) { return cache_.find(win_[k - base_].rid) != cache_.end(); };
    // Walking back, the rows after this one were read with the page before: the page then
    // reaches back from it, so that a walk either way reads a page for every page of rows.
    const bool back = i + 1 < end && cached(i + 1);
    if (cache_.size() > kCacheLimit)
        clearCache();
    int from = qMax(base_, i - 8);
    int to = qMin(end, from + kPage);
    if (back) {
        to = qMin(end, i + 9);
        from = qMax(base_, to - kPage);
    }
    QVector<qint64> ids;
    ids.reserve(to - from);
    for (int k = from; k < to; ++k)
        if (!cached(k))
            ids << win_[k - base_].rid;
    if (ids.isEmpty())
        return;
    ++pagesRead_;
    if (!fetchPageSqlite(ids))
        fetchPageServer(ids);
    // Rows deleted by another workstation since the window was read stand as blanks
    // until the next refresh.
    for (int k = from; k < to; ++k) {
        if (!cached(k)) {
            Row r;
            r.rid = win_[k - base_].rid;
            r.values.resize(fields_.size());
            r.loaded = QBitArray(def_->fields.size(), true);
            cache_[r.rid] = std::move(r);
        }
    }
}

Row *Table::doRow(int i)
{
    if (!ensure(i))
        return nullptr;
    const qint64 rid = win_[i - base_].rid;
    auto it = cache_.find(rid);
    if (it == cache_.end()) {
        fetchAround(i);
        it = cache_.find(rid);
        if (it == cache_.end())
            return nullptr;
    }
    if (it->second.values.size() < fields_.size())
        it->second.values.resize(fields_.size());
    return &it->second;
}

Row Table::fetchOne(qint64 rid, bool *found, QString *print)
{
    // On PostgreSQL a row another workstation changed and has not committed is refused as
    // locked; inside a transaction the row stays locked until it ends.
    const bool pg = db_->dialect() == Dialect::PostgreSQL;
    const QString lock = pg ? QStringLiteral(" FOR UPDATE NOWAIT") : QString();
    const QString printSql = pg ? QStringLiteral(", ") + rowPrintSql() : QString();
    QSqlQuery &qq = db_->prepared(QStringLiteral("SELECT \"__rid\", %1%4 FROM %2 WHERE \"__rid\" = ?%3")
                                      .arg(dataColumns(), q(def_->sqlName), lock, printSql));
    qq.bindValue(0, rid);
    db_->exec(qq, def_->sqlName);
    Row r;
    *found = qq.next();
    if (*found) {
        r = makeRow(qq, 0);
        if (print)
            *print = pg ? qq.value(1 + def_->fields.size()).toString() : QString();
    }
    qq.finish();
    return r;
}

// The rows fetched so far (a page or a few around the cursor) have the lookup read for
// them all at once: walking the view then costs a statement a page, not one a row.
void Table::doPrefetchLookup(LookupSource *source, const QVector<int> &keyIndexes, int fieldIndex)
{
    if (keyIndexes.size() != 1 || keyIndexes[0] >= dataFields_)
        return;
    const int k = keyIndexes[0];
    QVariantList keys;
    for (const auto &[rid, row] : cache_) {
        if (row.lookedUp.size() > fieldIndex && row.lookedUp.testBit(fieldIndex))
            continue;
        if (row.loaded.size() <= k || !row.loaded.testBit(k))
            continue;
        keys << row.values.value(k);
    }
    if (keys.size() > 1)
        db_->prefetchLookups(source, keys);
}

void Table::doLoadLarge(Row &row, int i)
{
    if (row.loaded.size() <= i || row.loaded.testBit(i))
        return;
    if (!isLargeType(def_->fields[i].type)) {
        // a column the pages did not bring yet
        markUsed(i);
        fillColumns(row, i);
        return;
    }
    row.loaded.setBit(i);
    if (row.rid == 0)
        return;
    const FieldDef &f = def_->fields[i];
    QSqlQuery &qq = db_->prepared(QStringLiteral("SELECT %1 FROM %2 WHERE \"__rid\" = ?").arg(q(f.name), q(def_->sqlName)));
    qq.bindValue(0, row.rid);
    db_->execRead(qq, def_->sqlName);
    if (qq.next())
        row.values[i] = fromSql(f.type, qq.value(0));
    qq.finish();
}

// Fills the columns missing from a row fetched before they were first read, and those of
// the other fetched rows that lack them, in one statement.
void Table::fillColumns(Row &row, int field)
{
    QStringList ids{QString::number(row.rid)};
    for (auto &[rid, r] : cache_) {
        if (ids.size() >= 256)
            break;
        if (rid != row.rid && &r != &row && r.loaded.size() > field && !r.loaded.testBit(field))
            ids << QString::number(rid);
    }
    QSqlQuery qq(db_->sql());
    qq.setForwardOnly(true);
    if (!qq.exec(QStringLiteral("SELECT \"__rid\", %1 FROM %2 WHERE \"__rid\" IN (%3)")
                     .arg(dataColumns(), q(def_->sqlName), ids.join(QLatin1Char(',')))))
        throw db_->toError(qq.lastError(), def_->sqlName);
    auto fill = [&](Row &target, QSqlQuery &src) {
        for (int f = 0; f < def_->fields.size(); ++f) {
            if (isLargeType(def_->fields[f].type) || target.loaded.testBit(f))
                continue;
            target.values[f] = fromSql(def_->fields[f].type, src.value(1 + f));
            target.loaded.setBit(f);
        }
    };
    bool found = false;
    while (qq.next()) {
        const qint64 rid = qq.value(0).toLongLong();
        if (rid == row.rid) {
            fill(row, qq);
            found = true;
        }
        auto it = cache_.find(rid);
        if (it != cache_.end() && &it->second != &row)
            fill(it->second, qq);
    }
    qq.finish();
    if (!found) {
        // deleted meanwhile: its unread columns stand blank
        for (int f = 0; f < def_->fields.size(); ++f)
            if (!isLargeType(def_->fields[f].type))
                row.loaded.setBit(f);
    }
}

} // namespace engine
