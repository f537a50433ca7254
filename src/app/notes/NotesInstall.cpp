/*
 * Connects the notes database and its services to the dictation screens, the shell hooks, the
 * notes window and the reminders. The draft controller and the start-up object are set up without
 * asking for a database; the later steps test `NotesDatabase::hasShared()` first, so they belong
 * after the migration. What they install is mostly closures that look up the shared database, the
 * configuration or the session when called, so later changes are seen without installing again.
 * Closures over the application delegate hold it by reference, and it must outlive them.
 */
#include "app/notes/NotesInstall.h"

#include <memory>

#include <QApplication>
#include <QCoreApplication>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/links/HubLinkActions.h"
#include "app/notes/NotesCaptureResults.h"
#include "app/notes/NotesPanelsInstall.h"
#include "app/runtime/ShellRuntime.h"
#include "app/shell/WindowSlots.h"
#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "dictation/history/NotesWriter.h"
#include "notes/records/NoteVoiceDestination.h"
#include "notes/services/NotesAssistEnvironment.h"
#include "notes/capture/NotesCaptureIngest.h"
#include "notes/capture/NotesCaptureStartup.h"
#include "notes/database/NotesDatabaseStartup.h"
#include "notes/store/NotesDraftController.h"
#include "notes/capture/NotesOutbox.h"
#include "notes/capture/NotesPendingCaptures.h"
#include "notes/store/NotesStore.h"
#include "notes/database/NotesVersionHistory.h"
#include "notes/reminders/ReminderEnvironment.h"
#include "notes/reminders/ReminderLocationCapture.h"
#include "notes/reminders/ReminderLocationMonitor.h"
#include "notes/reminders/ReminderSchedulingService.h"
#include "notes/reminders/ReminderService.h"
#include "notes/ui/NotesQtFileDialogs.h"
#include "notes/ui/window/NotesView.h"
#include "platform/Clock.h"
#include "platform/LocationSource.h"
#include "platform/NotificationScheduler.h"
#include "platform/SystemCalendar.h"
#include "startup/StartupMigration.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "storage/MurmelaSQLiteGate.h"
#include "sync/NotesSync.h"

namespace murmela {

namespace {

// Writes through the notes store, which announces each new note. A history entry saved as a note
// is a capture like any other: what the database refuses waits in the outbox, and the user hears so.
class StoreNotesWriter final : public NotesWriter
{
public:
    // Three outcomes reach the caller: saved gives the note's id, queued gives no id with
    // `keptForLater` true, and anything else gives no id with `keptForLater` false. The parameters
    // are taken by value so that they live in the coroutine across the wait.
    QCoro::Task<Capture> appendVoiceCapture(QString text, QString folderID) override
    {
        // The closure owns copies of the text and the folder and uses nothing of this object, so
        // the work on the gate does not depend on the caller's strings.
        auto saving = MurmelaSQLiteGate::awaitSync([db = &NotesDatabase::shared(), text, folderID] {
            return NotesCaptureIngest(*db).saveVoiceCapture(text, folderID);
        });
        const NotesCaptureSaveResult result = co_await std::move(saving);
        if (result.kind != NotesCaptureSaveResult::Kind::saved) {
            // Only what was not stored is told here; the outbox holds the rest.
            NotesCaptureResults::tellUnsaved(result, text.trimmed());
            co_return Capture {.id = std::nullopt, .keptForLater = result.kind == NotesCaptureSaveResult::Kind::queued};
        }
        // Announced after the wait, when the note can already be read from the database. This
        // relies on a saved result carrying its note.
        NotesStore::defaultServices().postNotesChanged(result.note->id);
        co_return Capture {.id = result.note->id, .keptForLater = false};
    }

