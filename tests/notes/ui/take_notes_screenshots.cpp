// Renders the reminder form (repeating weekly with a place, and with a custom expression), the
// note editor in its three body modes, with its inspector on linked notes and with its more-menu
// open, and the notes window in its three layouts, and saves them as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_notes_screenshots <folder>
// MURMELA_COLOR_SCHEME=dark draws the dark scheme.
#include <latch>
#include <string_view>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>

#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "notes/services/NotesAgendaStore.h"
#include "notes/records/NotesBlocksCodec.h"
#include "notes/store/NotesDraftController.h"
#include "notes/reminders/ReminderLocationCapture.h"
#include "account/TeamNotesDraftController.h"
#include "notes/database/NotesDatabase.h"
#include "notes/store/NotesCommandChannel.h"
#include "notes/ui/editor/NoteEditorView.h"
#include "notes/ui/window/NotesView.h"
#include "notes/ui/window/NotesWorkspace.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/SyncConflictStore.h"
#include "support/TestCoro.h"
#include "notes/ui/editor/ReminderRecurrenceView.h"
#include "support/FakeCalendarEventSource.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"
#include "notes/NotesSyncTestData.h"
#include "notes/NotesTestSupport.h"

using namespace murmela;

namespace {

// Shown first: the form fills itself from the draft when it appears.
void fitTo(QWidget &widget, int width)
{
    widget.show();
    QApplication::processEvents();
    // heightForWidth() gives -1 for a widget whose height does not depend on its width; the size
    // hint's height is used then.
    widget.resize(width, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width) : widget.sizeHint().height());
}

// A note whose ids fit the inputs of saveEditorScreens: its folder is "work" and its tags are "t1"
// and "t2", which that function lists. The body mixes headings, bold text, bullets and tasks, so
// the preview has each of them to draw.
NoteItem sampleNote()
{
    NoteItem note;
    note.id = QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
    note.folderID = QStringLiteral("work");
    note.title = QStringLiteral("Launch plan");
    note.body = QStringLiteral("# Launch plan\nShip the **beta** to the first testers.\n\n## Open points\n"
                               "- Pricing page\n- [ ] Write the release notes\n- [x] Fix the sign-in crash");
    note.checklist = {{QStringLiteral("c1"), QStringLiteral("Book the venue"), true, std::nullopt},
        {QStringLiteral("c2"), QStringLiteral("Send invitations"), false, QStringLiteral("2025-03-07 10:00")}};
    note.tagIDs = {QStringLiteral("t1"), QStringLiteral("t2")};
    NotesBlocksCodec::CanvasItem first {QStringLiteral("s1"), QStringLiteral("sticky"), 24, 24, 180, 120,
        QStringLiteral("Ask Ann about the press kit"), std::nullopt};
    NotesBlocksCodec::CanvasItem second {QStringLiteral("s2"), QStringLiteral("sticky"), 228, 52, 180, 120,
        QStringLiteral("Demo on Friday"), std::nullopt};
    // The blocks are first derived from the body and the checklist, then the canvas with its two
    // items is added to that JSON, so the canvas mode and the text modes describe the same note.
    note.blocksJSON = NotesBlocksCodec::upsertCanvas(
        NotesBlocksCodec::storedBlocksJSON(note.body, note.checklist, QStringLiteral("[]")), {first, second});
    return note;
}

// The editor with its more-menu open below the button: the menu is a window of its own, drawn in.
bool saveWithMoreMenu(NoteEditorView &editor, const QString &folder, const QString &name)
{
    editor.show();
    QApplication::processEvents();
    QMenu *menu = editor.moreMenu();
    menu->adjustSize();
    menu->show();
    QApplication::processEvents();
    // The grab of the editor does not contain the menu, so it becomes the picture onto which the
    // menu's own grab is painted.
    QImage shot = editor.grab().toImage();
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&shot);
        const QToolButton *button = editor.moreButton();
        // The point is the button's lower left corner in the editor's coordinates: a button 28
        // high at (600, 8) puts the menu at (600, 36). What reaches past the editor's edge is cut
        // off.
        painter.drawPixmap(button->mapTo(&editor, QPoint(0, button->height())), menu->grab());
    }
    menu->hide();
    const QString path = test::screenshotPath(folder, name);
    const bool saved = shot.save(path);
    qInfo("%s %s", qPrintable(path), saved ? "saved" : "FAILED");
    // The text check stands first so that it runs even when saving failed; && would skip it the
    // other way round.
    return test::textsReadWell(editor, name) && saved;
}

