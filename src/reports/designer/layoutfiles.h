#pragma once
// Where the designer saves: only into the report folder, under a bare file name.

#include <QString>

namespace reports::designer {

// The file a typed layout name stands for in `folder`: ".qr2" added when the name has no
// extension, an existing file whose name differs only in letter case taken as the same
// file. Empty, with a message in *error, for an empty name or one with a folder part.
QString layoutTarget(const QString &folder, const QString &typed, QString *error = nullptr);

} // namespace reports::designer
