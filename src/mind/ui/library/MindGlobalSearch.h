#pragma once

#include <functional>

#include <QList>
#include <QTimer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "mind/records/CollectionRecords.h"

class QLineEdit;
class QListWidget;

namespace murmela {

// The search across all notebooks: 300 ms after the query last changed it asks the service, and
// only the answer to the newest query is shown. A failure, or no sign-in, lists nothing.
class MindGlobalSearch final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDebounceMs = 300;

    // `onSelect` gets a picked hit; the view shows its own field only with `showsSearchField`.
    explicit MindGlobalSearch(bool showsSearchField, QWidget *parent = nullptr);

    void setOnSelect(std::function<void(const MindClient::GlobalSearchResult &)> onSelect)
    {
        m_onSelect = std::move(onSelect);
    }
    // Restarts the wait for `query`; the same query again changes nothing.
    void setQuery(const QString &query);
    QString query() const { return m_query; }
    QList<MindClient::GlobalSearchResult> results() const { return m_results; }
    // Picks the hit at `row` as a click on it does.
    void pick(int row);

Q_SIGNALS:
    void resultsChanged();
    void queryEdited(const QString &query);
    // An answer came for a query that a newer one had replaced; it was not shown.
    void answerDropped();

private:
    void scheduleSearch();
    QCoro::Task<void> search(QString text, quint64 generation);
    void showResults(const QList<MindClient::GlobalSearchResult> &results);

    QLineEdit *m_field = nullptr;
    QListWidget *m_list;
    QTimer m_debounce;
    QString m_query;
    quint64 m_generation = 0;
    QList<MindClient::GlobalSearchResult> m_results;
    std::function<void(const MindClient::GlobalSearchResult &)> m_onSelect;
};

} // namespace murmela
