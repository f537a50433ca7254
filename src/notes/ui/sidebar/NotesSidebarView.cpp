/*
 * Builds the sidebar's sections and keeps them in step with the stores. Store signals lead to two
 * kinds of work: a recount, which reads the numbers in the background, and a rebuild, which throws
 * the button rows away and makes them again on a later turn of the event loop. The folder tree
 * stands apart, with its own model and a selection that syncTreeSelection takes from the store.
 * Choices from rows and tree meet in choose, which asks for approval where needed, passes the
 * choice to the store and emits selectionActivated; highlights then follow from the store's state.
 */
#include "notes/ui/sidebar/NotesSidebarView.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "foundation/ui/OwnedModal.h"
#include "base/NotificationCenter.h"
#include "notes/store/NotesStore.h"
#include "notes/ui/sidebar/FolderOutlineRow.h"
#include "notes/ui/sidebar/NotesFolderTreeModel.h"
#include "notes/ui/sidebar/NotesSidebarCounts.h"
#include "notes/ui/sidebar/NotesSidebarRow.h"
#include "notes/ui/NotesLayouts.h"
#include "notes/ui/NotesSymbolIcon.h"
#include "notes/ui/NotesUiText.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

namespace {

const QString kNotesDidChange = QStringLiteral("murmela.notesDidChange");

// Removes a section's rows; deleted once the event loop turns, as a row may be running its click.
void clearRows(QVBoxLayout *rows)
{
    // takeAt hands over the layout item but not its widget, which is still a child of the section,
    // so each needs its own deletion. Hiding the widget keeps the old row from showing beside its
    // replacement until the deferred deletion runs.
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

// The tree starts its drags itself: a drop is carried out by the store, and the dragged row is
// never removed from the model by the view.
class NotesSidebarView::FolderTree final : public QTreeView
{
public:
    using QTreeView::QTreeView;

protected:
    void startDrag(Qt::DropActions) override
    {
        const QModelIndexList picked = selectedIndexes();
        if (picked.isEmpty() || !model())
            return;
        // Null means there is nothing to drag for these rows. Otherwise the data is the caller's
        // until setMimeData gives it to the drag, so a return added between the two would leak it.
        QMimeData *data = model()->mimeData(picked);
        if (!data)
            return;
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction);
    }
};

// The order matters in places: the counts come before the folder model, which takes a reference to
// them, and the signals are connected once the widgets their handlers touch exist. The sections
// appear from top to bottom in the order they are added here.
NotesSidebarView::NotesSidebarView(NotesStore &store, NotesSavedSearchStore &savedSearches,
    NotesTagSmartFolderStore &tagSmartFolders, Services services, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_savedSearches(savedSearches)
    , m_tagSmartFolders(tagSmartFolders)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("notes.sidebar"));
    m_counts
        = new NotesSidebarCounts(m_store.db(), m_services.recountDelayMs.value_or(NotesSidebarCounts::kDelayMs), this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildToolbar());

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(8, 4, 8, 8);
    sections->setSpacing(10);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    sections->addWidget(addSection(QStringLiteral("notes.smartCollections"), &m_smartRows));
    sections->addWidget(addSection(QStringLiteral("notes.tagSmartFolders"), &m_tagSmartRows));
    sections->addWidget(addSection(QStringLiteral("notes.savedSearches"), &m_savedRows));
    // An empty host holds the calendar's place between the saved searches and the team section,
    // whether or not setCalendarPanel has been called yet.
    m_calendarHost = new QWidget(content);
    auto *calendarLayout = new QVBoxLayout(m_calendarHost);
    calendarLayout->setContentsMargins(0, 0, 0, 0);
    m_calendarHost->hide();
    sections->addWidget(m_calendarHost);
    sections->addWidget(addSection(QStringLiteral("notes.teamShared"), &m_teamRows));

