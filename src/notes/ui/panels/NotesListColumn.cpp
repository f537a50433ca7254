/*
 * Builds the column's widgets once in the constructor, then keeps them current from outside state:
 * clicks and typing go to the store or the view, and their change signals come back to the refresh
 * methods, which read the state anew and write it into the widgets. The toolbar and the search bar
 * are built before the first refresh, since the refresh methods use their widgets unchecked. The
 * plain list exists from the start, while the journal and the gallery join the stack when their
 * mode is first shown. Theme icons are fetched after the building, with text or a blank standing
 * in.
 */
#include "notes/ui/panels/NotesListColumn.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include "base/Coro.h"
#include "foundation/ui/AccessibleChoice.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/InstantMenuButton.h"
#include "foundation/ui/PickedButton.h"
#include "notes/records/NotesEmptyGuard.h"
#include "notes/services/NotesSyncStatus.h"
#include "notes/store/NotesTagSmartFolderStore.h"
#include "notes/ui/panels/NotesGallery.h"
#include "notes/ui/panels/NotesJournalList.h"
#include "notes/ui/panels/NotesPlainList.h"
#include "notes/ui/NotesLayouts.h"
#include "notes/ui/NotesSymbolIcon.h"
#include "notes/ui/window/NotesView.h"
#include "notes/ui/NotesUiText.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

// The icon is handed over later by assignSoon, so the tooltip and the accessible name are set at
// once and identify the button meanwhile. The text is set on the button only when the theme has no
// such icon.
QToolButton *columnToolButton(const QString &icon, const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    NotesSymbolIcon::assignSoon(
        button, [icon] { return NotesSymbolIcon::themed(icon); },
        [text](QAbstractButton &shown, const QIcon &found) {
            if (found.isNull())
                shown.setText(text);
        });
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setObjectName(name);
    button->setAutoRaise(true);
    return button;
}

// There is no default case, so a compiler that warns about unhandled enum values points at a kind
// added later. The idle kind leaves the switch and takes the overcast icon at the end.
QString columnSyncIcon(NotesSyncStatus::State::Kind kind)
{
    switch (kind) {
    case NotesSyncStatus::State::Kind::synced:
        return QStringLiteral("emblem-ok-symbolic");
    case NotesSyncStatus::State::Kind::failed:
        return QStringLiteral("dialog-warning-symbolic");
    case NotesSyncStatus::State::Kind::syncing:
        return QStringLiteral("view-refresh-symbolic");
    case NotesSyncStatus::State::Kind::offline:
        return QStringLiteral("network-offline-symbolic");
    case NotesSyncStatus::State::Kind::idle:
        break;
    }
    return QStringLiteral("weather-overcast-symbolic");
}

// The store reports the import's outcome itself (its log line); the column only lets it run.
QCoro::Task<void> awaitImport(QCoro::Task<NotesImportOutcome> import)
{
    // The task came in by value, so this coroutine's frame owns it until the import has ended. The
    // outcome is dropped here, which leaves a plain Task<void> for detach.
    co_await std::move(import);
}

} // namespace

