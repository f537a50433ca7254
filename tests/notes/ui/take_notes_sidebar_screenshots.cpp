// Renders the notes sidebar (local folders with counts, and the team space) and each notes sheet,
// and saves them as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_notes_sidebar_screenshots <folder>
// MURMELA_COLOR_SCHEME=dark draws the dark scheme.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/database/NotesDatabase.h"
#include "notes/services/NotesSavedSearchStore.h"
#include "notes/store/NotesStore.h"
#include "notes/store/NotesTagSmartFolderStore.h"
#include "notes/ui/sheets/NotesSheets.h"
#include "notes/ui/sidebar/NotesSidebarView.h"
#include "storage/MurmelaSQLiteGate.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"

using namespace murmela;

namespace {

// Lets the store's and the sidebar's reads finish.
void settleSidebar()
{
    // Each round waits for an empty job put through the gate, then handles pending Qt events. The
    // pair is repeated because an event handled in one round can start another read, whose result
    // needs a later round. The count is a fixed bound, not a test that the work has ended.
    for (int round = 0; round < 12; ++round) {
        test::runTask(MurmelaSQLiteGate::awaitSync([] {}));
        QApplication::processEvents();
    }
}

// What the caller needs back from the filled database: the folder to select and the two notes to
// tick for the bulk sheets.
struct Sample
{
    NoteFolder projects;
    QList<NoteItem> picked;
};

// Parents are created before children, since a child takes its parent's id: Projects holds Launch,
// Launch holds Venue, and Reading stands beside Projects at the top.
Sample fill(NotesDatabase &db)
{
    Sample sample;
    sample.projects = *db.createFolder(QStringLiteral("Projects"), std::nullopt);
    const NoteFolder launch = *db.createFolder(QStringLiteral("Launch"), sample.projects.id);
    const NoteFolder venue = *db.createFolder(QStringLiteral("Venue"), launch.id);
    const NoteFolder reading = *db.createFolder(QStringLiteral("Reading"), std::nullopt);
    const NoteTag plan = *db.createTag(QStringLiteral("plan"), QStringLiteral("Plan"), sample.projects.id);
    const NoteTag q2 = *db.createTag(QStringLiteral("q2"), QStringLiteral("Q2"), sample.projects.id);
    db.createTag(QStringLiteral("books"), QStringLiteral("Books"), reading.id);
    const QString inbox = QString::fromLatin1(NotesDatabase::kInboxID);
    // Both picked notes lie directly in Projects, the folder that is selected before the sheets
    // are drawn.
    sample.picked.append(
        *db.createNote(sample.projects.id, QStringLiteral("Kick-off"), QStringLiteral("Agenda"), {plan.id}));
    sample.picked.append(
        *db.createNote(sample.projects.id, QStringLiteral("Budget"), QStringLiteral("Numbers"), {q2.id}));
    // These notes give the counts some depth: Projects has 2 notes of its own, and 4 with Launch
    // and Venue below it. Reading and the inbox get 1 each, so the database holds 6.
    db.createNote(launch.id, QStringLiteral("Guest list"), QStringLiteral("Ann, Bo"));
    db.createNote(venue.id, QStringLiteral("Catering"), QStringLiteral("Offers"));
    db.createNote(reading.id, QStringLiteral("To read"), QStringLiteral("Dune"));
    // The pin and the checklist are set on the returned value, so they reach the database only
    // through the updateNote call below.
    NoteItem tasks = *db.createNote(inbox, QStringLiteral("Monday"), QStringLiteral("Errands"));
    tasks.pinned = true;
    tasks.checklist = {{QStringLiteral("c1"), QStringLiteral("Call the printer"), false, std::nullopt},
        {QStringLiteral("c2"), QStringLiteral("Send the invoice"), false, std::nullopt}};
    db.updateNote(tasks);
    return sample;
}

// Takes ownership of the sheet and deletes it, so a caller passes a fresh one and must not touch
// it afterwards.
bool saveSheet(NotesSheetFrame *sheet, const QString &folder, const QString &name)
{
    // With this attribute set, a close would schedule a deletion of its own besides the explicit
    // delete below.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    sheet->show();
    // Handles the events that showing has posted before the sheet is fitted to its contents.
    QApplication::processEvents();
    sheet->adjustSize();
    const bool ok = test::saveScreenshot(*sheet, folder, name);
    delete sheet;
    return ok;
}

} // namespace

