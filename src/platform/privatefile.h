#pragma once
// Files that carry personal data (names, addresses, bank accounts): readable and writable
// by their owner only, and their failures told in Spanish.

#include <QFileDevice>
#include <QString>

namespace platform {

// Leaves a file being written (a QFile or QSaveFile, open) to its owner only. False when
// the system refused.
bool ownerOnly(QFileDevice &file);

// Why the file at `path` cannot be created or written, in Spanish, from what the folder
// is and what the system said ("no existe la carpeta /datos", "no tiene permiso para
// escribir en la carpeta /datos"...). The system's own text goes to the log. Empty
// `file` error: only the path is looked at.
QString fileFailure(const QString &path, const QFileDevice *file = nullptr);

} // namespace platform
