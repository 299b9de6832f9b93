/*
 * Implements the cursor and field layer shared by the table and query back ends. Field reads and
 * writes go through the owning DataSet's valueOf/setValueOf, which pick a row by state: the row
 * being calculated, the edit buffer, or the current fetched row. Navigation, editing and grid row
 * access each call doSync and then the virtual back end hooks, and report changes through signals
 * that disableControls/enableControls can hold back and release together. Editing copies the
 * current row into editBuf_, marks written data fields in dirty_, and post passes both to doPost.
 * Calculated and lookup values are computed lazily per row and reset whenever a data field
 * changes.
 */
#include "dataset.h"

#include "database.h"

#include <QHash>
#include <QVarLengthArray>

namespace engine {

// ---------------------------------------------------------------- Field

Field::Field(DataSet *ds, int index, const FieldDef &def, FieldKind kind)
    : ds_(ds), index_(index), def_(def), kind_(kind)
{
}

// Reads whatever row the dataset resolves for this index, so the same Field shows the edit buffer
// while editing and the calc row while onCalcFields runs.
QVariant Field::value() const { return ds_->valueOf(index_); }

bool Field::isNull() const
{
    const QVariant v = value();
    // An invalid QVariant (index out of range, dataset inactive, no row) and a typed null both
    // count as null.
    return !v.isValid() || v.isNull();
}

QString Field::asString() const { return valueToString(value()); }
double Field::asFloat() const { return valueToDouble(value()); }
// The double conversion truncates toward zero: a stored 2.9 gives 2 and -2.9 gives -2.
int Field::asInteger() const { return static_cast<int>(valueToDouble(value())); }
QDate Field::asDate() const { return valueToDate(value()); }
QTime Field::asTime() const { return valueToTime(value()); }
QDateTime Field::asDateTime() const { return valueToDateTime(value()); }

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return false;
    // Text is converted by coerce as if written to a Boolean field, rather than by
    // QVariant::toBool.
    if (v.typeId() == QMetaType::QString)
        return coerce(FieldType::Boolean, 0, v).toBool();
    return v.toBool();
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return QByteArray();
    // Strings come back as their UTF-8 bytes, not through QVariant's own byte conversion.
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

QString Field::displayText() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return QString();
    switch (def_.type) {
    case FieldType::Float:
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoInc: {
        // Without a display format, every '.' in the plain text becomes a comma, so 3.5 shows as
        // "3,5".
        if (!displayFormat.isEmpty())
            return formatNumber(valueToDouble(v), displayFormat);
        QString s = valueToString(v);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        return s;
    }
    case FieldType::Date:
        return valueToDate(v).toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::Time:
        return valueToTime(v).toString(QStringLiteral("HH:mm"));
    case FieldType::DateTime:
        return valueToDateTime(v).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    // Blob fields show a fixed label instead of their bytes.
    case FieldType::Blob:
        return QStringLiteral("(imagen)");
    default:
        return valueToString(v);
    }
}

void Field::setValue(const QVariant &v) { ds_->setValueOf(index_, v); }

// ---------------------------------------------------------------- DataSet

DataSet::DataSet(Database &db, QObject *parent) : QObject(parent), db_(&db) {}

// The dataset owns its Field objects; fields_ holds raw pointers deleted here and in
// defineDataFields.
DataSet::~DataSet() { qDeleteAll(fields_); }

void DataSet::defineDataFields(const QList<FieldDef> &defs)
{
    // Every existing field is deleted, lookup and calculated ones included, so those must be added
    // again afterwards, and Field references obtained earlier become invalid.
    qDeleteAll(fields_);
    fields_.clear();
    for (const FieldDef &d : defs)
        fields_.append(new Field(this, fields_.size(), d, FieldKind::Data));
    // Data fields take indexes 0 to dataFields_-1, and fields added later come after them; valueOf
    // and setValueOf split on this count.
    dataFields_ = fields_.size();
}

