#pragma once
// Declarations of every table of the program's database.

#include "engine/schema.h"

namespace core {

// Declares all tables into the catalogue.
void declareTables(engine::Catalog &catalog);

// Members: members, former members, member classifications, access restrictions,
// cards, contacts and the birthday and label work tables.
void declareMemberTables(engine::Catalog &catalog);
// Activities, price tables, groups, teachers, passes, access log, lockers and fitness.
void declareActivityTables(engine::Catalog &catalog);
// Member receipts, pending receipts, collections, cash book, payment methods, banks.
void declareBillingTables(engine::Catalog &catalog);
// Customers, suppliers, articles, delivery notes, invoices, purchases and orders.
void declareCommercialTables(engine::Catalog &catalog);
// Settings, report tree and layouts, SMS, statistics work table and the tables
// kept for the accounting and publishing add-ons.
void declareSettingsTables(engine::Catalog &catalog);

} // namespace core
