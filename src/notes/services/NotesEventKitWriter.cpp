/*
 * Lists the calendars that can take an event, saves a note's event and records the link between
 * the two in the notes database. Both coroutines pass through requestAccess() first; the listing
 * turns a failure of the store into an empty list, while createConfirmed() throws. Its order is
 * access, save, link, because the link is built from what the store reports as saved, not from the
 * draft.
 */
#include "notes/services/NotesEventKitWriter.h"

#include "base/Dates.h"
#include "base/Graphemes.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/database/NotesDatabase.h"
#include "notes/reminders/ReminderBridge.h"
#include "notes/reminders/ReminderEnvironment.h"

namespace murmela {

namespace {

constexpr int kSnippetCharacters = 280;

QString errorText(NotesEventKitError::Code code)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    switch (code) {
    case NotesEventKitError::Code::accessDenied:
        return language.t(u"notes.agenda.permission");
    case NotesEventKitError::Code::missingIdentifier:
        // Leaves the switch for the general failure text, which also covers a value outside the
        // enum.
        break;
    }
    return language.t(u"notes.eventCreate.failed");
}

// An error of the store counts as no access.
QCoro::Task<bool> requestAccess(SystemCalendar *calendar)
{
    // No installed calendar counts as no access. Callers rely on this: once access is granted,
    // they use the pointer without a check of their own.
    if (!calendar)
        co_return false;
    try {
        auto pendingHasEventAccess = calendar->hasEventAccess();
        const bool granted = co_await std::move(pendingHasEventAccess);
        co_return granted;
    } catch (...) {
        co_return false;
    }
}

std::optional<QString> isoOrNone(const std::optional<QDateTime> &date)
{
    // An absent and an invalid date both become none, so the link holds either a formatted time or
    // nothing.
    if (!date || !date->isValid())
        return std::nullopt;
    return Dates::toIso8601(*date);
}

} // namespace

NotesEventKitError::NotesEventKitError(Code code)
    : Error(QLatin1String(kDomain), int(code), errorText(code))
    , m_writerCode(code)
{
}

QString NotesEventKitWriter::eventNotes(const QString &noteID, const QString &bodySnippet)
{
    QString notes = ReminderBridge::noteLink(noteID);
    // Trimmed before the cut, so that leading blanks do not use up the limit. A snippet of blanks
    // alone leaves just the note's link.
    const QString snippet = bodySnippet.trimmed();
    if (!snippet.isEmpty())
        notes += QStringLiteral("\n\n") + leadingGraphemes(snippet, kSnippetCharacters);
    return notes;
}

QCoro::Task<QList<SystemCalendarInfo>> NotesEventKitWriter::writableCalendars()
{
    SystemCalendar *calendar = ReminderEnvironment::current().calendar;
    auto pendingRequestAccess = requestAccess(calendar);
    const bool granted = co_await std::move(pendingRequestAccess);
    if (!granted)
        co_return QList<SystemCalendarInfo> {};
    try {
        auto pendingWritableCalendars = calendar->writableCalendars();
        QList<SystemCalendarInfo> calendars = co_await std::move(pendingWritableCalendars);
        co_return calendars;
    } catch (...) {
        co_return QList<SystemCalendarInfo> {};
    }
}

QCoro::Task<QString> NotesEventKitWriter::createConfirmed(NotesEventCreateDraft draft)
{
    // The pointer is used again after the wait for access, so the calendar must stay alive until
    // the save is done.
    SystemCalendar *calendar = ReminderEnvironment::current().calendar;
    auto pendingRequestAccess = requestAccess(calendar);
    const bool granted = co_await std::move(pendingRequestAccess);
    if (!granted)
        throw NotesEventKitError(NotesEventKitError::Code::accessDenied);

    SystemCalendarEvent event;
    // Only a blank title is replaced; one with text keeps its outer spaces, as in " Call ".
    event.title = draft.title.trimmed().isEmpty() ? AppLanguageStore::shared().t(u"notes.untitled") : draft.title;
    event.start = draft.startDate;
    // Widened before the multiplication, so that a large number of minutes does not overflow int.
    // 90 minutes add 5400 seconds.
    event.end = draft.startDate.addSecs(qint64(draft.durationMinutes) * 60);
    event.notes = eventNotes(draft.noteID, draft.bodySnippet);
    // The store's refusal goes on to the caller as it is.
    auto pendingSaveEvent = calendar->saveEvent(std::move(event), draft.calendarIdentifier);
    const SavedCalendarEvent saved = co_await std::move(pendingSaveEvent);
    // Thrown after the save has returned: without an identifier there is nothing to build the link
    // from, so none is written.
    if (saved.identifier.isEmpty())
        throw NotesEventKitError(NotesEventKitError::Code::missingIdentifier);

    const ReminderEnvironment &environment = ReminderEnvironment::current();
    const QString stamp = Dates::toIso8601(environment.now());
    NoteCalendarLink link;
    link.provider = QLatin1String(NoteCalendarLink::kEvolutionProvider);
    // Derived from the provider and the event alone, so the same event gives the same link id each
    // time.
    link.id = link.provider + u':' + saved.identifier + QStringLiteral(":single");
    link.noteID = draft.noteID;
    link.providerItemID = saved.identifier;
    link.relationKind = QLatin1String(NoteCalendarLink::kEventRelation);
    link.titleSnapshot = saved.title;
    link.startAt = isoOrNone(saved.start);
    link.endAt = isoOrNone(saved.end);
    // One reading of the clock serves both fields, so a new link starts with equal times.
    link.createdAt = stamp;
    link.updatedAt = stamp;
    // The event stands whatever the link's write says.
    if (NotesDatabase *database = environment.notes())
        database->upsertCalendarLink(link);
    co_return saved.identifier;
}

} // namespace murmela
