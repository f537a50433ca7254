#include "notes/store/NotesDailyNote.h"

#include <QSet>

#include "foundation/UUIDv7.h"
#include "notes/database/NotesDatabase.h"
#include "notes/records/NotesDayGrouper.h"
#include "notes/records/NotesEmptyGuard.h"
#include "notes/store/NotesStore.h"

namespace murmela {

QString NotesDailyNoteKey::make(const QDateTime &date, const QTimeZone &timeZone)
{
    if (!date.isValid() || !timeZone.isValid())
        return {};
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

namespace {

void ensureDailyTag(const QString &noteID, NotesStore &store, NotesDatabase &db)
{
    const QString slug = QString::fromLatin1(NotesDailyNoteService::kDailyTagSlug);
    const bool known
        = std::any_of(store.tags().cbegin(), store.tags().cend(), [&](const NoteTag &tag) { return tag.slug == slug; });
    if (!known)
        store.createTag(slug, QString::fromLatin1(NotesDatabase::kInboxID));
    if (const auto note = db.note(noteID))
        store.addTag(slug, *note);
}

} // namespace

std::optional<NoteItem> NotesDailyNoteService::open(
    const QDateTime &date, NotesStore &store, NotesDatabase &db, const QTimeZone &timeZone, const QLocale &locale)
{
    const QString key = NotesDailyNoteKey::make(date, timeZone);
    if (key.isEmpty())
        return std::nullopt;
    if (const auto boundID = db.dailyNoteID(key)) {
        if (const auto existing = db.note(*boundID)) {
            store.selectFolder(existing->folderID);
            store.setSelectedNoteID(existing->id);
            return existing;
        }
    }
    const QDate day = date.toTimeZone(timeZone).date();
    const auto created
        = db.createNote(QString::fromLatin1(NotesDatabase::kInboxID), title(day, locale), skeletonBody(), {});
    if (!created)
        return std::nullopt;
    // A failed binding leaves the note in place; the next opening of the day makes another.
    db.bindDailyNote(key, created->id);
    ensureDailyTag(created->id, store, db);
    store.prependNoteIfVisible(*created);
    store.setSelectedNoteID(created->id);
    store.announce(created->id);
    return created;
}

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
        texts.insert(text);
        dailyNote.checklist.append(NoteChecklistItem {UUIDv7::generate(now), text, false, std::nullopt});
    }
    return save(dailyNote);
}

} // namespace murmela
