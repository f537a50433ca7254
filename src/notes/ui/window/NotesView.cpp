#include "notes/store/NotesCommandChannel.h"
#include "notes/ui/window/NotesView.h"
#include "notes/ui/window/NotesEditorActions.h"

#include <utility>

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>

#include "account/TeamNotesDraftController.h"
#include "base/Coro.h"
#include "storage/MurmelaSQLiteGate.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiCountText.h"
#include "foundation/ui/CaptureOutboxBanner.h"
#include "notes/database/NotesDatabase.h"
#include "notes/store/NotesDraftController.h"
#include "notes/services/NotesSavedSearchStore.h"
#include "notes/services/NotesSyncStatus.h"
#include "notes/database/NotesVersionHistory.h"
#include "notes/ui/editor/NoteEditorView.h"
#include "notes/ui/NotesDialogs.h"
#include "notes/ui/window/NotesConflictBanner.h"
#include "notes/ui/panels/NotesListColumn.h"
#include "notes/ui/sheets/NotesSheets.h"
#include "notes/services/NotesAgendaStore.h"
#include "notes/ui/panels/NotesCalendarSidebar.h"
#include "storage/SyncConflictStore.h"
#include "notes/ui/sidebar/NotesSidebarView.h"
#include "notes/ui/panels/NotesTeamList.h"
#include "notes/ui/window/NotesWorkspace.h"
#include "notes/ui/editor/TeamNoteEditorView.h"
#include "notes/ui/NotesUiText.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

const QString kViewNotesDidChange = QStringLiteral("murmela.notesDidChange");
const QString kViewOutboxChanged = QStringLiteral("murmela.notesOutboxChanged");
const QString kViewCommandNew = QLatin1String(NotesCommandChannel::kNew);
const QString kViewCommandSearch = QLatin1String(NotesCommandChannel::kSearch);
const QString kViewCommandPalette = QLatin1String(NotesCommandChannel::kPalette);
const QString kViewCommandFocusMode = QLatin1String(NotesCommandChannel::kFocusMode);

// How a question names a note.
QString namedInQuestion(const NoteItem &note)
{
    return note.title.trimmed().isEmpty() ? notesUiText(u"notes.untitled") : note.title;
}

// The dimmed layer behind the palette: a click on it closes the palette.
class PaletteDim final : public QWidget
{
public:
    PaletteDim(std::function<void()> onClick, QWidget *parent)
        : QWidget(parent)
        , m_onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("notes.palette.dim"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 64);"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// A detail column: its editor's place, holding the empty state until a note is open.
QWidget *detailPage(QStringView title, QStringView hint, QWidget *parent, QVBoxLayout *&layout, QWidget *&empty)
{
    auto *page = new QWidget(parent);
    layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    empty = makeNotesEmptyState(notesUiText(title), notesUiText(hint), page);
    layout->addWidget(empty);
    return page;
}

} // namespace

NotesView::NotesView(Environment environment, QWidget *parent)
    : QWidget(parent)
    , m_env(std::move(environment))
    , m_store(std::make_shared<NotesStore>(*m_env.db, m_env.storeServices))
{
    setObjectName(QStringLiteral("notes.view"));
    if (!m_env.drafts)
        m_env.drafts = &NotesDraftController::shared();
    if (!m_env.teamDrafts)
        m_env.teamDrafts = &TeamNotesDraftController::shared();
    m_outboxPendingCount = m_env.outboxPendingCount ? m_env.outboxPendingCount() : 0;
    // The window opened again replaces the view that holds the draft: what it typed is saved
    // now, before this view's editor binds (binding drops an unsaved draft).
    m_env.drafts->unbind();
    build();
    buildBanners();
    observeNotifications();

    NotesStore &store = *m_store;
    connect(&store, &NotesStore::selectedNoteIDChanged, this, &NotesView::refreshDetail);
    connect(&store, &NotesStore::selectedSmartCollectionChanged, this, &NotesView::refreshDetail);
    connect(&store, &NotesStore::notesChanged, this, [this] {
        refreshDetail();
        refreshEditorInputs();
    });
    connect(&store, &NotesStore::foldersChanged, this, &NotesView::refreshEditorInputs);
    connect(&store, &NotesStore::tagsChanged, this, &NotesView::refreshEditorInputs);
    connect(&store, &NotesStore::viewingTeamNotesChanged, this, &NotesView::refreshColumns);
    connect(&store, &NotesStore::teamNotesChanged, this, &NotesView::refreshTeamDetail);
    connect(&store, &NotesStore::selectedTeamNoteIDChanged, this, &NotesView::refreshTeamDetail);
    m_searchPause.setSingleShot(true);
    m_searchPause.setInterval(kSearchPauseMs);
    connect(&m_searchPause, &QTimer::timeout, this, &NotesView::onSearchPaused);
    connect(&store, &NotesStore::searchTextChanged, this, &NotesView::onSearchTextChanged);
    // Team notes: every change of the open one lets the team draft save first; a deleted note's
    // draft goes with it.
    store.setTeamSelectionGuard([this](std::function<void()> retry) { return guardTeamSelection(std::move(retry)); });
    connect(&store, &NotesStore::teamNoteDeleted, m_env.teamDrafts, &TeamNotesDraftController::discard);
    connect(m_env.teamDrafts, &TeamNotesDraftController::saveFinished, this, [this](bool saved) {
        std::function<void()> retry = std::exchange(m_teamRetry, {});
        if (saved && retry)
            retry();
    });
    connect(m_env.drafts, &NotesDraftController::queuedSaveLanded, this, &NotesView::bringBackRefusedNote);
    connect(m_env.drafts, &DraftController::dirtyStateChanged, this, &NotesView::draftStatusChanged);
    connect(m_env.teamDrafts, &DraftController::dirtyStateChanged, this, &NotesView::draftStatusChanged);
    connect(&store, &NotesStore::viewingTeamNotesChanged, this, &NotesView::draftStatusChanged);
    refreshColumns();
    refreshDetail();
    refreshTeamDetail();
}