// The editor in each of its body modes, and with its more-menu open.
bool saveEditorScreens(const QString &folder)
{
    DirtyStateRegistry registry;
    // One controller serves all the editors below and has to outlive them. The registry is
    // declared before it and the editors after it, so they are destroyed in the reverse order.
    NotesDraftController drafts(NotesDraftController::kAutosaveDelay, registry);
    const NoteItem note = sampleNote();
    NoteEditorView::Inputs inputs;
    inputs.folders = {{QStringLiteral("inbox"), std::nullopt, QStringLiteral("Inbox"), {}, 0, false, {}},
        {QStringLiteral("work"), std::nullopt, QStringLiteral("Work"), {}, 0, false, {}}};
    inputs.tags = {{QStringLiteral("t1"), QStringLiteral("launch"), {}, std::nullopt, {}},
        {QStringLiteral("t2"), QStringLiteral("q2"), {}, std::nullopt, {}}};
    NoteEditorView::Callbacks callbacks;
    callbacks.onSave = [](const NoteItem &) { return true; };
    NoteEditorView::Services services;
    services.loadNote = [note](const QString &) { return std::optional<NoteItem>(note); };
    bool ok = true;
    const std::pair<NoteBodyEditorMode, QString> modes[]
        = {{NoteBodyEditorMode::edit, QStringLiteral("notes-editor-edit")},
            {NoteBodyEditorMode::preview, QStringLiteral("notes-editor-preview")},
            {NoteBodyEditorMode::canvas, QStringLiteral("notes-editor-canvas")}};
    for (const auto &[mode, name] : modes) {
        NoteEditorView editor(note, inputs, callbacks, drafts, services);
        editor.resize(1020, 640);
        editor.setBodyMode(mode);
        ok &= test::saveScreenshot(editor, folder, name);
    }
    // A copy of the inputs: the flag must not reach the editor with the more-menu, which is built
    // from the originals.
    NoteEditorView::Inputs trash = inputs;
    trash.isTrash = true;
    NoteEditorView trashed(note, trash, callbacks, drafts, services);
    trashed.resize(1020, 640);
    ok &= test::saveScreenshot(trashed, folder, QStringLiteral("notes-editor-trash"));
    NoteEditorView commands(note, inputs, callbacks, drafts, services);
    commands.resize(720, 640);
    ok &= saveWithMoreMenu(commands, folder, QStringLiteral("notes-editor-more-menu"));
    return ok;
}

// Lets the window's reads through the database gate arrive.
void settle()
{
    // Each round queues an empty job behind the reads already waiting, waits for it and then
    // delivers their results. A delivered result can start another read, hence the repeats; a
    // chain of more than 12 dependent reads would not be finished.
    for (int round = 0; round < 12; ++round) {
        test::runTask(MurmelaSQLiteGate::awaitSync([] {}));
        QApplication::processEvents();
    }
}

NoteCalendarLink calendarLink(
    const QString &noteID, const QString &itemID, const QString &title, const QDateTime &start)
{
    NoteCalendarLink link;
    link.provider = QString::fromLatin1(NoteCalendarLink::kEvolutionProvider);
    // The link's id joins the provider and the item, so the same event gets the same id each time;
    // the note is not part of it.
    link.id = link.provider + QLatin1Char(':') + itemID;
    link.noteID = noteID;
    link.providerItemID = itemID;
    link.titleSnapshot = title;
    link.startAt = NotesDatabase::timestampText(start);
    link.createdAt = link.updatedAt = NotesDatabase::nowText();
    return link;
}

