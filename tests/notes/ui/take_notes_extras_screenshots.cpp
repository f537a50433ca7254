// Renders the note editor's images, reminders and suggestion banners, the team note editor and
// the scratchpad's three tabs, and saves them as PNG:
//   QT_QPA_PLATFORM=offscreen murmela_notes_extras_screenshots <folder>
// MURMELA_COLOR_SCHEME=dark draws the dark scheme.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>

#include "account/TeamNotesDraftController.h"
#include "base/Dates.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "notes/services/NotesAssistEnvironment.h"
#include "notes/services/NotesAttachmentsStore.h"
#include "notes/records/NotesBlocksCodec.h"
#include "notes/services/NotesClassifyPending.h"
#include "notes/database/NotesDatabase.h"
#include "notes/store/NotesDraftController.h"
#include "notes/ui/editor/MindRouting.h"
#include "notes/ui/editor/MindRoutingBanner.h"
#include "notes/ui/editor/NoteAttachmentsSection.h"
#include "notes/ui/editor/NoteClassifyBanner.h"
#include "notes/ui/editor/NoteEditorView.h"
#include "notes/ui/editor/NoteRemindersSection.h"
#include "notes/ui/panels/NotesScratchpadView.h"
#include "notes/ui/editor/NotesThumbnailCache.h"
#include "notes/ui/editor/TeamNoteEditorView.h"
#include "storage/MurmelaSQLiteGate.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"

using namespace murmela;

namespace {

// Folder id shared by the notes written to the database and the one folder given to the editor, so
// the two match.
const QString kInbox = QStringLiteral("01900000-0000-7000-8000-000000000001");

// Paints a picture in memory, so the image screens need no files from disk. The two colours are
// the ends of a vertical gradient and tell the pictures apart.
QImage photo(QColor top, QColor bottom)
{
    QImage image(QSize(160, 120), QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, 120);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(110, 40), 18, 18);
    return image;
}

// Installs the assist environment for the whole process. It holds the bare database pointer, so
// takeNotesExtrasScreenshots empties it again before the database goes.
void signIn(bool signedIn, NotesDatabase *database)
{
    NotesAssistEnvironment environment;
    environment.database = database;
    environment.apiBaseURL = [] { return QStringLiteral("http://127.0.0.1:9"); };
    // The flag is captured by value because this getter is called after signIn has returned. No
    // token at all, rather than an empty string, marks the signed-out state.
    environment.storedAccessToken = [signedIn]() -> std::optional<QString> {
        if (!signedIn)
            return std::nullopt;
        return QStringLiteral("token");
    };
    NotesAssistEnvironment::install(std::move(environment));
}

// Refuses every note, as a busy service would.
class RefusingRouting final : public MindRouting
{
public:
    QCoro::Task<void> maybeOffer(NoteItem, QList<NoteTag>, QString, QString) override { co_return; }
    QCoro::Task<QString> apply(QString, QString, QString, QString) override
    {
        // The co_return after it is never reached, but it makes this function a coroutine. The
        // error is thus kept in the returned task and thrown where the task is awaited, not out of
        // the call itself.
        throw Error(QStringLiteral("Mind"), 503, QStringLiteral("The knowledge base is busy. Try again in a minute."));
        co_return QString();
    }
};

// Gives the widget a fixed width and the height of its size hint. It is shown and its events are
// processed first, so the hint is read after the layout has had a chance to settle.
void fit(QWidget &widget, int width)
{
    widget.show();
    QApplication::processEvents();
    widget.resize(width, widget.sizeHint().height());
}

// Draws the attachments section with two cached pictures. It has to run before editorScreen, which
// opens a thumbnail cache on the same folder and uses the ids att-1 and att-2 stored here.
bool attachmentsScreens(const QString &folder, const test::TempHome &home, const NoteItem &note)
{
    const NotesThumbnailCache cache(home.filePath(QStringLiteral("thumbs")));
    const QList<std::pair<QString, QImage>> pictures {
        {QStringLiteral("att-1"), photo(QColor(0x3b82f6), QColor(0x1e3a8a))},
        {QStringLiteral("att-2"), photo(QColor(0xf59e0b), QColor(0xb91c1c))}};
    for (const auto &[id, image] : pictures) {
        cache.store(id, image);
        NotesAttachmentsStore::add({id, note.id, id + QStringLiteral(".png"), QStringLiteral("image/png"), 1, {}});
    }
    // Each call returns the JSON with one more image block. att-3 gets a block but no thumbnail
    // and no attachment record, so the section is also drawn with a picture it does not have.
    QString blocks = QStringLiteral("[]");
    for (const QString &id : {QStringLiteral("att-1"), QStringLiteral("att-2"), QStringLiteral("att-3")})
        blocks = NotesBlocksCodec::appendImageBlock(blocks, id);
    NoteAttachmentsSection::Host host;
    host.blocksJSON = [blocks] { return blocks; };
    host.saveBlocks = [](const QString &) {};
    NoteAttachmentsSection::Services services;
    services.thumbnails = cache;
    signIn(false, nullptr);
    NoteAttachmentsSection section(note.id, host, services);
    test::runTask(section.loadAttachmentThumbnails());
    fit(section, 520);
    return test::saveScreenshot(section, folder, QStringLiteral("notes-attachments"));
}

