#pragma once
// The contact list's restriction: by the order chosen, the type filter and the letter tab.

#include <QString>

namespace engine {
class Table;
}

namespace members {

enum class OrdenContactos { Codigo = 0, Nombre = 1, TipoNombre = 2 };

// Puts the contacts on the order's index and restricts them: on the code order the letter
// tabs do nothing; on the name order a letter takes the names from it to it + "zzz"; on
// the type-then-name order a type (not 0) takes that type's contacts, and a letter the
// names within that type. Without a type that order shows every contact.
void restringirContactos(engine::Table &contactos, OrdenContactos orden, double tipo, const QString &tab);

} // namespace members
