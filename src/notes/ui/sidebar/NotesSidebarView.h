#pragma once

#include <functional>
#include <optional>

#include <QDate>
#include <QMetaType>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QString>
#include <QWidget>

#include "notes/services/NotesSavedSearchStore.h"
#include "notes/records/NotesSmartCollection.h"
#include "notes/store/NotesTagSmartFolderStore.h"

class QLabel;
class QModelIndex;
class QTreeView;
class QVBoxLayout;

namespace murmela {

class NotesFolderTreeModel;
class NotesSidebarCounts;
class NotesSidebarRow;
class NotesStore;

// What the user chose in the sidebar. The sidebar has already applied it to the notes store when
// it reports it; the window only does its own part (focus the search field for a saved search,
// open the note for a journal entry).
struct NotesSidebarSelection
{
    enum class Kind {
        smartCollection,
        folder,
        tag,
        savedSearch,
        tagSmartFolder,
        // The team space as a whole.
        teamSpace,
        // One folder of the team space (`id`).
        teamFolder,
        // A note the journal's calendar panel asks to open (`id`); the window opens it through its
        // guarded note selection.
        journal,
    };

    Kind kind = Kind::folder;
    // The folder, tag, team folder or note id of the kinds that have one.
    QString id;
    std::optional<NotesSmartCollection> smartCollection;
    std::optional<NotesSavedSearch> savedSearch;
    std::optional<NotesTagSmartFolder> tagSmartFolder;

    bool operator==(const NotesSidebarSelection &) const = default;
};

// The first column of the notes window: the smart collections with their counts, the tag smart
// folders, the saved searches, the journal's calendar panel, the team space and, for local notes,
// the folder tree (drag and drop of notes and folders), the tags of the selected folder and all
// tags; above them the toolbar. It keeps no state of its own beyond caches of counts, which are
// recomputed when the notes or folders change, never while drawing. Main thread.
class NotesSidebarView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesSidebarView)

public:
    struct Services
    {
        // Asked before the sidebar changes the store's selection; false keeps everything as it is
        // (the window's draft guard). Empty: always allowed.
        std::function<bool()> approveSelection;
        // Opens the search across all sections; empty: the button does nothing.
        std::function<void()> openCrossEntitySearch;
        // How long the counts wait after a change for the changes following it; none: 250 ms.
        std::optional<int> recountDelayMs;
    };

    NotesSidebarView(NotesStore &store, NotesSavedSearchStore &savedSearches, NotesTagSmartFolderStore &tagSmartFolders,
        Services services = {}, QWidget *parent = nullptr);
    ~NotesSidebarView() override;

    // The journal's calendar panel, shown between the saved searches and the team space while the
    // store's list mode is journal. The sidebar takes it over; null removes it.
    void setCalendarPanel(QWidget *panel);
    // Reports a note the calendar panel wants opened (kind journal).
    void openJournalNote(const QString &noteID);

    // Applies a choice to the store as its row's click does (asking approveSelection first, except
    // for a saved search and a journal note) and reports it.
    void choose(const NotesSidebarSelection &selection);

    // The folder tree (for the window's keyboard focus and tests).
    QTreeView *folderTree() const { return m_folderTree; }

    // Recounts on the notes' news. Called once when built, and again by the window shown again
    // after it hid (which ended every observation under it).
    void observeNotifications();

Q_SIGNALS:
    // After the store took the choice.
    void selectionActivated(const NotesSidebarSelection &selection);
    // The toolbar.
    void newFolderRequested();
    void newTagRequested();
    void voiceDestinationsRequested();

private:
    class FolderTree;

    QWidget *buildToolbar();
    QWidget *addSection(const QString &headerKey, QVBoxLayout **rows);
    NotesSidebarRow *addRow(QVBoxLayout *rows, const QString &symbol, const QString &text);
    // Rebuilds the button sections from the stores once the event loop turns; a row's own click
    // may be what changed them.
    void scheduleRebuild();
    void rebuildRows();
    void recount();
    void fitTree();
    void syncTreeSelection();
    void onFolderChosen(const QModelIndex &index);
    bool approve() const;
    NotesSidebarRow *addChoice(QVBoxLayout *rows, const QString &symbol, const QString &text, const QString &objectName,
        const NotesSidebarSelection &selection);
    void removeSavedSearch(const QUuid &id);

    NotesStore &m_store;
    NotesSavedSearchStore &m_savedSearches;
    NotesTagSmartFolderStore &m_tagSmartFolders;
    Services m_services;

    QTreeView *m_folderTree = nullptr;
    NotesFolderTreeModel *m_folderModel = nullptr;
    NotesSidebarCounts *m_counts = nullptr;
    QPointer<QWidget> m_calendarPanel;
    QWidget *m_calendarHost = nullptr;
    QVBoxLayout *m_smartRows = nullptr;
    QVBoxLayout *m_tagSmartRows = nullptr;
    QVBoxLayout *m_savedRows = nullptr;
    QVBoxLayout *m_teamRows = nullptr;
    QVBoxLayout *m_tagsInFolderRows = nullptr;
    QVBoxLayout *m_allTagsRows = nullptr;
    QWidget *m_foldersSection = nullptr;
    QWidget *m_tagsInFolderSection = nullptr;
    QWidget *m_allTagsSection = nullptr;
    QSet<QString> m_collapsed;
    bool m_rebuildScheduled = false;
    bool m_syncingTree = false;
};

} // namespace murmela

Q_DECLARE_METATYPE(murmela::NotesSidebarSelection)
