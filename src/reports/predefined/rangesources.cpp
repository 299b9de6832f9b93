/*
 * Describes where each range field of the report dialogs looks up its codes: the table, the code
 * and name fields, whether the codes are numbers or text, the picker dialog class, the message for
 * an unknown code, and the global variable where a picker leaves its choice, holding a number or a
 * text to match the code type.
 */
#include "rangesources.h"

#include "core/datamodule/datamodule.h"
#include "core/datamodule/globals.h"

namespace reports {

namespace {

// Field and class names are read as Latin-1, while the message is read as UTF-8 because it carries
// accented letters.
RangeSource source(engine::Table *t, const char *code, const char *name, bool numeric, const char *picker,
                   const char *notFound)
{
    RangeSource s;
    s.table = t;
    s.codeField = QString::fromLatin1(code);
    s.nameField = QString::fromLatin1(name);
    s.numeric = numeric;
    s.pickerClass = QString::fromLatin1(picker);
    s.notFound = QString::fromUtf8(notFound);
    return s;
}

} // namespace

RangeSource articleSource()
{
    RangeSource s = source(core::dm1->art, "Ref", "Nombre", false, "Tbrwart", "Artículo inexistente");
    s.pickedText = &core::selart;
    return s;
}

RangeSource supplierSource()
{
    RangeSource s = source(core::dm1->pro, "CODIGO", "NOMBRE", true, "Tbrwprov", "Proveedor inexistente");
    s.pickedNumber = &core::selprov;
    return s;
}

RangeSource expenseGroupSource()
{
    RangeSource s = source(core::dm1->congi, "Codigo", "Des", true, "Tbrwcongi", "Grupo inexistente");
    s.pickedNumber = &core::selcongi;
    return s;
}

RangeSource activitySource()
{
    RangeSource s = source(core::dm1->acti, "Codigo", "Nombre", false, "Tbrwacti", "Actividad inexistente");
    s.pickedText = &core::selacti;
    return s;
}

RangeSource customerSource()
{
    RangeSource s = source(core::dm1->cli, "CODIGO", "NOMBRE", true, "Tbrwcli", "Cliente inexistente");
    s.pickedNumber = &core::selcli;
    return s;
}

RangeSource memberSource(const QString &notFound)
{
    // The member source starts with an empty message, which is then replaced by the caller's
    // notFound.
    RangeSource s = source(core::dm1->alumnos, "Codigo", "Nombre", true, "Tbrwalum1", "");
    s.notFound = notFound;
    s.pickedNumber = &core::selalumno;
    return s;
}

} // namespace reports