    // The layout pointer is not kept, unlike those of the other sections: this one holds the tree
    // for good, and rebuildRows never clears it.
    QVBoxLayout *folderRows = nullptr;
    m_foldersSection = addSection(QStringLiteral("notes.folders"), &folderRows);
    m_counts->setObjectName(QStringLiteral("notes.sidebar.counts"));
    m_folderModel = new NotesFolderTreeModel(m_store, *m_counts, this);
    m_folderTree = new FolderTree(m_foldersSection);
    m_folderTree->setObjectName(QStringLiteral("notes.folderTree"));
    m_folderTree->setModel(m_folderModel);
    m_folderTree->setItemDelegate(new FolderOutlineRow(m_folderTree));
    m_folderTree->setHeaderHidden(true);
    m_folderTree->setIndentation(12);
    m_folderTree->setRootIsDecorated(true);
    // fitTree measures the first row and multiplies, so its result holds only while all rows have
    // the same height.
    m_folderTree->setUniformRowHeights(true);
    m_folderTree->setFrameShape(QFrame::NoFrame);
    // The tree does not scroll by itself. fitTree makes it as tall as its open rows, and the
    // surrounding scroll area moves it along with the other sections.
    m_folderTree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_folderTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_folderTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_folderTree->setDragDropMode(QAbstractItemView::DragDrop);
    // In this mode a drop aims at a row itself and not at the gap between two rows.
    m_folderTree->setDragDropOverwriteMode(true);
    m_folderTree->setDefaultDropAction(Qt::MoveAction);
    m_folderTree->setDropIndicatorShown(true);
    m_folderTree->viewport()->setAutoFillBackground(false);
    m_folderTree->setAutoFillBackground(false);
    folderRows->addWidget(m_folderTree);
    sections->addWidget(m_foldersSection);
    m_tagsInFolderSection = addSection(QStringLiteral("notes.tagsInFolder"), &m_tagsInFolderRows);
    sections->addWidget(m_tagsInFolderSection);
    m_allTagsSection = addSection(QStringLiteral("notes.allTags"), &m_allTagsRows);
    sections->addWidget(m_allTagsSection);
    sections->addStretch(1);

    // The clicked signal covers the mouse and currentChanged the arrow keys. A click on another
    // row sends both; once the first has gone through, the second ends at the check in
    // onFolderChosen.
    connect(m_folderTree, &QTreeView::clicked, this, &NotesSidebarView::onFolderChosen);
    connect(
        m_folderTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
            // Without the flag, a current row set by syncTreeSelection or moved during a reset
            // would be taken for the user's choice and sent back to the store.
            if (!m_syncingTree && current.isValid())
                onFolderChosen(current);
        });
    // The closed folders are remembered by id, because model indexes do not survive a reset.
    // Opening or closing changes the number of visible rows, so the height is fitted again each
    // time.
    connect(m_folderTree, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        m_collapsed.remove(index.data(NotesFolderTreeModel::FolderIDRole).toString());
        fitTree();
    });
    connect(m_folderTree, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        m_collapsed.insert(index.data(NotesFolderTreeModel::FolderIDRole).toString());
        fitTree();
    });
    const auto treeReset = [this] {
        // Open unless the user closed it, kept across reloads by id.
        m_syncingTree = true;
        // A reset loses the view's open and closed state. With folders A and B in the model and
        // B's id in m_collapsed, both are opened here and B is closed again below.
        m_folderTree->expandAll();
        for (const QString &id : std::as_const(m_collapsed))
            m_folderTree->collapse(m_folderModel->indexOf(id));
        m_syncingTree = false;
        // This call raises and lowers m_syncingTree itself, so it follows the block above instead
        // of being nested in it. The height comes last, as it depends on which folders ended up
        // open.
        syncTreeSelection();
        fitTree();
    };
    connect(m_folderModel, &QAbstractItemModel::modelReset, this, treeReset);

    const auto rebuild = [this] { scheduleRebuild(); };
    // For changes that alter both names and numbers. The rebuild shows the new names soon with the
    // numbers of the last read; countsChanged brings another rebuild when the new numbers are in.
    const auto changed = [this] {
        recount();
        scheduleRebuild();
    };
    connect(&m_store, &NotesStore::foldersChanged, this, changed);
    connect(&m_store, &NotesStore::tagsChanged, this, changed);
    // The rows show no note, only counts: they are made again when the counts come, not for
    // every page or search result of the list as well.
    connect(&m_store, &NotesStore::notesChanged, this, &NotesSidebarView::recount);
    // Another folder needs a recount even if no note changed, since the snapshot also holds the
    // tags of the selected folder.
    connect(&m_store, &NotesStore::selectedFolderIDChanged, this, [this, changed] {
        syncTreeSelection();
        changed();
    });
    // These change what is highlighted or visible but none of the numbers, so the rows are made
    // again without a read.
    for (const auto signal : {&NotesStore::selectedSmartCollectionChanged, &NotesStore::selectedTagSmartFolderIDChanged,
             &NotesStore::selectedTagIDChanged, &NotesStore::viewingTeamNotesChanged, &NotesStore::teamFoldersChanged,
             &NotesStore::selectedTeamFolderIDChanged, &NotesStore::listModeChanged})
        connect(&m_store, signal, this, rebuild);
    // These four decide, together with the selected folder, whether a tree row is selected at all.
    // A new condition in syncTreeSelection needs its signal here too.
    for (const auto signal : {&NotesStore::selectedSmartCollectionChanged, &NotesStore::selectedTagSmartFolderIDChanged,
             &NotesStore::selectedTagIDChanged, &NotesStore::viewingTeamNotesChanged})
        connect(&m_store, signal, this, &NotesSidebarView::syncTreeSelection);
    connect(&m_savedSearches, &NotesSavedSearchStore::itemsChanged, this, rebuild);
    connect(&m_tagSmartFolders, &NotesTagSmartFolderStore::itemsChanged, this, rebuild);
    connect(m_counts, &NotesSidebarCounts::countsChanged, this, rebuild);
    observeNotifications();

    // The model was created before modelReset was connected, so the first round is run by hand.
    treeReset();
    recount();
    // The rows come a turn after the window's open, which does not wait for their layout (the
    // store's first read, which they show, comes later still).
    m_rebuildScheduled = true;
    // As the flag is already up, signals that arrive before this runs do not schedule a rebuild of
    // their own.
    afterNextTurn(this, [this] {
        m_rebuildScheduled = false;
        rebuildRows();
    });
}

