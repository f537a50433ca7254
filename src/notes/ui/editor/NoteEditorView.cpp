#include "notes/store/NotesCommandChannel.h"
#include "notes/ui/editor/NoteEditorView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextDocument>

#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "notes/capture/NotesCaptureStructuring.h"
#include "notes/database/NotesDatabase.h"
#include "notes/store/NotesDraftController.h"
#include "notes/services/NotesSlashCommand.h"
#include "notes/ui/editor/MindRouting.h"
#include "notes/ui/editor/MindRoutingBanner.h"
#include "notes/ui/editor/NoteBodyTextEdit.h"
#include "notes/ui/editor/NoteEditorCommands.h"
#include "notes/ui/editor/NoteEditorSheets.h"
#include "notes/ui/editor/NoteEditorSummary.h"
#include "notes/ui/editor/NoteFindSheet.h"
#include "notes/ui/editor/NoteHeldKeys.h"
#include "notes/ui/NotesSession.h"
#include "notes/ui/editor/NotesCanvasView.h"

namespace murmela {

namespace {

const QString kNotesDidChange = QStringLiteral("murmela.notesDidChange");
const QString kCommandInspector = QLatin1String(NotesCommandChannel::kInspector);
const QString kCommandFindReplace = QLatin1String(NotesCommandChannel::kFindReplace);

// The same note as far as the user's typing goes: the draft controller's notion of a change.
bool sameContent(NoteItem a, const NoteItem &b)
{
    a.updatedAt = b.updatedAt;
    return a == b;
}

// The read of a service without one on the queue, as a task.
QCoro::Task<std::optional<NoteItem>> readNow(std::function<std::optional<NoteItem>(const QString &id)> load, QString id)
{
    co_return load(id);
}

} // namespace

NoteEditorView::NoteEditorView(const NoteItem &note, Inputs inputs, Callbacks callbacks, NotesDraftController &drafts,
    Services services, QWidget *parent)
    : QWidget(parent)
    , m_note(note)
    , m_inputs(std::move(inputs))
    , m_callbacks(std::move(callbacks))
    , m_drafts(drafts)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("notes.editor"));
    if (!m_services.loadNote) {
        m_services.loadNote = [](const QString &id) { return NotesDatabase::shared().note(id); };
        if (!m_services.loadNoteAsync)
            m_services.loadNoteAsync = [](QString id) { return NotesDatabase::shared().noteAsync(std::move(id)); };
    }
    if (!m_services.summarizeNote)
        m_services.summarizeNote
            = [](QString noteID) { return NotesCaptureStructuring::summarizeNote(std::move(noteID)); };
    NoteEditorSummary::Host summary;
    summary.working = [this] { return m_note; };
    summary.typedPending = [this] { return draftPending() && m_drafts.isBoundTo(this); };
    summary.save = [this]() -> QCoro::Task<bool> {
        m_drafts.saveNow();
        return m_drafts.whenSaved();
    };
    summary.show = [this](const NoteItem &shown, bool typedMeanwhile) { takeSummarized(shown, typedMeanwhile); };
    summary.changed = [this] { refreshCommands(); };
    NoteEditorSummary::LoadNote loadStored = m_services.loadNoteAsync;
    if (!loadStored)
        loadStored = [load = m_services.loadNote](QString id) { return readNow(load, std::move(id)); };
    m_summary = new NoteEditorSummary(std::move(summary), m_services.summarizeNote, std::move(loadStored), this);
    NoteEditorSheets::Host sheets;
    sheets.working = [this] { return m_note; };
    sheets.savePending = [this] {
        if (draftPending() && m_drafts.isBoundTo(this))
            saveNow();
    };
    sheets.takeRestored = [this](const NoteItem &restored) { takeRestoredRevision(restored); };
    sheets.eventMade = [this] { m_inspector->refreshCalendar(); };
    sheets.versionHistory = m_services.versionHistory;
    sheets.eventWriter = m_services.eventWriter;
    m_sheets = new NoteEditorSheets(std::move(sheets), this);
    m_loading = !m_note.blocksRead;
    m_canvasItems = NotesBlocksCodec::canvasItems(m_note.blocksJSON);
    build();
    m_heldKeys = new NoteHeldKeys([this] { return m_loading && !m_left && !m_inputs.isTrash && !m_deleted; }, this);
    m_heldKeys->watch(m_title);
    m_heldKeys->watch(m_body);
    openWorkingCopy();
}

