#pragma once

#include <variant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "foundation/navigation/UnsavedInputHolder.h"
#include "foundation/ui/CaptureOutboxBanner.h"
#include "notes/records/NoteItem.h"
#include "notes/store/NotesStore.h"
#include "notes/records/NotesSyncPayload.h"
#include "notes/ui/editor/NoteEditorView.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace murmela {

class NotesConflictBanner;
class NoteEditorView;
class NotesDatabase;
class NotesDraftController;
class NotesListColumn;
class NotesSidebarView;
class NotesTeamList;
class NotesView;
class NotesWorkspace;
class TeamNotesDraftController;

// The sheets of the notes window, each shown while its flag is set.
enum class NotesSheet {
    newFolder,
    newTag,
    voiceDestinations,
    bulkMove,
    bulkTag,
    saveSearch,
    carryForward,
    conflicts,
};

// The root of the notes window and the one owner of its view state: the window's own notes store,
// the three columns (sidebar, note list, detail), focus mode, the palette overlay, the banners
// and the sheets. Switching the open note always goes through applyNoteSelection(), which lets
// both draft controllers save first. Made afresh at each opening of the window. Main thread.
class NotesView final : public QWidget, public UnsavedInputHolder
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesView)

public:
    // The pause in typing after which a search reads the list again: a read and its rows for
    // every key held the window a frame and more each on a large store.
    static constexpr int kSearchPauseMs = 150;

    struct Environment
    {
        NotesDatabase *db = nullptr;
        // The services of the window's own store.
        NotesStore::Services storeServices;
        NotesDraftController *drafts = nullptr;
        TeamNotesDraftController *teamDrafts = nullptr;
        // The API base address and the access token for the server search; none without them.
        std::function<std::optional<QString>()> apiBaseURL;
        std::function<std::optional<QString>()> accessToken;
        // The captures waiting in the notes outbox.
        std::function<int()> outboxPendingCount;
        // The waiting captures that failed again and again, with their words; none: no list.
        std::function<QList<CaptureOutboxFailedEntry>()> failedOutboxEntries;
        // Takes a failed capture out of the outbox once the user discarded it.
        std::function<void(const QString &id)> discardOutboxEntry;
        // Opens the search across every section; none: the sidebar's search button does nothing.
        std::function<void()> openCrossEntitySearch;
        // The sidebar column; the notes sidebar without it.
        std::function<QWidget *(NotesView &)> makeSidebar;
        // The editor of the open team note; a TeamNoteEditorView without one.
        std::function<QWidget *(NotesView &, const TeamNoteItem &)> makeTeamNoteEditor;
        // The dialog of a sheet, shown window-modal; without it the notes sheets (none yet for
        // the voice destinations and the conflicts).
        std::function<QDialog *(NotesView &, NotesSheet)> makeSheet;
        // The command palette shown over the window; none: no palette yet.
        std::function<QWidget *(NotesView &)> makeCommandPalette;
        // Replays the notes outbox and answers how many captures became notes; none: 0.
        std::function<int()> drainOutbox;
        // Opens the help article of a category and slug; none: the help links do nothing.
        std::function<void(const QString &category, const QString &slug)> openHelpArticle;
    };

    explicit NotesView(Environment environment, QWidget *parent = nullptr);
    // Only frees: the window's close or hide has saved and let go (see hideEvent).
    ~NotesView() override;

    NotesStore &store() { return *m_store; }
    NotesDatabase &database() { return *m_env.db; }
    NotesDraftController &drafts() { return *m_env.drafts; }
    TeamNotesDraftController &teamDrafts() { return *m_env.teamDrafts; }

    // Opens the note (or none) once the local and then the team draft controller agree; false,
    // with the selection unchanged, when either refuses. Text of the open note still on its way to
    // the database does not hold the choice up; should the database refuse it, the note it was
    // typed into is shown again, with that text and the failure (so too when the note was left
    // another way: the daily note, a new note, the store's own choice).
    bool applyNoteSelection(const std::optional<QString> &noteID);
    // Lets the team draft save before the open team note changes: true when it may change now.
    // A save that has to run first answers false and, once it has saved, runs `retry`; a
    // refused save keeps the open team note.
    bool guardTeamSelection(std::function<void()> retry = {});
    // An empty note in the selected folder, made on the database's queue and opened once it is
    // stored (the newest press's note only); nothing but the failure told when the database gives
    // none.
    void createNote();
    // Deletes a note to the trash on the database's queue. The open note's draft is saved first;
    // when it cannot be, the note stays (with its edit) and false is answered.
    bool deleteNote(const NoteItem &note);
    // The bulk delete of the combine selection, guarded the same way for the open note.
    bool bulkDeleteSelected();
    // The bulk bar's delete: asks, naming the picked notes, then bulkDeleteSelected().
    void askBulkDelete();
    // The editor's Delete Forever: asks, naming the note, then deletes it for good.
    void askPermanentDelete(const NoteItem &note);
    // Takes the note out of the trash on the database's queue and opens it, editable, in its
    // folder.
    QCoro::Task<void> restoreOpenNote(QString noteID);
    // The new note of createNote(), once the database answers.
    QCoro::Task<void> createNoteOnceStored(QString folderID);
    // Publishes `note` as it stands to the team space; signed out, says that it needs an account.
    void shareToTeam(const NoteItem &note);
    // Ask or share once the note is read; a click of the same kind since, or the window gone,
    // drops the answer.
    QCoro::Task<void> askPermanentDeleteOnceRead(QCoro::Task<NoteItem> reading);
    QCoro::Task<void> shareToTeamOnceRead(QCoro::Task<NoteItem> reading);
    // The open note's folder move, written off the main thread; refreshes and announces only when
    // the database took it.
    QCoro::Task<void> moveOpenNote(QString noteID, QString folderID);
    // (Re)schedules the server search for the store's search text with the session's address
    // and token, read afresh.
    void scheduleServerSearch();
    // The draft state for the status line; none while clean.
    std::optional<QString> draftStatusSuffix() const;

    // View state read and set by the columns and sheets.
    QDateTime selectedJournalDate() const { return m_selectedJournalDate; }
    void setSelectedJournalDate(const QDateTime &date);
    bool notesFocusMode() const { return m_focusMode; }
    void setNotesFocusMode(bool on);
    bool showCommandPalette() const { return m_showPalette; }
    void setShowCommandPalette(bool show);
    bool showsSheet(NotesSheet sheet) const { return m_sheet == sheet && m_sheetDialog; }
    // Presents the sheet window-modal (when one is made for it); closing it clears the flag.
    void setShowSheet(NotesSheet sheet, bool show);
    int outboxPendingCount() const { return m_outboxPendingCount; }
    // The cloud versions the sync kept in conflict, as stored.
    const QList<NotesSyncPayload::Note> &notesConflicts() const { return m_notesConflicts; }
    // Reads the stored note conflicts again; the banner follows.
    void reloadNotesConflicts();
    // Replays the outbox, takes the new count, and reloads the store when any capture was written.
    void retryOutbox();
    // Drops the stored note conflicts unreviewed and reads the (now empty) list again.
    void dismissNotesConflicts();
    // The banner's Done: asks before the cloud versions are dropped.
    void askDismissNotesConflicts();
    CaptureOutboxBanner *outboxBanner() const { return m_outboxBanner; }
    NotesConflictBanner *conflictBanner() const { return m_conflictBanner; }
    QString savedSearchName;
    QString bulkTagSlug;
    QString newFolderName;
    QString newTagSlug;
    // Puts the keyboard focus into the search field.
    void focusSearch();
    // The banners' place at the top; it takes no room while empty.
    QVBoxLayout *bannerArea() const { return m_banners; }

    NotesListColumn *listColumn() const { return m_listColumn; }
    // The team folder's list, made when first needed.
    NotesTeamList *teamList();
    // The editor of the open note; null while none is open.
    NoteEditorView *editor() const;
    NotesWorkspace *workspace() const { return m_workspace; }
    // The notes sidebar when the window made its own; null otherwise.
    NotesSidebarView *sidebar() const { return m_sidebar; }

    bool holdsUnsavedInput() const override;

