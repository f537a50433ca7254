#pragma once

#include <QCoreApplication>
#include <QStringList>

#include "app/AppDelegate.h"
#include "storage/MurmelaSQLiteBackup.h"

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

// Lets the stores open where the launch left them opening after a new version's backup copy (as
// the event loop does once the copy has ended).
inline void waitForStores()
{
    while (MurmelaSQLiteBackup::startCopyPending()) {
        MurmelaSQLiteBackup::waitForStartCopy();
        QCoreApplication::processEvents();
    }
}

// Runs only the steps in `keep`; the others do nothing. The stores are open when it answers.
inline bool launchOnly(AppDelegate &delegate, const QStringList &keep)
{
    replaceLaunchSteps(delegate, keep, [](const QString &) { return [] { return true; }; });
    const bool launched = !delegate.applicationWillFinishLaunching({QStringLiteral("murmela")})
        && !delegate.applicationDidFinishLaunching();
    waitForStores();
    return launched;
}

} // namespace murmela::test
