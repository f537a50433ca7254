#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "base/RawValues.h"
#include "notes/records/NoteFolder.h"
#include "notes/records/NoteItem.h"
#include "notes/records/NoteTag.h"
#include "notes/records/NotesBlocksCodec.h"
#include "notes/services/NotesSlashCommand.h"
#include "notes/ui/editor/NoteAttachmentsSection.h"
#include "notes/ui/editor/NoteEditorCommands.h"
#include "notes/ui/editor/NoteEditorSheets.h"
#include "notes/ui/editor/NoteEditorSummary.h"
#include "notes/ui/editor/NoteFindSheet.h"
#include "notes/ui/editor/NoteInspectorView.h"
#include "notes/ui/editor/NoteRemindersSection.h"
#include "notes/ui/sheets/NotesEventCreateSheet.h"
#include "notes/ui/sheets/NotesVersionHistorySheet.h"

class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace murmela {

class MindRouting;
class MindRoutingBanner;
class NoteBodyTextEdit;
class NoteClassifyBanner;
class NoteHeldKeys;
class NotesCanvasPreview;
class NotesCanvasView;
class NotesDraftController;
class NotesFileDialogs;
class NotesMarkdownPreviewView;

// How the editor shows a note's body.
enum class NoteBodyEditorMode { edit, preview, canvas };
MURMELA_RAW_VALUES(NoteBodyEditorMode, {NoteBodyEditorMode::edit, "edit"}, {NoteBodyEditorMode::preview, "preview"},
    {NoteBodyEditorMode::canvas, "canvas"})

// What the note editor reaches besides the window.
struct NoteEditorServices
{
    // The live note of an id, none when it is missing or in the trash (NotesDatabase::note).
    std::function<std::optional<NoteItem>(const QString &id)> loadNote;
    // The same read on the database's queue (NotesDatabase::noteAsync); the editor reloads the
    // stored note through it on the store's news, through loadNote where there is none.
    std::function<QCoro::Task<std::optional<NoteItem>>(QString id)> loadNoteAsync;
    NoteAttachmentsSection::Services attachments;
    NoteRemindersSection::Services reminders;
    NoteInspectorServices inspector;
    // The knowledge base's routing (MindRouting::shared) when none.
    MindRouting *routing = nullptr;
    // The export's save panel; the desktop's own over the editor when none.
    NotesFileDialogs *fileDialogs = nullptr;
    // Writes a summary at the top of the stored note (NotesCaptureStructuring::summarizeNote when
    // empty).
    std::function<QCoro::Task<void>(QString noteID)> summarizeNote;
    NotesEventCreateWriter eventWriter;
    NotesVersionHistoryServices versionHistory;
};

// The editor of one note of the notes store. It edits a working copy: typed changes go to the
// draft controller (saved 400 ms after the last one and when the editor leaves), a few discrete
// actions save at once, and moves, tags and pins go through the window's callbacks. A note in the
// trash is shown read-only with Restore; a note deleted under the editor takes no more saves.
// The window keeps one and shows each selected note in it (showNote). Main thread.
class NoteEditorView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteEditorView)

