#pragma once
// The state of the keyboard's Caps Lock and Num Lock, as the keyboard's own lights show
// it. Known on an X11 desktop; elsewhere (Wayland, no display) it cannot be read.

#include <optional>

namespace platform {

struct LockKeys {
    bool capsLock = false;
    bool numLock = false;
    bool operator==(const LockKeys &) const = default;
};

// nullopt when the state cannot be read here.
std::optional<LockKeys> readLockKeys();

} // namespace platform