NotesView::~NotesView()
{
    // The store and the draft controllers may outlive the window (a team note's last save holds
    // the store): nothing of them may lead back here while the columns are taken apart.
    m_store->setTeamSelectionGuard({});
    disconnect(m_store.get(), nullptr, this, nullptr);
    disconnect(m_env.drafts, nullptr, this, nullptr);
    disconnect(m_env.teamDrafts, nullptr, this, nullptr);
}

void NotesView::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_banners = new QVBoxLayout;
    m_banners->setSpacing(6);
    layout->addLayout(m_banners);

    QWidget *sidebar = m_env.makeSidebar ? m_env.makeSidebar(*this) : makeSidebar();
    m_listStack = new QStackedWidget;
    m_listColumn = new NotesListColumn(*this, m_listStack);
    m_listStack->addWidget(m_listColumn);

    m_detailStack = new QStackedWidget;
    m_workspaceDetailSlot = new QWidget(m_detailStack);
    auto *slotLayout = new QVBoxLayout(m_workspaceDetailSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_detail = detailPage(
        u"notes.selectNote", u"notes.selectNoteHint", m_workspaceDetailSlot, m_detailLayout, m_emptyDetail);
    m_detail->setObjectName(QStringLiteral("notes.detail"));
    slotLayout->addWidget(m_detail);
    m_detailStack->addWidget(m_workspaceDetailSlot);

    m_workspace = new NotesWorkspace(sidebar, m_listStack, m_detailStack);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(m_workspace);
    layout->addWidget(m_pages, 1);

    m_paletteDim = new PaletteDim([this] { setShowCommandPalette(false); }, this);
    m_paletteDim->hide();
}

void NotesView::buildTeamPages()
{
    // The team columns wait for the first team folder or team note: most windows never show them.
    if (m_teamList)
        return;
    m_teamList = new NotesTeamList(*this, m_listStack);
    m_listStack->addWidget(m_teamList);
    m_teamDetail
        = detailPage(u"notes.teamSelect", u"notes.teamSelectHint", m_detailStack, m_teamDetailLayout, m_teamEmpty);
    m_detailStack->addWidget(m_teamDetail);
}

NotesTeamList *NotesView::teamList()
{
    buildTeamPages();
    return m_teamList;
}

void NotesView::buildBanners()
{
    m_outboxBanner = new CaptureOutboxBanner(
        CaptureOutboxKind::notes, m_outboxPendingCount, [this] { retryOutbox(); }, m_env.openHelpArticle, this);
    m_outboxBanner->setOnDiscard([this](const QString &id) {
        if (m_env.discardOutboxEntry)
            m_env.discardOutboxEntry(id);
        refreshOutboxPendingCount();
    });
    if (m_env.failedOutboxEntries)
        m_outboxBanner->setFailedEntries(m_env.failedOutboxEntries());
    m_banners->addWidget(m_outboxBanner);
    NotesConflictBanner::Callbacks callbacks;
    callbacks.onReview = [this] { setShowSheet(NotesSheet::conflicts, true); };
    callbacks.onDismiss = [this] { askDismissNotesConflicts(); };
    callbacks.openHelpArticle = m_env.openHelpArticle;
    m_conflictBanner = new NotesConflictBanner(std::move(callbacks), this);
    m_banners->addWidget(m_conflictBanner);
    m_outboxBanner->setVisible(m_outboxPendingCount > 0);
    reloadNotesConflicts();
}

void NotesView::refreshBannerBar()
{
    // Inset from the window's edges while it shows a banner; empty, it takes no room at all.
    const bool shown = !m_outboxBanner->isHidden() || !m_conflictBanner->isHidden();
    m_banners->setContentsMargins(shown ? QMargins(12, 8, 12, 4) : QMargins());
}

void NotesView::refreshOutboxPendingCount()
{
    const int count = m_env.outboxPendingCount ? m_env.outboxPendingCount() : 0;
    m_outboxBanner->setCount(count);
    if (m_env.failedOutboxEntries)
        m_outboxBanner->setFailedEntries(m_env.failedOutboxEntries());
    m_outboxBanner->setVisible(count > 0);
    refreshBannerBar();
    if (count != m_outboxPendingCount) {
        m_outboxPendingCount = count;
        Q_EMIT outboxPendingCountChanged();
    }
}

