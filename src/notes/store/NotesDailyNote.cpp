/*
 * Opens or creates the journal note of one calendar day and carries open checklist lines forward
 * into such a note. Opening turns the date into a day key, does the lookup and any creation in one
 * job on the database's queue, then resumes to bring the store in line with the result. What that
 * job needs from the store is read before it starts, and the store is touched again only after the
 * job has answered. Carrying forward is synchronous and leaves the writing to the save function it
 * is given.
 */
#include "notes/store/NotesDailyNote.h"

#include <QPointer>
#include <QSet>

#include "base/Coro.h"
#include "foundation/UUIDv7.h"
#include "notes/database/NotesDatabase.h"
#include "notes/records/NotesDayGrouper.h"
#include "notes/records/NotesEmptyGuard.h"
#include "notes/store/NotesStore.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

QString NotesDailyNoteKey::make(const QDateTime &date, const QTimeZone &timeZone)
{
    if (!date.isValid() || !timeZone.isValid())
        return {};
    // The zone decides the day: 23:30 UTC on 2026-12-16 is 00:30 on the 17th in Berlin, so the key
    // becomes "2026-12-17@Europe/Berlin".
    const QDate day = date.toTimeZone(timeZone).date();
    if (!day.isValid())
        return {};
    return QString::asprintf("%04d-%02d-%02d@", day.year(), day.month(), day.day()) + QString::fromUtf8(timeZone.id());
}

QString NotesDailyNoteService::skeletonBody()
{
    return QStringLiteral("## Highlights\n\n## Notes\n\n## Next");
}

QString NotesDailyNoteService::title(const QDate &day, const QLocale &locale)
{
    // Qt's long style carries the weekday; the title is the long date alone.
    return locale.toString(day, NotesDayGrouper::longFormatWithoutWeekday(locale));
}

QCoro::Task<std::optional<NoteItem>> NotesDailyNoteService::open(
    QDateTime date, NotesStore &store, NotesDatabase &db, QTimeZone timeZone, QLocale locale)
{
    const QString key = NotesDailyNoteKey::make(date, timeZone);
    if (key.isEmpty())
        co_return std::nullopt;
    const QString slug = QString::fromLatin1(kDailyTagSlug);
    const QString inbox = QString::fromLatin1(NotesDatabase::kInboxID);
    const bool tagKnown
        = std::any_of(store.tags().cbegin(), store.tags().cend(), [&](const NoteTag &tag) { return tag.slug == slug; });
    struct Opened
    {
        std::optional<NoteItem> existing;
        std::optional<NoteItem> created;
        // The store's part of the tagged note's save, run on the main thread.
        std::function<bool()> tagged;
    };
    const QDate day = date.toTimeZone(timeZone).date();
    // Everything is captured by value except the database pointer, so the job never reaches into
    // the store from the queue.
    auto opening = MurmelaSQLiteGate::awaitSync([db = &db, save = store.queuedSave(), key, slug, inbox, tagKnown,
                                                    folderID = store.selectedFolderID(), title = title(day, locale)] {
        Opened opened;
        if (const auto boundID = db->dailyNoteID(key)) {
            // A key bound to a note that can no longer be read falls through: a new note is made
            // and the key is bound to it.
            if ((opened.existing = db->note(*boundID)))
                return opened;
        }
        opened.created = db->createNote(inbox, title, skeletonBody(), {});
        if (!opened.created)
            return opened;
        // A failed binding leaves the note in place; the next opening of the day makes another.
        db->bindDailyNote(key, opened.created->id);
        // A new tag is anchored to the Inbox; a known one is taken as it is.
        if (!tagKnown)
            db->createTag(slug, std::nullopt, inbox);
        // Without a tag, or when the save hands back no second half, `created` stays the untagged
        // note, which still counts as opened.
        if (const std::optional<NoteTag> tag = db->createTag(slug, std::nullopt, folderID)) {
            NoteItem tagging = *opened.created;
            tagging.tagIDs.append(tag->id);
            opened.tagged = save(tagging);
            if (opened.tagged)
                opened.created = tagging;
        }
        return opened;
    });
    // The store may be destroyed while this coroutine is suspended, so the reference must not be
    // used after the wait until this pointer has been checked.
    const QPointer<NotesStore> live(&store);
    const Opened opened = co_await std::move(opening);
    // The window closed meanwhile: what the database holds stands, and nothing is shown.
    if (!live)
        co_return opened.existing ? opened.existing : opened.created;
    if (opened.existing) {
        store.selectFolder(opened.existing->folderID);
        store.setSelectedNoteID(opened.existing->id);
        co_return opened.existing;
    }
    if (!opened.created)
        co_return std::nullopt;
    store.prependNoteIfVisible(*opened.created);
    if (opened.tagged)
        opened.tagged();
    if (!tagKnown)
        store.reloadMetadata();
    store.setSelectedNoteID(opened.created->id);
    store.announce(opened.created->id);
    co_return opened.created;
}

namespace {

QCoro::Task<void> openAndForget(QDateTime date, NotesStore &store, NotesDatabase &db)
{
    // `date` is held by value in this coroutine's frame, so it outlives the caller's argument; the
    // store and the database are only referenced.
    auto opening = NotesDailyNoteService::open(std::move(date), store, db);
    co_await std::move(opening);
}

} // namespace

void NotesDailyNoteService::openDetached(const QDateTime &date, NotesStore &store, NotesDatabase &db)
{
    detach(openAndForget(date, store, db), QStringLiteral("daily note"));
}

// `dailyNote` is changed before `save` is asked, so the caller's copy keeps the appended lines
// even when the answer is false.
bool NotesCarryForwardService::apply(const QList<NotesJournalCarryOver::PreviewItem> &items, NoteItem &dailyNote,
    bool confirmed, const SaveFunction &save)
{
    if (!confirmed || items.isEmpty() || !save)
        return false;
    QSet<QString> texts;
    for (const NoteChecklistItem &line : std::as_const(dailyNote.checklist))
        texts.insert(line.text);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto &item : items) {
        const QString text = NotesEmptyGuard::trimmed(item.text);
        if (text.isEmpty() || texts.contains(text))
            continue;
        // Remembering the text also drops repeats within `items`: with "Buy milk" already listed,
        // the items "Buy milk", "Call" and " Call " append just one line, "Call".
        texts.insert(text);
        dailyNote.checklist.append(NoteChecklistItem {UUIDv7::generate(now), text, false, std::nullopt});
    }
    // Runs even when every item was skipped, so true does not mean that a line was added.
    return save(dailyNote);
}

} // namespace murmela