// The editor with its inspector on a note that links to others, is linked to, and has calendar
// links, one of them to an event gone from the calendar.
bool saveInspectorScreens(const QString &folder)
{
    NotesDatabase db(QString(), NotesDatabase::withWikiLinks());
    const QString inbox = QString::fromLatin1(NotesDatabase::kInboxID);
    const auto make = [&db, &inbox](const char *title, const char *body) {
        return db.createNote(inbox, QString::fromUtf8(title), QString::fromUtf8(body)).value_or(NoteItem());
    };
    const NoteItem pricing = make("Pricing page", "Three plans, yearly discount");
    const NoteItem release = make("Release notes", "What changed since the alpha");
    const NoteItem testers = make("Beta testers", "Ann, Bo, Chen and the design team");
    // The plan names its targets in two ways: by title in double brackets, once in another case
    // than the note's own title, and by a link ending in the note's id. That id is why the pricing
    // note is created first.
    const std::optional<NoteItem> plan = db.createNote(inbox, QStringLiteral("Launch plan"),
        QStringLiteral("Ship the beta to the [[beta testers]].\n\n- [[Pricing page]] still open\n- Draft the "
                       "[[Release notes]]\n- Budget: murmela://notes/")
            + pricing.id);
    if (!plan)
        return false;
    // Two later notes point back at the plan, one of them with its title in lower case, so the
    // inspector has incoming links as well.
    const NoteItem review = make("Weekly review", "Progress on the [[Launch plan]] and hiring");
    make("Press kit", "Screenshots and quotes for the [[launch plan]]");
    // Taken from the note's own update time rather than a second look at the clock, so links and
    // events fall on one local day even if midnight passes meanwhile.
    const QDateTime day = plan->updatedAt.toLocalTime();
    const QDateTime morning(day.date(), QTime(10, 0));
    db.upsertCalendarLink(calendarLink(
        plan->id, QStringLiteral("work/launch-review"), QStringLiteral("Launch review"), morning.addSecs(4 * 3600)));
    // The link whose event is gone: it is marked orphaned and its title snapshot is empty, so the
    // inspector has no stored title to show for it.
    NoteCalendarLink gone = calendarLink(plan->id, QStringLiteral("work/0f3c9a-kickoff"), QString(), morning);
    gone.orphaned = true;
    db.upsertCalendarLink(gone);

    auto calendar = std::make_shared<test::FakeCalendarEventSource::State>();
    const auto event = [&](const char *title, int hour, std::optional<QString> notes) {
        CalendarEvent made;
        made.identifier = QString::fromUtf8(title);
        made.title = QString::fromUtf8(title);
        made.start = QDateTime(day.date(), QTime(hour, 0));
        made.end = made.start.addSecs(45 * 60);
        made.notes = std::move(notes);
        made.calendarTitle = QStringLiteral("Work");
        return made;
    };
    calendar->events = {
        event("Stand-up", 9, std::nullopt), event("Weekly review", 15, QStringLiteral("murmela://notes/") + review.id)};

    DirtyStateRegistry registry;
    NotesDraftController drafts(NotesDraftController::kAutosaveDelay, registry);
    NoteEditorView::Inputs inputs;
    inputs.folders = {{inbox, std::nullopt, QStringLiteral("Inbox"), {}, 0, false, {}}};
    inputs.allNotes = {*plan, testers, release, pricing, review};
    NoteEditorView::Callbacks callbacks;
    callbacks.onSave = [&db](const NoteItem &note) { return db.updateNote(note); };
    NoteEditorView::Services services;
    services.loadNote = [&db](const QString &id) { return db.note(id); };
    services.inspector.database = &db;
    // A factory, so the inspector can own the store it asks for. The shared pointer is captured by
    // value and keeps the events alive as long as the factory needs them.
    services.inspector.agendaStore = [calendar] {
        NotesAgendaStore::Dependencies dependencies;
        dependencies.source = std::make_unique<test::FakeCalendarEventSource>(calendar);
        return std::make_unique<NotesAgendaStore>(std::move(dependencies));
    };
    NoteEditorView editor(*plan, inputs, callbacks, drafts, services);
    editor.resize(1020, 900);
    editor.show();
    // The inspector's links and events are read through the database gate and the event loop; a
    // shot without this wait could miss them.
    settle();
    return test::saveScreenshot(editor, folder, QStringLiteral("notes-editor-inspector"));
}

