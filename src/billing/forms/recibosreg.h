#pragma once
// The receipt screens: receipts browser with its receipt preview, printing by date or
// member, deletion by range, and the income forecast of the member browser.

namespace billing {

void registerReceiptScreens();

} // namespace billing
