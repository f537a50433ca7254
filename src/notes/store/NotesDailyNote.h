#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <QCoro/QCoroTask>

#include "notes/records/NoteItem.h"
#include "notes/store/NotesTagSmartFolderStore.h"

namespace murmela {

class NotesDatabase;
class NotesStore;

// The key of a calendar day in a time zone: "2026-12-17@Europe/Berlin". The same day has
// different keys in different zones.
namespace NotesDailyNoteKey {
// Empty when the date does not fall on a valid day of the zone's calendar.
QString make(const QDateTime &date, const QTimeZone &timeZone);
} // namespace NotesDailyNoteKey

// One journal note per day, kept by its day key so that renaming or moving it keeps its role.
namespace NotesDailyNoteService {
inline constexpr const char *kDailyTagSlug = "daily";
// The body a new daily note starts with.
QString skeletonBody();
// The title of a new daily note: the day in the locale's long style, without the weekday.
QString title(const QDate &day, const QLocale &locale);

// Finds the day's live daily note and selects it with its folder, or creates it in the Inbox
// with the skeleton and the "daily" tag, lists and selects it and announces it. None when the
// day has no key or the note could not be made. Started on the main thread; the database is
// read and written on its queue, and the store follows once it answered.
QCoro::Task<std::optional<NoteItem>> open(QDateTime date, NotesStore &store, NotesDatabase &db,
    QTimeZone timeZone = QTimeZone::systemTimeZone(), QLocale locale = QLocale());
// The same for a press that waits for no answer: it returns at once.
void openDetached(const QDateTime &date, NotesStore &store, NotesDatabase &db);
} // namespace NotesDailyNoteService

// Copies open lines chosen from earlier daily notes into a daily note.
namespace NotesCarryForwardService {
using SaveFunction = std::function<bool(const NoteItem &)>;
// Unconfirmed or no items: false, nothing saved. Otherwise appends each distinct trimmed text not
// yet on the checklist as a new open line and answers what `save` answered.
bool apply(const QList<NotesJournalCarryOver::PreviewItem> &items, NoteItem &dailyNote, bool confirmed,
    const SaveFunction &save);
} // namespace NotesCarryForwardService

} // namespace murmela
