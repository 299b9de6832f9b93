#pragma once
// The receipt screens: receipts browser, deletion by range, and the income forecast of the
// member browser.

namespace billing {

void registerReceiptScreens();

} // namespace billing