void NotesView::retryOutbox()
{
    const int written = m_env.drainOutbox ? m_env.drainOutbox() : 0;
    refreshOutboxPendingCount();
    if (written > 0)
        m_store->reload();
}

void NotesView::reloadNotesConflicts()
{
    QList<NotesSyncPayload::Note> conflicts
        = SyncConflictStore::load<NotesSyncPayload::Note>(QLatin1String(SyncConflictStore::kNotesKey));
    m_conflictBanner->setConflicts(conflicts);
    m_conflictBanner->setVisible(!conflicts.isEmpty());
    refreshBannerBar();
    if (conflicts == m_notesConflicts)
        return;
    m_notesConflicts = std::move(conflicts);
    Q_EMIT notesConflictsChanged();
}

void NotesView::askDismissNotesConflicts()
{
    if (m_notesConflicts.isEmpty())
        return;
    NotesQuestion question;
    question.objectName = QStringLiteral("notes.conflicts.dismissConfirm");
    question.text = uiCountText(u"notes.conflicts.dismissConfirmTitle", int(m_notesConflicts.size()));
    question.detail = notesUiText(u"notes.conflicts.dismissConfirmBody");
    question.confirmLabel = notesUiText(u"notes.conflicts.dismissConfirm");
    question.destructive = true;
    askNotesQuestion(this, question, [this] { dismissNotesConflicts(); });
}

void NotesView::dismissNotesConflicts()
{
    SyncConflictStore::clearNotes();
    reloadNotesConflicts();
}

QWidget *NotesView::makeSidebar()
{
    NotesSidebarView::Services services;
    // A choice in the sidebar changes the list and so the open note: the drafts save first.
    services.approveSelection = [this] {
        return m_env.drafts->prepareForNavigation().isProceed() && m_env.teamDrafts->prepareForNavigation().isProceed();
    };
    services.openCrossEntitySearch = m_env.openCrossEntitySearch;
    auto *sidebar
        = new NotesSidebarView(*m_store, NotesSavedSearchStore::shared(), NotesTagSmartFolderStore::shared(), services);
    sidebar->setObjectName(QStringLiteral("notes.sidebar"));
    connect(
        sidebar, &NotesSidebarView::newFolderRequested, this, [this] { setShowSheet(NotesSheet::newFolder, true); });
    connect(sidebar, &NotesSidebarView::newTagRequested, this, [this] { setShowSheet(NotesSheet::newTag, true); });
    connect(sidebar, &NotesSidebarView::voiceDestinationsRequested, this,
        [this] { setShowSheet(NotesSheet::voiceDestinations, true); });
    connect(sidebar, &NotesSidebarView::selectionActivated, this, [this](const NotesSidebarSelection &selection) {
        if (selection.kind == NotesSidebarSelection::Kind::savedSearch)
            focusSearch();
        else if (selection.kind == NotesSidebarSelection::Kind::journal)
            applyNoteSelection(selection.id);
    });
    // The journal's calendar panel: the chosen day's events and the notes linked to them.
    auto *calendar = new NotesCalendarSidebar(
        m_selectedJournalDate, [this](const QString &noteID) { applyNoteSelection(noteID); });
    connect(this, &NotesView::selectedJournalDateChanged, calendar,
        [this, calendar] { calendar->setDate(m_selectedJournalDate); });
    sidebar->setCalendarPanel(calendar);
    m_sidebar = sidebar;
    return sidebar;
}

namespace {

// The field starts with `kept`; Escape or closing the window keeps what was typed for the next
// opening, while Dismiss and a success clear it.
template <typename Sheet> Sheet *keepingText(Sheet *sheet, QLineEdit *field, QString &kept)
{
    field->setText(kept);
    QObject::connect(sheet, &QDialog::finished, sheet, [sheet, field, &kept](int result) {
        kept = result == QDialog::Accepted || sheet->dismissedByButton() ? QString() : field->text();
    });
    return sheet;
}

} // namespace

QDialog *NotesView::makeSheet(NotesSheet sheet)
{
    switch (sheet) {
    case NotesSheet::newFolder: {
        auto *dialog = new NotesNewFolderSheet(*m_store, this);
        return keepingText(dialog, dialog->nameField(), newFolderName);
    }
    case NotesSheet::newTag: {
        auto *dialog = new NotesNewTagSheet(*m_store, this);
        return keepingText(dialog, dialog->slugField(), newTagSlug);
    }
    case NotesSheet::saveSearch: {
        auto *dialog = new NotesSaveSearchSheet(*m_store, NotesSavedSearchStore::shared(), savedSearchName, this);
        connect(dialog, &NotesSaveSearchSheet::nameKept, this, [this](const QString &name) { savedSearchName = name; });
        return dialog;
    }
    case NotesSheet::bulkMove:
        return new NotesBulkMoveSheet(*m_store, this);
    case NotesSheet::bulkTag: {
        auto *dialog = new NotesBulkTagSheet(*m_store, this);
        return keepingText(dialog, dialog->slugField(), bulkTagSlug);
    }
    case NotesSheet::carryForward:
        return new NotesCarryForwardSheet(*m_store, m_selectedJournalDate.date(), {}, this);
    case NotesSheet::voiceDestinations:
    case NotesSheet::conflicts:
        // Their panels come with the notes panels.
        break;
    }
    return nullptr;
}