NotesSidebarView::~NotesSidebarView() = default;

void NotesSidebarView::observeNotifications()
{
    NotificationCenter::shared().observe(kNotesDidChange, this, [this](const QVariantMap &) { recount(); });
}

QWidget *NotesSidebarView::buildToolbar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("notes.sidebar.toolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(2);
    auto *title = plainLabel(notesUiText(u"notes.title"), bar);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    row->addWidget(title, 1);
    struct Button
    {
        const char *id;
        const char *labelKey;
        const char *symbol;
        void (NotesSidebarView::*signal)();
    };
    // The entry without a signal is the search button. Its null id selects the fixed object name,
    // and its null signal selects the placeholder tooltip and the call to the service instead of a
    // signal of this view.
    const Button buttons[] = {
        {nullptr, "memory.searchTitle", "magnifyingglass", nullptr},
        {"notes.voiceDestinations", "notes.voiceDestinations", "mic.badge.plus",
            &NotesSidebarView::voiceDestinationsRequested},
        {"notes.newFolder", "notes.newFolder", "folder.badge.plus", &NotesSidebarView::newFolderRequested},
        {"notes.newTag", "notes.newTag", "number", &NotesSidebarView::newTagRequested},
    };
    for (const Button &spec : buttons) {
        auto *button = new QToolButton(bar);
        if (spec.id)
            button->setObjectName(QString::fromLatin1(spec.id));
        else
            button->setObjectName(QStringLiteral("notes.searchEverywhere"));
        button->setAutoRaise(true);
        const QString label = notesUiText(QString::fromLatin1(spec.labelKey));
        button->setText(label);
        button->setAccessibleName(label);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // The icon is filled in later. If none comes of the symbol, the button falls back to its
        // text, which is why the text is set although the style shows only the icon.
        NotesSymbolIcon::assignSoon(
            button, [symbol = QString::fromLatin1(spec.symbol)] { return NotesSymbolIcon::icon(symbol); },
            [](QAbstractButton &shown, const QIcon &icon) {
                if (icon.isNull())
                    static_cast<QToolButton &>(shown).setToolButtonStyle(Qt::ToolButtonTextOnly);
            });
        button->setToolTip(spec.signal ? label : notesUiText(u"memory.searchPlaceholder"));
        if (spec.signal) {
            connect(button, &QToolButton::clicked, this, spec.signal);
        } else {
            connect(button, &QToolButton::clicked, this, [this] {
                // Looked up at the click, not while building; without the service the button does
                // nothing.
                if (m_services.openCrossEntitySearch)
                    m_services.openCrossEntitySearch();
            });
        }
        row->addWidget(button);
    }
    return bar;
}

