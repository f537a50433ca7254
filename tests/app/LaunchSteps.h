#pragma once

#include <QStringList>

#include "app/AppDelegate.h"

namespace murmela::test {

// Gives every launch step of the delegate except those in `keep` the action made by `make`
// for its name.
template <typename Make> void replaceLaunchSteps(AppDelegate &delegate, const QStringList &keep, Make make)
{
    for (LaunchSequence *sequence : {&delegate.beforeLaunch(), &delegate.afterLaunch()}) {
        for (const QString &name : sequence->names()) {
            if (!keep.contains(name))
                sequence->replace(name, make(name));
        }
    }
}

// Runs only the steps in `keep`; the others do nothing.
inline bool launchOnly(AppDelegate &delegate, const QStringList &keep)
{
    replaceLaunchSteps(delegate, keep, [](const QString &) { return [] { return true; }; });
    return !delegate.applicationWillFinishLaunching({QStringLiteral("murmela")})
        && !delegate.applicationDidFinishLaunching();
}

} // namespace murmela::test