Field *DataSet::findField(const QString &name) const
{
    // The first case-insensitive match wins, so of two names differing only in case, the later
    // field cannot be found by name.
    for (Field *f : fields_)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

Field &DataSet::field(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw DbError(ErrorKind::Other,
                      QStringLiteral("%1: campo '%2' no encontrado").arg(objectName(), name), tableFileName());
    return *f;
}

Field &DataSet::addLookupField(const QString &name, FieldType type, int size, const QStringList &keyFields,
                               const QString &lookupTable, const QStringList &lookupKeyFields,
                               const QString &resultField)
{
    // The new field takes the next index after all existing fields; setValueOf refuses writes to
    // it outside onCalcFields because its index is at least dataFields_.
    Field *f = new Field(this, fields_.size(), FieldDef{name, type, size}, FieldKind::Lookup);
    f->keyFields = keyFields;
    f->lookupTable = lookupTable;
    f->lookupKeyFields = lookupKeyFields;
    f->lookupResultField = resultField;
    f->readOnly = true;
    fields_.append(f);
    return *f;
}

Field &DataSet::addCalcField(const QString &name, FieldType type, int size)
{
    Field *f = new Field(this, fields_.size(), FieldDef{name, type, size}, FieldKind::Calculated);
    f->readOnly = true;
    fields_.append(f);
    return *f;
}

void DataSet::checkActive() const
{
    if (state_ == State::Inactive)
        throw DbError(ErrorKind::Other, QStringLiteral("%1: el conjunto de datos está cerrado").arg(objectName()),
                      tableFileName());
}

void DataSet::requireEditable() const
{
    if (readOnly())
        throw DbError(ErrorKind::Other, QStringLiteral("%1: el conjunto de datos es de sólo lectura").arg(objectName()),
                      tableFileName());
}

void DataSet::notifyDataSetChanged()
{
    // While controls are disabled, the signal is dropped and only remembered; the notify methods
    // and setValueOf all share this one flag.
    if (disabled_ > 0) {
        pendingChange_ = true;
        return;
    }
    emit dataSetChanged();
}

void DataSet::notifyRecordChanged()
{
    if (disabled_ > 0) {
        pendingChange_ = true;
        return;
    }
    emit recordChanged();
}

void DataSet::notifyState()
{
    if (disabled_ > 0) {
        pendingChange_ = true;
        return;
    }
    emit stateChanged();
}

void DataSet::disableControls() { ++disabled_; }

void DataSet::enableControls()
{
    // An enable without a matching disable is ignored, so the counter cannot go negative.
    if (disabled_ == 0)
        return;
    // Only the outermost enable releases anything, and then all three signals fire once whichever
    // kind was held back; a held fieldChanged is not replayed with its index.
    if (--disabled_ == 0 && pendingChange_) {
        pendingChange_ = false;
        emit stateChanged();
        emit dataSetChanged();
        emit recordChanged();
    }
}

// ---- open / close

void DataSet::open()
{
    if (active())
        return;
    doOpen();
    state_ = State::Browse;
    // The cursor starts at the back end's first position with bof set; when no row stands there,
    // eof is set too, so an empty view opens with both flags true.
    pos_ = doFirstPos();
    bof_ = true;
    eof_ = !doHasRow(pos_);
    modified_ = false;
    // afterOpen runs before any signal, so controls are not yet told of the open while it runs.
    if (afterOpen)
        afterOpen(*this);
    notifyState();
    notifyDataSetChanged();
    notifyRecordChanged();
}

void DataSet::close()
{
    if (!active())
        return;
    // beforeClose runs while still active; a pending edit is discarded by cancel, not posted.
    if (beforeClose)
        beforeClose(*this);
    if (editing())
        cancel();
    doClose();
    state_ = State::Inactive;
    pos_ = 0;
    bof_ = eof_ = true;
    if (afterClose)
        afterClose(*this);
    notifyState();
    notifyDataSetChanged();
    notifyRecordChanged();
}

// ---- cursor

bool DataSet::bof()
{
    if (!active())
        return true;
    // Syncing first makes a detail whose master moved report the flags of its refreshed rows.
    doSync();
    return bof_;
}

bool DataSet::eof()
{
    if (!active())
        return true;
    doSync();
    return eof_;
}

bool DataSet::isEmpty()
{
    if (!active())
        return true;
    // A record being inserted makes the view non-empty even when no row is stored.
    if (state_ == State::Insert)
        return false;
    doSync();
    return doEmpty();
}

int DataSet::resolvePositions(Positions p, int near)
{
    // positionsShifted is emitted only when the back end reports a nonzero move.
    const int moved = doResolvePositions(p, near);
    if (moved != 0)
        emit positionsShifted(moved);
    return moved;
}

// Resolves the positions for reading or moving to position i as the caller numbers it;
// gives back how far i moved: an estimated position given out moves with its row, an
// exact one names the same place.
int DataSet::givenOutShift(Positions p, int i)
{
    const int moved = resolvePositions(p, i);
    // For example, if a grid held estimated position 50 and resolving moves positions by +3, the
    // row it meant is now at 53, so 3 is returned.
    return p == Positions::Estimated ? moved : 0;
}

int DataSet::recordCount()
{
    if (!active())
        return 0;
    doSync();
    resolvePositions(Positions::Exact);
    return doRowCount();
}

int DataSet::recNo(Positions p)
{
    if (!active())
        return -1;
    doSync();
    // An empty view gives -1 even though pos_ may still hold 0.
    if (doEmpty())
        return -1;
    resolvePositions(p);
    return pos_;
}

void DataSet::setRecNo(int i, Positions p)
{
    checkActive();
    // A pending edit is posted or cancelled first, so positions change only in Browse.
    checkBrowseMode();
    doSync();
    i += givenOutShift(p, i);
    const int n = doRowCount();
    if (n == 0)
        return;
    // With 10 rows, setRecNo(15) lands on 9 and setRecNo(-3) on 0; an empty view leaves the cursor
    // alone and fires nothing.
    pos_ = qBound(0, i, n - 1);
    bof_ = eof_ = false;
    if (afterScroll)
        afterScroll(*this);
    notifyRecordChanged();
}

void DataSet::first()
{
    checkActive();
    checkBrowseMode();
    doSync();
    pos_ = doFirstPos();
    bof_ = true;
    eof_ = !doHasRow(pos_);
    if (afterScroll)
        afterScroll(*this);
    notifyRecordChanged();
}

void DataSet::last()
{
    checkActive();
    checkBrowseMode();
    doSync();
    pos_ = doLastPos();
    // eof is set at once, so a following next() does not move; bof is true only for an empty view.
    eof_ = true;
    bof_ = doEmpty();
    if (afterScroll)
        afterScroll(*this);
    notifyRecordChanged();
}

void DataSet::next() { moveBy(1); }
void DataSet::prior() { moveBy(-1); }

int DataSet::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    doSync();
    if (doEmpty()) {
        bof_ = eof_ = true;
        return 0;
    }
    int moved = 0;
    // A move only happens while not pinned at the end it heads for; distance 0, next() at eof and
    // prior() at bof return 0 without afterScroll.
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        bof_ = eof_ = false;
        const int target = pos_ + distance;
        // Overshoot clamps and sets the flag: at position 8 of 10, moveBy(5) finds no row at 13,
        // moves to 9, sets eof and returns 1.
        if (distance > 0 && !doHasRow(target)) {
            // past the end
            const int last = doLastPos();
            moved = last - pos_;
            pos_ = last;
            eof_ = true;
        } else if (distance < 0 && !doHasRow(target)) {
            const int first = doFirstPos();
            moved = first - pos_;
            pos_ = first;
            bof_ = true;
        } else {
            moved = distance;
            pos_ = target;
        }
        if (afterScroll)
            afterScroll(*this);
        // afterScroll runs on every attempted move, recordChanged only when the position really
        // changed.
        if (moved != 0)
            notifyRecordChanged();
    }
    return moved;
}

