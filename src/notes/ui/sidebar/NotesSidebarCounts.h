#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include "notes/records/NoteFolder.h"
#include "notes/records/NoteTag.h"
#include "notes/records/NotesSmartCollection.h"

namespace murmela {

class NotesDatabase;

// The numbers the notes sidebar shows and the tags of the selected folder, read in one piece of
// gate work off the main thread when the notes or folders change and kept until the next change.
// Drawing only reads the cache. Main thread.
class NotesSidebarCounts final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesSidebarCounts)

public:
    // What one read found.
    struct Snapshot
    {
        // Live notes filed directly in each folder.
        QHash<QString, int> notesInFolder;
        // By NotesSmartCollection order.
        std::array<int, 4> collections {};
        // The selected folder's tags (NotesDatabase::tagsUsedInFolder).
        QList<NoteTag> tagsInFolder;
        QString tagsFolderID;
    };

    // How long a change waits for the ones following it before the read starts.
    static constexpr int kDelayMs = 250;

    explicit NotesSidebarCounts(NotesDatabase &db, int delayMs = kDelayMs, QObject *parent = nullptr);
    ~NotesSidebarCounts() override;

    // Starts a new read for this folder list and selected folder once the delay passed; an older
    // read still running publishes nothing. The calls within one delay make one read.
    void invalidate(const QList<NoteFolder> &folders, const QString &selectedFolderID);

    // The live notes of the folder and its subfolders, by the last read; 0 before it.
    int folderCount(const QString &folderID) const { return m_subtreeCounts.value(folderID); }
    int collectionCount(NotesSmartCollection collection) const;
    const QList<NoteTag> &tagsInFolder() const { return m_snapshot.tagsInFolder; }
    // The folder whose tags tagsInFolder() holds.
    const QString &tagsFolderID() const { return m_snapshot.tagsFolderID; }
    bool hasRead() const { return m_hasRead; }

    // The read itself; any thread (on the gate).
    static Snapshot read(NotesDatabase &db, const QString &selectedFolderID);
    // Folder totals of their subtrees from the direct counts; a parent loop is counted once.
    static QHash<QString, int> subtreeCounts(const QList<NoteFolder> &folders, const QHash<QString, int> &direct);

Q_SIGNALS:
    // A read was published.
    void countsChanged();

private:
    static void readFolders(NotesDatabase &db, Snapshot &snapshot);
    static void readCollections(NotesDatabase &db, Snapshot &snapshot);
    static void readTags(NotesDatabase &db, const QString &selectedFolderID, Snapshot &snapshot);
    void startRead();

    NotesDatabase &m_db;
    QList<NoteFolder> m_folders;
    QString m_selectedFolderID;
    Snapshot m_snapshot;
    QHash<QString, int> m_subtreeCounts;
    bool m_hasRead = false;
    QTimer m_delay;
    std::uint64_t m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace murmela
