#pragma once
// What the billing subsystem hands the program at start-up.

namespace billing {

// Registers the billing screens: the bank register ("Tbrwentidades", also the member
// dialog's bank picker), the ledger accounts ("Tbrwcuent" with "Tdlgcuent"), the receipt
// dialog ("Tdlgreci", opened by the member browser and the receipts browser) and the two
// receipt-generation dialogs of the menu ("Tdlggenab" for direct debit, "Tdlggens" for
// cash).
void registerBilling();

} // namespace billing