    QCoro::Task<std::optional<QString>> createNoteFromSnippet(QString trigger, QString expansion) override
    {
        // A store of its own, as the snippets screen has no notes window to share one with.
        auto store = std::make_unique<NotesStore>(NotesDatabase::shared());
        // The store is owned by the coroutine, so it stays alive until the awaited creation has
        // answered and is destroyed when the coroutine ends.
        auto creating = store->createNoteFromSnippetAsync(std::move(trigger), std::move(expansion));
        const std::optional<NoteItem> note = co_await std::move(creating);
        co_return note ? std::optional(note->id) : std::nullopt;
    }
};

// What delivers reminders, for as long as the application runs.
class ReminderDelivery final : public QObject
{
public:
    // Being a child of the application object, the delivery is deleted with it at the latest.
    // `makePlaces` is called twice, because the monitor and the place capture need separate
    // sources; an empty function, or one that returns null, leaves the matching member null.
    ReminderDelivery(
        std::shared_ptr<SystemCalendar> calendar, const std::function<std::unique_ptr<LocationSource>()> &makePlaces)
        : QObject(QCoreApplication::instance())
        , calendar(std::move(calendar))
        , places(makePlaces ? makePlaces() : nullptr)
        , scheduler(clock, Paths::dataDir() + QStringLiteral("/pending-notifications.json"),
              &ReminderNotificationGate::deliverScheduled)
    {
        if (places)
            monitor = std::make_unique<ReminderLocationMonitor>(*places);
        if (std::unique_ptr<LocationSource> here = makePlaces ? makePlaces() : nullptr)
            placeCapture = std::make_unique<ReminderLocationCapture>(std::move(here));
    }
    // The body runs before the members are destroyed, so the remover and the environment, which
    // point at them, are withdrawn while the pointers are still valid.
    ~ReminderDelivery() override
    {
        // Asked again here, since the shared database may not exist any more when the application
        // object deletes its children.
        if (NotesDatabase::hasShared())
            NotesDatabase::shared().setPendingReminderRemover({});
        ReminderEnvironment::install({});
    }