// The notes window on a few notes, in the list, journal and gallery layouts.
NotesView::Environment windowEnvironment(
    NotesDatabase &db, NotesDraftController &drafts, TeamNotesDraftController &teamDrafts)
{
    // The environment keeps bare pointers to the database and both controllers, so callers declare
    // those before the view. The empty services below keep the window from reading smart folders,
    // refreshing the sync state or announcing changes to other parts.
    NotesView::Environment env;
    env.db = &db;
    env.drafts = &drafts;
    env.teamDrafts = &teamDrafts;
    env.storeServices.tagSmartFolders = [] { return QList<NotesTagSmartFolder>(); };
    env.storeServices.refreshSyncStatus = [] {};
    env.storeServices.postNotesChanged = [](const std::optional<QString> &) {};
    return env;
}

bool saveWindowScreens(const QString &folder)
{
    NotesDatabase db {QString()};
    const QString inbox = QString::fromLatin1(NotesDatabase::kInboxID);
    const struct
    {
        const char *title;
        const char *body;
    } samples[] = {
        {"Groceries", "Milk, eggs and bread for the weekend"},
        {"Reading list", "The Dispossessed\nA Psalm for the Wild-Built"},
        {"Team sync", "Agenda: release dates, the onboarding survey and hiring"},
        {"Ideas", "A journal that carries open tasks forward by itself"},
        {"Launch plan", "Ship the beta to the first testers.\nPricing page still open."},
    };
    // Ends as the id of the last sample, the launch plan, which is the note opened in the shots
    // below.
    QString openID;
    for (const auto &sample : samples) {
        std::optional<NoteItem> note
            = db.createNote(inbox, QString::fromUtf8(sample.title), QString::fromUtf8(sample.body));
        if (!note)
            return false;
        openID = note->id;
    }
    // Read back and written again, because the checklist and the pin are not among the values
    // given to createNote above.
    if (std::optional<NoteItem> plan = db.note(openID)) {
        plan->checklist = {{QStringLiteral("c1"), QStringLiteral("Write the release notes"), false, std::nullopt},
            {QStringLiteral("c2"), QStringLiteral("Fix the sign-in crash"), true, std::nullopt}};
        plan->pinned = true;
        db.updateNote(*plan);
    }

    DirtyStateRegistry registry;
    NotesDraftController drafts(NotesDraftController::kAutosaveDelay, registry);
    TeamNotesDraftController teamDrafts(TeamNotesDraftController::kAutosaveDelay, registry);
    NotesView::Environment env = windowEnvironment(db, drafts, teamDrafts);
    // Captured by reference, so raising it later changes what the window is told. It is declared
    // before the view, which may ask for the count as long as it lives.
    int waiting = 0;
    env.outboxPendingCount = [&waiting] { return waiting; };
    // One of them failed again and again: listed with its words.
    env.failedOutboxEntries = [&waiting] {
        return waiting > 0 ? QList<CaptureOutboxFailedEntry> {{QStringLiteral("f1"),
                   QStringLiteral("Call the dentist on Monday about the crown and the bill")}}
                           : QList<CaptureOutboxFailedEntry> {};
    };
    NotesView view(std::move(env));
    view.resize(1280, 760);
    view.show();
    settle();
    // Reached from another note: the one editor the window keeps, filled with this one.
    for (const NoteItem &other : view.store().notes()) {
        if (other.id != openID) {
            view.applyNoteSelection(other.id);
            settle();
            break;
        }
    }
    view.applyNoteSelection(openID);
    settle();
    bool ok = test::saveScreenshot(view, folder, QStringLiteral("notes-window-list"));
    // The window's least size: nothing is cut, the editor scrolls.
    view.resize(NotesWorkspace::kMinimumSize);
    settle();
    ok &= test::saveScreenshot(view, folder, QStringLiteral("notes-window-minimum"));
    // The full size is restored and settled before the layout changes, so the next shot does not
    // start from the squeezed widths.
    view.resize(1280, 760);
    settle();
    view.store().setListMode(NotesListMode::journal);
    settle();
    ok &= test::saveScreenshot(view, folder, QStringLiteral("notes-window-journal"));
    view.resize(NotesWorkspace::kMinimumSize);
    settle();
    ok &= test::saveScreenshot(view, folder, QStringLiteral("notes-window-journal-minimum"));
    view.resize(1280, 760);
    settle();
    view.store().setListMode(NotesListMode::gallery);
    settle();
    ok &= test::saveScreenshot(view, folder, QStringLiteral("notes-window-gallery"));

    // Two captures waiting in the outbox, one of them failed, and two notes the sync kept in
    // conflict.
    view.store().setListMode(NotesListMode::list);
    // The count is raised before the notice is posted, since a window that asks for it when the
    // notice arrives would otherwise read the old zero.
    waiting = 2;
    NotificationCenter::shared().post(QStringLiteral("murmela.notesOutboxChanged"), {});
    QList<NotesSyncPayload::Note> conflicts;
    for (const char *title : {"Team sync", ""}) {
        NotesSyncPayload::Note cloud;
        // size() is 0 and then 1, so the ids end in 0 and 1 and stay distinct.
        cloud.id = QStringLiteral("0190aaaa-0000-7000-8000-00000000000%1").arg(conflicts.size());
        cloud.folder_id = inbox;
        cloud.title = QString::fromUtf8(title);
        cloud.checklist_json = QStringLiteral("[]");
        conflicts.append(cloud);
    }
    SyncConflictStore::save(QLatin1String(SyncConflictStore::kNotesKey), conflicts);
    settle();
    ok &= test::saveScreenshot(view, folder, QStringLiteral("notes-window-banners"));

    // A new note the store refuses (it takes no writes): the press says so.
    db.exec("PRAGMA query_only = ON");
    // With query_only on, SQLite turns down each write on this connection, so the command to
    // create a note fails in the store and the window has to put up its message box.
    NotificationCenter::shared().post(QLatin1String(NotesCommandChannel::kNew), {});
    settle();
    if (auto *refused = view.findChild<QMessageBox *>(QStringLiteral("notes.createFailed"))) {
        ok &= test::saveScreenshot(*refused, folder, QStringLiteral("notes-window-new-note-refused"));
        refused->close();
    } else {
        // No message box means the refusal was not shown, which counts as a failed run.
        ok = false;
    }
    db.exec("PRAGMA query_only = OFF");
    return ok;
}