Row *DataSet::currentRow()
{
    doSync();
    // A negative position is reset to 0, and a position with no row in a non-empty view falls back
    // to the last row; nullptr comes back only for an empty view.
    if (pos_ < 0)
        pos_ = 0;
    if (Row *r = doRow(pos_))
        return r;
    if (doEmpty())
        return nullptr;
    pos_ = doLastPos();
    return doRow(pos_);
}

void DataSet::checkBrowseMode()
{
    if (!editing())
        return;
    // post can throw through its error handler, so moving away from a modified record may fail and
    // leave it in edit.
    if (modified_)
        post();
    else
        cancel();
}

void DataSet::refresh()
{
    checkActive();
    checkBrowseMode();
    // Nothing is re-read here; the signals only make controls fetch again.
    notifyDataSetChanged();
    notifyRecordChanged();
}

// ---- values

QVariant DataSet::valueOf(int i)
{
    if (i < 0 || i >= fields_.size())
        return QVariant();
    Row *row;
    // Row chosen in this order: the row being calculated, then the edit buffer, then nothing when
    // inactive, else the current row.
    if (state_ == State::CalcFields && calcRow_)
        row = calcRow_;
    else if (editing())
        row = &editBuf_;
    else if (state_ == State::Inactive)
        return QVariant();
    else
        row = currentRow();
    if (!row)
        return QVariant();
    if (i < dataFields_) {
        // A data field whose loaded bit is clear is fetched on first read; a loaded array shorter
        // than the index means the value is already present.
        if (row->loaded.size() > i && !row->loaded.testBit(i))
            doLoadLarge(*row, i);
        return row->values.value(i);
    }
    // onCalcFields is skipped when already inside it, so reading a calculated field from the
    // handler does not recurse; lookups are then resolved one field at a time.
    if (!row->calcDone && state_ != State::CalcFields)
        computeCalc(*row);
    if (fields_[i]->kind() == FieldKind::Lookup)
        ensureLookup(*row, i);
    return row->values.value(i);
}

