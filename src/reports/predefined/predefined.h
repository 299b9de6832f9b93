#pragma once
// The predefined reports of the reports tree: the generic list dialog and the selection
// dialogs of the invoices, delivery notes, pending items, expenses, stock, prices and
// statistics, each registered by its class name so that its entry in the tree turns on.

namespace reports {

void registerPredefinedReports();

} // namespace reports
