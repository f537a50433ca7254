#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "foundation/appearance/AppearancePalette.h"

#include "self/memory/MemoryClient.h"
#include "self/memory/MemoryScopePreferences.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace murmela {

class MemoryScopeFilterView;

// The search of everything the account service keeps of the user (notes, Mind notebooks, mail,
// the knowledge graph, episodes): it waits until typing stops, shows the hits grouped by source
// under chips with the service's totals, and opens a hit where it belongs. Only the answer to the
// latest query is applied. The embedding view provides the scrolling.
class MemorySearchView final : public QWidget
{
    Q_OBJECT

public:
    struct Session
    {
        QString baseURL;
        QString token;
    };

    // What the view needs of the application. A missing function means there is none: no
    // session is a signed-out user, no opener opens nothing.
    struct Environment
    {
        // The API base and a valid token; none when signed out or the refresh failed.
        std::function<QCoro::Task<std::optional<Session>>()> session;
        // The search itself; MemoryClient::search when none is given.
        std::function<QCoro::Task<MemoryClient::Response>(
            QString baseURL, QString token, QString query, int limit, QStringList sources)>
            search;
        std::function<void(const QString &noteID)> openNote;
        std::function<void()> openSelfSection;
        // The configured web hub address, if any.
        std::function<std::optional<QString>()> hubBase;
        std::function<void(const QUrl &)> openUrl;
    };

    // The quiet time before a search; a new start replaces the pending one.
    class Debounce
    {
    public:
        virtual ~Debounce() = default;
        virtual void start(std::function<void()> fire) = 0;
        virtual void cancel() = 0;
    };
    // A 350 ms single-shot timer.
    static std::unique_ptr<Debounce> timerDebounce();

    struct Options
    {
        bool showsSearchField = false;
        bool showsScopeFilter = false;
        std::function<void(const QString &notebookID)> onOpenMindNotebook;
        // Drawn in the theme's dark colours whatever the desktop's scheme: for a host window
        // that is dark in both.
        bool darkLook = false;
        // The view's own 350 ms timer when none is given.
        std::unique_ptr<Debounce> debounce;
    };

    static constexpr int kLimit = 20;
    // The group order; the last is singular.
    static QStringList sourceKeys();

    MemorySearchView(Environment environment, Options options, QWidget *parent = nullptr);
    ~MemorySearchView() override;

    QString query() const { return m_query; }
    // The embedding view's text changed (or the view's own field): a search follows the quiet time.
    void setQuery(const QString &query);

    const QList<MemoryClient::Hit> &hits() const { return m_hits; }
    const std::optional<MemoryClient::Counts> &counts() const { return m_counts; }
    const std::optional<QString> &filter() const { return m_filter; }
    const std::optional<QString> &errorMessage() const { return m_error; }
    bool busy() const { return m_busy; }
    bool searched() const { return m_searched; }
    QList<MemoryScopePreferences::Source> scopeSources() const { return m_scopes; }

    // Chooses a chip: a source key, or none for all.
    void setFilter(const std::optional<QString> &key);
    void select(const MemoryClient::Hit &hit);
    void openHubPath(const std::optional<QString> &path);
    static QString sourceLabel(const QString &key);

    QPushButton *chip(const std::optional<QString> &key) const;
    MemoryScopeFilterView *scopeFilter() const { return m_scopeFilter; }

Q_SIGNALS:
    // The query changed through the view's own field.
    void queryEdited(const QString &query);
    // Something shown changed: hits, counts, the error, busy.
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppearancePalette look() const;
    // What the panel's translucent fills lie on.
    QColor ground() const;
    void scheduleSearch(const QString &text);
    QCoro::Task<void> runSearch(QString query);
    void toggleScope(MemoryScopePreferences::Source source);
    QList<MemoryClient::Hit> filtered() const;
    void refresh();
    void rebuildGroups();

    Environment m_env;
    Options m_options;
    QString m_query;
    QList<MemoryScopePreferences::Source> m_scopes;
    QList<MemoryClient::Hit> m_hits;
    std::optional<MemoryClient::Counts> m_counts;
    std::optional<QString> m_filter;
    bool m_busy = false;
    bool m_searched = false;
    bool m_appeared = false;
    // True while the view itself puts a query into the field: that is no edit.
    bool m_writingField = false;
    bool m_scheduled = false;
    std::optional<QString> m_error;
    MemoryClient::LatestQuery m_latest;

    QLineEdit *m_field = nullptr;
    MemoryScopeFilterView *m_scopeFilter = nullptr;
    QWidget *m_chipRow = nullptr;
    QList<QPushButton *> m_chips;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorLine = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_groups = nullptr;
    QVBoxLayout *m_groupsLayout = nullptr;
};

} // namespace murmela