void DataSet::setValueOf(int i, const QVariant &v)
{
    if (i < 0 || i >= fields_.size())
        return;
    Field &f = *fields_[i];
    // Inside onCalcFields, writes go to the row being computed, for any field kind, without
    // marking modified or dirty; a lookup written here is flagged so ensureLookup keeps the
    // handler's value.
    if (state_ == State::CalcFields && calcRow_) {
        if (calcRow_->values.size() <= i)
            calcRow_->values.resize(fields_.size());
        calcRow_->values[i] = coerce(f.def(), v);
        if (f.kind() == FieldKind::Lookup) { // the handler's value stands
            if (calcRow_->lookedUp.size() < fields_.size())
                calcRow_->lookedUp.resize(fields_.size());
            calcRow_->lookedUp.setBit(i);
        }
        return;
    }
    if (!editing())
        throw DbError(ErrorKind::Other,
                      QStringLiteral("%1: el registro no está en edición").arg(objectName()), tableFileName());
    if (i >= dataFields_)
        throw DbError(ErrorKind::Other,
                      QStringLiteral("%1: el campo '%2' no se puede modificar").arg(objectName(), f.name()),
                      tableFileName());
    editBuf_.values[i] = coerce(f.def(), v);
    // Marking a large field loaded stops a later read from fetching over the value just written.
    if (editBuf_.loaded.size() > i)
        editBuf_.loaded.setBit(i);
    dirty_.setBit(i);
    modified_ = true;
    // Any data change resets calculated and lookup results and reruns onCalcFields at once;
    // lookups stay lazy until read.
    invalidateCalc(editBuf_);
    if (fields_.size() > dataFields_)
        computeCalc(editBuf_);
    // While controls are disabled, the field index is lost and only pendingChange_ records that
    // something changed.
    if (disabled_ == 0)
        emit fieldChanged(i);
    else
        pendingChange_ = true;
}

void DataSet::invalidateCalc(Row &row)
{
    row.calcDone = false;
    // fill keeps the array's size and clears every lookup flag.
    row.lookedUp.fill(false);
}

void DataSet::ensureLookup(Row &row, int i)
{
    if (row.lookedUp.size() > i && row.lookedUp.testBit(i))
        return;
    Field &f = *fields_[i];
    // The cached resolution is reused only while the definition and field count match those it
    // came from; adding fields or reindexField (which resets the count to -1) forces key positions
    // to be worked out again.
    if (!f.lookupSource_ || f.resolvedFieldCount_ != fields_.size() || f.resolvedTable_ != f.lookupTable
        || f.resolvedResult_ != f.lookupResultField || f.resolvedKeys_ != f.keyFields
        || f.resolvedLookupKeys_ != f.lookupKeyFields) {
        f.lookupSource_ = db_->lookupSource(f.lookupTable, f.lookupKeyFields, QStringList{f.lookupResultField});
        f.resolvedTable_ = f.lookupTable;
        f.resolvedResult_ = f.lookupResultField;
        f.resolvedKeys_ = f.keyFields;
        f.resolvedLookupKeys_ = f.lookupKeyFields;
        f.keyIndexes_.clear();
        for (const QString &k : f.keyFields)
            if (Field *kf = findField(k)) // a key field the dataset lacks is left out
                f.keyIndexes_.append(kf->index());
        f.resolvedFieldCount_ = fields_.size();
    }
    if (row.values.size() < fields_.size())
        row.values.resize(fields_.size());
    if (row.lookedUp.size() < fields_.size())
        row.lookedUp.resize(fields_.size());
    QVarLengthArray<QVariant, 4> keys;
    // A large key field is fetched first, and a key that is an earlier lookup field is resolved
    // first; only earlier ones, so lookups chained on each other cannot loop.
    for (const int ki : std::as_const(f.keyIndexes_)) {
        if (ki < dataFields_ && row.loaded.size() > ki && !row.loaded.testBit(ki))
            doLoadLarge(row, ki);
        else if (ki < i && fields_[ki]->kind() == FieldKind::Lookup) // an earlier lookup as key
            ensureLookup(row, ki);
        keys.append(row.values.value(ki));
    }
    // On a cache miss the back end may prefetch this lookup for other rows before the single-row
    // read; the first result column becomes the value, and an empty list gives an invalid QVariant
    // to coerce.
    if (!db_->lookupCached(f.lookupSource_, keys.constData(), int(keys.size())))
        doPrefetchLookup(f.lookupSource_, f.keyIndexes_, i);
    const QVariantList &found = db_->lookupRow(f.lookupSource_, keys.constData(), int(keys.size()));
    row.values[i] = coerce(f.def(), found.value(0));
    row.lookedUp.setBit(i);
}