NotesListColumn::NotesListColumn(NotesView &view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // buildToolbar also creates m_bulk, inside the bar's own row. It has to run before the next
    // lines, which take m_bulk out of that row and give it one below the toolbar.
    layout->addWidget(buildToolbar());
    // The bulk actions take a row of their own while notes are picked.
    m_bulk->setParent(this);
    m_bulk->layout()->setContentsMargins(8, 4, 8, 0);
    layout->addWidget(m_bulk);

    m_title = plainLabel(this);
    // Folder names are free text, so automatic format detection is turned off: a name holding
    // markup characters is shown as it was written.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("notes.folderTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    // The title is sized from the font in use instead of a fixed size: a 10-point font gives a
    // title of 11.5 points.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    m_title->setFont(titleFont);
    m_title->setContentsMargins(12, 4, 12, 0);
    layout->addWidget(m_title);

    auto *status = new QHBoxLayout;
    status->setContentsMargins(12, 8, 12, 0);
    status->setSpacing(6);
    m_statusIcon = plainLabel(this);
    m_statusIcon->setObjectName(QStringLiteral("notes.syncStatus.icon"));
    m_status = plainLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    // A long state (a failure with its reason) wraps instead of being cut at the column's edge.
    m_status->setWordWrap(true);
    m_status->setObjectName(QStringLiteral("notes.syncStatus"));
    QFont caption = m_status->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    m_status->setFont(caption);
    status->addWidget(m_statusIcon);
    status->addWidget(m_status, 1);
    layout->addLayout(status);

    layout->addWidget(buildSearchBar());

    m_errorRow = new QWidget(this);
    m_errorRow->setObjectName(QStringLiteral("notes.search.error"));
    auto *error = new QHBoxLayout(m_errorRow);
    error->setContentsMargins(12, 0, 12, 6);
    m_errorText = plainLabel(m_errorRow);
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    auto *retry = new QPushButton(notesUiText(u"notes.outboxRetry"), m_errorRow);
    // The click only schedules the search again. The row goes away when the store's error is
    // cleared and searchErrorChanged brings refreshSearchBar round.
    connect(retry, &QPushButton::clicked, this, [this] { m_view.scheduleServerSearch(); });
    error->addWidget(plainLabel(QStringLiteral("\u26A0"), m_errorRow));
    error->addWidget(m_errorText, 1);
    error->addWidget(retry);
    layout->addWidget(m_errorRow);

    // A search before the index is built scans every note: slower, and said so.
    m_indexBuilding = plainLabel(notesUiText(u"notes.search.indexBuilding"), this);
    m_indexBuilding->setObjectName(QStringLiteral("notes.search.indexBuilding"));
    m_indexBuilding->setTextFormat(Qt::PlainText);
    m_indexBuilding->setWordWrap(true);
    m_indexBuilding->setContentsMargins(12, 0, 12, 6);
    m_indexBuilding->setVisible(false);
    layout->addWidget(m_indexBuilding);
    // The timer is only set up here; refreshIndexBuilding starts and stops it. It must exist
    // before the first refreshSearchBar below, which ends in that method.
    m_indexBuildingPoll = new QTimer(this);
    m_indexBuildingPoll->setInterval(1000);
    connect(m_indexBuildingPoll, &QTimer::timeout, this, [this] {
        refreshIndexBuilding();
        // Built: the search is read again from the index.
        if (!m_indexBuilding->isVisible())
            m_view.store().refreshNotes();
    });

    // The stack gets the column's spare height through its stretch of 1. Its pages are chosen by
    // widget and not by index, because the order in which the journal and the gallery are added
    // depends on which is shown first.
    m_body = new QStackedWidget(this);
    m_plain = new NotesPlainList(view, m_body);
    m_body->addWidget(m_plain);
    layout->addWidget(m_body, 1);

    NotesStore &store = view.store();
    // The list deduces one pointer type for all of these signals, so a signal with other
    // parameters needs a connect of its own. Both refreshes run because the selection decides the
    // title as well as whether the clear-filter button shows.
    for (auto signal : {&NotesStore::selectedSmartCollectionChanged, &NotesStore::selectedTagSmartFolderIDChanged,
             &NotesStore::selectedFolderIDChanged, &NotesStore::foldersChanged, &NotesStore::selectedTagIDChanged})
        connect(&store, signal, this, [this] {
            refreshTitle();
            refreshSearchBar();
        });
    connect(&store, &NotesStore::searchTextChanged, this, &NotesListColumn::refreshSearchBar);
    connect(&store, &NotesStore::searchErrorChanged, this, &NotesListColumn::refreshSearchBar);
    connect(&store, &NotesStore::listModeChanged, this, &NotesListColumn::refreshBody);
    connect(&store, &NotesStore::combineSelectionChanged, this, &NotesListColumn::refreshBulk);
    connect(&store, &NotesStore::notesChanged, this, &NotesListColumn::refreshExports);
    connect(&NotesSyncStatus::shared(), &NotesSyncStatus::stateChanged, this, &NotesListColumn::refreshStatus);
    connect(&view, &NotesView::draftStatusChanged, this, &NotesListColumn::refreshStatus);
    // The signals report later changes only, so each part is filled once by hand. If the store
    // already stands in journal or gallery mode, refreshBody creates that page right here.
    refreshTitle();
    refreshStatus();
    refreshSearchBar();
    refreshBulk();
    refreshBody();
    refreshExports();
}

