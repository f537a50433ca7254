/*
 * Turns free text into a structured note and writes such a structure into a stored note.
 * structure() tries fetchRemote() when the conditions for a request hold and falls back to
 * heuristic(), which sorts lines into prose and tasks. Both give the same Response type, so
 * apply() need not know the source. apply() flattens the blocks into one body and one checklist,
 * saves them under the database gate, and only then schedules reminders.
 */
#include "notes/services/NotesStructureService.h"

#include <algorithm>

#include "account/AccountHttp.h"
#include "base/Dates.h"
#include "foundation/UUIDv7.h"
#include "notes/records/NoteTitleHeuristics.h"
#include "notes/services/NotesAssistEnvironment.h"
#include "notes/services/NotesAssistSupport.h"
#include "notes/database/NotesDatabase.h"
#include "notes/records/NotesEmptyGuard.h"
#include "notes/reminders/ReminderService.h"
#include "notes/services/SmartNotesPreferencesStore.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

namespace {

// Of numbered lines only those from 1 to 3 count by their marker; "4. tea" is a task only if it
// also holds a task word.
const char16_t *const kTaskMarkers[] = {u"- ", u"• ", u"* ", u"1.", u"2.", u"3."};
// Each marker is two characters long, and cleanTaskLine() relies on that when it cuts two.
const char16_t *const kBulletMarkers[] = {u"- ", u"• ", u"* "};
// The trailing spaces belong to the words: a line ending in "buy" is no task.
const char16_t *const kTaskWords[]
    = {u"need to ", u"buy ", u"call ", u"send ", u"напомни", u"купить", u"позвонить", u"отправить", u"нужно "};

// The markers hold no letters, so the line and its lower-cased form agree on them.
bool isTaskLine(const QString &line)
{
    for (const char16_t *marker : kTaskMarkers)
        if (line.startsWith(QStringView(marker)))
            return true;
    // Task words count anywhere in the line, not just at its start: "Tomorrow buy milk" is a task.
    const QString lower = line.toLower();
    for (const char16_t *word : kTaskWords)
        if (lower.contains(QStringView(word)))
            return true;
    return false;
}

// Strips one leading marker: "- milk" and "2. milk" both become "milk". A line that is a task by
// its words alone, such as "buy milk", stays whole.
QString cleanTaskLine(const QString &line)
{
    const QString trimmed = NotesEmptyGuard::trimmed(line);
    for (const char16_t *marker : kBulletMarkers)
        if (trimmed.startsWith(QStringView(marker)))
            return NotesAssist::trimmedSpaces(QStringView(trimmed).mid(2));
    // One digit and a full stop: "10." keeps its number.
    if (trimmed.size() >= 3 && trimmed.at(1) == u'.' && trimmed.at(0).isNumber())
        return NotesAssist::trimmedSpaces(QStringView(trimmed).mid(2));
    return trimmed;
}

QJsonObject requestBody(const QString &text, const QString &locale, const QString &timezone)
{
    return QJsonObject {{QStringLiteral("text"), text}, {QStringLiteral("locale"), locale},
        {QStringLiteral("timezone"), timezone},
        {QStringLiteral("note_type_hint"), toRaw(SmartNotesPreferencesStore::defaultType())}};
}

// None means that there is no usable remote answer, and the caller then takes the heuristic.
// Exceptions from decoding end here as a log entry.
QCoro::Task<std::optional<NotesStructureService::Response>> fetchRemote(
    QString text, QString baseURL, QString token, QString locale, QString timezone)
{
    const NotesAssistEnvironment &environment = NotesAssistEnvironment::current();
    const QString prefix = QLatin1String(NotesStructureService::kLogPrefix);
    QCoro::Task<std::optional<QByteArray>> posting
        = NotesAssist::post(baseURL, QLatin1String(NotesStructureService::kPath), token,
            requestBody(text, locale, timezone), environment.timeoutMs(NotesStructureService::kTimeoutMs), prefix);
    const std::optional<QByteArray> body = co_await std::move(posting);
    if (!body)
        co_return std::nullopt;
    try {
        NotesStructureService::Response response = AccountHttp::decodeBody<NotesStructureService::Response>(*body);
        // A stored note keeps a line it cannot read; a suggested structure with one is no answer.
        for (const NotesStructureService::Block &block : response.blocks) {
            const NoteChecklist lines = block.items.value_or(NoteChecklist {});
            if (std::any_of(lines.begin(), lines.end(), [](const NoteChecklistItem &line) { return line.unread; })) {
                NotesAssist::logFailure(prefix, QStringLiteral("a checklist line did not read"));
                co_return std::nullopt;
            }
        }
        co_return response;
    } catch (const std::exception &error) {
        NotesAssist::logFailure(prefix, describe(error));
    }
    co_return std::nullopt;
}

// Compares just the content fields, so a change to another field, such as the pin, does not count
// as an edit by the user.
bool sameContent(const NoteItem &stored, const NoteItem &captured)
{
    return stored.title == captured.title && stored.body == captured.body && stored.checklist == captured.checklist
        && stored.blocksJSON == captured.blocksJSON;
}

void scheduleReminders(const QList<NotesStructureService::Reminder> &reminders, const QString &noteID)
{
    for (const NotesStructureService::Reminder &reminder : reminders) {
        const std::optional<QDateTime> date = Dates::fromIso8601(reminder.remindAt);
        if (!date) {
            NotesAssist::logFailure(QLatin1String(NotesStructureService::kLogPrefix),
                QStringLiteral("a reminder without a readable time was left out"));
            // One unreadable time costs only that reminder; the others are still scheduled.
            continue;
        }
        ReminderDraft draft;
        draft.text = reminder.text;
        draft.date = *date;
        // A failed store is logged and not reported back, as the note itself is already saved by
        // then.
        if (!ReminderService::schedule(noteID, UUIDv7::generate(), draft))
            NotesAssist::logFailure(
                QLatin1String(NotesStructureService::kLogPrefix), QStringLiteral("a reminder could not be stored"));
    }
}

} // namespace

