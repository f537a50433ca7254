#include "base/SettingsWriteWatch.h"

#include <mutex>

#include <QFileInfo>
#include <QSet>

#include "base/NotificationCenter.h"

namespace murmela::SettingsWriteWatch {

namespace {

struct Failing
{
    std::mutex mutex;
    QSet<QString> paths;
};

// Never destroyed: ~UserDefaults writes, and so records, after the statics made later than it
// are gone.
Failing &failing()
{
    static auto *state = new Failing;
    return *state;
}

} // namespace

void record(const QString &path, bool written, int error)
{
    Failing &state = failing();
    {
        std::lock_guard lock(state.mutex);
        if (written || state.paths.contains(path)) {
            if (written)
                state.paths.remove(path);
            return;
        }
        state.paths.insert(path);
    }
    NotificationCenter::shared().post(kSettingsWriteFailedNotification,
        {{QStringLiteral("file"), QFileInfo(path).fileName()}, {QStringLiteral("error"), error}});
}

} // namespace murmela::SettingsWriteWatch