QWidget *NotesListColumn::buildToolbar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 0);
    row->setSpacing(2);
    // This is a reference, so the lambdas below that capture it by reference are bound to the
    // store itself and not to a local of this function. They stay usable after the return for as
    // long as the store lives.
    NotesStore &store = m_view.store();

    m_bulk = new QWidget(bar);
    m_bulk->setObjectName(QStringLiteral("notes.bulk"));
    auto *bulk = new QHBoxLayout(m_bulk);
    bulk->setContentsMargins(0, 0, 0, 0);
    bulk->setSpacing(2);
    m_bulkCount = plainLabel(m_bulk);
    bulk->addWidget(m_bulkCount);
    auto *move = columnToolButton(
        QStringLiteral("folder"), notesUiText(u"notes.bulkMove"), QStringLiteral("notes.bulkMove"), m_bulk);
    connect(move, &QToolButton::clicked, this, [this] { m_view.setShowSheet(NotesSheet::bulkMove, true); });
    auto *tag = columnToolButton(
        QStringLiteral("tag"), notesUiText(u"notes.bulkTag"), QStringLiteral("notes.bulkTag"), m_bulk);
    connect(tag, &QToolButton::clicked, this, [this] { m_view.setShowSheet(NotesSheet::bulkTag, true); });
    auto *remove = columnToolButton(
        QStringLiteral("edit-delete"), notesUiText(u"notes.bulkDelete"), QStringLiteral("notes.bulkDelete"), m_bulk);
    connect(remove, &QToolButton::clicked, this, [this] { m_view.askBulkDelete(); });
    m_combine = new QPushButton(notesUiText(u"notes.combine"), m_bulk);
    m_combine->setObjectName(QStringLiteral("notes.combine"));
    // Merged on the database's queue; the list and the selection follow its answer.
    connect(m_combine, &QPushButton::clicked, this,
        [&store] { detach(store.combineSelectedNotesAsync(), QStringLiteral("notes combine")); });
    auto *all = new QPushButton(notesUiText(u"notes.selectAll"), m_bulk);
    connect(all, &QPushButton::clicked, this, [&store] { store.selectAllVisibleNotes(); });
    auto *clear = new QPushButton(notesUiText(u"notes.clearSelection"), m_bulk);
    clear->setObjectName(QStringLiteral("notes.clearSelection"));
    connect(clear, &QPushButton::clicked, this, [&store] {
        // The selection is copied first: setCombineSelected changes the store's set while the loop
        // runs, and changing a QSet during iteration over it would invalidate the iterators.
        const QSet<QString> picked = store.combineSelection();
        for (const QString &id : picked)
            store.setCombineSelected(id, false);
    });
    // The casts give the braced list a single element type, without which the loop would not
    // compile. The order here is the order on screen.
    for (QWidget *widget : {static_cast<QWidget *>(move), static_cast<QWidget *>(tag), static_cast<QWidget *>(remove),
             static_cast<QWidget *>(m_combine), static_cast<QWidget *>(all), static_cast<QWidget *>(clear)})
        bulk->addWidget(widget);
    row->addWidget(m_bulk);
    row->addStretch();

    // The exports and the import share one menu: the column is too narrow for four buttons.
    auto *more = new InstantMenuButton(bar);
    more->setObjectName(QStringLiteral("notes.exportImport"));
    more->setText(QStringLiteral("\u22EF"));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(more);
    // Each key serves twice, as the key of the menu text and as the action's object name. The
    // order matters too: refreshExports takes the first three entries for the exports and leaves
    // the fourth, the import, alone.
    const std::pair<const char16_t *, std::function<void()>> exports[] = {
        {u"notes.exportMarkdown", [&store] { store.exportVisibleNotesMarkdown(); }},
        {u"notes.exportZip", [&store] { store.exportVisibleNotesZip(); }},
        {u"notes.exportObsidian", [&store] { store.exportObsidianVaultZip(); }},
        {u"notes.importObsidian",
            [&store] {
                QCoro::Task<NotesImportOutcome> import = store.importObsidianVaultZip();
                detach(awaitImport(std::move(import)), QStringLiteral("notes vault import"));
            }},
    };
    for (const auto &[key, action] : exports) {
        QAction *item = menu->addAction(notesUiText(key));
        item->setObjectName(QString::fromUtf16(key));
        connect(item, &QAction::triggered, this, action);
        m_exports.append(item);
    }
    more->setMenu(menu);
    row->addWidget(more);
    auto *newNote = columnToolButton(
        QStringLiteral("document-new"), notesUiText(u"notes.newNote"), QStringLiteral("notes.newNote"), bar);
    // Unlike the other tool buttons this one shows its text beside the icon, so style and text are
    // set here whether or not an icon is found. The tooltip is replaced by the hint for the
    // command.
    newNote->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    newNote->setText(notesUiText(u"notes.newNote"));
    newNote->setToolTip(notesUiText(u"notes.command.newHint"));
    connect(newNote, &QToolButton::clicked, this, [this] { m_view.createNote(); });
    row->addWidget(newNote);
    return bar;
}