bool NoteEditorView::holdsKeys() const
{
    return !m_heldKeys->isEmpty();
}

void NoteEditorView::openWorkingCopy()
{
    observeNotifications();
    fillWorkingCopy();
}

void NoteEditorView::fillWorkingCopy()
{
    bindWorkingCopy();
    refreshWorkingCopy();
}

bool NoteEditorView::bindWorkingCopy()
{
    bindDraft();
    // A save that failed after the last editor let go comes back as the text to show.
    if (!m_bound || !m_drafts.draft() || sameContent(*m_drafts.draft(), m_note))
        return false;
    const NoteItem unsaved = *m_drafts.draft();
    m_updating = true;
    m_note = unsaved;
    m_title->setText(m_note.title);
    setBodyText(m_note.body);
    m_canvasItems = NotesBlocksCodec::canvasItems(m_note.blocksJSON);
    m_canvas->reload();
    m_updating = false;
    return true;
}

void NoteEditorView::refreshWorkingCopy()
{
    refreshInspector();
    refreshHeader();
    refreshTags();
    refreshChecklist();
    refreshPreview();
    refreshFooter();
    refreshEditable();
    refreshCommands();
}

NoteEditorView::~NoteEditorView()
{
    // Left or not, nothing of the draft may call into this editor any more.
    m_drafts.release(this);
    // The children go after the working copy: they must not call back into it on their way out,
    // and the canvas edits the list held here.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
    delete m_canvas;
}

void NoteEditorView::leave()
{
    // Keys wait for a read the window drops once the editor goes (another note shows only after
    // that read, and a closed window deletes the editor): they are handed over with stand-ins of
    // the fields, typed into the note once it is read, and saved with the kept drafts.
    if (m_loading && !m_heldKeys->isEmpty() && !m_left) {
        if (m_services.loadNoteAsync && m_callbacks.onSaveQueued) {
            auto typing = typeHeldKeysLater();
            m_drafts.keepTyped(std::move(typing), m_callbacks.onSaveQueued);
        } else if (const std::optional<NoteItem> whole = m_services.loadNote(m_note.id)) {
            takeLoaded(*whole);
        }
    }
    m_heldKeys->clear();
    // The store's answer to the last save needs no reload here, nor in the sections.
    NotificationCenter::shared().stopObserving(this);
    // A window opened again has saved this draft already and bound its own editor.
    if (m_bound && m_drafts.isBoundTo(this)) {
        // Typed sticky text is already in the draft; the structure too, once more, as on leaving
        // the canvas.
        if (m_mode == NoteBodyEditorMode::canvas) {
            m_note.blocksJSON = NotesBlocksCodec::upsertCanvas(m_note.blocksJSON, m_canvasItems);
            recordDraft();
        }
        m_drafts.unbind();
    }
    m_bound = false;
    m_left = true;
}

