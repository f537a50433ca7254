/*
 * Runs the assist steps on a saved note as coroutines: one path structures, files and syncs a
 * fresh capture, the other puts a summary into a note. Both gather the base URL, locale and token
 * once and pass the same values to their requests. One smart answer can supply both structure and
 * classification; without it the separate services are asked. The capture path reads the note
 * before its first await and carries that snapshot along, so later steps can tell the user's edits
 * from the capture's own text and filing. Both post a change after their own note writes, before
 * any sync.
 */
#include "notes/capture/NotesCaptureStructuring.h"

#include <optional>

#include <QTimeZone>

#include "base/NotificationCenter.h"
#include "notes/services/NotesAssistEnvironment.h"
#include "notes/services/NotesClassifyService.h"
#include "notes/database/NotesDatabase.h"
#include "notes/records/NotesEmptyGuard.h"
#include "notes/capture/NotesSmartCaptureService.h"
#include "notes/services/NotesStructurePending.h"
#include "notes/services/NotesStructureService.h"
#include "notes/services/NotesSummaryService.h"
#include "notes/database/NotesSyncRunner.h"
#include "notes/services/SmartNotesPreferencesStore.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

namespace {

// What every run reads before it asks anything.
struct AssistInputs
{
    QString baseURL;
    QString locale;
    std::optional<QString> token;
};

QString timeZoneID()
{
    // Qt gives an empty id when it cannot determine the system zone; UTC then stands in, so the
    // services receive a named zone.
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return id.isEmpty() ? QStringLiteral("UTC") : QString::fromUtf8(id);
}

// A token that cannot be had means working signed out.
QCoro::Task<AssistInputs> readInputs()
{
    const NotesAssistEnvironment &environment = NotesAssistEnvironment::current();
    AssistInputs inputs;
    // The environment's hooks may be unset, so each is tested before it is called; without one the
    // field stays an empty string.
    inputs.baseURL = environment.apiBaseURL ? environment.apiBaseURL() : QString();
    inputs.locale = environment.locale ? environment.locale() : QString();
    if (environment.isLoggedIn && environment.isLoggedIn() && environment.validAccessToken) {
        // Both the call and the await sit inside the try, so a throw from either leaves the token
        // empty and the run goes on.
        try {
            QCoro::Task<QString> asking = environment.validAccessToken(inputs.baseURL);
            inputs.token = co_await std::move(asking);
        } catch (...) {
            inputs.token.reset();
        }
    }
    co_return inputs;
}

void postNotesDidChange(const QString &noteID)
{
    NotificationCenter::shared().post(QStringLiteral("murmela.notesDidChange"), {{QStringLiteral("object"), noteID}});
}

// The filing the capture gave the note, which only the user changes afterwards.
bool sameFiling(const std::optional<NoteItem> &stored, const std::optional<NoteItem> &captured)
{
    // A missing note on either side answers false, so a deleted note or an absent snapshot never
    // counts as unchanged filing.
    return stored && captured && stored->folderID == captured->folderID && stored->tagIDs == captured->tagIDs;
}

// Parameters are taken by value because the coroutine frame must own them across its suspension
// while the classify request runs.
QCoro::Task<void> classifyCaptured(QString noteID, QString text, AssistInputs inputs, NotesAutoFolderMode mode,
    std::optional<NotesClassifyService::Response> smartClassify, QString noteType, QList<NoteFolder> folders,
    QList<NoteTag> tags, std::optional<NoteItem> captured)
{
    NotesClassifyService::Response classification;
    if (smartClassify) {
        classification = std::move(*smartClassify);
    } else {
        QCoro::Task<NotesClassifyService::Response> classifying
            = NotesClassifyService::classify(text, inputs.baseURL, inputs.token, inputs.locale, noteType);
        classification = co_await std::move(classifying);
    }
    // The database is asked for after the await, so no pointer obtained before the suspension is
    // used here.
    NotesDatabase *db = NotesAssistEnvironment::current().notes();
    if (!db)
        co_return;
    if (mode == NotesAutoFolderMode::autoCreate) {
        // Read afresh because the request took time: a note deleted meanwhile ends here, with
        // nothing filed or suggested.
        const std::optional<NoteItem> stored = db->note(noteID);
        if (!stored)
            co_return;
        if (sameFiling(stored, captured)) {
            NotesClassifyService::applyAutoCreate(classification, noteID);
            co_return;
        }
        // The user filed the note meanwhile: theirs stays, ours is offered.
        NotesClassifyService::publishSuggestion(classification, noteID, db->folders(false), db->tags(false));
        co_return;
    }
    // Outside autoCreate nothing is filed: the result is only proposed, and only if the mode
    // suggests and the note still exists.
    if (shouldSuggest(mode) && db->note(noteID))
        NotesClassifyService::publishSuggestion(classification, noteID, folders, tags);
}

QCoro::Task<void> syncAfterStructuring(QString baseURL)
{
    const NotesAssistEnvironment &environment = NotesAssistEnvironment::current();
    if (!environment.notesInCloud || !environment.notesInCloud() || !environment.isLoggedIn || !environment.isLoggedIn()
        || !environment.storedAccessToken || !environment.syncRunner)
        co_return;
    const std::optional<QString> token = environment.storedAccessToken();
    if (!token || token->isEmpty())
        co_return;
    // This copy shares ownership of the runner, which keeps it alive until the awaited pass ends.
    std::shared_ptr<NotesSyncRunner> runner = environment.syncRunner;
    try {
        QCoro::Task<void> pass = runner->syncNotes(baseURL, *token);
        co_await std::move(pass);
    } catch (...) {
        // The sync status shows a failed pass; the structuring has nothing to add.
    }
}

} // namespace

