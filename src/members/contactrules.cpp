/*
 * Puts the contact table on the index of the chosen order, then sets or cancels its key range from
 * the type filter and the letter tab. The bounds come from letterRange.
 */
#include "contactrules.h"

#include "engine/table.h"
#include "memberrules.h"

namespace members {

void restringirContactos(engine::Table &contactos, OrdenContactos orden, double tipo, const QString &tab)
{
    // Indexed by the enum values 0 to 2; the code order uses the empty index name. The index is
    // switched only when it differs, compared without case.
    static const QString names[] = {QString(), QStringLiteral("NOM"), QStringLiteral("TIPNOM")};
    const QString &index = names[int(orden)];
    if (contactos.indexName().compare(index, Qt::CaseInsensitive) != 0)
        contactos.setIndexName(index);
    const NameRange letters = letterRange(tab);
    switch (orden) {
    case OrdenContactos::Codigo:
        contactos.cancelRange();
        break;
    case OrdenContactos::Nombre:
        if (letters.all)
            contactos.cancelRange();
        else
            contactos.setRange({letters.lo}, {letters.hi});
        break;
    case OrdenContactos::TipoNombre:
        if (tipo == 0)
            contactos.cancelRange();
        else if (letters.all)
            contactos.setRange({tipo}, {tipo});
        else
            contactos.setRange({tipo, letters.lo}, {tipo, letters.hi});
        break;
    }
}

} // namespace members
