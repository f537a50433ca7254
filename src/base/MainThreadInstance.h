#pragma once

#include <QCoreApplication>

namespace murmela {

// `instance`, moved to the application's thread: a process-wide object first touched from a
// worker still lives where its observers, timers and queued calls run.
template <typename T> T *onMainThread(T *instance)
{
    if (QCoreApplication::instance())
        instance->moveToThread(QCoreApplication::instance()->thread());
    return instance;
}

} // namespace murmela
