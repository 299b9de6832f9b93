/*
 * Builds a row of eight auto-raised tool buttons whose places in buttons_ match the Button enum,
 * so each click calls run() with its own value. setDataSet links the dataset's record, dataset and
 * state signals to updateButtons, which enables the moves by the estimated row position. run asks
 * the optional beforeAction_ check, performs the move, shows database errors, then refreshes the
 * buttons and emits clicked. mark and gotoMark keep one saved position: a table's primary-key
 * values, with the row number as the other way back.
 */
#include "dbnavigator.h"

#include "asker.h"

#include "engine/dataset.h"
#include "engine/table.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace controls {

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);
    struct Def {
        const char *name;
        QString glyph;
        QString hint;
    };
    // The order of defs must follow the Button enum, because the loop index i is cast to Button
    // both for buttons_ lookups and in each click handler.
    const QList<Def> defs = {
        {"first", QStringLiteral("|\u25C0"), QStringLiteral("Ir al principio")},
        {"priorPage", QStringLiteral("\u25C0\u25C0"), QStringLiteral("Retroceder una página")},
        {"prior", QStringLiteral("\u25C0"), QStringLiteral("Anterior")},
        {"next", QStringLiteral("\u25B6"), QStringLiteral("Siguiente")},
        {"nextPage", QStringLiteral("\u25B6\u25B6"), QStringLiteral("Avanzar una página")},
        {"last", QStringLiteral("\u25B6|"), QStringLiteral("Ir al final")},
        {"savePosition", QStringLiteral("\u2691"), QStringLiteral("Marcar posición")},
        {"gotoPosition", QStringLiteral("\u21B5"), QStringLiteral("Ir a marca")},
    };
    for (int i = 0; i < defs.size(); ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(defs[i].name));
        b->setText(defs[i].glyph);
        b->setToolTip(defs[i].hint);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
        lay->addWidget(b);
        buttons_ << b;
        // i is captured by value, so each lambda keeps its own button's index.
        connect(b, &QToolButton::clicked, this, [this, i] { run(static_cast<Button>(i)); });
    }
    lay->addStretch(1);
    // No dataset is set yet, so every button starts disabled; the page tooltips do not name
    // pageSize_ yet, so updateButtons also rewrites them through setPageSize.
    updateButtons();
}

DBNavigator::DBNavigator(const QString &objectName, QWidget *parent) : DBNavigator(parent)
{
    setObjectName(objectName);
}

void DBNavigator::setDataSet(engine::DataSet *ds)
{
    // The old dataset's connections go first so it no longer drives this navigator, and the mark
    // is dropped because it belongs to that dataset.
    for (const auto &c : connections_)
        disconnect(c);
    connections_.clear();
    ds_ = ds;
    hasMark_ = false;
    if (ds) {
        connections_ << connect(ds, &engine::DataSet::recordChanged, this, &DBNavigator::updateButtons);
        connections_ << connect(ds, &engine::DataSet::dataSetChanged, this, &DBNavigator::updateButtons);
        connections_ << connect(ds, &engine::DataSet::stateChanged, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

void DBNavigator::setPageSize(int rows)
{
    // At least one row, e.g. setPageSize(0) gives 1, so a page move always moves.
    pageSize_ = qMax(1, rows);
    buttons_[PriorPage]->setToolTip(QStringLiteral("Retroceder %1 registros").arg(pageSize_));
    buttons_[NextPage]->setToolTip(QStringLiteral("Avanzar %1 registros").arg(pageSize_));
}

void DBNavigator::setVisibleButtons(const QList<Button> &buttons)
{
    // A button missing from the list is only hidden; run() still performs its action.
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setVisible(buttons.contains(static_cast<Button>(i)));
}

void DBNavigator::updateButtons()
{
    bool active = false, atStart = true, atEnd = true;
    // ds_ is a QPointer, so a destroyed dataset reads as null and leaves every button disabled.
    if (ds_ && ds_->active()) {
        // active is set before the reads, so if one throws the dataset still counts as active with
        // both ends true: the moves are disabled and only the mark buttons can be enabled.
        try {
            active = true;
            // estimated positions are never those of the first or the last row
            const int n = ds_->rowCount(engine::Positions::Estimated);
            const int r = ds_->recNo(engine::Positions::Estimated);
            const bool inserting = ds_->state() == engine::State::Insert;
            // Example: n = 5, r = 0, browsing gives atStart true and atEnd false, so First,
            // PriorPage and Prior are disabled; while inserting both stay false unless n is 0,
            // which disables every move.
            atStart = n == 0 || (r <= 0 && !inserting);
            atEnd = n == 0 || (r >= n - 1 && !inserting);
        } catch (const std::exception &) {
        }
    }
    buttons_[First]->setEnabled(active && !atStart);
    buttons_[PriorPage]->setEnabled(active && !atStart);
    buttons_[Prior]->setEnabled(active && !atStart);
    buttons_[Next]->setEnabled(active && !atEnd);
    buttons_[NextPage]->setEnabled(active && !atEnd);
    buttons_[Last]->setEnabled(active && !atEnd);
    buttons_[SavePosition]->setEnabled(active);
    buttons_[GotoPosition]->setEnabled(active && hasMark_);
    // Rewrites the page tooltips when they do not name the current page size, as with the initial
    // hints.
    if (!buttons_[PriorPage]->toolTip().contains(QString::number(pageSize_)))
        setPageSize(pageSize_);
}

void DBNavigator::run(Button b)
{
    if (!ds_ || !ds_->active())
        return;
    // A refusal refreshes the buttons but emits no clicked.
    if (beforeAction_ && !beforeAction_(b)) {
        updateButtons();
        return;
    }
    // engine::Abort is swallowed silently and DbError is shown in a critical message; both then
    // fall through to updateButtons and clicked.
    try {
        switch (b) {
        case First:
            ds_->first();
            break;
        case PriorPage:
            ds_->moveBy(-pageSize_);
            break;
        case Prior:
            ds_->prior();
            break;
        case Next:
            ds_->next();
            break;
        case NextPage:
            ds_->moveBy(pageSize_);
            break;
        case Last:
            ds_->last();
            break;
        case SavePosition:
            mark();
            break;
        case GotoPosition:
            gotoMark();
            break;
        }
    } catch (const engine::Abort &) {
    } catch (const engine::DbError &e) {
        Asker::instance().tell(e.message(), QStringLiteral("Error"), Icon::Critical);
    }
    updateButtons();
    emit clicked(b);
}

void DBNavigator::mark()
{
    markFields_.clear();
    markValues_.clear();
    // The row is read without the Estimated argument; a negative row leaves no mark.
    markRow_ = ds_->recNo();
    hasMark_ = markRow_ >= 0;
    // A table's record is found again by its key, wherever the order has put it since.
    if (auto *t = qobject_cast<engine::Table *>(ds_.data())) {
        // For a table, each primary-key field name and its current value are stored in key order;
        // other datasets keep only the row.
        for (const QString &k : t->def().primaryKey) {
            markFields_ << k;
            markValues_ << t->field(k).value();
        }
    }
}

void DBNavigator::gotoMark()
{
    if (!hasMark_)
        return;
    // A table with a stored key is searched by its values; a table without a primary key, or any
    // other dataset, goes back to the saved row number.
    if (auto *t = qobject_cast<engine::Table *>(ds_.data()); t && !markFields_.isEmpty()) {
        t->locate(markFields_, markValues_);
        return;
    }
    ds_->setRecNo(markRow_);
}

} // namespace controls