QWidget *NotesView::buildFocusPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("notes.focusMode"));
    page->setMinimumSize(NotesWorkspace::kMinimumSize);
    page->setAutoFillBackground(true);
    m_focusLayout = new QVBoxLayout(page);
    m_focusLayout->setContentsMargins(0, 0, 0, 0);
    m_focusLayout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    auto *title = plainLabel(notesUiText(u"notes.focusMode"), page);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    font.setBold(true);
    title->setFont(font);
    header->addWidget(title);
    header->addStretch();
    auto *exit = new QPushButton(notesUiText(u"notes.focusMode.exit"), page);
    exit->setObjectName(QStringLiteral("notes.focusMode.exit"));
    connect(exit, &QPushButton::clicked, this, [this] { setNotesFocusMode(false); });
    header->addWidget(exit);
    m_focusLayout->addLayout(header);
    return page;
}

void NotesView::observeNotifications()
{
    NotificationCenter &center = NotificationCenter::shared();
    // The center delivers on this thread; posts from other threads arrive queued.
    center.observe(kViewNotesDidChange, this, [this](const QVariantMap &userInfo) {
        const QVariant object = userInfo.value(QStringLiteral("object"));
        m_store->handleNotesDidChange(
            object.typeId() == QMetaType::QString ? std::optional<QString>(object.toString()) : std::nullopt);
    });
    center.observe(kViewOutboxChanged, this, [this](const QVariantMap &) { refreshOutboxPendingCount(); });
    center.observe(QLatin1String(SyncConflictStore::kChangedNotification), this,
        [this](const QVariantMap &) { reloadNotesConflicts(); });
    center.observe(kViewCommandNew, this, [this](const QVariantMap &) { createNote(); });
    center.observe(kViewCommandSearch, this, [this](const QVariantMap &) { focusSearch(); });
    center.observe(kViewCommandPalette, this, [this](const QVariantMap &) { setShowCommandPalette(true); });
    center.observe(kViewCommandFocusMode, this, [this](const QVariantMap &) { setNotesFocusMode(!m_focusMode); });
}

void NotesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reloadNotesConflicts();
    if (m_appeared && !m_left)
        return;
    m_appeared = true;
    if (m_left)
        enter();
    // The first load, and again after a close or hide: with the note left for the window.
    m_store->reload();
    NotesSyncStatus::shared().refreshFromLocal();
}

void NotesView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Minimised, the window stays as it is; what was typed is stored all the same.
    if (event->spontaneous())
        m_env.drafts->saveNow();
    else
        leave();
}

void NotesView::leave()
{
    if (m_left)
        return;
    m_left = true;
    if (m_sheetDialog)
        m_sheetDialog->close();
    dropEditor();
    dropTeamEditor();
    NotificationCenter::shared().stopObserving(this);
}

void NotesView::enter()
{
    m_left = false;
    observeNotifications();
    if (m_sidebar)
        m_sidebar->observeNotifications();
    refreshOutboxPendingCount();
    // The open note's new editor takes the note as stored now, whatever changed while away.
    refreshDetail();
    if (m_editor)
        m_editor->reloadStored();
    refreshTeamDetail();
}

void NotesView::dropEditor()
{
    if (!m_editor)
        return;
    ++m_noteRead;
    m_editor->leave();
    delete m_editor.data();
    m_emptyDetail->show();
}

void NotesView::dropTeamEditor()
{
    if (!m_teamEditor)
        return;
    if (auto *editor = qobject_cast<TeamNoteEditorView *>(m_teamEditor.data()))
        editor->leave();
    delete m_teamEditor.data();
    m_teamEmpty->show();
}

bool NotesView::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && m_appeared)
        takePendingNote();
    if (event->type() == QEvent::Resize && m_paletteDim)
        m_paletteDim->setGeometry(rect());
    return QWidget::event(event);
}

void NotesView::takePendingNote()
{
    // The window was kept open for an unsaved draft; a note asked for since then still goes
    // through the guard.
    const std::optional<QString> pending = NotesNavigation::pendingNoteID();
    if (!pending)
        return;
    if (!m_env.drafts->prepareForNavigation().isProceed())
        return;
    m_store->applyPendingSelection();
}

bool NotesView::applyNoteSelection(const std::optional<QString> &noteID)
{
    if (!m_env.drafts->prepareForNavigation().isProceed())
        return false;
    if (!m_env.teamDrafts->prepareForNavigation().isProceed())
        return false;
    m_store->setSelectedNoteID(noteID);
    return true;
}

