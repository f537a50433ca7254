#pragma once

#include <QWidget>

class QAction;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace murmela {

class NotesGallery;
class NotesJournalList;
class NotesPlainList;
class NotesView;

// The note column while local notes are shown: the bulk actions on the combine selection with the
// export, import and new-note buttons, the sync status line, the search bar (field, save search,
// layout picker, clear filter), the server search's error row, then the notes in the chosen
// layout. It keeps no state of its own: the store and the window hold it. Main thread.
class NotesListColumn final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesListColumn)

public:
    explicit NotesListColumn(NotesView &view, QWidget *parent = nullptr);

    // The column's title: the smart collection, the tag smart folder, the folder, else "Notes".
    QString folderTitle() const;
    // The status line as shown: the sync status, then the draft's state after a middle dot.
    QString statusLine() const;

    QLineEdit *searchField() const { return m_search; }
    QWidget *bulkGroup() const { return m_bulk; }
    QLabel *bulkCount() const { return m_bulkCount; }
    QPushButton *combineButton() const { return m_combine; }
    QToolButton *saveSearchButton() const { return m_saveSearch; }
    QPushButton *clearFilterButton() const { return m_clearFilter; }
    QWidget *searchErrorRow() const { return m_errorRow; }
    // Shown over a search while the store's full-text index is still being built.
    QLabel *indexBuildingHint() const { return m_indexBuilding; }
    // The three exports, then the import.
    QList<QAction *> exportActions() const { return m_exports; }
    NotesPlainList *plainList() const { return m_plain; }
    // The journal and the gallery, made when first needed.
    NotesJournalList *journal();
    NotesGallery *gallery();
    QStackedWidget *body() const { return m_body; }

private:
    QWidget *buildToolbar();
    QWidget *buildSearchBar();
    void refreshTitle();
    void refreshStatus();
    void refreshStatusIcon();
    void refreshSearchBar();
    void refreshIndexBuilding();
    void refreshBulk();
    void refreshBody();
    void refreshExports();

    NotesView &m_view;
    QLabel *m_title = nullptr;
    QWidget *m_bulk = nullptr;
    QLabel *m_bulkCount = nullptr;
    QPushButton *m_combine = nullptr;
    QList<QAction *> m_exports;
    QLabel *m_statusIcon = nullptr;
    // The state's icon is drawn from a turn after the column's first showing on.
    bool m_statusIconDrawn = false;
    QLabel *m_status = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_saveSearch = nullptr;
    QButtonGroup *m_modes = nullptr;
    QPushButton *m_clearFilter = nullptr;
    QWidget *m_errorRow = nullptr;
    QLabel *m_errorText = nullptr;
    QLabel *m_indexBuilding = nullptr;
    QTimer *m_indexBuildingPoll = nullptr;
    QStackedWidget *m_body = nullptr;
    NotesPlainList *m_plain = nullptr;
    NotesJournalList *m_journal = nullptr;
    NotesGallery *m_gallery = nullptr;
};

} // namespace murmela