bool NoteEditorView::showNote(const NoteItem &note, Inputs inputs, Callbacks callbacks)
{
    if (!m_left || m_summary->running() || showVersionHistory() || showEventCreate()
        || m_mode == NoteBodyEditorMode::canvas)
        return false;
    m_left = false;
    m_note = note;
    m_inputs = std::move(inputs);
    m_callbacks = std::move(callbacks);
    m_deleted = false;
    m_loading = !note.blocksRead;
    ++m_storedRead;
    m_heldKeys->clear();
    m_attachmentImages.clear();
    // What a new editor would show: the text mode, the inspector, no find sheet, nothing typed.
    setBodyMode(NoteBodyEditorMode::edit);
    setShowInspector(true);
    m_findSheet->hide();
    m_findSheet->setFindText(QString());
    m_findSheet->setReplacementText(QString());
    m_newTag->clear();
    refillNoteSections();
    m_updating = true;
    m_title->setText(m_note.title);
    // The one document takes the note's text, its undo history starting afresh. Set into the
    // document (not the text control, nor a new document) it is laid out only as far as it is
    // drawn and the scroll range asks, at the width it is drawn at.
    QTextDocument *document = m_body->document();
    document->setPlainText(m_note.body);
    document->setModified(false);
    m_body->setTextCursor(QTextCursor(document));
    m_updating = false;
    m_canvasItems = NotesBlocksCodec::canvasItems(m_note.blocksJSON);
    m_canvas->setAvailableAttachmentIDs({});
    m_canvas->setAttachmentImages({});
    m_inspector->setAllNotes(m_inputs.allNotes);
    m_scroll->ensureVisible(0, 0);
    openWorkingCopy();
    return true;
}

QCoro::Task<std::optional<NoteItem>> NoteEditorView::typeHeldKeysLater()
{
    // The fields as the keys found them: their text, cursor and selection.
    auto title = std::make_unique<QLineEdit>(m_title->text());
    const int titleCursor = m_title->cursorPosition();
    if (m_title->hasSelectedText()) {
        const int start = m_title->selectionStart();
        const int anchor = titleCursor == start ? start + m_title->selectedText().size() : start;
        title->setSelection(anchor, titleCursor - anchor);
    } else {
        title->setCursorPosition(titleCursor);
    }
    auto body = std::make_unique<NoteBodyTextEdit>();
    body->setPlainText(m_body->toPlainText());
    QTextCursor cursor(body->document());
    cursor.setPosition(m_body->textCursor().anchor());
    cursor.setPosition(m_body->textCursor().position(), QTextCursor::KeepAnchor);
    body->setTextCursor(cursor);
    const bool bodyFocused = m_body->hasFocus();
    auto keys = std::make_unique<NoteHeldKeys>([] { return false; });
    m_heldKeys->moveTo(*keys, [this, &title, &body](QWidget *field) -> QWidget * {
        if (field == m_title)
            return title.get();
        return field == m_body ? body.get() : nullptr;
    });
    const NoteItem row = m_note;
    QPointer<NotesDraftController> drafts(&m_drafts);
    auto reading = m_services.loadNoteAsync(row.id);
    const std::optional<NoteItem> whole = co_await std::move(reading);
    if (!whole || !whole->blocksRead || !drafts)
        co_return std::nullopt;
    // As the editor takes the read: the stored note, or the text kept unsaved for it, in the
    // fields, then the keys typed into them, the body's slash step on each.
    NoteItem typed = *whole;
    for (const NoteItem &kept : drafts->unsavedDrafts()) {
        if (kept.id == row.id)
            typed = kept;
    }
    if (typed.title != row.title)
        title->setText(typed.title);
    body->putText(typed.body, bodyFocused);
    QObject::connect(body.get(), &QPlainTextEdit::textChanged, body.get(), [field = body.get(), bodyFocused] {
        if (const std::optional<QString> expanded = NotesSlashCommands::expandIfNeeded(field->toPlainText()))
            field->putText(*expanded, bodyFocused);
    });
    keys->replay();
    if (title->text() == typed.title && body->toPlainText() == typed.body)
        co_return std::nullopt;
    typed.title = title->text();
    typed.body = body->toPlainText();
    typed.blocksJSON = NotesBlocksCodec::storedBlocksJSON(typed.body, typed.checklist, typed.blocksJSON);
    co_return typed;
}