void NotesView::watchLeftNote(const QString &left)
{
    // Whichever way the note was left (a click, a key, a search hit, the daily note, a new note),
    // its text may still be on its way to the database.
    if (left.isEmpty() || m_store->selectedNoteID() == left || !m_env.drafts->isKept(left)
        || m_leftWhileSaving.contains(left))
        return;
    m_leftWhileSaving.append(left);
    if (m_env.drafts->isKeptRefused(left))
        QMetaObject::invokeMethod(this, &NotesView::bringBackRefusedNote, Qt::QueuedConnection);
}

void NotesView::bringBackRefusedNote()
{
    std::optional<QString> refused;
    for (auto it = m_leftWhileSaving.begin(); it != m_leftWhileSaving.end();) {
        if (!m_env.drafts->isKept(*it)) {
            // Saved: nothing to bring back.
            it = m_leftWhileSaving.erase(it);
        } else if (m_env.drafts->isKeptRefused(*it)) {
            refused = *it;
            it = m_leftWhileSaving.erase(it);
        } else {
            ++it;
        }
    }
    if (!refused || m_store->selectedNoteID() == refused)
        return;
    // The note on show now is left only when that sends nothing: two refused notes must not
    // take turns. Otherwise the refused text stays kept, the failure shown and told, and comes
    // back with its note.
    const bool openHoldsText = m_editor && (m_editor->holdsKeys() || m_env.drafts->boundNeedsSave());
    if (openHoldsText)
        return;
    m_store->setSelectedNoteID(refused);
}

bool NotesView::guardTeamSelection(std::function<void()> retry)
{
    const NavigationPrepareResult answer = m_env.teamDrafts->prepareForNavigation();
    if (answer.isProceed()) {
        m_teamRetry = {};
        return true;
    }
    // Only a save still running comes back with an answer; a failed one stays on its note.
    m_teamRetry = answer.kind() == NavigationPrepareResult::Kind::Blocked ? std::move(retry) : std::function<void()>();
    return false;
}

void NotesView::createNote()
{
    detach(createNoteOnceStored(m_store->selectedFolderID()), QStringLiteral("notes new note"));
}

QCoro::Task<void> NotesView::createNoteOnceStored(QString folderID)
{
    QPointer<NotesView> self(this);
    const std::uint64_t press = ++m_createClicks;
    // The store outlives the window while its writes are on their way.
    std::shared_ptr<NotesStore> store = m_store;
    auto creating = store->createNoteAsync(folderID, QString(), QString());
    const std::optional<NoteItem> note = co_await std::move(creating);
    if (!self)
        co_return;
    if (!note) {
        // Refused by the store (a full disk, say): the press made nothing, and the user is told so.
        askNotesQuestion(
            this, {QStringLiteral("notes.createFailed"), notesUiText(u"notes.createFailed"), QString(), QString()});
        co_return;
    }
    // A later press opens its own note; this one stays listed, as it does for a closed window.
    if (press != m_createClicks || m_left)
        co_return;
    // The user goes on typing in the new note's title.
    if (openWholeNote(*note))
        m_editor->focusTitle();
}

bool NotesView::openWholeNote(const NoteItem &note)
{
    if (!applyNoteSelection(note.id) || !m_editor)
        return false;
    // Read whole already: editable at once, with no read to wait for.
    m_editor->takeLoaded(note);
    return true;
}

bool NotesView::deleteNote(const NoteItem &note)
{
    if (m_editor && m_editor->note().id == note.id && !m_env.drafts->prepareForNavigation().isProceed())
        return false;
    // `note` may be the editor's own, which goes below.
    const QString id = note.id;
    // The editor lets go before the note goes, so nothing is saved into the trashed note.
    const bool keysHeld = m_editor && m_editor->note().id == id && m_editor->holdsKeys();
    if (m_editor && m_editor->note().id == id)
        dropEditor();
    if (keysHeld)
        detach(trashAfterHeldKeys(m_store, m_env.drafts, id), QStringLiteral("notes delete"));
    else
        detach(m_store->deleteNoteAsync(id), QStringLiteral("notes delete"));
    return true;
}

bool NotesView::bulkDeleteSelected()
{
    bool keysHeld = false;
    if (m_editor && m_store->combineSelection().contains(m_editor->note().id)) {
        if (!m_env.drafts->prepareForNavigation().isProceed())
            return false;
        keysHeld = m_editor->holdsKeys();
        dropEditor();
    }
    // The notes picked at the press, not those picked when the held keys are saved.
    if (keysHeld)
        detach(trashAfterHeldKeys(m_store, m_env.drafts,
                   QStringList(m_store->combineSelection().cbegin(), m_store->combineSelection().cend())),
            QStringLiteral("notes bulk delete"));
    else
        detach(m_store->bulkDeleteSelectedAsync(), QStringLiteral("notes bulk delete"));
    return true;
}

QCoro::Task<void> NotesView::trashAfterHeldKeys(
    std::shared_ptr<NotesStore> store, QPointer<NotesDraftController> drafts, std::variant<QString, QStringList> notes)
{
    if (drafts) {
        auto typed = drafts->whenTyped();
        co_await std::move(typed);
    }
    if (const QString *noteID = std::get_if<QString>(&notes)) {
        auto trashing = store->deleteNoteAsync(*noteID);
        co_await std::move(trashing);
    } else {
        auto trashing = store->bulkDeleteAsync(std::get<QStringList>(notes));
        co_await std::move(trashing);
    }
}

