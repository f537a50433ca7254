#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "clipboard/ClipboardDatabase.h"
#include "clipboard/ClipboardEntry.h"
#include "clipboard/ClipboardLibraryState.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace murmela {

class ClipboardDetailPanel;
class ClipboardLibraryListModel;
class ClipboardMindNotebooks;
class ClipboardMindPickerSheet;
class ClipboardStore;
class ClipboardLibraryTranslateSheet;

// What the library window needs of the rest of the application.
struct ClipboardLibraryEnvironment
{
    // Pastes a text where the user works and counts a use of the entry when that worked.
    std::function<void(const QString &text, const QString &entryID)> insert;
    // The notebooks for the send-to-Mind sheet; none: the stand-in that lists nothing.
    ClipboardMindNotebooks *notebooks = nullptr;
    // Asks where to save an export named `proposedName` and calls `done` with the path, or
    // with nothing when the user cancelled. None: a desktop save panel.
    std::function<void(const QString &proposedName, std::function<void(const QString &)> done)> chooseExportPath;
};

// The clipboard library: the filters on the left, the day-grouped entries in the middle with the
// toolbar above and the statistics below, the selected entry on the right, and the translate and
// send-to-Mind sheets. Everything it shows comes from the shared clipboard store. Main thread.
class ClipboardLibraryView final : public QWidget
{
    Q_OBJECT

public:
    // How long a confirmation stays.
    static constexpr int kMessageMs = 2500;
    // The list column's width; it widens past the cap when its toolbar needs more.
    static constexpr int kContentMinimumWidth = 280;
    static constexpr int kContentMaximumWidth = 420;

    ClipboardLibraryView(ClipboardStore &store, ClipboardLibraryEnvironment environment, QWidget *parent = nullptr);
    ~ClipboardLibraryView() override;

    // What the window's first opening in a process loads once (the language's strings, the fonts'
    // fallbacks and glyphs, the symbols drawn, the widgets' styles, the rich text's machinery), as
    // steps light enough for a turn each: run on idle turns before the first click, they leave
    // that click's turn the window's own work. They are run at starts that never open the window,
    // so each is a one-off load and nothing the opening would make again.
    static std::vector<std::function<void()>> firstOpenSteps();

    // The entry the detail column and Return use: the first selected row shown, or with nothing
    // selected the first row shown.
    std::optional<ClipboardEntry> selectedEntry() const;

    // The entry actions of the detail panel and the row menu.
    void insert(const ClipboardEntry &entry);
    void copy(const ClipboardEntry &entry);
    void translate(const ClipboardEntry &entry);
    void saveToNote(const ClipboardEntry &entry);
    void sendToMind(const ClipboardEntry &entry);
    void togglePin(const ClipboardEntry &entry);
    void deleteEntry(const ClipboardEntry &entry);
    void deleteSelected();
    void exportJSON();
    void askToClear();

    // The parts, for the window's tests.
    QTreeWidget *sidebar() const { return m_sidebar; }
    QListView *list() const { return m_list; }
    ClipboardLibraryListModel *listModel() const { return m_model; }
    QLineEdit *searchField() const { return m_search; }
    QComboBox *sortPicker() const { return m_sort; }
    QPushButton *deleteSelectedButton() const { return m_deleteSelected; }
    QMenu *actionsMenu() const { return m_actionsMenu; }
    ClipboardDetailPanel *detailPanel() const { return m_panel; }
    QLabel *emptyPlaceholder() const { return m_emptyList; }
    QLabel *footerLabel(int part) const;
    QLabel *messageLabel() const { return m_message; }
    QLabel *errorLabel() const { return m_error; }
    ClipboardLibraryTranslateSheet *translateSheet() const;
    ClipboardMindPickerSheet *notebookSheet() const;
    QMessageBox *clearConfirmation() const { return m_clearConfirm; }
    // The row menu of `entry`, owned by the caller.
    QMenu *rowContextMenu(const ClipboardEntry &entry);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildSidebar();
    QWidget *buildToolbar();
    QWidget *buildStatsFooter();
    QWidget *buildDetail();
    void onStoreChanged();
    void onListSelectionChanged();
    void refreshSidebar();
    void refreshToolbar();
    void refreshFooter();
    void refreshDetail();
    // refreshDetail() on a later turn of the event loop.
    void scheduleDetail();
    void restoreListSelection();
    void scheduleMessageClear();

    ClipboardStore &m_store;
    ClipboardLibraryEnvironment m_environment;
    std::unique_ptr<ClipboardMindNotebooks> m_standIn;
    QString m_translateLanguage = QStringLiteral("en");
    std::optional<QString> m_lastMessage;
    bool m_syncingSelection = false;
    // The detail panel is built once the window has painted its list, or at once for a chosen row.
    bool m_detailAllowed = false;
    bool m_detailAwaitsPaint = false;
    bool m_detailDue = false;
    QList<ClipboardEntry> m_listedEntries;
    std::optional<ClipboardFacets> m_shownFacets;
    QString m_shownFilter;

    QWidget *m_content = nullptr;
    QWidget *m_toolbar = nullptr;
    QTreeWidget *m_sidebar = nullptr;
    QHash<QString, ClipboardSidebarFilter> m_sidebarFilters;
    QLineEdit *m_search = nullptr;
    QComboBox *m_sort = nullptr;
    QPushButton *m_deleteSelected = nullptr;
    QToolButton *m_actions = nullptr;
    QMenu *m_actionsMenu = nullptr;
    QAction *m_copySelectedAction = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QLabel *m_emptyList = nullptr;
    QLabel *m_selectItem = nullptr;
    QListView *m_list = nullptr;
    ClipboardLibraryListModel *m_model = nullptr;
    QList<QLabel *> m_footer;
    QStackedWidget *m_detailStack = nullptr;
    QWidget *m_detailPage = nullptr;
    ClipboardDetailPanel *m_panel = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_error = nullptr;
    QPointer<ClipboardLibraryTranslateSheet> m_translateSheet;
    QPointer<ClipboardMindPickerSheet> m_mindSheet;
    QPointer<QMessageBox> m_clearConfirm;
};

} // namespace murmela