TeamNoteItem sampleTeamNote(const QString &id, const QString &title, const QString &body, const QString &author)
{
    TeamNoteItem note;
    note.id = id;
    note.folderID = QStringLiteral("team-inbox");
    note.title = title;
    note.body = body;
    note.authorUserID = QStringLiteral("u1");
    note.authorEmail = author;
    return note;
}

// The team space with a shared note open in its editor, an edit waiting for its save.
bool saveTeamWindowScreen(const QString &folder, NotesDatabase &db)
{
    DirtyStateRegistry registry;
    // An hour outlasts the run, so the edit made below is still unsaved when the shot is taken.
    NotesDraftController drafts(std::chrono::hours(1), registry);
    TeamNotesDraftController teamDrafts(std::chrono::hours(1), registry);
    NotesView::Environment env = windowEnvironment(db, drafts, teamDrafts);
    // Names under .invalid never resolve, so a request made with this base would reach no host.
    env.storeServices.baseURL = [] { return std::optional<QString>(QStringLiteral("https://api.invalid")); };
    env.storeServices.accessToken = [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("token"); };
    // Returns the snapshot without any network. The lambda captures nothing, so its coroutine does
    // not depend on the lambda object staying alive.
    env.storeServices.teamFetch = [](QString, QString) -> QCoro::Task<TeamNotesService::Snapshot> {
        TeamNotesService::Snapshot snapshot;
        snapshot.folders = {{QStringLiteral("team-inbox"), std::nullopt, QStringLiteral("Team inbox"), 0, true},
            {QStringLiteral("team-launch"), std::nullopt, QStringLiteral("Launch"), 1, false}};
        snapshot.items = {sampleTeamNote(QStringLiteral("t1"), QStringLiteral("Release checklist"),
                              QStringLiteral("1. Freeze the branch\n2. Run the smoke tests\n3. Write the announcement"),
                              QStringLiteral("ann@example.com")),
            sampleTeamNote(QStringLiteral("t2"), QStringLiteral("Support rota"),
                QStringLiteral("Mon: Ada\nTue: Ben\nWed: Chloe"), QStringLiteral("ben@example.com"))};
        co_return snapshot;
    };
    NotesView view(std::move(env));
    view.resize(1280, 760);
    view.show();
    settle();
    // Three steps that each need the one before: the team space is selected and its notes fetched,
    // then "t1" can be selected, and only then is there an editor with a title field to change.
    view.store().selectTeamNotes();
    settle();
    view.store().setSelectedTeamNoteID(QStringLiteral("t1"));
    settle();
    if (auto *title = view.findChild<QLineEdit *>(QStringLiteral("notes.teamEditor.title")))
        title->setText(QStringLiteral("Release checklist v2"));
    QApplication::processEvents();
    return test::saveScreenshot(view, folder, QStringLiteral("notes-window-team"));
}