void NotesView::askBulkDelete()
{
    const QSet<QString> &picked = m_store->combineSelection();
    if (picked.isEmpty())
        return;
    QStringList titles;
    for (const NoteItem &note : m_store->notes()) {
        if (picked.contains(note.id))
            titles.append(namedInQuestion(note));
    }
    // Picked notes outside the loaded page still go; they are counted, not named.
    constexpr qsizetype kNamed = 8;
    const qsizetype shown = qMin(titles.size(), kNamed);
    QString named = titles.mid(0, shown).join(u'\n');
    if (picked.size() > shown)
        named += u'\n' + uiCountText(u"notes.bulkDelete.more", int(picked.size() - shown));
    NotesQuestion question;
    question.objectName = QStringLiteral("notes.bulkDelete.confirm");
    question.text = uiCountText(u"notes.bulkDelete.confirmTitle", int(picked.size()));
    question.detail = named;
    question.confirmLabel = notesUiText(u"notes.bulkDelete.confirm");
    askNotesQuestion(this, question, [this] { bulkDeleteSelected(); });
}

void NotesView::askPermanentDelete(const NoteItem &note)
{
    NotesQuestion question;
    question.objectName = QStringLiteral("deleteForeverQuestion");
    question.text
        = AppLanguageStore::fillPlaceholders(notesUiText(u"notes.deleteForever.confirmTitle"), {namedInQuestion(note)});
    question.detail = notesUiText(u"notes.deleteForever.confirmBody");
    question.confirmLabel = notesUiText(u"notes.deleteForever");
    question.destructive = true;
    askNotesQuestion(this, question, [store = m_store, id = note.id] {
        detach(store->permanentlyDeleteNoteAsync(id), QStringLiteral("notes delete forever"));
    });
}

QCoro::Task<void> NotesView::restoreOpenNote(QString noteID)
{
    QPointer<NotesView> self(this);
    const std::uint64_t click = ++m_restoreClicks;
    // The store outlives the window while its writes are on their way.
    std::shared_ptr<NotesStore> store = m_store;
    auto restoring = store->restoreNoteAsync(noteID);
    const std::optional<NoteItem> restored = co_await std::move(restoring);
    if (!restored || !self || click != m_restoreClicks)
        co_return;
    // Back in its folder and open there, editable: the trash list no longer holds it.
    m_store->selectFolder(restored->folderID);
    openWholeNote(*restored);
}

QCoro::Task<void> NotesView::askPermanentDeleteOnceRead(QCoro::Task<NoteItem> reading)
{
    return takeNewestRead(std::move(reading), &NotesView::m_deleteForeverClicks, &NotesView::askPermanentDelete);
}

QCoro::Task<void> NotesView::shareToTeamOnceRead(QCoro::Task<NoteItem> reading)
{
    return takeNewestRead(std::move(reading), &NotesView::m_shareClicks, &NotesView::shareToTeam);
}

QCoro::Task<void> NotesView::takeNewestRead(
    QCoro::Task<NoteItem> reading, std::uint64_t NotesView::*clicks, void (NotesView::*then)(const NoteItem &))
{
    QPointer<NotesView> self(this);
    const std::uint64_t click = ++(this->*clicks);
    const NoteItem note = co_await std::move(reading);
    if (self && click == this->*clicks)
        (this->*then)(note);
}

void NotesView::shareToTeam(const NoteItem &note)
{
    const std::optional<QString> token = m_env.accessToken ? m_env.accessToken() : std::nullopt;
    if (!token || token->isEmpty()) {
        NotesQuestion question;
        question.objectName = QStringLiteral("notes.shareToTeam.needsAccount");
        question.text = notesUiText(u"notes.shareToTeam");
        question.detail = notesUiText(u"notes.shareToTeam.needsAccount");
        askNotesQuestion(this, question);
        return;
    }
    detach(m_store->publishNoteToTeam(note), QStringLiteral("notes publish to team"));
}

QCoro::Task<void> NotesView::moveOpenNote(QString noteID, QString folderID)
{
    // The store outlives the window while its writes are on their way.
    std::shared_ptr<NotesStore> store = m_store;
    auto moving
        = MurmelaSQLiteGate::awaitSync([db = m_env.db, noteID, folderID] { return db->moveNote(noteID, folderID); });
    if (!co_await std::move(moving))
        co_return;
    // The store's reload runs at once (it has no delay of its own).
    store->refreshNotes();
    store->announce(noteID);
}

void NotesView::scheduleServerSearch()
{
    const std::optional<QString> baseURL = m_env.apiBaseURL ? m_env.apiBaseURL() : std::nullopt;
    const std::optional<QString> token = m_env.accessToken ? m_env.accessToken() : std::nullopt;
    m_store->scheduleServerSearch(baseURL, token);
}

