#pragma once
// What the shop subsystem hands the program at start-up.

namespace commercial {

// Registers the shop's screens: articles (Tbrwart, Tdlgart, Tdlgart2), families and
// brands (Tbrwfam, Tdlgfam, Tbrwmarca, Tdlgmarca), suppliers (Tbrwprov, Tdlgpro) and
// customers (Tbrwcli, Tdlgcli1). Each browser is also the picker of its table.
void registerCommercial();

} // namespace commercial