// A search while an import's full-text index is still being built: the list says so above the
// results of the scan. The build is held after its first step until the shot is taken.
bool saveIndexBuildingScreen(const QString &folder)
{
    // The conflicts of the team window's shot are not this one's.
    SyncConflictStore::clearNotes();
    NotesDatabase db {QString()};
    NotesDatabaseTestAccess::setFullTextBuild(db, 10, 20);
    std::latch resume(1);
    // Runs after a step of the index build and blocks there until the latch is counted down, while
    // this function goes on to draw the window. Once the latch is open, wait() returns at once, so
    // later steps are not held.
    NotesDatabaseTestAccess::afterFullTextStep(db) = [&resume](qint64) {
        resume.wait();
        return true;
    };
    NotesSyncPayload payload = test::generatedSnapshot(40, QStringLiteral("sync"));
    const QStringList titles {QStringLiteral("Meeting with the design team"), QStringLiteral("Budget review"),
        QStringLiteral("Meeting notes: launch"), QStringLiteral("Client call"), QStringLiteral("Weekly meeting")};
    for (qsizetype i = 0; i < payload.notes.size(); ++i) {
        NotesSyncPayload::Note &note = payload.notes[i];
        note.folder_id = QString::fromLatin1(NotesDatabase::kInboxID);
        // The five titles repeat: note 7 gets index 7 % 5 = 2, "Meeting notes: launch". Three of
        // the five contain the searched word in some case, so there are both notes to find and
        // notes to leave out.
        note.title = titles.at(i % titles.size());
        note.body = note.title + QStringLiteral("\n\nAgenda, decisions and the next steps.");
    }
    bool ok = db.importSyncSnapshot(payload);
    {
        // The inner block destroys the view and its controllers before the build is let go.
        DirtyStateRegistry registry;
        NotesDraftController drafts(NotesDraftController::kAutosaveDelay, registry);
        TeamNotesDraftController teamDrafts(TeamNotesDraftController::kAutosaveDelay, registry);
        NotesView view(windowEnvironment(db, drafts, teamDrafts));
        view.resize(1280, 760);
        view.show();
        settle();
        view.store().setSearchText(QStringLiteral("meeting"));
        settle();
        ok = test::saveScreenshot(view, folder, QStringLiteral("notes-window-search-index-building")) && ok;
    }
    // The order matters: the latch is opened before waiting for the build, which would otherwise
    // never end, and the hook is cleared last, because it refers to the local latch and the build
    // must be over before that goes.
    resume.count_down();
    db.waitForFullTextBuild();
    NotesDatabaseTestAccess::afterFullTextStep(db) = nullptr;
    return ok;
}

} // namespace