QWidget *NotesListColumn::buildSearchBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(6);
    NotesStore &store = m_view.store();
    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("notes.search"));
    m_search->setPlaceholderText(notesUiText(u"notes.search"));
    m_search->setAccessibleName(notesUiText(u"notes.search"));
    // The field keeps room for its word on a narrow column.
    m_search->setMinimumWidth(qMin(180, m_search->fontMetrics().horizontalAdvance(m_search->placeholderText()) + 48));
    // Every change of the text, typed or set through accessibility.
    connect(m_search, &QLineEdit::textChanged, this, [this, &store](const QString &text) {
        // The clear button shows only over text, and its icon is looked up in the theme at its
        // first use: it comes with the first text instead of with the window's opening.
        if (!text.isEmpty() && !m_search->isClearButtonEnabled())
            AccessibleChoice::enableClearButton(m_search);
        // This check and its counterpart in refreshSearchBar end the round trip between field and
        // store. Typing "b" after "a" sends "ab" to the store; the change signal comes back, the
        // field already holds "ab", and nothing is set again.
        if (text != store.searchText())
            store.setSearchText(text);
    });
    row->addWidget(m_search, 1);

    m_saveSearch = columnToolButton(
        QStringLiteral("starred-symbolic"), notesUiText(u"notes.saveSearch"), QStringLiteral("notes.saveSearch"), bar);
    if (m_saveSearch->icon().isNull())
        m_saveSearch->setText(QStringLiteral("\u2606"));
    connect(m_saveSearch, &QToolButton::clicked, this, [this, &store] {
        // The text exactly as typed, surrounding blanks included.
        m_view.savedSearchName = store.searchText();
        // The sheet is opened after the name has been put into the view, so the name is in place
        // by the time the sheet shows.
        m_view.setShowSheet(NotesSheet::saveSearch, true);
    });
    row->addWidget(m_saveSearch);

    auto *modes = new QWidget(bar);
    modes->setFixedWidth(120);
    auto *modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(0);
    m_modes = new QButtonGroup(this);
    // The position in this array is also the button's id in the group and the integer value of its
    // NotesListMode. The entries must therefore follow the enum's order, and a further mode needs
    // an entry here and a higher loop bound.
    const std::pair<const char *, const char *> modeIcons[] = {{"view-list-symbolic", "\u2630"},
        {"x-office-calendar-symbolic", "\U0001F4C5"}, {"view-grid-symbolic", "\u25A6"}};
    for (int mode = 0; mode < 3; ++mode) {
        auto *button = new QToolButton(modes);
        button->setCheckable(true);
        NotesSymbolIcon::assignSoon(
            button, [name = QString::fromLatin1(modeIcons[mode].first)] { return NotesSymbolIcon::themed(name); },
            [symbol = QString::fromUtf8(modeIcons[mode].second)](QAbstractButton &shown, const QIcon &found) {
                if (found.isNull())
                    shown.setText(symbol);
            });
        button->setObjectName(QStringLiteral("notes.mode.") + toRaw(NotesListMode(mode)));
        button->setAccessibleName(toRaw(NotesListMode(mode)));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_modes->addButton(button, mode);
        modeRow->addWidget(button);
    }
    // A pick changes nothing but the store's mode. The page is switched when listModeChanged
    // reaches refreshBody, so a mode set from elsewhere takes the same path.
    onPicked(m_modes, this, [&store](int mode) { store.setListMode(NotesListMode(mode)); });
    row->addWidget(modes);

    m_clearFilter = new QPushButton(notesUiText(u"notes.clearFilter"), bar);
    m_clearFilter->setObjectName(QStringLiteral("notes.clearFilter"));
    // These are the three selections that make the button visible in refreshSearchBar. Clearing
    // them all and then choosing the inbox leaves the list on a definite folder.
    connect(m_clearFilter, &QPushButton::clicked, this, [&store] {
        store.selectSmartCollection(std::nullopt);
        store.selectTagSmartFolder(std::nullopt);
        store.selectTag(std::nullopt);
        store.selectFolder(QString::fromLatin1(NotesDatabase::kInboxID));
    });
    row->addWidget(m_clearFilter);
    return bar;
}

