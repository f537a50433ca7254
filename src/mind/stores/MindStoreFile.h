#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QFuture>
#include <QString>

namespace murmela {

class SerialQueue;

// The one writer of the Mind window's files: a worker thread of its own writes them one at a
// time, each atomically and private (0600 in a 0700 folder), so that a save never holds up the
// window. Encoding runs on the writer too. Saves of one file that pile up while the writer is
// busy collapse into the last one.
class MindStoreWriter final
{
public:
    MindStoreWriter();
    ~MindStoreWriter();

    static MindStoreWriter &shared();

    // Queues the write of what `encode` returns to `path`; a later schedule of the same path
    // before this one ran replaces it. An empty result of `encode` writes nothing.
    void schedule(const QString &path, std::function<QByteArray()> encode);
    // As schedule(); the future ends with whether the file holding this content (or the later one
    // that replaced it before it ran) reached the disk, so that a caller can say "saved" truly.
    QFuture<bool> scheduleChecked(const QString &path, std::function<QByteArray()> encode);
    // Waits until everything scheduled so far is on disk.
    void flush();
    // Waits until the writes of `path` scheduled so far are on disk; at once when none is queued
    // or under way: a store reading its own file again waits for no other store's writes.
    void flush(const QString &path);
    // True while a caller waits in flush(): for the tests' check that a read waits only for its
    // own file's writes.
    bool isAwaited() const;

    // Writes `bytes` to `path` atomically and privately, creating the folder; true on success.
    static bool writePrivately(const QString &path, const QByteArray &bytes);

private:
    struct Pending;
    std::shared_ptr<Pending> m_pending;
    std::unique_ptr<SerialQueue> m_queue;
};

// `id` as one file name inside a store's folder, followed by `suffix`; no value for an id that
// would leave the folder or that no file system takes: empty, ".", "..", holding "/" or NUL, or
// longer than 255 bytes with its suffix.
std::optional<QString> mindStoreFileName(const QString &id, const QString &suffix = QStringLiteral(".json"));

} // namespace murmela