int takeNotesFormsScreenshots(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const test::ScreenshotScheme scheme;
    // The offscreen platform names no icon theme; the desktop's usual one stands in.
    if (QIcon::fromTheme(QStringLiteral("folder")).isNull()) {
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    QDir().mkpath(folder);
    test::TempHome home;
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);

    bool ok = true;
    ReminderDraft weekly;
    weekly.text = QStringLiteral("Water the plants");
    weekly.date = QDateTime(QDate(2025, 3, 4), QTime(9, 5));
    weekly.recurrence = ReminderRecurrenceKind::weekly;
    weekly.channels = {ReminderChannel::notification, ReminderChannel::email};
    weekly.locationLat = 55.7558;
    weekly.locationLng = 37.6173;
    ReminderRecurrenceView form(weekly, nullptr);
    fitTo(form, 360);
    ok &= test::saveScreenshot(form, folder, QStringLiteral("notes-reminder-form"));

    // Keeps the text, date and channels of the weekly draft. Both coordinates are cleared, as a
    // place needs the pair.
    ReminderDraft custom = weekly;
    custom.recurrence = ReminderRecurrenceKind::customCron;
    // Every 30 minutes in the hours 9 to 17, Monday to Friday: 09:00, 09:30 and so on up to 17:30.
    custom.cron = QStringLiteral("*/30 9-17 * * 1-5");
    custom.locationLat.reset();
    custom.locationLng.reset();
    ReminderRecurrenceView customForm(custom, nullptr);
    fitTo(customForm, 360);
    ok &= test::saveScreenshot(customForm, folder, QStringLiteral("notes-reminder-form-custom"));
    ok &= saveEditorScreens(folder);
    ok &= saveWindowScreens(folder);
    ok &= saveInspectorScreens(folder);
    {
        NotesDatabase teamDb {QString()};
        ok &= saveTeamWindowScreen(folder, teamDb);
    }
    ok &= saveIndexBuildingScreen(folder);
    return ok ? 0 : 1;
}

// Declared here instead of in a header, so each parameter list has to be kept equal to its
// definition, or the program does not link.
int takeNotesSidebarScreenshots(int argc, char *argv[]);
int takeNotesExtrasScreenshots(int argc, char *argv[]);
int takeNotesPanelsScreenshots(int argc, char *argv[]);

// The notes' four screenshot tools are one program: the name it runs under picks the set
// (the build links murmela_notes_sidebar_screenshots, _extras_ and _panels_ to it).
int main(int argc, char *argv[])
{
    // argc can be 0, and building a string_view from a null argv[0] is undefined, so an empty view
    // is used then.
    const std::string_view path = argc > 0 ? std::string_view(argv[0]) : std::string_view();
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // kept. For "bin/murmela_notes_extras_screenshots" the slash is at 3 and the name starts at 4.
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    if (name == "murmela_notes_sidebar_screenshots")
        return takeNotesSidebarScreenshots(argc, argv);
    if (name == "murmela_notes_extras_screenshots")
        return takeNotesExtrasScreenshots(argc, argv);
    if (name == "murmela_notes_panels_screenshots")
        return takeNotesPanelsScreenshots(argc, argv);
    // A name that matches none of the three, a renamed copy included, takes the forms, editor and
    // window shots.
    return takeNotesFormsScreenshots(argc, argv);
}
