#pragma once
// Files that carry personal data (names, addresses, bank accounts): readable and writable
// by their owner only, and their failures told in Spanish.

#include <QFileDevice>
#include <QString>

class QSaveFile;

namespace platform {

// From now on every file and folder this program creates is its owner's alone from its
// first byte: the system's default mode for a new file gives nothing to the group or the
// others, also for the files that libraries make on their own (the database's journals,
// work copies, temporary files). Each program calls it first thing at its start.
void makeFilesPrivate();

// Leaves a file being written (a QFile or QSaveFile, open) to its owner only. False when
// the system refused.
bool ownerOnly(QFileDevice &file);

// Opens a file to be written anew (`mode` for writing) so that it is its owner's alone from
// its first byte: the new file takes the mode of the one it replaces, so a file that others
// could read is left to its owner first. False when it cannot: the file is not open, or it
// is open but its mode could not be narrowed (a file system without owners' modes).
bool openPrivately(QSaveFile &file, QIODevice::OpenMode mode = QIODevice::WriteOnly);

// Why the file at `path` cannot be created or written, in Spanish, from what the folder
// is and what the system said ("no existe la carpeta /datos", "no tiene permiso para
// escribir en la carpeta /datos"...). The system's own text goes to the log. Empty
// `file` error: only the path is looked at.
QString fileFailure(const QString &path, const QFileDevice *file = nullptr);

} // namespace platform
