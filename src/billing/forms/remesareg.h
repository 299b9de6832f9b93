#pragma once
// The remittance screens: the remittance dialog and the remittance history of the menu,
// and the picker of the centre's bank accounts they share.

namespace billing {

void registerRemittanceScreens();

} // namespace billing
