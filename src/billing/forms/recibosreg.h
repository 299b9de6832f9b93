#pragma once
// The receipt screens of the menu: receipts browser, printing, deletion by range.

namespace billing {

void registerReceiptScreens();

} // namespace billing