void NotesView::onSearchTextChanged()
{
    m_searchPause.start();
}

void NotesView::onSearchPaused()
{
    m_store->refreshNotes();
    scheduleServerSearch();
}

std::optional<QString> NotesView::draftStatusSuffix() const
{
    const DirtyState state = m_store->viewingTeamNotes() ? m_env.teamDrafts->dirtyState() : m_env.drafts->dirtyState();
    switch (state.kind()) {
    case DirtyState::Kind::Clean:
        return std::nullopt;
    case DirtyState::Kind::Dirty:
        return notesUiText(u"notes.draft.unsaved");
    case DirtyState::Kind::Saving:
        return notesUiText(u"notes.draft.saving");
    case DirtyState::Kind::OfflinePending:
        return notesUiText(u"notes.draft.offline");
    case DirtyState::Kind::SaveFailed:
        return state.message();
    }
    return std::nullopt;
}

void NotesView::setSelectedJournalDate(const QDateTime &date)
{
    if (date == m_selectedJournalDate)
        return;
    m_selectedJournalDate = date;
    Q_EMIT selectedJournalDateChanged();
}

void NotesView::setNotesFocusMode(bool on)
{
    if (on == m_focusMode)
        return;
    m_focusMode = on;
    // The one detail moves between its column and the focus page.
    if (on) {
        if (!m_focusPage) {
            m_focusPage = buildFocusPage();
            m_pages->addWidget(m_focusPage);
        }
        m_focusLayout->addWidget(m_detail, 1);
        m_pages->setCurrentWidget(m_focusPage);
        m_detail->show();
    } else {
        m_workspaceDetailSlot->layout()->addWidget(m_detail);
        m_pages->setCurrentWidget(m_workspace);
        m_detail->show();
    }
    Q_EMIT notesFocusModeChanged();
}

void NotesView::setShowCommandPalette(bool show)
{
    if (show == m_showPalette)
        return;
    if (show && !m_env.makeCommandPalette)
        return;
    m_showPalette = show;
    if (show) {
        m_paletteDim->setGeometry(rect());
        m_paletteDim->show();
        m_paletteDim->raise();
        // A fresh palette each time: an empty query, not focused.
        m_palette = m_env.makeCommandPalette(*this);
        if (m_palette) {
            m_palette->setParent(this);
            m_palette->adjustSize();
            m_palette->move((width() - m_palette->width()) / 2, height() / 6);
            m_palette->show();
            m_palette->raise();
        }
    } else {
        m_paletteDim->hide();
        delete m_palette.data();
    }
    Q_EMIT showCommandPaletteChanged();
}

void NotesView::setShowSheet(NotesSheet sheet, bool show)
{
    if (!show) {
        if (m_sheet == sheet && m_sheetDialog)
            m_sheetDialog->close();
        return;
    }
    // One sheet at a time; a sheet that has just closed waits only for its deletion and does not
    // count.
    if (m_sheet && m_sheetDialog)
        return;
    // The installed hook builds the sheets it knows; the window builds the rest itself.
    QDialog *dialog = m_env.makeSheet ? m_env.makeSheet(*this, sheet) : nullptr;
    if (!dialog)
        dialog = makeSheet(sheet);
    if (!dialog)
        return;
    m_sheet = sheet;
    m_sheetDialog = dialog;
    dialog->setParent(this);
    asNotesSheet(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this] {
        m_sheet.reset();
        Q_EMIT sheetChanged();
    });
    dialog->open();
    Q_EMIT sheetChanged();
}

void NotesView::focusSearch()
{
    m_listColumn->searchField()->setFocus(Qt::ShortcutFocusReason);
}

NoteEditorView *NotesView::editor() const
{
    return m_editor.data();
}

bool NotesView::holdsUnsavedInput() const
{
    return !m_env.drafts->dirtyState().isClean();
}

std::optional<NoteItem> NotesView::selectedNote(bool trash) const
{
    const std::optional<QString> &id = m_store->selectedNoteID();
    if (!id)
        return std::nullopt;
    for (const NoteItem &note : m_store->notes()) {
        if (note.id == *id)
            return note;
    }
    // The trash lists its notes whole; a live note beyond the loaded pages or in another folder
    // shows empty until its read comes.
    if (trash)
        return std::nullopt;
    NoteItem unread;
    unread.id = *id;
    unread.blocksJSON = QString();
    unread.blocksRead = false;
    return unread;
}

void NotesView::readWholeNote(const NoteItem &shown)
{
    if (!shown.blocksRead)
        detach(readWholeNoteAsync(shown.id, m_noteRead), QStringLiteral("notes open note"));
}

QCoro::Task<void> NotesView::readWholeNoteAsync(QString id, std::uint64_t read)
{
    QPointer<NotesView> self(this);
    auto reading = m_env.db->noteAsync(id);
    const std::optional<NoteItem> whole = co_await std::move(reading);
    // Another selection since, or the editor gone: the answer is for a note no longer asked for.
    if (!self || m_noteRead != read || !m_editor || m_editor->note().id != id)
        co_return;
    if (whole)
        m_editor->takeLoaded(*whole);
    else if (m_editor->isLoading())
        // Trashed or deleted for good meanwhile: shown as a missing note is.
        dropEditor();
    if (std::exchange(m_detailAfterRead, false))
        refreshDetail();
}

