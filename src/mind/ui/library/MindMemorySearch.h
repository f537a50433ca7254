#pragma once

#include <functional>

#include <QWidget>

namespace murmela {

// The search of the user's memory that the library toolbar's memory field drives. The assistant
// owns that search: the application hands Mind a factory for its view, and until one is handed
// in a stand-in takes the place, which shows nothing.
class MindMemorySearchPanel : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Searches for `query`; an empty query clears what is shown.
    virtual void setQuery(const QString &query) = 0;
    // Whether there is something to show for the last query; the host hides the panel otherwise.
    virtual bool hasResults() const = 0;

Q_SIGNALS:
    // What hasResults() answers may have changed.
    void resultsChanged();
    // A Mind hit was opened: the host selects that notebook and empties the query.
    void notebookChosen(const QString &notebookID);
};

// Makes the panel as a child of `parent`.
using MindMemorySearchFactory = std::function<MindMemorySearchPanel *(QWidget *parent)>;

// The panel while no memory search is handed in: it takes the query and finds nothing.
class MindMemorySearchStandIn final : public MindMemorySearchPanel
{
    Q_OBJECT

public:
    using MindMemorySearchPanel::MindMemorySearchPanel;

    void setQuery(const QString &query) override { m_query = query; }
    bool hasResults() const override { return false; }
    QString query() const { return m_query; }

    static MindMemorySearchFactory factory();

private:
    QString m_query;
};

} // namespace murmela
