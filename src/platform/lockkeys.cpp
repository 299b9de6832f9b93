#include "lockkeys.h"

#include <QGuiApplication>
#include <QLibrary>

namespace platform {

namespace {

// The X keyboard extension, loaded when the program runs on X11 (nothing to link).
struct Xkb {
    using OpenDisplay = void *(*)(const char *);
    using GetIndicatorState = int (*)(void *, unsigned int, unsigned int *);
    void *display = nullptr;
    GetIndicatorState getState = nullptr;

    Xkb()
    {
        QLibrary x11(QStringLiteral("X11"), 6);
        if (!x11.load())
            return;
        auto open = reinterpret_cast<OpenDisplay>(x11.resolve("XOpenDisplay"));
        getState = reinterpret_cast<GetIndicatorState>(x11.resolve("XkbGetIndicatorState"));
        if (open && getState)
            display = open(nullptr);
    }
};

} // namespace

std::optional<LockKeys> readLockKeys()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    static Xkb xkb; // one connection for the life of the program
    if (!xkb.display)
        return std::nullopt;
    constexpr unsigned int coreKeyboard = 0x0100; // XkbUseCoreKbd
    unsigned int state = 0;
    if (xkb.getState(xkb.display, coreKeyboard, &state) != 0)
        return std::nullopt;
    // the first two indicators of the keyboard are Caps Lock and Num Lock
    return LockKeys{(state & 1u) != 0, (state & 2u) != 0};
}

} // namespace platform