    // The declaration order matters. The clock is constructed before the scheduler that receives
    // it, and `places` stands before `monitor`, which refers to it, so that destruction in reverse
    // order removes the monitor first.
    SystemClock clock;
    std::shared_ptr<SystemCalendar> calendar;
    std::unique_ptr<LocationSource> places;
    NotificationScheduler scheduler;
    std::unique_ptr<ReminderLocationMonitor> monitor;
    std::unique_ptr<ReminderLocationCapture> placeCapture;
};

} // namespace

// The failure cause is a closure that looks up the database when it is called, so installing it
// does not need an open one.
void installNotesDraft(NavigationOrchestrator &orchestrator)
{
    // Created now, so that the registry knows the section's controller before any editor binds.
    NotesDraftController::shared().setFailureCause([] { return NotesDatabase::shared().lastNoteSaveErrno(); });
    NotesDraftController::installQuitFlushStep(orchestrator);
}

void installNotesStore()
{
    MurmelaSQLiteBackup::setLayoutCheck(QStringLiteral("notes"), &NotesDatabase::layoutWouldChange);
    // The hooks are built up in place and then moved into the start-up object. Anything added
    // after that move would not reach the database it opens.
    NotesDatabase::Hooks hooks = NotesDatabase::withWikiLinks();
    // Every save of a stored note keeps the content it overwrites in the version history.
    NotesVersionHistory::install(hooks);
    StartupMigration::setNotesStartup(std::make_shared<NotesCaptureStartup>(std::move(hooks)));
}

// Both hooks ask the database at each call instead of keeping a copy of the slots taken at
// start-up.
void installVoiceDestinations(ShellHooks &hooks)
{
    if (!NotesDatabase::hasShared())
        return;
    hooks.folderIDForVoiceSlot = [](int slot) { return NotesDatabase::shared().folderIDForVoiceSlot(slot); };
    hooks.voiceDestinations = [] { return NotesDatabase::shared().voiceDestinations(); };
}

void installNotesWriter()
{
    // The installation receives a bare pointer, so the writer is static and outlives this call. It
    // keeps no state of its own.
    static StoreNotesWriter writer;
    NotesWriter::install(NotesDatabase::hasShared() ? &writer : nullptr);
}

void installNotesWindowStore(ShellRuntimeState &runtime, AppDelegate &app)
{
    if (!NotesDatabase::hasShared())
        return;
    // Fill in every field before the store and the window factory below take it: the factory
    // captures a copy, and a field set later would be missing from the views.
    NotesStore::Services services;
    services.baseURL = [&app] { return std::optional<QString>(app.configStore().config().apiBaseURL); };
    services.accessToken = [&app](QString baseURL) { return app.authStore().validAccessToken(std::move(baseURL)); };
    // The second argument is ignored; a search uses the same session token as the other calls.
    services.searchToken
        = [&app](QString baseURL, QString) { return app.authStore().validAccessToken(std::move(baseURL)); };
    services.syncNotes = [](QString baseURL, QString token) { return SyncService::syncNotes(baseURL, token); };
    // The parent is the window active at the moment of asking, which may be none, and not the one
    // active at installation.
    services.chooseSaveFile = [](const QString &suggestedName, const QString &filter) {
        return NotesQtFileDialogs(QApplication::activeWindow()).askSavePath(suggestedName, filter);
    };
    services.chooseOpenFile
        = [](const QString &) { return NotesQtFileDialogs(QApplication::activeWindow()).askOpenZip(); };
    runtime.notesStore = std::make_unique<NotesStore>(NotesDatabase::shared(), services);

    // Each opening of the notes window makes a fresh view with a store of its own.
    app.windows().setRootFactory(WindowSlot::Notes, [&app, services]() -> QWidget * {
        NotesView::Environment env;
        env.db = &NotesDatabase::shared();
        env.storeServices = services;
        env.apiBaseURL = [&app] { return std::optional<QString>(app.configStore().config().apiBaseURL); };
        // The token is looked up by the base URL configured at the time of the call, so after a
        // change of base the token of the old one is not used.
        env.accessToken = [&app] { return app.authStore().accessTokenFor(app.configStore().config().apiBaseURL); };
        env.drainOutbox = [] { return NotesCaptureIngest(NotesDatabase::shared()).drainOutbox(); };
        env.openHelpArticle = [&app](const QString &category, const QString &slug) {
            HubLinkActions::openHelpArticle(app.configStore(), category, slug);
        };
        // Captures a repair kept outside the database wait as well.
        env.outboxPendingCount = [] {
            // Two separate places are added up: 2 outbox entries and 1 capture kept outside the
            // database give 3.
            return int(NotesOutbox(NotesDatabase::shared()).pendingCount() + NotesPendingCaptures::list().size());
        };
        env.failedOutboxEntries = [] {
            QList<CaptureOutboxFailedEntry> entries;
            for (const NotesOutboxEntry &entry : NotesOutbox(NotesDatabase::shared()).failedEntries())
                entries.append({entry.id, entry.text});
            return entries;
        };
        env.discardOutboxEntry = [](const QString &id) { NotesOutbox(NotesDatabase::shared()).remove(id); };
        env.openCrossEntitySearch = [&app] { HubLinkActions::openCrossEntitySearch(app.configStore()); };
        // Must run before the environment is moved into the view. It keeps a `makeSheet` set
        // earlier as the fallback for the sheets it does not build itself; one assigned afterwards
        // would replace its sheets.
        installNotesPanels(env);
        return new NotesView(std::move(env));
    });

    // Copied out before the hook is replaced. A closure that read the hook itself would call
    // itself without end.
    std::function<void(const std::optional<QString> &)> previous = runtime.hooks.openNotes;
    runtime.hooks.openNotes = [previous](const std::optional<QString> &noteID) {
        // The id is left before the navigation, so that a window opened by it can already find the
        // note to select. Without an id, an earlier pending one is not touched.
        if (noteID)
            NotesNavigation::setPendingNoteID(noteID);
        if (previous)
            previous(noteID);
        else
            NavigationOrchestrator::shared().navigate(NavigationSection::Notes, std::nullopt);
    };
}

// The runtime keeps ownership. Null when no notes database was opened, so callers must check.
NotesStore *AppDelegate::notesStore()
{
    return m_runtime->notesStore.get();
}

void installNoteCaptures(ShellHooks &hooks)
{
    if (!NotesDatabase::hasShared())
        return;
    // The five closures below share this object and are its sole owners once the function returns;
    // it goes when the last of them is replaced or destroyed. Answers that arrive after that no
    // longer reach the user.
    auto results = std::make_shared<NotesCaptureResults>(NotesDatabase::shared());
    hooks.handleNoteCaptureResult
        = [results](const QString &text, const QString &folderID, std::function<void(bool)> stored) {
              results->handleNoteCaptureResult(text, folderID, std::move(stored));
          };
    hooks.handleSaveTextCapture = [results](const QString &text, const std::optional<QString> &folderID) {
        results->handleSaveTextCapture(text, folderID);
    };
    hooks.handleAppendToLastNote = [results](const QString &text) { results->handleAppendToLastNote(text); };
    // The two dictation hooks pass no `stored` callback, so their caller does not learn whether
    // the words were kept.
    hooks.ingestVoiceIntentNote = [results](const QString &body) { results->ingestVoiceIntentNote(body); };
    hooks.ingestVoiceIntentReminder
        = [results](const QString &spokenBody) { results->ingestVoiceIntentReminder(spokenBody); };
}

void installNotesAssist(AppDelegate &app)
{
    if (!NotesDatabase::hasShared())
        return;
    NotesAssistEnvironment environment;
    environment.apiBaseURL = [&app] { return app.configStore().config().apiBaseURL; };
    environment.locale = [&app] { return app.configStore().config().uiLanguage; };
    environment.isLoggedIn = [&app] { return app.authStore().isLoggedIn(); };
    environment.validAccessToken
        = [&app](QString baseURL) { return app.authStore().validAccessToken(std::move(baseURL)); };
    environment.storedAccessToken
        = [&app] { return app.authStore().accessTokenFor(app.configStore().config().apiBaseURL); };
    // Compared at each call, so switching the storage setting takes effect at once; any value
    // other than `CloudSync` counts as not in the cloud.
    environment.notesInCloud = [&app] { return app.configStore().config().notesStorage == NotesStorage::CloudSync; };
    environment.syncRunner = SyncService::NotesCloudSync::make();
    NotesAssistEnvironment::install(std::move(environment));
}

QObject *installReminderDelivery(AppDelegate &delegate, std::shared_ptr<SystemCalendar> calendar,
    const std::function<std::unique_ptr<LocationSource>()> &makePlaces)
{
    if (!NotesDatabase::hasShared())
        return nullptr;
    auto *delivery = new ReminderDelivery(std::move(calendar), makePlaces);
    // Holds bare pointers into the delivery, which withdraws them in its destructor. `locations`
    // and `placeCapture` are null when there is no location source.
    ReminderEnvironment environment;
    environment.clock = &delivery->clock;
    environment.scheduler = &delivery->scheduler;
    environment.calendar = delivery->calendar.get();
    environment.locations = delivery->monitor.get();
    environment.placeCapture = delivery->placeCapture.get();
    environment.apiBaseURL = [&delegate] { return delegate.configStore().config().apiBaseURL; };
    environment.validAccessToken
        = [&delegate](QString baseURL) { return delegate.authStore().validAccessToken(std::move(baseURL)); };
    // The order counts: the restore is handed nothing, so the clock, the scheduler and the remover
    // are put in place before it starts.
    ReminderEnvironment::install(std::move(environment));
    NotesDatabase::shared().setPendingReminderRemover(ReminderService::pendingReminderRemover());
    ReminderService::restoreAtLaunch();
    return delivery;
}

} // namespace murmela