// Runs onCalcFields for the row; lookup fields are computed when read.
void DataSet::computeCalc(Row &row)
{
    if (row.values.size() < fields_.size())
        row.values.resize(fields_.size());
    // calcDone is set before the handler runs, so reads of the same row through rowValue during it
    // do not start it again.
    row.calcDone = true;
    if (!onCalcFields)
        return;
    // State and calc row are restored even when the handler throws, so nested calculations return
    // to the caller's state.
    const State saved = state_;
    Row *savedRow = calcRow_;
    state_ = State::CalcFields;
    calcRow_ = &row;
    try {
        onCalcFields(*this);
    } catch (...) {
        state_ = saved;
        calcRow_ = savedRow;
        throw;
    }
    state_ = saved;
    calcRow_ = savedRow;
}

int DataSet::rowCount(Positions p)
{
    if (!active())
        return 0;
    doSync();
    resolvePositions(p);
    return doRowCount();
}

QVariant DataSet::rowValue(int row, int i, Positions p)
{
    if (!active() || i < 0 || i >= fields_.size())
        return QVariant();
    doSync();
    row += givenOutShift(p, row);
    // The record being edited is read through the edit buffer so grids show unsaved changes; an
    // inserted record has no row number, so Insert reads stored rows.
    if (state_ == State::Edit && row == pos_)
        return valueOf(i);
    Row *r = doRow(row);
    if (!r)
        return QVariant();
    if (i < dataFields_) {
        if (r->loaded.size() > i && !r->loaded.testBit(i))
            doLoadLarge(*r, i);
        return r->values.value(i);
    }
    if (!r->calcDone)
        computeCalc(*r);
    if (fields_[i]->kind() == FieldKind::Lookup)
        ensureLookup(*r, i);
    return r->values.value(i);
}

QString DataSet::rowDisplayText(int row, int i, Positions p)
{
    if (!active() || i < 0 || i >= fields_.size())
        return QString();
    doSync();
    row += givenOutShift(p, row);
    if (state_ == State::Edit && row == pos_)
        return fields_[i]->displayText();
    // Show through the field's own formatting by standing in the row for a moment.
    Row *r = doRow(row);
    if (!r)
        return QString();
    const State saved = state_;
    Row *savedRow = calcRow_;
    // Calculation must come before the state switch, since valueOf skips onCalcFields while in
    // CalcFields.
    if (i >= dataFields_ && !r->calcDone)
        computeCalc(*r);
    // Posing as the calc row makes displayText's valueOf read this row instead of the cursor's.
    state_ = State::CalcFields;
    calcRow_ = r;
    QString s;
    try {
        s = fields_[i]->displayText();
    } catch (...) {
        state_ = saved;
        calcRow_ = savedRow;
        throw;
    }
    state_ = saved;
    calcRow_ = savedRow;
    return s;
}

// ---- editing

void DataSet::withHandler(const ErrorHandler &handler, const std::function<void()> &op)
{
    for (int attempt = 0;; ++attempt) {
        try {
            op();
            return;
        } catch (const DbError &e) {
            const ErrorAction a = handler ? handler(*this, e) : ErrorAction::Fail;
            // Retry reruns op only while attempt is below maxRetries, so op runs at most 1001
            // times; Fail, no handler, or retries used up rethrow the DbError, and other
            // exceptions pass through untouched.
            if (a == ErrorAction::Retry && attempt < maxRetries)
                continue;
            if (a == ErrorAction::Abort)
                throw Abort();
            throw;
        }
    }
}

void DataSet::doLoadLarge(Row &row, int i)
{
    // The default only marks the field loaded, keeping whatever value the row already holds.
    if (row.loaded.size() > i)
        row.loaded.setBit(i);
}

