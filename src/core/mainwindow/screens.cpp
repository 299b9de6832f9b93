/*
 * Keeps one process-wide map from class name to opener. add replaces any earlier opener for a
 * name, and open runs it only when non-empty.
 */
#include "screens.h"

namespace core {

Screens &Screens::instance()
{
    static Screens s;
    return s;
}

void Screens::add(const QString &className, Opener opener) { openers_.insert(className, std::move(opener)); }

bool Screens::open(const QString &className) const
{
    auto it = openers_.constFind(className);
    if (it == openers_.constEnd() || !*it)
        return false;
    (*it)();
    return true;
}

} // namespace core