Q_SIGNALS:
    void selectedJournalDateChanged();
    void notesFocusModeChanged();
    void showCommandPaletteChanged();
    void sheetChanged();
    void outboxPendingCountChanged();
    void notesConflictsChanged();
    void draftStatusChanged();

protected:
    // Shown again after a hide: the window listens again, reads the store afresh and binds the
    // drafts anew through fresh editors.
    void showEvent(QShowEvent *event) override;
    // Closed or hidden (not minimised): leave().
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    void build();
    void buildTeamPages();
    void buildBanners();
    void refreshBannerBar();
    void refreshOutboxPendingCount();
    void observeNotifications();
    // The window's close step, in this order: an open sheet closes; the open note's editor saves
    // and lets its draft go while the columns still take the store's news; the team editor lets
    // its draft go (its save goes on without the window); nothing under the window hears more.
    void leave();
    void enter();
    // The editor lets its draft go (saving what is pending), then goes.
    void dropEditor();
    void dropTeamEditor();
    void onSearchTextChanged();
    void onSearchPaused();
    // The editor for the selected note, or the empty state.
    void refreshDetail();
    void refreshEditorInputs();
    NoteEditorView::Inputs editorInputs(bool trash) const;
    NoteEditorView::Callbacks editorCallbacks(const NoteItem &note);
    void refreshTeamDetail();
    void refreshColumns();
    // A note id left for the window while it was open: opened through the guard.
    void takePendingNote();
    // The selected note as the list holds it, often without its blocks; a live one the list
    // lacks as its id alone.
    std::optional<NoteItem> selectedNote(bool trash) const;
    // A note shown without its blocks is read whole off the main thread; the newest selection's
    // read is the one the editor takes.
    void readWholeNote(const NoteItem &shown);
    // The editor has just left the note `left`: while a draft of it waits for the database, the
    // note is watched, so that a refusal brings it back.
    void watchLeftNote(const QString &left);
    // Shows again a watched note whose save was refused, with the text kept for it.
    void bringBackRefusedNote();
    // Selects a note the window holds whole (just made or restored) and opens it editable.
    bool openWholeNote(const NoteItem &note);
    QCoro::Task<void> readWholeNoteAsync(QString id, std::uint64_t read);
    // Trashes the note (or the notes picked at the press) once the keys held for the note on show are typed
    // into it and saved: queued before, the trash would refuse their save.
    static QCoro::Task<void> trashAfterHeldKeys(std::shared_ptr<NotesStore> store,
        QPointer<NotesDraftController> drafts, std::variant<QString, QStringList> notes);
    // Runs `then` with the note read, unless the window went or `clicks` counted another since.
    QCoro::Task<void> takeNewestRead(
        QCoro::Task<NoteItem> reading, std::uint64_t NotesView::*clicks, void (NotesView::*then)(const NoteItem &));
    QWidget *buildFocusPage();
    QWidget *makeSidebar();
    QDialog *makeSheet(NotesSheet sheet);

    Environment m_env;
    // Shared with the team draft's save, which may outlive the window.
    std::shared_ptr<NotesStore> m_store;
    QDateTime m_selectedJournalDate = QDateTime::currentDateTime();
    bool m_focusMode = false;
    bool m_showPalette = false;
    std::optional<NotesSheet> m_sheet;
    QPointer<QDialog> m_sheetDialog;
    int m_outboxPendingCount = 0;
    QList<NotesSyncPayload::Note> m_notesConflicts;
    bool m_appeared = false;
    // Closed or hidden since it was last shown: no editor, no notifications.
    bool m_left = false;
    // Counts the selections shown: a read of a note answers only the newest.
    std::uint64_t m_noteRead = 0;
    // Another note was chosen while the one on show still loads with keys held for it.
    bool m_detailAfterRead = false;
    // Count the editor's clicks of each kind: the newest one's answer alone is taken.
    std::uint64_t m_restoreClicks = 0;
    std::uint64_t m_createClicks = 0;
    std::uint64_t m_deleteForeverClicks = 0;
    std::uint64_t m_shareClicks = 0;

    QVBoxLayout *m_banners = nullptr;
    CaptureOutboxBanner *m_outboxBanner = nullptr;
    NotesConflictBanner *m_conflictBanner = nullptr;
    QStackedWidget *m_pages = nullptr;
    NotesWorkspace *m_workspace = nullptr;
    NotesSidebarView *m_sidebar = nullptr;
    QStackedWidget *m_listStack = nullptr;
    NotesListColumn *m_listColumn = nullptr;
    NotesTeamList *m_teamList = nullptr;
    QStackedWidget *m_detailStack = nullptr;
    QWidget *m_detail = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    QWidget *m_emptyDetail = nullptr;
    QPointer<NoteEditorView> m_editor;
    QWidget *m_teamDetail = nullptr;
    QVBoxLayout *m_teamDetailLayout = nullptr;
    QPointer<QWidget> m_teamEditor;
    // The team selection waiting for the team draft's save; it runs once that save succeeded.
    std::function<void()> m_teamRetry;
    // Notes left while their text was still to be saved, until its answer lands.
    QStringList m_leftWhileSaving;
    QWidget *m_teamEmpty = nullptr;
    QWidget *m_focusPage = nullptr;
    QVBoxLayout *m_focusLayout = nullptr;
    QWidget *m_workspaceDetailSlot = nullptr;
    QPointer<QWidget> m_palette;
    QWidget *m_paletteDim = nullptr;
    QTimer m_searchPause;
};

} // namespace murmela