// The key serves as both the header's text key and the section's object name. The header sits in
// the outer layout and the rows in an inner one, so clearing the rows leaves the header in place.
QWidget *NotesSidebarView::addSection(const QString &headerKey, QVBoxLayout **rows)
{
    auto *section = new QWidget(this);
    section->setObjectName(headerKey);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = plainLabel(notesUiText(headerKey), section);
    QFont small = header->font();
    small.setBold(true);
    small.setPointSizeF(small.pointSizeF() * 0.85);
    header->setFont(small);
    header->setForegroundRole(QPalette::PlaceholderText);
    header->setContentsMargins(6, 0, 0, 2);
    layout->addWidget(header);
    *rows = new QVBoxLayout;
    (*rows)->setSpacing(0);
    // Adding the layout ties it to the section, which is what rows->parentWidget() returns later
    // when rows and labels are created.
    layout->addLayout(*rows);
    return section;
}

NotesSidebarRow *NotesSidebarView::addRow(QVBoxLayout *rows, const QString &symbol, const QString &text)
{
    auto *row = new NotesSidebarRow(NotesSymbolIcon::icon(symbol), text, rows->parentWidget());
    rows->addWidget(row);
    return row;
}

void NotesSidebarView::setCalendarPanel(QWidget *panel)
{
    // The old panel is deleted when another one or null replaces it; passing the same panel again
    // keeps it.
    if (m_calendarPanel && m_calendarPanel != panel)
        m_calendarPanel->deleteLater();
    m_calendarPanel = panel;
    // Adding it to the layout makes the host its parent, and thus its owner. Whether it shows is
    // settled in rebuildRows.
    if (panel)
        m_calendarHost->layout()->addWidget(panel);
    scheduleRebuild();
}

// Takes the same path as a row, but the journal case in choose leaves the store alone, so all that
// comes of it is the selectionActivated signal.
void NotesSidebarView::openJournalNote(const QString &noteID)
{
    NotesSidebarSelection selection;
    selection.kind = NotesSidebarSelection::Kind::journal;
    selection.id = noteID;
    choose(selection);
}

// Cheap to call in a burst, as the counts merge calls within one delay. The folder list and the
// selected folder are handed over as they are now, so a later change of either needs another call.
void NotesSidebarView::recount()
{
    m_counts->invalidate(m_store.folders(), m_store.selectedFolderID());
}

void NotesSidebarView::scheduleRebuild()
{
    // One change in the store can send several signals, each leading here; the first sets the
    // timer and the others rely on it. The rebuild runs after the current handlers are done and so
    // sees the state they leave behind.
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Lowered before the rebuild, so that a change arriving during it schedules a new one and
        // is not lost.
        m_rebuildScheduled = false;
        rebuildRows();
    });
}

bool NotesSidebarView::approve() const
{
    // No callback counts as consent. It may be asked only once per choice, so callers must not use
    // this as a mere query.
    return !m_services.approveSelection || m_services.approveSelection();
}

void NotesSidebarView::choose(const NotesSidebarSelection &selection)
{
    using Kind = NotesSidebarSelection::Kind;
    // A saved search only fills the search field; a journal note goes through the window's guard,
    // and a team folder through the store's guard of the team note it replaces.
    const bool changesSelection
        = selection.kind != Kind::savedSearch && selection.kind != Kind::journal && selection.kind != Kind::teamFolder;
    if (changesSelection && !approve()) {
        // A choice made in the tree has already moved its current row; after a refusal this puts
        // the row back to what the store still shows.
        syncTreeSelection();
        return;
    }
    switch (selection.kind) {
    case Kind::smartCollection:
        m_store.selectSmartCollection(selection.smartCollection);
        break;
    case Kind::folder:
        m_store.selectFolder(selection.id);
        break;
    case Kind::tag:
        m_store.selectTag(selection.id);
        break;
    case Kind::savedSearch:
        if (selection.savedSearch)
            m_store.setSearchText(selection.savedSearch->query);
        break;
    case Kind::tagSmartFolder:
        m_store.selectTagSmartFolder(selection.tagSmartFolder);
        break;
    case Kind::teamSpace:
        m_store.selectTeamNotes();
        break;
    case Kind::teamFolder:
        m_store.selectTeamFolder(selection.id);
        break;
    case Kind::journal:
        break;
    }
    // Sent after the store calls, so a listener that reads the store finds it after the switch. A
    // saved search and a journal note are announced as well.
    Q_EMIT selectionActivated(selection);
}

NotesSidebarRow *NotesSidebarView::addChoice(QVBoxLayout *rows, const QString &symbol, const QString &text,
    const QString &objectName, const NotesSidebarSelection &selection)
{
    NotesSidebarRow *row = addRow(rows, symbol, text);
    row->setObjectName(objectName);
    // The row keeps its own copy of the selection, so a click does not depend on the list the row
    // was made from, which may have changed by then.
    connect(row, &QAbstractButton::clicked, this, [this, selection] { choose(selection); });
    return row;
}

