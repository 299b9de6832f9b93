#pragma once
// Rows of a fixture written in bulk on either engine: held a few thousand at a time and
// sent through engine::insertRows (values coerced to their fields, name sort keys and
// counters filled as the program fills them). Run it inside a transaction.

#include "engine/bulk.h"

#include <QStringList>
#include <QVariantList>

class Lote {
public:
    Lote(engine::Database &db, const QString &table, const QStringList &fields, int size = 4000)
        : db_(db), table_(table), fields_(fields), size_(size)
    {
    }
    void add(const QVariantList &row)
    {
        held_ << row;
        if (held_.size() >= size_)
            flush();
    }
    // Writes what is still held; the rows written in all.
    qint64 finish()
    {
        flush();
        return written_;
    }

private:
    void flush()
    {
        if (!held_.isEmpty())
            written_ += engine::insertRows(db_, table_, fields_, held_);
        held_.clear();
    }
    engine::Database &db_;
    QString table_;
    QStringList fields_;
    int size_;
    QList<QVariantList> held_;
    qint64 written_ = 0;
};