QCoro::Task<void> NotesCaptureStructuring::structureCapturedNote(QString noteID, QString text)
{
    // The note as the capture saved it, read before anything is awaited: the user's later edits
    // are what differs from it.
    NotesDatabase *db = NotesAssistEnvironment::current().notes();
    const std::optional<NoteItem> captured = db ? db->note(noteID) : std::nullopt;
    const NotesDefaultType defaultType = SmartNotesPreferencesStore::defaultType();
    const NotesAutoFolderMode mode = SmartNotesPreferencesStore::autoFolder();
    const QList<NoteFolder> folders = db ? db->folders(false) : QList<NoteFolder> {};
    const QList<NoteTag> tags = db ? db->tags(false) : QList<NoteTag> {};
    const QString timezone = timeZoneID();
    QCoro::Task<AssistInputs> reading = readInputs();
    const AssistInputs inputs = co_await std::move(reading);

    std::optional<NotesSmartCaptureService::Response> smart;
    // With the mode off, no smart request is made and the classification further down is skipped
    // too, but the note is still structured.
    if (mode != NotesAutoFolderMode::off) {
        QCoro::Task<std::optional<NotesSmartCaptureService::Response>> capturing = NotesSmartCaptureService::capture(
            text, inputs.baseURL, inputs.token, inputs.locale, timezone, folders, tags, toRaw(defaultType));
        smart = co_await std::move(capturing);
    }

    NotesStructureService::Response structure;
    if (smart) {
        structure = smart->structure;
    } else {
        QCoro::Task<NotesStructureService::Response> structuring
            = NotesStructureService::structure(text, inputs.baseURL, inputs.token, inputs.locale, timezone);
        structure = co_await std::move(structuring);
    }
    // Without a snapshot there is nothing to compare the note with, so the structure is neither
    // applied nor offered.
    if (captured) {
        const NotesStructureService::ApplyOutcome outcome = NotesStructureService::apply(structure, noteID, captured);
        if (outcome == NotesStructureService::ApplyOutcome::noteChanged)
            NotesStructurePending::shared().publish(noteID, structure);
    }

    if (mode != NotesAutoFolderMode::off) {
        const QString noteType
            = structure.noteType && !structure.noteType->isEmpty() ? *structure.noteType : toRaw(defaultType);
        // Left empty when there was no smart answer, which makes classifyCaptured() send its own
        // request.
        std::optional<NotesClassifyService::Response> smartClassify;
        if (smart)
            smartClassify = smart->classify;
        QCoro::Task<void> classifying
            = classifyCaptured(noteID, text, inputs, mode, std::move(smartClassify), noteType, folders, tags, captured);
        co_await std::move(classifying);
    }

    // Posted before the sync, so listeners need not wait for a network pass, and posted whether or
    // not the structure was applied.
    postNotesDidChange(noteID);

    QCoro::Task<void> syncing = syncAfterStructuring(inputs.baseURL);
    co_await std::move(syncing);
}

QCoro::Task<void> NotesCaptureStructuring::summarizeNote(QString noteID)
{
    NotesDatabase *db = NotesAssistEnvironment::current().notes();
    if (!db)
        co_return;
    // Read and written on the database's queue: the editor waiting for it stays answering.
    QCoro::Task<std::optional<NoteItem>> loading = db->noteAsync(noteID);
    const std::optional<NoteItem> note = co_await std::move(loading);
    if (!note)
        co_return;
    QCoro::Task<AssistInputs> reading = readInputs();
    const AssistInputs inputs = co_await std::move(reading);
    // Blank parts are left out before joining: title "Milk" with a blank body gives "Milk", and
    // with body "2 litres" it gives both, separated by a line break.
    QStringList parts;
    if (!NotesEmptyGuard::isBlank(note->title))
        parts.append(note->title);
    if (!NotesEmptyGuard::isBlank(note->body))
        parts.append(note->body);
    const QString text = NotesEmptyGuard::trimmed(parts.join(QLatin1Char('\n')));
    QCoro::Task<QString> summarizing
        = NotesSummaryService::summarize(text, inputs.baseURL, inputs.token, inputs.locale);
    const QString summary = co_await std::move(summarizing);
    auto prepending = MurmelaSQLiteGate::awaitSync(
        [summary, noteID] { return NotesSummaryService::prependSummary(summary, noteID); });
    co_await std::move(prepending);
    postNotesDidChange(noteID);
}

} // namespace murmela
