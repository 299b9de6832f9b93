#pragma once
// Which members get a letter: a list of conditions on the member table's fields, all to
// hold, each a field, an operator and a value read by the field's type. They become the
// engine's typed filters; nothing typed goes into SQL.

#include "engine/filter.h"
#include "engine/schema.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace engine {
class Table;
}

namespace comms {

class MailMerge;

struct MergeCondition {
    QString field;
    QString op; // one of conditionOperators()
    QString value;
};

// "=", "≠", "<", "≤", ">", "≥", "empieza por", "vacío", "no vacío"
QStringList conditionOperators();
// The fields a condition may name: text, whole numbers, flags, numbers and dates, sorted.
QStringList conditionFields(const engine::TableDef &def);
// The conditions the dialog starts with: members not marked "N" in Activo.
QList<MergeCondition> defaultConditions();
// The filter of all conditions; a value that does not read as its field's type, an unknown
// field or operator raise engine::DbError with a Spanish message naming it.
engine::Filter conditionsFilter(const engine::TableDef &def, const QList<MergeCondition> &conditions);

// Fills the merge with the selected members: nombre, direccion, cp, poblacion, provincia and
// the centre's name. Returns the number of members.
int fillLetters(engine::Table &alumnos, const QList<MergeCondition> &conditions, const QString &centreName, MailMerge &merge);

} // namespace comms