bool remindersScreen(const QString &folder, NotesDatabase &db, const NoteItem &note)
{
    // Both due times follow the current date, so one reminder lies ahead and one behind: on the
    // 10th they fall on the 11th and, two days earlier, on the 9th, both at 09:00.
    const QDateTime tomorrow(QDate::currentDate().addDays(1), QTime(9, 0));
    db.scheduleReminder(note.id, QStringLiteral("Send the slides to Ann"), Dates::toIso8601(tomorrow));
    db.scheduleReminder(note.id, QStringLiteral("Book the room"), Dates::toIso8601(tomorrow.addDays(-2)));
    const QList<NoteReminderRow> rows = db.reminders(note.id);
    // first() needs a non-empty list, which the reminders scheduled above provide. The change
    // stays in the shared database, where editorScreen reads the reminders of the same note.
    db.setReminderCompleted(rows.first().id, true);
    NoteRemindersSection::Services services;
    services.database = &db;
    NoteRemindersSection section(note.id, services);
    section.setReminderText(QStringLiteral("Call the printer tomorrow at 11"));
    fit(section, 560);
    return test::saveScreenshot(section, folder, QStringLiteral("notes-reminders"));
}

// The pending stores are shared by the process and keyed by note id, so each entry goes in before
// its banner is built. The last banner is drawn a second time after its action has failed.
bool bannerScreens(const QString &folder, NotesDatabase &db, const NoteItem &note)
{
    NotesClassifySuggestion suggestion;
    suggestion.folderName = QStringLiteral("Conferences");
    suggestion.createFolder = NotesClassifyService::CreateFolderSpec {QStringLiteral("Conferences"), {}, {}};
    suggestion.tagSlugs = {QStringLiteral("talks")};
    suggestion.tagIDs = {QStringLiteral("t-talks")};
    suggestion.createTags = {{QStringLiteral("berlin"), std::nullopt}};
    NotesClassifyPending::shared().store(note.id, suggestion);
    NoteClassifyBanner::Host classify;
    classify.noteID = note.id;
    classify.database = &db;
    NoteClassifyBanner classifyBanner(classify);
    fit(classifyBanner, 620);
    bool ok = test::saveScreenshot(classifyBanner, folder, QStringLiteral("notes-classify-banner"));

    MindRoutingPending::shared().store(note.id,
        {QStringLiteral("nb-1"), QStringLiteral("Product research"), note.id, 0.82, QStringLiteral("ai"), false, true});
    // Declared before the banner because the host keeps a bare pointer to it: locals go in reverse
    // order, so the banner is gone before its routing.
    RefusingRouting routing;
    MindRoutingBanner::Host host;
    host.noteID = note.id;
    host.body = [note] { return note.body; };
    host.routing = &routing;
    MindRoutingBanner banner(host);
    fit(banner, 560);
    ok &= test::saveScreenshot(banner, folder, QStringLiteral("notes-mind-route-banner"));
    // A token is in place before apply() runs, so the failure drawn next is the 503 of
    // RefusingRouting rather than a missing sign-in.
    signIn(true, &db);
    test::runTask(banner.apply());
    fit(banner, 560);
    ok &= test::saveScreenshot(banner, folder, QStringLiteral("notes-mind-route-banner-error"));
    return ok;
}

// The whole editor with a pending folder proposal, a notebook proposal, reminders and images.
bool editorScreen(const QString &folder, const test::TempHome &home, NotesDatabase &db, NoteItem note)
{
    NotesClassifySuggestion suggestion;
    suggestion.folderName = QStringLiteral("Conferences");
    suggestion.createFolder = NotesClassifyService::CreateFolderSpec {QStringLiteral("Conferences"), {}, {}};
    suggestion.createTags = {{QStringLiteral("berlin"), std::nullopt}};
    NotesClassifyPending::shared().store(note.id, suggestion);
    MindRoutingPending::shared().store(note.id,
        {QStringLiteral("nb-1"), QStringLiteral("Product research"), note.id, 0.82, QStringLiteral("rule"), false,
            false});
    // The note is the function's own copy: the image blocks are added here and are not written to
    // the database.
    for (const QString &id : {QStringLiteral("att-1"), QStringLiteral("att-2")})
        note.blocksJSON = NotesBlocksCodec::appendImageBlock(note.blocksJSON, id);
    DirtyStateRegistry registry;
    NotesDraftController drafts(NotesDraftController::kAutosaveDelay, registry);
    NoteEditorView::Inputs inputs;
    NoteFolder inbox;
    inbox.id = kInbox;
    inbox.name = QStringLiteral("Inbox");
    inputs.folders = {inbox};
    NoteEditorView::Callbacks callbacks;
    callbacks.onSave = [](const NoteItem &) { return true; };
    NoteEditorView::Services services;
    // Hands back this enriched copy instead of the database row, which has no image blocks, so a
    // reload keeps the pictures.
    services.loadNote = [note](const QString &) { return std::optional<NoteItem>(note); };
    services.attachments.thumbnails.emplace(home.filePath(QStringLiteral("thumbs")));
    services.reminders.database = &db;
    signIn(true, &db);
    NoteEditorView editor(note, inputs, callbacks, drafts, services);
    editor.resize(1060, 1180);
    test::runTask(editor.attachmentsSection()->loadAttachmentThumbnails());
    const bool ok = test::saveScreenshot(editor, folder, QStringLiteral("notes-editor-extras"));
    // Both pending stores outlive this function, so the entries are taken out again and cannot
    // show up in a later screen.
    NotesClassifyPending::shared().remove(note.id);
    MindRoutingPending::shared().remove(note.id);
    return ok;
}

