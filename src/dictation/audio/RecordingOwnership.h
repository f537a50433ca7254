#pragma once

#include <functional>

#include <QString>

namespace murmela {

// Which running copy owns a recording in its recordings folder (folderFor()), which the copies of
// one data folder share.
// A copy that records holds a lock on "murmela-owner-<pid>.lock" there while it runs and names its
// recordings "murmela-<pid>-<UUID>.wav", so a recording whose owner lock nobody holds was left by
// a copy that ended without cleaning up. Any thread.
class RecordingOwnership final
{
public:
    RecordingOwnership() = delete;

    // A new recording's file name in `folder`, this process's owner lock there taken first. Where
    // no lock can be made, a name without an owner ("murmela-<UUID>.wav").
    static QString newRecordingName(const QString &folder);
    // Whether `fileName` is a recording's name (either form); `owner` gets its process id, 0
    // for a name without an owner.
    static bool isRecordingName(const QString &fileName, qint64 *owner = nullptr);
    // When no running process holds the owner lock of `pid` in `folder`: takes it, runs `whileFree`
    // and removes the lock file, then true. False, running nothing, while that copy runs.
    static bool whileOwnerGone(const QString &folder, qint64 pid, const std::function<void()> &whileFree);
    // The owner lock's path for `pid` in `folder`.
    static QString lockPath(const QString &folder, qint64 pid);
    // The folder in the temporary folder where the copy of `dataFolder` (default: this home's)
    // records: one per user and data folder, so that a copy of another home never takes this
    // one's recordings. Created 0700 when missing; empty when it is not a folder of this user's.
    static QString folderFor(const QString &dataFolder = {});
};

} // namespace murmela