void NotesView::refreshDetail()
{
    if (m_left)
        return;
    const std::optional<QString> &selected = m_store->selectedNoteID();
    const bool trash = m_store->selectedSmartCollection() == NotesSmartCollection::recentlyDeleted;
    if (m_editor && selected == m_editor->note().id && m_editor->property("trash").toBool() == trash)
        return;
    // Keys wait for the read of the note on show: the next note shows once that read has landed
    // and the keys are typed into its note, so that nothing is read here.
    if (m_editor && m_editor->isLoading() && m_editor->holdsKeys()) {
        m_detailAfterRead = true;
        return;
    }
    m_detailAfterRead = false;
    // Whatever was on its way for the note shown before is dropped when it comes.
    ++m_noteRead;
    const std::optional<NoteItem> note = selectedNote(trash);
    if (!note && !m_editor && !selected)
        return;
    const QString leaving = m_editor ? m_editor->note().id : QString();
    // One editor walks the list: filling it costs a fraction of making a new one.
    if (m_editor && note) {
        m_editor->leave();
        watchLeftNote(leaving);
        if (m_editor->showNote(*note, editorInputs(trash), editorCallbacks(*note))) {
            m_editor->setProperty("trash", trash);
            readWholeNote(*note);
            return;
        }
    }
    dropEditor();
    watchLeftNote(leaving);
    if (!note) {
        m_emptyDetail->show();
        return;
    }
    NotesDatabase *db = m_env.db;
    NoteEditorView::Services services;
    services.loadNote = [db](const QString &id) { return db->note(id); };
    services.loadNoteAsync = [db](QString id) { return db->noteAsync(std::move(id)); };
    services.inspector.database = db;
    services.versionHistory.list
        = [db](const QString &id, int limit) { return NotesVersionHistory::list(*db, id, limit); };
    services.versionHistory.restore
        = [db](const QString &revisionID) { return NotesVersionHistory::restore(*db, revisionID); };
    auto *editor
        = new NoteEditorView(*note, editorInputs(trash), editorCallbacks(*note), *m_env.drafts, services, m_detail);
    editor->setProperty("trash", trash);
    m_editor = editor;
    m_emptyDetail->hide();
    m_detailLayout->addWidget(editor);
    editor->show();
    readWholeNote(*note);
}

NoteEditorView::Callbacks NotesView::editorCallbacks(const NoteItem &note)
{
    return NotesEditorActions::callbacks(
        std::make_shared<const NotesEditorActions>(*this, *m_store, *m_env.db, *m_env.drafts, note));
}

void NotesView::refreshEditorInputs()
{
    if (!m_editor)
        return;
    m_editor->setInputs(editorInputs(m_editor->property("trash").toBool()));
}

NoteEditorView::Inputs NotesView::editorInputs(bool trash) const
{
    return {m_store->folders(), m_store->tags(), m_store->notes(), trash};
}

void NotesView::refreshTeamDetail()
{
    if (m_left)
        return;
    const std::optional<QString> &selected = m_store->selectedTeamNoteID();
    if (!m_teamList && !selected && !m_store->viewingTeamNotes())
        return;
    buildTeamPages();
    const TeamNoteItem *found = nullptr;
    for (const TeamNoteItem &note : m_store->teamNotes()) {
        if (selected && note.id == *selected) {
            found = &note;
            break;
        }
    }
    // The editor on screen takes the newer copy or the next note (which binds it afresh).
    if (auto *teamEditor = qobject_cast<TeamNoteEditorView *>(m_teamEditor.data()); teamEditor && found) {
        teamEditor->setNote(*found);
        teamEditor->setProperty("teamNoteID", found->id);
        return;
    }
    if (m_teamEditor && found && m_teamEditor->property("teamNoteID").toString() == found->id)
        return;
    dropTeamEditor();
    if (!found) {
        m_teamEmpty->show();
        return;
    }
    QWidget *editor = m_env.makeTeamNoteEditor ? m_env.makeTeamNoteEditor(*this, *found) : nullptr;
    if (!editor) {
        editor
            = new TeamNoteEditorView(*found, *m_env.teamDrafts, TeamNoteEditorView::servicesFor(m_store), m_teamDetail);
    }
    editor->setProperty("teamNoteID", found->id);
    m_teamEditor = editor;
    m_teamEmpty->hide();
    m_teamDetailLayout->addWidget(editor);
    editor->show();
}

void NotesView::refreshColumns()
{
    const bool team = m_store->viewingTeamNotes();
    if (team)
        buildTeamPages();
    m_listStack->setCurrentWidget(team ? static_cast<QWidget *>(m_teamList) : m_listColumn);
    m_detailStack->setCurrentWidget(team ? m_teamDetail : m_workspaceDetailSlot);
}

} // namespace murmela

#include "moc_NotesView.cpp"