// Answers each save with false, so the edit is not reported as stored.
QCoro::Task<bool> refuse(QString, QString, QString)
{
    co_return false;
}

QCoro::Task<void> nothing()
{
    co_return;
}

bool teamScreen(const QString &folder)
{
    DirtyStateRegistry registry;
    // An hour is far longer than the run, so autosave does not fire before the shot.
    TeamNotesDraftController drafts(std::chrono::hours(1), registry);
    TeamNoteItem note;
    note.id = QStringLiteral("team-1");
    note.title = QStringLiteral("Release checklist");
    note.body = QStringLiteral("1. Freeze the branch\n2. Run the smoke tests\n3. Write the announcement");
    note.authorEmail = QStringLiteral("ann@example.com");
    TeamNoteEditorView::Services services;
    services.save = &refuse;
    services.deleteNote = &nothing;
    TeamNoteEditorView view(note, drafts, services);
    view.resize(560, 380);
    view.show();
    QApplication::processEvents();
    // Changed after the view is shown, so the field differs from the note's title and the editor
    // is drawn with an unsaved edit. The field has to exist under this object name.
    view.findChild<QLineEdit *>(QStringLiteral("notes.teamEditor.title"))
        ->setText(QStringLiteral("Release checklist v2"));
    return test::saveScreenshot(view, folder, QStringLiteral("notes-team-editor"));
}

bool scratchpadScreens(const QString &folder, NotesDatabase &db)
{
    db.createNote(kInbox, QStringLiteral("Ideas for the offsite"),
        QStringLiteral("# Ideas for the offsite\n- A walk by the lake\n- **Short** talks, no slides"));
    db.createNote(kInbox, QStringLiteral("Groceries"), QStringLiteral("Milk, bread, coffee"));
    bool ok = true;
    const std::pair<ScratchpadTab, QString> tabs[] = {{ScratchpadTab::capture, QStringLiteral("notes-scratchpad")},
        {ScratchpadTab::recent, QStringLiteral("notes-scratchpad-recent")},
        {ScratchpadTab::preview, QStringLiteral("notes-scratchpad-preview")}};
    // A fresh view for each tab, so nothing typed or selected in one shot carries over to the
    // next.
    for (const auto &[tab, name] : tabs) {
        NotesScratchpadView view({}, &db);
        // The recent notes are read on the database's queue.
        test::runTask(MurmelaSQLiteGate::awaitSync([] {}));
        // The empty job above ends only after the read queued before it; this pass then hands the
        // result to the view before the tab is chosen.
        QCoreApplication::processEvents();
        view.setTab(tab);
        if (tab == ScratchpadTab::capture)
            view.setQuickText(QStringLiteral("Ask Ben about the invoice"));
        ok &= test::saveScreenshot(view, folder, name);
    }
    return ok;
}

} // namespace

int takeNotesExtrasScreenshots(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const test::ScreenshotScheme scheme;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
    QDir().mkpath(folder);
    // Set up before the language and the database are touched, so that what they store lands in a
    // temporary home.
    test::TempHome home;
    AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    NotesDatabase db;
    const std::optional<NoteItem> note = db.createNote(kInbox, QStringLiteral("Conference notes"),
        QStringLiteral("Talks worth a second look: the one on local-first sync, and the panel on "
                       "accessibility in desktop apps. Follow up with the speakers next week."));
    if (!note)
        return 1;
    // The &= below does not short-circuit, so one failed shot turns the exit code to 1 while the
    // others are still taken.
    bool ok = attachmentsScreens(folder, home, *note);
    ok &= remindersScreen(folder, db, *note);
    ok &= bannerScreens(folder, db, *note);
    ok &= teamScreen(folder);
    ok &= editorScreen(folder, home, db, *note);
    ok &= scratchpadScreens(folder, db);
    // Drops the environment's pointer to db while db still exists.
    NotesAssistEnvironment::install({});
    return ok ? 0 : 1;
}
