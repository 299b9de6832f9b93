/*
 * Turns the merge dialog's conditions into one engine filter and fills a mail merge with the
 * members that filter selects. Each operator is found by its position in conditionOperators(), and
 * each field must be one that conditionFields() allows. Each value is read as its field's type,
 * and every failure raises engine::DbError against the "alumnos" table. fillLetters applies the
 * filter to the table, then walks it and adds one merge row per record.
 */
#include "mergeselection.h"

#include "engine/errors.h"
#include "engine/table.h"
#include "engine/values.h"
#include "mailmerge.h"

#include <algorithm>

namespace comms {

using engine::FieldType;
using engine::Filter;

QStringList conditionOperators()
{
    // The switch in conditionsFilter picks the filter by its index in this list, so the list order
    // and the switch cases must change together.
    return {QStringLiteral("="),           QStringLiteral("≠"),     QStringLiteral("<"),
            QStringLiteral("≤"),           QStringLiteral(">"),     QStringLiteral("≥"),
            QStringLiteral("empieza por"), QStringLiteral("vacío"), QStringLiteral("no vacío")};
}

QStringList conditionFields(const engine::TableDef &def)
{
    QStringList out;
    for (const engine::FieldDef &f : def.fields) {
        // Fields of any other type are left out, so a condition cannot name them.
        switch (f.type) {
        case FieldType::String:
        case FieldType::Integer:
        case FieldType::SmallInt:
        case FieldType::AutoInc:
        case FieldType::Boolean:
        case FieldType::Float:
        case FieldType::Date:
            out << f.name;
            break;
        default:
            break;
        }
    }
    // Sorted ignoring case, so Activo, CPOSTAL and Nombre come out alphabetically whatever their
    // capitals.
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

QList<MergeCondition> defaultConditions() { return {{QStringLiteral("Activo"), QStringLiteral("≠"), QStringLiteral("N")}}; }

namespace {

[[noreturn]] void refuse(const QString &text) { throw engine::DbError(engine::ErrorKind::Other, text, QStringLiteral("alumnos")); }

QVariant typedValue(const engine::FieldDef &f, const QString &text)
{
    // Text fields compare with the text as typed; for other types, text that does not coerce to a
    // valid non-null value is refused rather than compared.
    if (engine::isTextType(f.type))
        return text;
    const QVariant v = engine::coerce(f.type, f.size, text);
    if (!v.isValid() || v.isNull())
        refuse(QStringLiteral("«%1» no es un valor válido para %2").arg(text, f.name));
    return v;
}

} // namespace

Filter conditionsFilter(const engine::TableDef &def, const QList<MergeCondition> &conditions)
{
    const QStringList allowed = conditionFields(def);
    Filter all;
    for (const MergeCondition &c : conditions) {
        const engine::FieldDef *f = def.findField(c.field);
        if (!f || !allowed.contains(f->name))
            refuse(QStringLiteral("El campo %1 no existe en la tabla de socios").arg(c.field));
        Filter one;
        // indexOf gives -1 for an operator not in the list, which falls to the default case.
        const int op = int(conditionOperators().indexOf(c.op));
        switch (op) {
        case 0: one = Filter::eq(f->name, typedValue(*f, c.value)); break;
        case 1: one = Filter::ne(f->name, typedValue(*f, c.value)); break;
        case 2: one = Filter::lt(f->name, typedValue(*f, c.value)); break;
        case 3: one = Filter::le(f->name, typedValue(*f, c.value)); break;
        case 4: one = Filter::gt(f->name, typedValue(*f, c.value)); break;
        case 5: one = Filter::ge(f->name, typedValue(*f, c.value)); break;
        // Takes the value as typed, whatever the field's type.
        case 6: one = Filter::startsWith(f->name, c.value); break;
        case 7: one = Filter::blank(f->name); break;
        case 8: one = Filter::notBlank(f->name); break;
        default: refuse(QStringLiteral("Operador no válido: %1").arg(c.op));
        }
        // Conditions are joined with AND, and with no conditions the returned filter stays empty.
        // For example, Activo ≠ N alone gives just Filter::ne on Activo.
        all = all.isEmpty() ? one : (all && one);
    }
    return all;
}

int fillLetters(engine::Table &alumnos, const QList<MergeCondition> &conditions, const QString &centreName, MailMerge &merge)
{
    alumnos.setFilter(conditionsFilter(alumnos.def(), conditions));
    merge.setColumns(QStringLiteral("nombre;direccion;cp;poblacion;provincia;nombreempresa"));
    int n = 0;
    // n counts the records walked, one for each merge row added.
    for (alumnos.first(); !alumnos.eof(); alumnos.next(), ++n) {
        merge.addRow();
        merge.setValue(QStringLiteral("nombre"), alumnos[QStringLiteral("Nombre")].asString());
        merge.setValue(QStringLiteral("direccion"), alumnos[QStringLiteral("DOMICILIO")].asString());
        merge.setValue(QStringLiteral("cp"), alumnos[QStringLiteral("CPOSTAL")].asString());
        merge.setValue(QStringLiteral("poblacion"), alumnos[QStringLiteral("POBLACION")].asString());
        merge.setValue(QStringLiteral("provincia"), alumnos[QStringLiteral("PROVINCIA")].asString());
        merge.setValue(QStringLiteral("nombreempresa"), centreName);
    }
    return n;
}

} // namespace comms
