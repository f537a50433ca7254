#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// What a finished dictation needs to push the history to the service. The sync sits above the
// dictation library: the application installs the one it builds; with none nothing is pushed.
class DictationHistorySync
{
public:
    virtual ~DictationHistorySync() = default;

    // Pushes the local history with `token`.
    virtual QCoro::Task<void> syncHistory(QString baseURL, QString token) = 0;

    // The installed sync, or nullptr.
    static DictationHistorySync *installed();
    // Installs `sync` (not owned; nullptr removes it).
    static void install(DictationHistorySync *sync);
};

} // namespace murmela
