#pragma once

#include <functional>

#include "platform/DesktopShortcuts.h"

namespace murmela::test {

// A desktop's own shortcuts in memory: what it takes, the key it gives, and the next failure.
class FakeDesktopShortcuts final : public DesktopShortcuts
{
public:
    bool takes = true;
    QString key; // the shortcut that runs ours; empty: none
    QString offeredKey = QStringLiteral("Ctrl+Alt+Space");
    Failure nextFailure = Failure::none;
    bool removes = true;
    int adds = 0;
    int removals = 0;
    std::function<void()> changed;

    bool canAdd() const override { return takes; }
    QString boundKey() const override { return key; }
    Added add() override
    {
        ++adds;
        if (nextFailure != Failure::none)
            return {{}, nextFailure};
        key = offeredKey;
        return {key, Failure::none};
    }
    bool remove() override
    {
        ++removals;
        if (removes)
            key.clear();
        return removes;
    }
    void setChangedHandler(std::function<void()> handler) override { changed = std::move(handler); }
    // The user changes the shortcut in the desktop's own settings.
    void changeElsewhere(const QString &newKey)
    {
        key = newKey;
        if (changed)
            changed();
    }
};

} // namespace murmela::test
