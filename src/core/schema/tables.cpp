/*
 * Declares every table into the catalogue by calling the five group declarers in turn.
 */
#include "core/schema/tables.h"

namespace core {

void declareTables(engine::Catalog &catalog)
{
    declareMemberTables(catalog);
    declareActivityTables(catalog);
    declareBillingTables(catalog);
    declareCommercialTables(catalog);
    declareSettingsTables(catalog);
}

} // namespace core
