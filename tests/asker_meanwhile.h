#pragma once
// A scripted asker that runs something once while its next question is on screen: another
// workstation acting while the person reads the question.

#include "controls/asker.h"

#include <functional>
#include <utility>

namespace testutil {

struct AskerMientras : controls::ScriptedAsker {
    std::function<void()> mientras;
    controls::Button ask(const QString &text, const QString &caption, controls::Icon icon,
                         const QList<controls::Button> &buttons, controls::Button defaultButton) override
    {
        if (auto f = std::exchange(mientras, nullptr))
            f();
        return ScriptedAsker::ask(text, caption, icon, buttons, defaultButton);
    }
};

} // namespace testutil
