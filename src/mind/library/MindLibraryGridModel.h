#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "mind/MindHost.h"
#include "mind/records/FolderRecords.h"
#include "mind/records/NotebookRecords.h"
#include "mind/window/MindCallOutcome.h"
#include "mind/window/MindDetailPaneCallbacks.h"

namespace murmela {

// The library grid's own state and service calls: its tab, filter text and order, the folders
// with the active one, the recommendations and the folder themes. The notebook list itself is
// the window's, reloaded through the callbacks record.
class MindLibraryGridModel final : public QObject
{
    Q_OBJECT

public:
    // Typing waits this long after the last key before the library reloads.
    static constexpr int kQueryDebounceMs = 300;

    explicit MindLibraryGridModel(MindDetailPaneCallbacks callbacks, QObject *parent = nullptr);

    MindLibraryTab tab() const { return m_tab; }
    QString query() const { return m_query; }
    MindLibrarySort sort() const { return m_sort; }
    // A tab or order change reloads at once; a query change once typing has paused.
    void setTab(MindLibraryTab tab);
    void setSort(MindLibrarySort sort);
    void setQuery(const QString &query);

    QList<MindClient::NotebookFolder> folders() const { return m_folders; }
    std::optional<QString> activeFolderID() const { return m_activeFolderID; }
    QList<MindClient::NotebookRecommendation> recommendations() const { return m_recommendations; }
    QList<MindClient::FolderTheme> folderThemes() const { return m_folderThemes; }
    // The last failed change of a card (move, pin, duplicate, archive) or of a folder's theme, in
    // a sentence; none once a later one went through.
    std::optional<QString> message() const { return m_message; }
    int refreshCount() const { return m_refreshNumber; }

    // The local time the cards' dates are counted from; the system clock by default.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

    // Folders, then the list, then on the recommended tab the recommendations; an answer of a
    // refresh that a newer one has superseded is dropped.
    QCoro::Task<void> refresh();
    void selectFolder(const std::optional<QString> &folderID);
    QCoro::Task<void> createFolder(std::optional<QString> parentID);
    // Moves the listed notebook `notebookID`; an unknown id does nothing.
    QCoro::Task<void> dropNotebook(
        QString notebookID, std::optional<QString> folderID, QList<MindClient::Notebook> listed);
    QCoro::Task<void> moveNotebook(MindClient::Notebook notebook, std::optional<QString> folderID);
    QCoro::Task<void> togglePin(MindClient::Notebook notebook);
    QCoro::Task<void> duplicateNotebook(MindClient::Notebook notebook);
    QCoro::Task<void> archiveNotebook(MindClient::Notebook notebook, bool archived);
    // The analysis, or the sentence saying why there is none (signed out included).
    QCoro::Task<MindCallOutcome<MindClient::NotebookAnalyze>> analyzeNotebook(QString notebookID);
    QCoro::Task<void> loadFolderThemes();
    QCoro::Task<void> applyFolderTheme(QString folderID, std::optional<QString> themeID);
    QCoro::Task<void> autoFolderTheme(QString folderID);
    QCoro::Task<void> regenerateFolderTheme(QString folderID);

    MindDetailPaneCallbacks &callbacks() { return m_callbacks; }

Q_SIGNALS:
    void changed();

private:
    using Session = MindHostSession;
    static QCoro::Task<std::optional<Session>> session();
    QCoro::Task<void> loadFolders(int number);
    QCoro::Task<void> loadRecommendations(int number);
    QCoro::Task<void> reportAndRefresh(QString failure);
    QCoro::Task<void> themeCall(QString folderID, std::function<QCoro::Task<MindClient::NotebookFolder>(Session)> call);
    void startRefresh();

    MindDetailPaneCallbacks m_callbacks;
    MindLibraryTab m_tab = MindLibraryTab::All;
    QString m_query;
    MindLibrarySort m_sort = MindLibrarySort::Recent;
    QList<MindClient::NotebookFolder> m_folders;
    std::optional<QString> m_activeFolderID;
    QList<MindClient::NotebookRecommendation> m_recommendations;
    QList<MindClient::FolderTheme> m_folderThemes;
    std::optional<QString> m_message;
    std::function<QDateTime()> m_clock;
    QTimer m_debounce;
    int m_refreshNumber = 0;
};

} // namespace murmela
