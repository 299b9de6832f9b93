#pragma once
// The screens the menus can open, registered by class name by the subsystem that builds
// them. A menu entry whose screen is not registered stays visible but disabled.

#include <QHash>
#include <QString>
#include <functional>

namespace core {

class Screens {
public:
    using Opener = std::function<void()>;
    static Screens &instance();
    void add(const QString &className, Opener opener);
    bool has(const QString &className) const { return openers_.contains(className); }
    // Opens the screen; false when no such screen is registered.
    bool open(const QString &className) const;

private:
    QHash<QString, Opener> openers_;
};

} // namespace core