bool NoteEditorView::takeLoaded(const NoteItem &whole)
{
    if (!m_loading || m_left || whole.id != m_note.id || !whole.blocksRead)
        return false;
    m_loading = false;
    // The list's row may be older than the stored note (a save or a sync since the page was read);
    // the keys typed meanwhile were held, so nothing typed is in the fields yet.
    const NoteItem row = replaceWorkingCopy(whole);
    m_canvasItems = NotesBlocksCodec::canvasItems(m_note.blocksJSON);
    m_canvas->reload();
    if (bindWorkingCopy()) {
        refreshWorkingCopy();
        m_heldKeys->replay();
        return true;
    }
    // What the row showed already stays as it is: only what the whole note changes is redone.
    if (whole.pinned != row.pinned || whole.folderID != row.folderID)
        refreshHeader();
    if (whole.tagIDs != row.tagIDs)
        refreshTags();
    if (whole.checklist != row.checklist)
        refreshChecklist();
    refreshInspector();
    refreshPreview();
    refreshFooter();
    refreshEditable();
    refreshCommands();
    m_heldKeys->replay();
    return true;
}

void NoteEditorView::setInputs(Inputs inputs)
{
    const bool trashChanged = inputs.isTrash != m_inputs.isTrash;
    m_inputs = std::move(inputs);
    m_attachments->setTrash(m_inputs.isTrash);
    m_inspector->setAllNotes(m_inputs.allNotes);
    if (trashChanged) {
        if (m_inputs.isTrash && m_bound) {
            m_drafts.unbind();
            m_bound = false;
        } else if (!m_inputs.isTrash) {
            bindDraft();
        }
    }
    refreshHeader();
    refreshTags();
    refreshFooter();
    refreshEditable();
    refreshCommands();
}

bool NoteEditorView::isEditable() const
{
    return !m_inputs.isTrash && !m_deleted && !m_loading;
}

void NoteEditorView::bindDraft()
{
    if (m_bound || !isEditable())
        return;
    rebaseDraft();
    m_bound = true;
}

void NoteEditorView::rebaseDraft()
{
    // The save of the note it was bound for, even once the editor shows another.
    m_drafts.bind(
        m_note, [this, onSave = m_callbacks.onSave](const NoteItem &note) { return guardedSave(onSave, note); }, this,
        m_callbacks.onSaveQueued);
}

bool NoteEditorView::guardedSave(const std::function<bool(const NoteItem &)> &onSave, const NoteItem &note)
{
    // An autosave still on the queue would land after this one, over it: none is written before
    // its answer, and the draft waits for the next try when the answer does not come.
    if (!m_drafts.settleSaveOnItsWay())
        return false;
    // The store writes a whole row: a save into a trashed note would bring it back.
    if (!onSave || !m_services.loadNote(note.id))
        return false;
    return onSave(note);
}

void NoteEditorView::recordDraft()
{
    if (!m_bound || !m_drafts.isBoundTo(this))
        return;
    m_note.blocksJSON = NotesBlocksCodec::storedBlocksJSON(m_note.body, m_note.checklist, m_note.blocksJSON);
    m_drafts.updateDraft(m_note);
}

void NoteEditorView::saveNow()
{
    recordDraft();
    if (!m_bound)
        return;
    // On the database's queue: the draft is held until the answer, in order with the autosave.
    if (m_callbacks.onSaveQueued && m_drafts.isBoundTo(this)) {
        m_drafts.saveNow();
        return;
    }
    if (!guardedSave(m_callbacks.onSave, m_note))
        return;
    // The working copy holds every pending edit: saved, it is the new baseline, and the autosave
    // has nothing left to write. A failed save leaves the draft dirty for the autosave to retry.
    rebaseDraft();
}

bool NoteEditorView::draftPending() const
{
    const auto &draft = m_drafts.draft();
    const auto &baseline = m_drafts.baseline();
    return m_bound && draft && baseline && !sameContent(*draft, *baseline);
}

void NoteEditorView::focusTitle()
{
    m_title->setFocus(Qt::OtherFocusReason);
}

void NoteEditorView::saveBlocks(const QString &blocksJSON)
{
    if (!isEditable() || blocksJSON == m_note.blocksJSON)
        return;
    m_note.blocksJSON = blocksJSON;
    saveNow();
    refreshPreview();
}