// The first match wins, in the order of the checks. A tag smart folder id with no entry in its
// store falls through to the selected folder, and a folder id missing from the list ends at the
// general title. A selected tag has no part in the title.
QString NotesListColumn::folderTitle() const
{
    const NotesStore &store = m_view.store();
    if (const auto &collection = store.selectedSmartCollection()) {
        switch (*collection) {
        case NotesSmartCollection::openTasks:
            return notesUiText(u"notes.smart.openTasks");
        case NotesSmartCollection::voiceToday:
            return notesUiText(u"notes.smart.voiceToday");
        case NotesSmartCollection::pinned:
            return notesUiText(u"notes.smart.pinned");
        case NotesSmartCollection::recentlyDeleted:
            return notesUiText(u"notes.smart.recentlyDeleted");
        }
    }
    if (const auto &smartID = store.selectedTagSmartFolderID()) {
        for (const NotesTagSmartFolder &folder : NotesTagSmartFolderStore::shared().items()) {
            if (folder.id == *smartID)
                return folder.name;
        }
    }
    for (const NoteFolder &folder : store.folders()) {
        if (folder.id == store.selectedFolderID())
            return folder.name;
    }
    return notesUiText(u"notes.title");
}

QString NotesListColumn::statusLine() const
{
    QString line = NotesSyncStatus::shared().statusText();
    // Without a suffix the line ends after the sync text, with no dangling dot. A sync text A and
    // a suffix B give "A · B".
    if (const std::optional<QString> suffix = m_view.draftStatusSuffix())
        line += QStringLiteral(" \u00B7 ") + *suffix;
    return line;
}

void NotesListColumn::refreshTitle()
{
    m_title->setText(folderTitle());
}

void NotesListColumn::refreshStatus()
{
    m_status->setText(statusLine());
    // Once the first icon has been drawn, each later change of state redraws it directly.
    if (m_statusIconDrawn) {
        refreshStatusIcon();
        return;
    }
    // A pixmap that is set while m_statusIconDrawn is still false is the blank from below, so the
    // first drawing is already scheduled. It reads the state current when it runs, and a second
    // one need not be queued.
    if (!m_statusIcon->pixmap().isNull())
        return;
    // The first icon comes a turn or two after the opening, which does not wait for the theme's
    // look-up and the inking; a blank of its size keeps its place.
    QPixmap blank(12, 12);
    // A fresh QPixmap has undefined contents, so it is cleared before it is shown.
    blank.fill(Qt::transparent);
    m_statusIcon->setPixmap(blank);
    afterNextTurn(m_statusIcon, [this] {
        m_statusIconDrawn = true;
        refreshStatusIcon();
    });
}

void NotesListColumn::refreshStatusIcon()
{
    // The state is read at drawing time. The requested size matches the blank's 12 by 12, which
    // keeps the status text beside it from shifting when the icon arrives.
    const QIcon icon = NotesSymbolIcon::themed(columnSyncIcon(NotesSyncStatus::shared().state().kind()));
    m_statusIcon->setPixmap(icon.pixmap(12, 12));
}

