#include "base/SettingsWriteWatch.h"

#include <mutex>

#include <QFileInfo>
#include <QSet>

#include "base/NotificationCenter.h"

namespace murmela::SettingsWriteWatch {

void record(const QString &path, bool written)
{
    static std::mutex mutex;
    static QSet<QString> failing;
    {
        std::lock_guard lock(mutex);
        if (written || failing.contains(path)) {
            if (written)
                failing.remove(path);
            return;
        }
        failing.insert(path);
    }
    NotificationCenter::shared().post(
        kSettingsWriteFailedNotification, {{QStringLiteral("file"), QFileInfo(path).fileName()}});
}

} // namespace murmela::SettingsWriteWatch