// Makes the button rows anew from the present state of the stores and counts instead of updating
// them, so a highlight never has to be taken back. Of the folder section it touches only the
// visibility.
void NotesSidebarView::rebuildRows()
{
    using Kind = NotesSidebarSelection::Kind;
    const auto selecting = [](Kind kind, const QString &id = {}) {
        NotesSidebarSelection selection;
        selection.kind = kind;
        selection.id = id;
        return selection;
    };

    clearRows(m_smartRows);
    for (const NotesSmartCollection collection : {NotesSmartCollection::openTasks, NotesSmartCollection::voiceToday,
             NotesSmartCollection::pinned, NotesSmartCollection::recentlyDeleted}) {
        NotesSidebarSelection selection = selecting(Kind::smartCollection);
        selection.smartCollection = collection;
        NotesSidebarRow *row = addChoice(m_smartRows, NotesSmartCollections::icon(collection),
            notesUiText(NotesSmartCollections::titleKey(collection)),
            QStringLiteral("notes.smart.") + toRaw(collection), selection);
        row->setHighlighted(m_store.selectedSmartCollection() == collection);
        // Before the first read a row shows no number, rather than a 0 that would look like a
        // result.
        if (m_counts->hasRead())
            row->setCount(m_counts->collectionCount(collection));
    }

    clearRows(m_tagSmartRows);
    for (const NotesTagSmartFolder &folder : m_tagSmartFolders.items()) {
        NotesSidebarSelection selection = selecting(Kind::tagSmartFolder);
        selection.tagSmartFolder = folder;
        NotesSidebarRow *row = addChoice(m_tagSmartRows, QStringLiteral("folder.badge.gearshape"), folder.name,
            QStringLiteral("notes.tagSmartFolder.") + folder.tagSlug, selection);
        row->setHighlighted(m_store.selectedTagSmartFolderID() == folder.id);
    }

    clearRows(m_savedRows);
    for (const NotesSavedSearch &search : m_savedSearches.items()) {
        NotesSidebarSelection selection = selecting(Kind::savedSearch);
        selection.savedSearch = search;
        NotesSidebarRow *row = addChoice(m_savedRows, QStringLiteral("magnifyingglass"), search.name,
            QStringLiteral("notes.savedSearch.") + search.id.toString(QUuid::WithoutBraces), selection);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        // The id is copied into the closure, because the loop's search reference is gone by the
        // time the menu opens.
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, id = search.id](const QPoint &at) {
            // The rows are made again on each change, this one too while its menu is open.
            OwnedModal<QMenu> menu(row);
            QAction *remove = menu->addAction(notesUiText(u"common.remove"));
            if (menu->exec(row->mapToGlobal(at)) == remove && menu.alive())
                removeSavedSearch(id);
        });
    }
    if (m_savedSearches.items().isEmpty()) {
        // The hint goes into the rows layout like any row, so the next clearRows removes it.
        auto *empty = plainLabel(notesUiText(u"notes.savedSearches.empty"), m_savedRows->parentWidget());
        empty->setObjectName(QStringLiteral("notes.savedSearches.empty"));
        QFont small = empty->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        empty->setFont(small);
        empty->setForegroundRole(QPalette::PlaceholderText);
        empty->setWordWrap(true);
        empty->setContentsMargins(6, 2, 6, 2);
        m_savedRows->addWidget(empty);
    }

    // Needs both a panel and the journal mode, which is why setCalendarPanel and listModeChanged
    // each lead to a rebuild.
    m_calendarHost->setVisible(m_calendarPanel && m_store.listMode() == NotesListMode::journal);

    clearRows(m_teamRows);
    const bool team = m_store.viewingTeamNotes();
    // The team row stays highlighted while one of its folders is selected, because the folder rows
    // below exist only while team notes are viewed.
    addChoice(m_teamRows, QStringLiteral("person.3"), notesUiText(u"notes.teamFolder"),
        QStringLiteral("notes.teamFolder"), selecting(Kind::teamSpace))
        ->setHighlighted(team);
    if (team) {
        for (const TeamNoteFolderItem &folder : m_store.teamFolders()) {
            addChoice(m_teamRows, folder.isSystem ? QStringLiteral("tray") : QStringLiteral("folder"), folder.name,
                QStringLiteral("notes.teamFolder.") + folder.id, selecting(Kind::teamFolder, folder.id))
                ->setHighlighted(m_store.selectedTeamFolderID() == folder.id);
        }
    }

    m_foldersSection->setVisible(!team);
    m_tagsInFolderSection->setVisible(!team);
    m_allTagsSection->setVisible(!team);

    clearRows(m_tagsInFolderRows);
    // The tags arrive later than the selection. After a switch from folder A to B the snapshot
    // still names A, so the section has no rows until the read for B is published, instead of
    // showing A's tags under B.
    if (m_counts->hasRead() && m_counts->tagsFolderID() == m_store.selectedFolderID()) {
        for (const NoteTag &tag : m_counts->tagsInFolder()) {
            addChoice(m_tagsInFolderRows, QStringLiteral("number"), tag.displayName,
                QStringLiteral("notes.tagInFolder.") + tag.slug, selecting(Kind::tag, tag.id))
                ->setHighlighted(m_store.selectedTagID() == tag.id);
        }
    }
    clearRows(m_allTagsRows);
    for (const NoteTag &tag : m_store.tags()) {
        // The empty symbol does no harm here, since a caption row paints no icon. These rows get
        // no highlight, unlike the folder's tags above.
        addChoice(m_allTagsRows, QString(), QStringLiteral("#") + tag.slug, QStringLiteral("notes.tag.") + tag.slug,
            selecting(Kind::tag, tag.id))
            ->setCaption(true);
    }
}

