#pragma once
// Filling a document template with the rows of a mail merge: a ".docx" with MERGEFIELD
// fields or an ".odt" with database fields. The letters hold one copy of the template's
// body per row, each on a page of its own.

#include <QList>
#include <QString>
#include <QStringList>

namespace comms {

// Raises MailMergeError when the template is of a kind the merge cannot fill.
void checkTemplate(const QString &path);
// Writes the letters to outPath (a new file). Field names compare without regard to case;
// a field with no column is left empty. Raises MailMergeError.
void fillTemplate(const QString &templatePath, const QStringList &columns, const QList<QStringList> &rows,
                  const QString &outPath);

} // namespace comms