QCoro::Task<NotesStructureService::Response> NotesStructureService::structure(
    QString text, QString baseURL, std::optional<QString> token, QString locale, QString timezone)
{
    const QString trimmed = NotesEmptyGuard::trimmed(text);
    // Blank text is never sent, and the token is tested for presence before it is read.
    if (!trimmed.isEmpty() && token && !token->isEmpty() && NotesAssistEnvironment::current().online()) {
        QCoro::Task<std::optional<Response>> fetching = fetchRemote(trimmed, baseURL, *token, locale, timezone);
        std::optional<Response> remote = co_await std::move(fetching);
        if (remote)
            co_return std::move(*remote);
    }
    // Reached both when no request was made and when one gave nothing.
    co_return heuristic(trimmed);
}

NotesStructureService::Response NotesStructureService::heuristic(const QString &text)
{
    QStringList paragraphLines;
    NoteChecklist items;
    // "Trip\n- tickets\nbuy milk" gives the paragraph "Trip" and the checklist "tickets", "buy
    // milk". Blank lines are dropped, and tasks from different places in the text end up in one
    // checklist.
    for (const QString &rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = NotesEmptyGuard::trimmed(rawLine);
        if (line.isEmpty())
            continue;
        if (isTaskLine(line))
            items.append(NoteChecklistItem {UUIDv7::generate(), cleanTaskLine(line), false, std::nullopt});
        else
            paragraphLines.append(line);
    }
    Response response;
    const QString paragraph = paragraphLines.join(QLatin1Char('\n'));
    if (!paragraph.isEmpty())
        response.blocks.append(Block {QStringLiteral("paragraph"), paragraph, std::nullopt});
    if (!items.isEmpty())
        response.blocks.append(Block {QStringLiteral("checklist"), std::nullopt, items});
    // Keeps the block list from being empty: blank text gives one paragraph that holds it.
    if (response.blocks.isEmpty())
        response.blocks.append(Block {QStringLiteral("paragraph"), text, std::nullopt});
    response.title = NoteTitleHeuristics::title(text);
    // An empty list, not none: the heuristic looks for no times in the text.
    response.reminders = QList<Reminder> {};
    return response;
}

NotesStructureService::ApplyOutcome NotesStructureService::apply(
    const Response &response, const QString &noteID, const std::optional<NoteItem> &unchangedSince)
{
    NotesDatabase *db = NotesAssistEnvironment::current().notes();
    if (!db)
        return ApplyOutcome::notSaved;
    QStringList paragraphs;
    NoteChecklist checklist;
    for (const Block &block : response.blocks) {
        // Several checklist blocks merge into one, and where they stood among the paragraphs is
        // lost, because the note keeps body and checklist apart.
        if (block.type == QLatin1String("checklist"))
            checklist.append(block.items.value_or(NoteChecklist {}));
        else if (block.text && !block.text->isEmpty())
            paragraphs.append(*block.text);
    }
    // A blank line separates blocks, while lines within one block keep their single line feeds.
    const QString body = paragraphs.join(QStringLiteral("\n\n"));

    // Reading, comparing and saving share one gate section, so no other write through the gate can
    // slip in between the comparison and the save.
    const ApplyOutcome outcome = MurmelaSQLiteGate::sync([&] {
        std::optional<NoteItem> note = db->note(noteID);
        if (!note)
            return ApplyOutcome::noteGone;
        // Without `unchangedSince` there is no comparison, and the structure replaces whatever the
        // note holds now.
        if (unchangedSince && !sameContent(*note, *unchangedSince))
            return ApplyOutcome::noteChanged;
        // An empty structure would send the captured note to the trash.
        if (NotesEmptyGuard::isEmpty(response.title, body, checklist))
            return ApplyOutcome::notSaved;
        // The changes go onto the note just read, so the fields not set here are saved with their
        // current values.
        note->title = response.title;
        note->body = body;
        note->checklist = checklist;
        return db->updateNote(*note) ? ApplyOutcome::applied : ApplyOutcome::notSaved;
    });
    // Runs after the gate section and only for a saved note, so a refused structure leaves no
    // reminders behind.
    if (outcome == ApplyOutcome::applied)
        scheduleReminders(response.reminders.value_or(QList<Reminder> {}), noteID);
    return outcome;
}

} // namespace murmela
