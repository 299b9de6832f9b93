#pragma once
// The entries of a zip file (the documents of word processors are zip files), read whole
// and written anew.

#include <QByteArray>
#include <QList>
#include <QString>

namespace comms {

struct ZipEntry {
    QString name;
    QByteArray data;
    bool stored = false; // written without compression
};

// The entries in their order; false with *error set when the file is not a readable zip.
bool readZip(const QString &path, QList<ZipEntry> *entries, QString *error);
// Writes the entries in their order into a new file at path (replacing nothing: the caller
// chooses a free name); false with *error set, and no file left behind, on failure.
bool writeZip(const QString &path, const QList<ZipEntry> &entries, QString *error);

} // namespace comms