void NotesSidebarView::removeSavedSearch(const QUuid &id)
{
    // Edits a copy of the list and sets it as a whole before saving. An unknown id removes
    // nothing, and the unchanged list is set and saved again.
    QList<NotesSavedSearch> items = m_savedSearches.items();
    items.removeIf([&](const NotesSavedSearch &search) { return search.id == id; });
    m_savedSearches.setItems(items);
    m_savedSearches.persist();
    scheduleRebuild();
}

void NotesSidebarView::fitTree()
{
    int rows = 0;
    // indexBelow steps through the rows as displayed, so the children of a closed folder are not
    // counted.
    for (QModelIndex index = m_folderModel->index(0, 0); index.isValid(); index = m_folderTree->indexBelow(index))
        ++rows;
    const int rowHeight = rows ? m_folderTree->sizeHintForRow(0) : 0;
    // Five open rows of 22 pixels without a frame give 5 * 22 + 0 + 2 = 112, and an empty tree
    // gives 2. The lower bound of 1 keeps a missing or negative size hint from producing a
    // negative height.
    m_folderTree->setFixedHeight(rows * std::max(rowHeight, 1) + 2 * m_folderTree->frameWidth() + 2);
}

void NotesSidebarView::syncTreeSelection()
{
    // One selection in the sidebar: while a collection, a tag or the team space is shown, no
    // folder row is.
    const bool folderShown = !m_store.selectedSmartCollection() && !m_store.selectedTagSmartFolderID()
        && !m_store.selectedTagID() && !m_store.viewingTeamNotes();
    const QModelIndex index = folderShown ? m_folderModel->indexOf(m_store.selectedFolderID()) : QModelIndex();
    m_syncingTree = true;
    if (index.isValid()) {
        m_folderTree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        // clear() drops the current row along with the selection, so picking the same folder again
        // counts as a change and reaches onFolderChosen by keyboard too.
        m_folderTree->selectionModel()->clear();
    }
    m_syncingTree = false;
}

void NotesSidebarView::onFolderChosen(const QModelIndex &index)
{
    const QString id = index.data(NotesFolderTreeModel::FolderIDRole).toString();
    if (id.isEmpty())
        return;
    // The folder id alone does not settle it: if a tag, a collection or the team space is shown,
    // choosing that same folder must still go through. The conditions mirror folderShown in
    // syncTreeSelection and have to change together with it.
    const bool already = m_store.selectedFolderID() == id && !m_store.selectedSmartCollection()
        && !m_store.selectedTagSmartFolderID() && !m_store.selectedTagID() && !m_store.viewingTeamNotes();
    // Stops the second signal of a click from asking for approval again and announcing the same
    // folder twice.
    if (already)
        return;
    NotesSidebarSelection selection;
    selection.kind = NotesSidebarSelection::Kind::folder;
    selection.id = id;
    choose(selection);
}

} // namespace murmela

#include "moc_NotesSidebarView.cpp"
