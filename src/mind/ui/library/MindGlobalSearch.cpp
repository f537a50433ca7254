/*
 * Turns a changing query into a list of hits once the text has rested for the debounce interval.
 * setQuery() stores the text and restarts the timer; when it fires, search() gets a token from the
 * host, asks the service and hands the hits to showResults(). A generation number, raised with
 * every accepted query, tells a late answer from a current one. List rows and m_results keep the
 * same order, which lets pick() turn a clicked row back into its hit.
 */
#include "mind/ui/library/MindGlobalSearch.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "foundation/ui/AccessibleChoice.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/ui/MindPanePieces.h"

namespace murmela {

MindGlobalSearch::MindGlobalSearch(bool showsSearchField, QWidget *parent)
    : QWidget(parent)
    , m_list(new QListWidget)
{
    setObjectName(QStringLiteral("mind-global-search"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (showsSearchField) {
        m_field = new QLineEdit;
        m_field->setPlaceholderText(mindText(u"mind.search.placeholder"));
        AccessibleChoice::enableClearButton(m_field);
        layout->addWidget(m_field);
        // Every change of the text, typed or set through accessibility; setQuery's own write is
        // already the query.
        connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (text == m_query)
                return;
            setQuery(text);
            Q_EMIT queryEdited(text);
        });
    }
    m_list->setObjectName(QStringLiteral("mind-search-results"));
    m_list->setWordWrap(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // The home's results box scrolls; the list itself grows with its hits.
    m_list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSpacing(3);
    m_list->hide();
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { pick(m_list->row(item)); });

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    // Query and generation are read when the timer fires, not when it was started, so they belong
    // together and are the latest.
    connect(&m_debounce, &QTimer::timeout, this,
        [this] { detach(search(m_query, m_generation), QStringLiteral("Mind search")); });
}

void MindGlobalSearch::setQuery(const QString &query)
{
    // Repeating a query does nothing while it waits or has hits on show. Otherwise the same text
    // searches again, for example after a failure or an empty answer.
    if (query == m_query && (m_debounce.isActive() || !m_results.isEmpty()))
        return;
    // Stored before the field is written, because setText() emits textChanged at once and its
    // handler compares against m_query.
    m_query = query;
    if (m_field && m_field->text() != query)
        m_field->setText(query);
    scheduleSearch();
}

void MindGlobalSearch::scheduleSearch()
{
    // A newer query supersedes whatever is waiting or on its way.
    ++m_generation;
    m_debounce.start();
}

QCoro::Task<void> MindGlobalSearch::search(QString text, quint64 generation)
{
    // The widget may be gone after either co_await, so this pointer is checked before members are
    // used again.
    QPointer<MindGlobalSearch> self(this);
    const QString trimmed = text.trimmed();
    MindHost *host = MindHost::installed();
    // Blank text, or no installed host, clears the list without a request.
    if (trimmed.isEmpty() || !host) {
        showResults({});
        co_return;
    }
    QList<MindClient::GlobalSearchResult> found;
    try {
        const QString base = host->apiBaseURL();
        auto pendingValidAccessToken = host->validAccessToken(base);
        const QString token = co_await std::move(pendingValidAccessToken);
        // A query superseded while the token was fetched ends here, before its request is sent.
        if (!self || generation != m_generation)
            co_return;
        auto pendingGlobalSearch = MindClient::globalSearch(base, token, trimmed);
        found = co_await std::move(pendingGlobalSearch);
    } catch (...) {
        // A failure is shown like a search without hits.
        found.clear();
    }
    if (!self)
        co_return;
    // The list keeps what it shows; only answerDropped() tells that an outdated answer came in.
    if (generation != self->m_generation) {
        Q_EMIT self->answerDropped();
        co_return;
    }
    self->showResults(found);
}

void MindGlobalSearch::showResults(const QList<MindClient::GlobalSearchResult> &results)
{
    m_results = results;
    m_list->clear();
    for (const MindClient::GlobalSearchResult &hit : results) {
        auto *item = new QListWidgetItem(hit.notebook_title + u'\n' + hit.source_title + u'\n' + hit.snippet, m_list);
        item->setToolTip(hit.snippet);
    }
    m_list->setVisible(!results.isEmpty());
    Q_EMIT resultsChanged();
}

void MindGlobalSearch::pick(int row)
{
    if (row < 0 || row >= m_results.size())
        return;
    // Copied, so the hit stays valid even if the callback leads to m_results being replaced.
    const MindClient::GlobalSearchResult hit = m_results.at(row);
    if (m_onSelect)
        m_onSelect(hit);
}

} // namespace murmela

#include "moc_MindGlobalSearch.cpp"