void NoteEditorView::onAttachmentImagesChanged()
{
    setAttachmentImages(m_attachments->attachmentImages(), m_attachments->attachmentImageIDs());
}

void NoteEditorView::takeStoredNote(const NoteItem &stored)
{
    reloadFrom(stored);
    if (isEditable())
        saveNow();
}

QCoro::Task<void> NoteEditorView::offerRouting()
{
    QPointer<NoteEditorView> self(this);
    // The note saved, even if the editor shows another by the time the token comes.
    const NoteItem saved = m_note;
    const QList<NoteTag> tags = m_inputs.tags;
    auto pendingToken = notesValidToken();
    const std::optional<QString> token = co_await std::move(pendingToken);
    if (!token || !self)
        co_return;
    const QString baseURL = notesApiBase();
    MindRouting &routing = m_services.routing ? *m_services.routing : MindRouting::shared();
    QCoro::Task<void> offer = routing.maybeOffer(saved, tags, baseURL, *token);
    co_await std::move(offer);
    if (self && self->m_note.id == saved.id)
        m_routingBanner->reloadPending();
}

void NoteEditorView::onInspectorEdited()
{
    const NoteItem edited = m_inspector->note();
    // Only the title and body change in the inspector; they take the typed edits' way to the draft.
    if (isEditable() && edited.id == m_note.id) {
        if (edited.title != m_note.title) {
            m_note.title = edited.title;
            m_title->setText(edited.title);
        }
        if (edited.body != m_note.body)
            takeBody(edited.body);
        else
            recordDraft();
    }
    // The inspector shows the working copy again, whatever was taken of its edit.
    refreshInspector();
}

void NoteEditorView::refreshInspector()
{
    m_inspector->setNote(m_note);
}

void NoteEditorView::refreshCommands()
{
    m_commands->refresh(m_note, m_inputs.isTrash, m_summary->running());
}

void NoteEditorView::exportThisNote()
{
    // The working copy: what the user typed a moment ago is in the file, saved or not.
    NoteEditorCommands::exportNote(m_note, m_inputs.folders, m_inputs.tags, m_services.fileDialogs, this);
}

void NoteEditorView::takeSummarized(const NoteItem &shown, bool typedMeanwhile)
{
    m_updating = true;
    m_note = shown;
    m_title->setText(m_note.title);
    setBodyText(m_note.body);
    m_updating = false;
    if (typedMeanwhile)
        recordDraft();
    else if (m_bound && m_drafts.isBoundTo(this))
        rebaseDraft();
    refreshChecklist();
    refreshPreview();
    refreshInspector();
}

void NoteEditorView::insertBlock(NotesSlashCommand command)
{
    if (!isEditable())
        return;
    takeBody(NotesSlashCommands::appending(command, m_note.body));
    refreshCommands();
}

void NoteEditorView::takeRestoredRevision(const NoteItem &restored)
{
    m_updating = true;
    m_note = restored;
    m_title->setText(m_note.title);
    setBodyText(m_note.body);
    m_updating = false;
    // Decoded again here: a reload leaves the canvas alone while it is on show.
    m_canvasItems = NotesBlocksCodec::canvasItems(m_note.blocksJSON);
    m_canvas->reload();
    if (isEditable())
        saveNow();
    refreshHeader();
    refreshTags();
    refreshChecklist();
    refreshPreview();
    refreshInspector();
    refreshCommands();
}

void NoteEditorView::observeNotifications()
{
    NotificationCenter &center = NotificationCenter::shared();
    center.observe(kNotesDidChange, this, [this](const QVariantMap &userInfo) { onNotesDidChange(userInfo); });
    center.observe(kCommandInspector, this, [this](const QVariantMap &) { setShowInspector(!m_showInspector); });
    center.observe(kCommandFindReplace, this, [this](const QVariantMap &userInfo) {
        // The reminder form's text lives in the reminders section, which clears it itself.
        if (userInfo.value(QStringLiteral("object")).toString() == u"reminder")
            return;
        openFindReplace();
    });
}

