#pragma once
// Spanish bank accounts as the member and the bank see them: entity (4 digits), office (4),
// check digits ("D.C.", 2) and account (10).

#include <QString>

namespace core {

// The two check digits of an account; empty unless entity, office and account are digits
// of their full width.
QString digitosControl(const QString &entidad, const QString &oficina, const QString &cuenta);
// An account the bank can charge: every part digits of its full width, an entity other
// than "0000", an account not all zeros, and check digits that match.
bool cuentaValida(const QString &entidad, const QString &oficina, const QString &dc, const QString &cuenta);

} // namespace core
