#pragma once

#include <functional>

#include <QString>

#include "base/SettingsWriter.h"

namespace murmela {

// The one thread that writes config.json and its companions, in the order the writes were asked
// for, so that a settings click never waits for the disk (a SettingsWriter). Any thread.
class ConfigFileWriter final
{
public:
    ConfigFileWriter() = delete;

    static void queue(std::function<void()> write);
    // Waits at most `timeoutMs` for every write queued so far; false when the time ran out. On the
    // writer itself it returns at once.
    static bool wait(int timeoutMs);
    static constexpr int kQuitWaitMs = SettingsWriter::kQuitWaitMs;

    // Called on the writer before each write of config.json.
    static void setWriteHookForTesting(std::function<void()> hook);
    static void callWriteHook(const QString &path);
};

} // namespace murmela