void NotesListColumn::refreshSearchBar()
{
    const NotesStore &store = m_view.store();
    // setText would move the cursor to the end even for equal text, so typing in the middle of a
    // word must not get this far.
    if (m_search->text() != store.searchText())
        m_search->setText(store.searchText());
    // A search of blanks alone counts as none: "   " is trimmed to nothing and offers no saving.
    m_saveSearch->setVisible(!NotesEmptyGuard::trimmed(store.searchText()).isEmpty());
    // A plain folder is not a filter, so choosing one does not bring up the button.
    m_clearFilter->setVisible(
        store.selectedTagID() || store.selectedSmartCollection() || store.selectedTagSmartFolderID());
    m_errorText->setText(store.searchError().value_or(QString()));
    m_errorRow->setVisible(store.searchError().has_value());
    refreshIndexBuilding();
}

void NotesListColumn::refreshIndexBuilding()
{
    const NotesStore &store = m_view.store();
    // Both conditions are needed: with an empty or blank search the hint stays hidden and the
    // timer stopped, even while the index is being built.
    const bool building = !NotesEmptyGuard::trimmed(store.searchText()).isEmpty() && store.db().isFullTextBuilding();
    m_indexBuilding->setVisible(building);
    // Starting a running QTimer begins its interval anew. Since this method also runs on each
    // change of the search text, typing faster than once a second would otherwise keep putting off
    // the poll.
    if (building && !m_indexBuildingPoll->isActive())
        m_indexBuildingPoll->start();
    else if (!building)
        m_indexBuildingPoll->stop();
}

void NotesListColumn::refreshBulk()
{
    const QSet<QString> &picked = m_view.store().combineSelection();
    m_bulk->setVisible(!picked.isEmpty());
    // The count is formatted for the app's chosen language, which may differ from the system's, so
    // its digits and separators suit the sentence around it.
    m_bulkCount->setText(AppLanguageStore::fillPlaceholders(notesUiText(u"notes.bulkSelected"),
        {QLocale(toRaw(AppLanguageStore::shared().current())).toString(qlonglong(picked.size()))}));
    // Combining takes at least two notes: with one picked the row is visible but this button is
    // disabled.
    m_combine->setEnabled(picked.size() >= 2);
}

// Creates the page on the first call and returns the same one afterwards. It is a child of m_body,
// which deletes it, and it stays in the stack when another mode is shown.
NotesJournalList *NotesListColumn::journal()
{
    // Made at its first showing: a window that stays in the list pays nothing for it.
    if (!m_journal) {
        m_journal = new NotesJournalList(m_view, m_body);
        m_body->addWidget(m_journal);
    }
    return m_journal;
}

// Works as journal() does: made once, owned by m_body, and kept from then on.
NotesGallery *NotesListColumn::gallery()
{
    if (!m_gallery) {
        m_gallery = new NotesGallery(m_view, m_body);
        m_body->addWidget(m_gallery);
    }
    return m_gallery;
}

void NotesListColumn::refreshBody()
{
    const NotesListMode listMode = m_view.store().listMode();
    const int mode = int(listMode);
    QWidget *page = m_plain;
    if (listMode == NotesListMode::journal)
        page = journal();
    else if (listMode == NotesListMode::gallery)
        page = gallery();
    // The page must already be in the stack, which journal() and gallery() see to before they
    // return. A mode other than those two shows the plain list.
    m_body->setCurrentWidget(page);
    // The button is checked here as well because the mode can change without a click on it. The
    // lookup gives null for an id outside the group.
    if (QAbstractButton *button = m_modes->button(mode))
        button->setChecked(true);
}

void NotesListColumn::refreshExports()
{
    const bool any = !m_view.store().notes().isEmpty();
    // Stops before the fourth action, so the import stays enabled when the list is empty and there
    // is nothing to export.
    for (qsizetype index = 0; index < m_exports.size() && index < 3; ++index)
        m_exports.at(index)->setEnabled(any);
}

} // namespace murmela

#include "moc_NotesListColumn.cpp"