void NoteEditorView::setAttachmentImages(const QHash<QString, QImage> &images, const QStringList &availableIDs)
{
    m_attachmentImages = images;
    m_canvas->setAttachmentImages(images);
    m_canvas->setAvailableAttachmentIDs(availableIDs);
    refreshPreview();
}

void NoteEditorView::setBodyMode(NoteBodyEditorMode mode)
{
    if (mode == m_mode)
        return;
    const NoteBodyEditorMode previous = m_mode;
    m_mode = mode;
    if (QAbstractButton *button = m_modes->button(int(mode)))
        button->setChecked(true);
    if (previous == NoteBodyEditorMode::canvas)
        persistCanvasItems();
    if (mode == NoteBodyEditorMode::preview)
        refreshPreview();
    m_bodyStack->setCurrentIndex(int(mode));
}

void NoteEditorView::persistCanvasItems()
{
    if (!isEditable())
        return;
    m_note.blocksJSON = NotesBlocksCodec::upsertCanvas(m_note.blocksJSON, m_canvasItems);
    saveNow();
}

void NoteEditorView::onCanvasTextEdited()
{
    if (!isEditable())
        return;
    // Into the draft on every keystroke: the autosave, a navigation or the editor's end saves it.
    m_note.blocksJSON = NotesBlocksCodec::upsertCanvas(m_note.blocksJSON, m_canvasItems);
    recordDraft();
}

void NoteEditorView::save()
{
    if (!isEditable())
        return;
    m_note.blocksJSON = NotesBlocksCodec::upsertCanvas(m_note.blocksJSON, m_canvasItems);
    saveNow();
    detach(offerRouting(), QStringLiteral("notebook proposal after a save"));
}

void NoteEditorView::onTitleEdited(const QString &title)
{
    if (m_updating || title == m_note.title)
        return;
    m_note.title = title;
    recordDraft();
    refreshInspector();
    refreshCommands();
}

void NoteEditorView::onBodyEdited()
{
    if (m_updating)
        return;
    QString text = m_body->toPlainText();
    if (text == m_note.body)
        return;
    if (const std::optional<QString> expanded = NotesSlashCommands::expandIfNeeded(text)) {
        setBodyText(*expanded);
        text = *expanded;
    }
    m_note.body = text;
    recordDraft();
    refreshInspector();
    m_routingBanner->refreshPreview();
    refreshCommands();
}

void NoteEditorView::setBodyText(const QString &text)
{
    const bool wasUpdating = m_updating;
    m_updating = true;
    m_body->putText(text, m_body->hasFocus());
    m_updating = wasUpdating;
}

void NoteEditorView::takeBody(const QString &body)
{
    QString text = body;
    if (const std::optional<QString> expanded = NotesSlashCommands::expandIfNeeded(text))
        text = *expanded;
    setBodyText(text);
    m_note.body = text;
    recordDraft();
    refreshInspector();
}

void NoteEditorView::onFolderChosen(int index)
{
    const QString folderID = m_folder->itemData(index).toString();
    if (!isEditable() || folderID.isEmpty() || folderID == m_note.folderID)
        return;
    m_note.folderID = folderID;
    if (m_callbacks.onMoveFolder)
        m_callbacks.onMoveFolder(folderID);
}

void NoteEditorView::onChecklistToggled(int index, bool checked)
{
    if (!isEditable() || index < 0 || index >= m_note.checklist.size())
        return;
    m_note.checklist[index].checked = checked;
    saveNow();
}

void NoteEditorView::onAddTagPressed()
{
    const QString slug = m_newTag->text().trimmed();
    if (slug.isEmpty() || !isEditable())
        return;
    if (m_callbacks.onAddTag)
        m_callbacks.onAddTag(slug);
    m_newTag->clear();
}

void NoteEditorView::onNotesDidChange(const QVariantMap &userInfo)
{
    const QVariant object = userInfo.value(QStringLiteral("object"));
    if (object.typeId() == QMetaType::QString && object.toString() == m_note.id)
        reloadStored();
}