public:
    struct Callbacks
    {
        // Saves through the notes store; true when saved.
        std::function<bool(const NoteItem &)> onSave;
        // The same save on the database's queue (NotesStore::queuedSave), for the autosave; the
        // autosave goes through onSave when there is none.
        std::function<std::function<bool()>(const NoteItem &)> onSaveQueued;
        std::function<void(const QString &slug)> onAddTag;
        std::function<void()> onTogglePin;
        std::function<void(const QString &folderID)> onMoveFolder;
        std::function<void()> onRestore;
        std::function<void()> onPermanentDelete;
        std::function<void()> onShareToTeam;
        std::function<void(const QString &noteID)> onOpenNote;
    };

    // What the window hands over besides the note; it may change while the editor is open.
    struct Inputs
    {
        QList<NoteFolder> folders;
        QList<NoteTag> tags;
        QList<NoteItem> allNotes;
        // The window shows the trash.
        bool isTrash = false;
    };

    using Services = NoteEditorServices;

    NoteEditorView(const NoteItem &note, Inputs inputs, Callbacks callbacks, NotesDraftController &drafts,
        Services services = Services(), QWidget *parent = nullptr);
    // Only frees: the window lets the editor leave() before it goes.
    ~NoteEditorView() override;

    // The window closes, hides or drops the editor: what was typed is saved (the canvas's
    // structure too), the draft is let go, and the editor and its sections hear no more news.
    // Keys held for a note still loading go to the draft controller, typed into the note and
    // saved once its read lands, whether or not the editor is still there.
    void leave();
    // After leave(): shows another note as a new editor would, its per-note sections refilled.
    // False, with nothing changed, while work under way holds the note on show (a summary, a
    // sheet, the canvas): the window makes a new editor then.
    // A note of a list page (read without its blocks) is shown at once but loads: no draft is
    // bound and the keys typed into its fields are held until the window hands over the whole
    // note, then typed into it.
    bool showNote(const NoteItem &note, Inputs inputs, Callbacks callbacks);
    // The whole note, read off the main thread, of the one still loading: it becomes the working
    // copy and takes edits. False, with nothing changed, for any other note or one not loading.
    bool takeLoaded(const NoteItem &whole);
    bool isLoading() const { return m_loading; }
    // Keys typed while the note loads, waiting for it.
    bool holdsKeys() const;
    // Takes the note as stored now, what was typed and not saved kept on top (as on the store's
    // news of it), once the read of it lands.
    void reloadStored();

    void setInputs(Inputs inputs);
    // The note's loaded pictures by attachment id, and the ids the canvas offers.
    void setAttachmentImages(const QHash<QString, QImage> &images, const QStringList &availableIDs);

    const NoteItem &note() const { return m_note; }
    NoteBodyEditorMode bodyMode() const { return m_mode; }
    void setBodyMode(NoteBodyEditorMode mode);
    // Neither trash, nor a deleted note, nor one still loading: the fields take edits.
    bool isEditable() const;
    bool showInspector() const { return m_showInspector; }
    void setShowInspector(bool show);
    // The editor's least width beside which the inspector is shown.
    static constexpr int kInspectorRoom = 640;
    NoteInspectorView *inspector() const { return m_inspector; }
    bool showFindReplace() const;
    const QList<NotesBlocksCodec::CanvasItem> &canvasItems() const { return m_canvasItems; }

    // Writes the canvas into the note and saves it at once.
    void persistCanvasItems();
    // The Save button: the canvas block, then the note, then a notebook proposal when signed in.
    void save();
    NoteAttachmentsSection *attachmentsSection() const { return m_attachments; }
    NoteRemindersSection *remindersSection() const { return m_reminders; }
    NoteClassifyBanner *classifyBanner() const { return m_classifyBanner; }
    MindRoutingBanner *routingBanner() const { return m_routingBanner; }
    void openFindReplace();
    // Puts the keyboard focus into the title field.
    void focusTitle();
    // Replaces every literal, case-sensitive occurrence of the find text in the body and closes
    // the sheet; nothing, and the sheet stays, while the find text is empty.
    void replaceAll();
    QString findQuery() const { return m_findSheet->findText(); }
    QString replaceQuery() const { return m_findSheet->replacementText(); }
    void setFindQuery(const QString &text) { m_findSheet->setFindText(text); }
    void setReplaceQuery(const QString &text) { m_findSheet->setReplacementText(text); }

    // The toolbar's more-menu: absent in the trash.
    QToolButton *moreButton() const { return m_commands->button(); }
    QMenu *moreMenu() const { return m_commands->menu(); }
    // The working copy, unsaved edits included, as a Markdown file through the save panel.
    void exportThisNote();
    // Saves what is pending, has the stored note summarised, then shows the stored note with what
    // was typed meanwhile kept.
    QCoro::Task<void> runSummarize() { return m_summary->run(); }
    bool summarizing() const { return m_summary->running(); }
    // Appends the block's text at the end of the body, through the body's usual path.
    void insertBlock(NotesSlashCommand command);
    bool showVersionHistory() const { return m_sheets->showVersionHistory(); }
    void setShowVersionHistory(bool show) { m_sheets->setShowVersionHistory(show); }
    NotesVersionHistorySheet *versionHistorySheet() const { return m_sheets->versionHistorySheet(); }
    bool showEventCreate() const { return m_sheets->showEventCreate(); }
    void setShowEventCreate(bool show) { m_sheets->setShowEventCreate(show); }
    NotesEventCreateSheet *eventCreateSheet() const { return m_sheets->eventCreateSheet(); }

    // `body` with each occurrence of `find` replaced, scanning from the start without overlaps.
    static QString replacingAll(const QString &body, const QString &find, const QString &replacement)
    {
        return NoteFindSheet::replacingAll(body, find, replacement);
    }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void buildHeader(QVBoxLayout *layout);
    void buildTags(QVBoxLayout *layout);
    void buildBody(QVBoxLayout *layout);
    void buildFooter(QVBoxLayout *layout);
    void buildBanners(QVBoxLayout *layout);
    void buildSections(QVBoxLayout *layout);
    // The banners and sections that hold one note's state, not yet in the layout.
    void makeBanners();
    void makeSections();
    // The same banners and sections, showing the working copy's note.
    void refillNoteSections();
    // The working copy as it opens: its draft bound, the store's news heard, the widgets filled.
    void openWorkingCopy();
    // The same without the news: the draft bound, the widgets filled from the working copy.
    void fillWorkingCopy();
    // Binds the draft; true when an unsaved draft of the note came back as the working copy.
    bool bindWorkingCopy();
    void refreshWorkingCopy();
    // The stored note after a suggestion was applied becomes the working copy, saved at once.
    void takeStoredNote(const NoteItem &stored);
    // Puts the image blocks into the working copy and saves it.
    void saveBlocks(const QString &blocksJSON);
    void onAttachmentImagesChanged();
    QCoro::Task<void> offerRouting();
    // The inspector column beside the editor, and its toggle at the end of the header row.
    void buildInspector(QHBoxLayout *columns);
    void buildInspectorToggle(QHBoxLayout *row);
    void onInspectorEdited();
    void refreshInspectorShown();
    void refreshInspector();
    void refreshCommands();
    // The stored note after a summary becomes the working copy, with what was typed meanwhile.
    void takeSummarized(const NoteItem &shown, bool typedMeanwhile);
    // The revision the history sheet put back: the working copy, then the canvas, then a save.
    void takeRestoredRevision(const NoteItem &restored);
    void observeNotifications();

    void bindDraft();
    // The working copy becomes the draft's baseline: nothing left to save.
    void rebaseDraft();
    bool guardedSave(const std::function<bool(const NoteItem &)> &onSave, const NoteItem &note);
    // Records the working copy as the draft, its blocks in the form the store writes.
    void recordDraft();
    // The working copy through onSave at once.
    void saveNow();
    void onTitleEdited(const QString &title);
    void onBodyEdited();
    void setBodyText(const QString &text);
    // A body that came from elsewhere than the keyboard: the slash step, then the draft.
    void takeBody(const QString &body);
    void onCanvasTextEdited();
    void onFolderChosen(int index);
    void onChecklistToggled(int index, bool checked);
    void onAddTagPressed();
    void onNotesDidChange(const QVariantMap &userInfo);
    QCoro::Task<void> reloadStoredAsync(std::uint64_t read);
    // The held keys with stand-ins of the fields, typed into the note once its read lands: the
    // note with them, for the draft controller to save; none when nothing changed or it is gone.
    QCoro::Task<std::optional<NoteItem>> typeHeldKeysLater();
    void takeStoredRead(std::optional<NoteItem> stored);
    void reloadFrom(NoteItem stored);
    // `note` becomes the working copy, its title and body in the fields; the one before comes back.
    NoteItem replaceWorkingCopy(const NoteItem &note);
    // The note went to the trash under the editor: its pending draft is dropped, nothing more saved.
    void detachDeleted();
    bool draftPending() const;

    void refreshHeader();
    void refreshTags();
    void refreshChecklist();
    void refreshPreview();
    void refreshEditable();
    void refreshFooter();

    NoteItem m_note;
    Inputs m_inputs;
    Callbacks m_callbacks;
    NotesDraftController &m_drafts;
    Services m_services;
    NoteBodyEditorMode m_mode = NoteBodyEditorMode::edit;
    QList<NotesBlocksCodec::CanvasItem> m_canvasItems;
    QHash<QString, QImage> m_attachmentImages;
    bool m_showInspector = true;
    bool m_bound = false;
    bool m_deleted = false;
    bool m_left = false;
    // Shown from a list row without its blocks until takeLoaded().
    bool m_loading = false;
    NoteHeldKeys *m_heldKeys = nullptr;
    // Counts the reloads asked for: a read answers only the newest, for the note it was asked for.
    std::uint64_t m_storedRead = 0;
    // A change made by the editor itself, not by the user.
    bool m_updating = false;

    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_content = nullptr;
    QLabel *m_trashNotice = nullptr;
    NoteEditorCommands *m_commands = nullptr;
    NoteEditorSummary *m_summary = nullptr;
    NoteEditorSheets *m_sheets = nullptr;
    QLineEdit *m_title = nullptr;
    QToolButton *m_pin = nullptr;
    QComboBox *m_folder = nullptr;
    QHBoxLayout *m_chips = nullptr;
    QLineEdit *m_newTag = nullptr;
    QPushButton *m_addTag = nullptr;
    QButtonGroup *m_modes = nullptr;
    QStackedWidget *m_bodyStack = nullptr;
    NoteBodyTextEdit *m_body = nullptr;
    NoteClassifyBanner *m_classifyBanner = nullptr;
    MindRoutingBanner *m_routingBanner = nullptr;
    NoteRemindersSection *m_reminders = nullptr;
    NoteAttachmentsSection *m_attachments = nullptr;
    NotesMarkdownPreviewView *m_preview = nullptr;
    QVBoxLayout *m_previewImages = nullptr;
    NotesCanvasPreview *m_canvasPreview = nullptr;
    NotesCanvasView *m_canvas = nullptr;
    QWidget *m_checklistBox = nullptr;
    QVBoxLayout *m_checklist = nullptr;
    QLabel *m_noteLine = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_deleteForever = nullptr;
    NoteFindSheet *m_findSheet = nullptr;
    NoteInspectorView *m_inspector = nullptr;
    QToolButton *m_inspectorToggle = nullptr;
};

} // namespace murmela
