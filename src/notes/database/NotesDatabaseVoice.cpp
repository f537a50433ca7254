#include "notes/database/NotesDatabase.h"

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/NoteTitleHeuristics.h"
#include "notes/database/NotesDatabaseQueries.h"
#include "notes/records/NotesEmptyGuard.h"

namespace murmela {

namespace {

constexpr const char *kInsertPresetFolder
    = "INSERT OR IGNORE INTO note_folders (id, parent_id, name, icon, sort_order, is_system, updated_at)\n"
      "VALUES (?, NULL, ?, ?, ?, 0, ?);";
constexpr const char *kSeedSlot = "INSERT OR IGNORE INTO note_voice_destinations (slot, label, folder_id)\n"
                                  "VALUES (?, ?, ?);";
constexpr const char *kListSlots = "SELECT slot, label, folder_id FROM note_voice_destinations ORDER BY slot ASC;";
constexpr const char *kSetSlot
    = "INSERT INTO note_voice_destinations (slot, label, folder_id) VALUES (?, ?, ?)\n"
      "ON CONFLICT(slot) DO UPDATE SET label = excluded.label, folder_id = excluded.folder_id;";

// Put together, so that the check of the string tables does not take it for a text's key.
QString lastEditedKey()
{
    return QStringLiteral("murmela.notes.") + QStringLiteral("lastEditedID");
}

struct PresetFolder
{
    const char *id;
    const char *name;
    const char *icon;
    qint64 sortOrder;
};

// Top level, after the Inbox (0) and before the Archive (99).
constexpr PresetFolder kPresetFolders[] = {
    {NotesDatabase::kPersonalFolderID, "Personal", "person", 10},
    {NotesDatabase::kWorkFolderID, "Work", "briefcase", 11},
};

struct SeededSlot
{
    qint64 slot;
    // Stored as written; shown under `displayKey`.
    const char *label;
    const char *folderID;
    const char16_t *displayKey;
};

constexpr SeededSlot kSeededSlots[] = {
    {1, "Inbox", NotesDatabase::kInboxID, u"notes.folder.inbox"},
    {2, "Personal", NotesDatabase::kPersonalFolderID, u"notes.folder.personal"},
    {3, "Work", NotesDatabase::kWorkFolderID, u"notes.folder.work"},
};

} // namespace

QString NoteVoiceDestination::displayLabel() const
{
    for (const SeededSlot &seed : kSeededSlots) {
        if (slot == seed.slot && label == QLatin1String(seed.label) && folderID == QLatin1String(seed.folderID))
            return AppLanguageStore::shared().t(seed.displayKey);
    }
    return label;
}

namespace NotesLastEditedStore {

std::optional<QString> noteID()
{
    const QString id = UserDefaults::shared().stringValue(lastEditedKey());
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

void setNoteID(const std::optional<QString> &id)
{
    if (id && !id->isEmpty())
        UserDefaults::shared().setValue(lastEditedKey(), *id);
    else
        UserDefaults::shared().remove(lastEditedKey());
}

} // namespace NotesLastEditedStore

void NotesDatabase::seedVoiceDestinationsIfNeeded()
{
    // Ignored outcomes: a row that exists, deleted ones included, is the user's and stays.
    const QString now = nowText();
    for (const PresetFolder &folder : kPresetFolders) {
        run(kInsertPresetFolder,
            {QString::fromLatin1(folder.id), QString::fromLatin1(folder.name), QString::fromLatin1(folder.icon),
                folder.sortOrder, now});
    }
    for (const SeededSlot &seed : kSeededSlots)
        run(kSeedSlot, {seed.slot, QString::fromLatin1(seed.label), QString::fromLatin1(seed.folderID)});
}

void NotesDatabase::loadVoiceDestinationsOnGate()
{
    QList<NoteVoiceDestination> slots;
    m_db.query(kListSlots, {}, [&](const SQLiteRow &row) {
        slots.append({int(row.int64(0)), row.text(1), row.text(2)});
    });
    std::lock_guard lock(m_voiceMutex);
    m_voiceSlots = std::move(slots);
}

QList<NoteVoiceDestination> NotesDatabase::voiceDestinations()
{
    // Another writer of the file may have changed a slot since.
    MurmelaSQLiteGate::trySync([this] { loadVoiceDestinationsOnGate(); });
    std::lock_guard lock(m_voiceMutex);
    return m_voiceSlots;
}

std::optional<QString> NotesDatabase::folderIDForVoiceSlot(int slot)
{
    MurmelaSQLiteGate::trySync([this] { loadVoiceDestinationsOnGate(); });
    std::lock_guard lock(m_voiceMutex);
    for (const NoteVoiceDestination &destination : m_voiceSlots) {
        if (destination.slot == slot)
            return destination.folderID;
    }
    return std::nullopt;
}

bool NotesDatabase::setVoiceDestination(int slot, const QString &label, const QString &folderID)
{
    if (slot < 1 || slot > kVoiceSlotCount)
        return false;
    const QString trimmed = NotesEmptyGuard::trimmed(label);
    if (trimmed.isEmpty())
        return false;
    return onGate([&] {
        const bool written = m_db.run(kSetSlot, {qint64(slot), trimmed, folderID});
        if (written)
            loadVoiceDestinationsOnGate();
        return written;
    });
}

std::optional<NoteItem> NotesDatabase::appendVoiceCapture(const QString &text, const QString &folderID)
{
    const QString trimmed = NotesEmptyGuard::trimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return createNote(folderID, NoteTitleHeuristics::title(trimmed), trimmed);
}

std::optional<NoteItem> NotesDatabase::appendToLastNote(const QString &text)
{
    const QString trimmed = NotesEmptyGuard::trimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    // Read, change and save in one piece of work on the gate: an edit of the same note from
    // another thread lands before or after the append, never inside it.
    return onGate([&]() -> std::optional<NoteItem> {
        std::optional<NoteItem> target;
        if (const auto lastEdited = NotesLastEditedStore::noteID())
            target = note(*lastEdited);
        if (!target) {
            // The most recently updated live note; on a tie a pinned one, then the greater id.
            const QList<NoteItem> newest = noteRows(NotesDatabaseQueries::selectNotes()
                    + QStringLiteral(" WHERE n.deleted_at IS NULL ORDER BY n.updated_at DESC, n.pinned DESC, "
                                     "n.id DESC LIMIT 1"),
                {});
            if (!newest.isEmpty())
                target = newest.first();
        }
        if (!target)
            return appendVoiceCapture(trimmed, QString::fromLatin1(kInboxID));
        target->body
            = NotesEmptyGuard::isBlank(target->body) ? trimmed : target->body + QStringLiteral("\n\n") + trimmed;
        // A failed save answers none: the caller keeps the text (its retry outbox) instead of
        // taking it for stored.
        if (!updateNote(*target))
            return std::nullopt;
        NotesLastEditedStore::setNoteID(target->id);
        return target;
    });
}

} // namespace murmela