void NoteEditorView::reloadStored()
{
    // A note still loading takes the stored one from the read on its way.
    if (m_deleted || m_loading)
        return;
    ++m_storedRead;
    if (!m_services.loadNoteAsync) {
        takeStoredRead(m_services.loadNote(m_note.id));
        return;
    }
    detach(reloadStoredAsync(m_storedRead), QStringLiteral("notes editor reload"));
}

QCoro::Task<void> NoteEditorView::reloadStoredAsync(std::uint64_t read)
{
    QPointer<NoteEditorView> self(this);
    const QString id = m_note.id;
    auto reading = m_services.loadNoteAsync(id);
    std::optional<NoteItem> stored = co_await std::move(reading);
    // Another note shown, the editor left, or a newer reload on its way: this answer is old.
    if (!self || read != m_storedRead || m_left || m_deleted || m_loading || m_note.id != id)
        co_return;
    takeStoredRead(std::move(stored));
}

void NoteEditorView::takeStoredRead(std::optional<NoteItem> stored)
{
    if (!stored) {
        if (!m_inputs.isTrash)
            detachDeleted();
        return;
    }
    reloadFrom(std::move(*stored));
}

void NoteEditorView::reloadFrom(NoteItem stored)
{
    // What the user typed and the store has not got yet stays on top of the stored note.
    // During the draft's own save this is the store's echo of it, nothing new from the user.
    const bool pending = draftPending() && m_drafts.dirtyState().kind() != DirtyState::Kind::Saving;
    if (pending) {
        stored.title = m_note.title;
        stored.body = m_note.body;
        if (m_mode == NoteBodyEditorMode::canvas)
            stored.blocksJSON = NotesBlocksCodec::upsertCanvas(stored.blocksJSON, m_canvasItems);
    }
    const NoteItem before = replaceWorkingCopy(stored);
    if (stored.id != before.id)
        m_bound = false;
    if (m_bound && !pending) {
        // The store's copy is the one saved: the new baseline, nothing to save again.
        m_note.blocksJSON = NotesBlocksCodec::storedBlocksJSON(m_note.body, m_note.checklist, m_note.blocksJSON);
        rebaseDraft();
    } else {
        bindDraft();
        recordDraft();
    }
    if (m_mode != NoteBodyEditorMode::canvas && m_note.blocksJSON != before.blocksJSON) {
        m_canvasItems = NotesBlocksCodec::canvasItems(m_note.blocksJSON);
        m_canvas->reload();
    }
    if (stored.folderID != before.folderID && m_callbacks.onMoveFolder && isEditable())
        m_callbacks.onMoveFolder(stored.folderID);
    refreshHeader();
    refreshTags();
    refreshChecklist();
    refreshPreview();
    refreshInspector();
    refreshCommands();
}

NoteItem NoteEditorView::replaceWorkingCopy(const NoteItem &note)
{
    NoteItem before = m_note;
    m_note = note;
    m_updating = true;
    if (note.title != before.title)
        m_title->setText(note.title);
    setBodyText(note.body);
    m_updating = false;
    return before;
}

void NoteEditorView::detachDeleted()
{
    m_deleted = true;
    if (m_bound) {
        // Bound afresh to the note as it is, the unbind has nothing to save.
        m_drafts.bind(m_note, [](const NoteItem &) { return false; });
        m_drafts.unbind();
        m_bound = false;
    }
    refreshEditable();
    refreshFooter();
}

bool NoteEditorView::showFindReplace() const
{
    return m_findSheet->isVisible();
}

void NoteEditorView::openFindReplace()
{
    if (isEditable())
        m_findSheet->present();
}

void NoteEditorView::replaceAll()
{
    const QString find = m_findSheet->findText();
    if (find.isEmpty())
        return;
    if (isEditable()) {
        const QString body = NoteFindSheet::replacingAll(m_note.body, find, m_findSheet->replacementText());
        if (body != m_note.body)
            takeBody(body);
    }
    m_findSheet->hide();
}

} // namespace murmela

#include "moc_NoteEditorView.cpp"