int takeNotesSidebarScreenshots(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const test::ScreenshotScheme scheme;
    // The offscreen platform names no icon theme; the desktop's usual one stands in.
    if (QIcon::fromTheme(QStringLiteral("folder")).isNull()) {
        // The path is appended, so the platform's own search paths keep their precedence.
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    QDir().mkpath(folder);
    // Declared before the database and the defaults, so it is destroyed after them.
    test::TempHome home;
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);

    NotesDatabase db;
    const Sample sample = fill(db);
    NotesStore::Services services;
    // The store runs alone here, so its outward calls do nothing and the list of smart folders is
    // empty.
    services.postNotesChanged = [](const std::optional<QString> &) {};
    services.tagSmartFolders = [] { return QList<NotesTagSmartFolder> {}; };
    services.refreshSyncStatus = [] {};
    NotesStore store(db, services);
    store.reload();
    settleSidebar();
    store.selectFolder(sample.projects.id);
    settleSidebar();

    UserDefaults defaults;
    NotesSavedSearchStore savedSearches(&defaults);
    savedSearches.add(QStringLiteral("Open invoices"), QStringLiteral("invoice"));
    NotesTagSmartFolderStore tagSmartFolders(&defaults);

    bool ok = true;
    {
        NotesSidebarView::Services sidebarServices;
        // settleSidebar waits for work, not for time to pass, so the recount must not sit behind a
        // delay.
        sidebarServices.recountDelayMs = 0;
        NotesSidebarView sidebar(store, savedSearches, tagSmartFolders, sidebarServices);
        sidebar.resize(260, 660);
        sidebar.show();
        settleSidebar();
        // The &= operator does not short-circuit: after a failed save the remaining pictures are
        // still made, and the exit code reports the failure.
        ok &= test::saveScreenshot(sidebar, folder, QStringLiteral("notes-sidebar"));
    }

    QWidget window;
    window.resize(900, 600);
    ok &= saveSheet(new NotesNewFolderSheet(store, &window), folder, QStringLiteral("notes-sheet-new-folder"));
    {
        auto *refused = new NotesNewFolderSheet(store, &window);
        // Nothing has been typed yet, so the click submits the sheet just as it opened.
        refused->findChild<QPushButton *>(QStringLiteral("common.add"))->click();
        ok &= saveSheet(refused, folder, QStringLiteral("notes-sheet-new-folder-refused"));
    }
    {
        auto *tag = new NotesNewTagSheet(store, &window);
        tag->slugField()->setText(QStringLiteral("#Big Plans"));
        ok &= saveSheet(tag, folder, QStringLiteral("notes-sheet-new-tag"));
    }
    store.setSearchText(QStringLiteral("launch budget"));
    ok &= saveSheet(new NotesSaveSearchSheet(store, savedSearches, store.searchText(), &window), folder,
        QStringLiteral("notes-sheet-save-search"));
    // The selection stays in the store, so the bulk move and bulk tag sheets both open on these
    // two notes.
    for (const NoteItem &note : sample.picked)
        store.setCombineSelected(note.id, true);
    ok &= saveSheet(new NotesBulkMoveSheet(store, &window), folder, QStringLiteral("notes-sheet-bulk-move"));
    {
        auto *bulkTag = new NotesBulkTagSheet(store, &window);
        bulkTag->slugField()->setText(QStringLiteral("review"));
        ok &= saveSheet(bulkTag, folder, QStringLiteral("notes-sheet-bulk-tag"));
    }
    // Clears the search and leaves Projects, so the last sheet opens on the inbox with its pinned
    // checklist note.
    store.setSearchText(QString());
    store.selectFolder(QString::fromLatin1(NotesDatabase::kInboxID));
    settleSidebar();
    // The target is the day after the run, so a date drawn on the sheet changes from one day to
    // the next.
    ok &= saveSheet(new NotesCarryForwardSheet(store, QDate::currentDate().addDays(1), {}, &window), folder,
        QStringLiteral("notes-sheet-carry-forward"));
    return ok ? 0 : 1;
}