// These defaults do nothing; the default readOnly() of true makes requireEditable stop edit,
// insert and remove before they are reached.
void DataSet::doEditRow(Row &) {}
void DataSet::doPost(Row &, bool, const QBitArray &) {}
void DataSet::doRemove(Row &) {}

void DataSet::edit()
{
    checkActive();
    requireEditable();
    if (editing())
        return;
    doSync();
    // Editing an empty view starts an insert instead.
    if (doEmpty()) {
        append();
        return;
    }
    if (beforeEdit)
        beforeEdit(*this);
    Row *r = currentRow();
    // The back end works on a copy, so if doEditRow fails the stored row and state stay unchanged.
    Row fresh = *r;
    withHandler(onEditError, [&] { doEditRow(fresh); });
    editBuf_ = fresh;
    if (editBuf_.values.size() < fields_.size())
        editBuf_.values.resize(fields_.size());
    // Sized for every field, but only data field bits are ever set, since setValueOf refuses the
    // rest.
    dirty_ = QBitArray(fields_.size());
    state_ = State::Edit;
    modified_ = false;
    try {
        invalidateCalc(editBuf_);
        if (fields_.size() > dataFields_)
            computeCalc(editBuf_);
        if (afterEdit)
            afterEdit(*this);
    } catch (...) {
        // the record is not left locked and half in edit
        cancel();
        throw;
    }
    notifyState();
    notifyRecordChanged();
}

void DataSet::append() { insert(); }

void DataSet::insert()
{
    checkActive();
    requireEditable();
    checkBrowseMode();
    doSync();
    if (beforeInsert)
        beforeInsert(*this);
    // savedPos_ lets cancel return the cursor where it was.
    savedPos_ = pos_;
    editBuf_ = Row();
    editBuf_.values.resize(fields_.size());
    // Every data field counts as loaded, so nothing is fetched for the new record.
    editBuf_.loaded = QBitArray(dataFields_, true);
    dirty_ = QBitArray(fields_.size());
    state_ = State::Insert;
    // Defaults from the back end and onNewRecord set dirty bits and modified_; resetting modified_
    // below makes a record holding only defaults count as unmodified, so checkBrowseMode cancels
    // it, while the dirty bits stay for a post.
    doInitNewRecord(editBuf_);
    if (onNewRecord)
        onNewRecord(*this);
    invalidateCalc(editBuf_);
    if (fields_.size() > dataFields_)
        computeCalc(editBuf_);
    modified_ = false;
    if (afterInsert)
        afterInsert(*this);
    notifyState();
    notifyRecordChanged();
}

void DataSet::post()
{
    checkActive();
    if (!editing())
        return;
    if (beforePost)
        beforePost(*this);
    // Taken before the state changes, as doPost needs to know whether to insert or update.
    const bool inserting = state_ == State::Insert;
    // If doPost fails, the state and buffer are left intact, so the record can be corrected and
    // posted again.
    withHandler(onPostError, [&] { doPost(editBuf_, inserting, dirty_); });
    state_ = State::Browse;
    modified_ = false;
    // a record posted outside the range or filter may leave the view empty
    bof_ = eof_ = doEmpty();
    if (afterPost)
        afterPost(*this);
    notifyState();
    notifyDataSetChanged();
    notifyRecordChanged();
}

void DataSet::cancel()
{
    if (!editing())
        return;
    if (beforeCancel)
        beforeCancel(*this);
    // An edited record is released to the back end; an insert only puts the cursor back.
    if (state_ == State::Edit)
        doUnlock();
    else
        pos_ = savedPos_;
    state_ = State::Browse;
    modified_ = false;
    editBuf_ = Row();
    if (afterCancel)
        afterCancel(*this);
    notifyState();
    notifyRecordChanged();
}

void DataSet::remove()
{
    checkActive();
    requireEditable();
    // Deleting an unsaved insert just cancels it.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    doSync();
    if (doEmpty())
        throw DbError(ErrorKind::Other,
                      QStringLiteral("No se puede realizar esta operación en un conjunto de datos vacío"),
                      tableFileName());
    if (beforeDelete)
        beforeDelete(*this);
    Row *r = currentRow();
    Row copy = *r;
    // The back end gets a copy; pos_ is not moved here, and currentRow later clamps it if the
    // deleted row was last.
    withHandler(onDeleteError, [&] { doRemove(copy); });
    state_ = State::Browse;
    modified_ = false;
    editBuf_ = Row();
    if (afterDelete)
        afterDelete(*this);
    notifyState();
    notifyDataSetChanged();
    notifyRecordChanged();
}

} // namespace engine
