/*
 * Shows a card where a podcast address can be subscribed to a notebook and each subscribed podcast
 * can be polled for new episodes. The first show event starts a listing, which replaces the held
 * feeds and rebuilds the rows; a successful subscription runs the same listing again. Network work
 * runs in detached coroutines that fetch the host session first and then call the client. The busy
 * state and the error message live in the shared bindings, whose change signal brings the buttons
 * up to date.
 */
#include "mind/ui/sources/MindPodcastSubscribeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "mind/MindHost.h"
#include "base/Coro.h"
#include "base/Error.h"
#include "mind/client/MindClient.h"
#include "mind/ingest/IngestRecords.h"

namespace murmela {

// The bindings are kept by reference, so they must outlive the card. The closing update() sets the
// first button state, since no signal has fired yet: with the address still empty, the subscribe
// button starts disabled.
MindPodcastSubscribeView::MindPodcastSubscribeView(
    QString notebookID, MindIntegrationBindings &bindings, QWidget *parent)
    : MindIntegrationCard(parent)
    , m_notebookID(std::move(notebookID))
    , m_bindings(bindings)
    , m_address(new QLineEdit)
    , m_subscribe(new QPushButton(integrationText(u"mind.podcast.subscribe")))
    , m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("mindPodcastSubscribeView"));
    title()->setText(integrationText(u"mind.podcast.sectionTitle"));
    auto *row = new QHBoxLayout;
    m_address->setObjectName(QStringLiteral("mindPodcastAddress"));
    m_address->setPlaceholderText(integrationText(u"mind.podcast.feedURLPlaceholder"));
    m_subscribe->setObjectName(QStringLiteral("mindPodcastSubscribe"));
    row->addWidget(m_address, 1);
    row->addWidget(m_subscribe);
    body()->addLayout(row);
    m_rows->setSpacing(4);
    body()->addLayout(m_rows);
    connect(m_address, &QLineEdit::textChanged, this, &MindPodcastSubscribeView::update);
    connect(m_subscribe, &QPushButton::clicked, this, [this] { detach(subscribe(), QStringLiteral("Mind podcast")); });
    connect(&m_bindings, &MindIntegrationBindings::changed, this, &MindPodcastSubscribeView::update);
    update();
}

QList<MindClient::RSSFeed> MindPodcastSubscribeView::podcasts() const
{
    return notebookPodcasts(m_feeds, m_notebookID);
}

void MindPodcastSubscribeView::showEvent(QShowEvent *event)
{
    MindIntegrationCard::showEvent(event);
    if (m_shownOnce)
        return;
    // Set before the listing starts, so hiding and showing the card again does not start a second
    // one, even while the first is still waiting.
    m_shownOnce = true;
    detach(reload(), QStringLiteral("Mind podcast list"));
}

void MindPodcastSubscribeView::update()
{
    const bool busy = m_bindings.busy();
    // Trimming makes an address of blanks count as empty: "   " leaves the button disabled.
    m_subscribe->setEnabled(!busy && !m_address->text().trimmed().isEmpty());
    for (QPushButton *poll : findChildren<QPushButton *>(QStringLiteral("mindPodcastPoll")))
        poll->setEnabled(!busy);
}

void MindPodcastSubscribeView::rebuildRows()
{
    clearRowsLater(m_rows);
    // Only the notebook's podcasts get a row, though m_feeds holds everything that was listed.
    for (const MindClient::RSSFeed &feed : podcasts()) {
        auto *line = new QWidget;
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        QLabel *name = integrationCaption(feed.title.value_or(QString()));
        name->setWordWrap(false);
        name->setPalette(palette());
        layout->addWidget(name, 1);
        auto *poll = new QPushButton(integrationText(u"mind.podcast.poll"));
        // update() finds the poll buttons by this name, so the two strings must stay equal.
        poll->setObjectName(QStringLiteral("mindPodcastPoll"));
        // Copied for the click handler, because the list being walked is a temporary that ends
        // with the loop.
        const QString id = feed.id;
        connect(poll, &QPushButton::clicked, this,
            [this, id] { detach(this->poll(id), QStringLiteral("Mind podcast poll")); });
        layout->addWidget(poll);
        m_rows->addWidget(line);
    }
    // New buttons start enabled, and subscribe() reloads while its busy scope is still open, so
    // the current state has to be applied to them here.
    update();
}

QCoro::Task<void> MindPodcastSubscribeView::reload()
{
    // The card may be deleted while the coroutine is suspended. The guard turns null then, and it
    // is tested after each wait before a member is touched.
    QPointer guard(this);
    auto pendingMindHostSession = mindHostSession();
    const auto context = co_await std::move(pendingMindHostSession);
    if (!guard || !context)
        co_return;
    QList<MindClient::RSSFeed> feeds;
    try {
        auto pendingListRSSFeeds = MindClient::listRSSFeeds(context->baseURL, context->token);
        feeds = co_await std::move(pendingListRSSFeeds);
    } catch (const std::exception &) {
        // A list that cannot be had is shown empty; the next subscription lists again.
    }
    if (!guard)
        co_return;
    m_feeds = std::move(feeds);
    rebuildRows();
}

QCoro::Task<void> MindPodcastSubscribeView::subscribe()
{
    QPointer guard(this);
    auto pendingMindHostSession = mindHostSession();
    const auto context = co_await std::move(pendingMindHostSession);
    if (!guard || !context)
        co_return;
    const MindBusyScope busy(m_bindings);
    const QString address = m_address->text().trimmed();
    QCoro::Task<MindClient::RSSFeed> subscribing
        = MindClient::subscribePodcast(context->baseURL, context->token, m_notebookID, address);
    // A refusal keeps the typed address for another try.
    auto pendingMindAttempt = mindAttempt(QPointer(&m_bindings), std::move(subscribing));
    // The wait stands first in the condition, so the guard is read after resuming and not before.
    if (!(co_await std::move(pendingMindAttempt)) || !guard)
        co_return;
    m_address->clear();
    auto pendingReload = reload();
    co_await std::move(pendingReload);
    // The reload was another suspension, so the guard is tested once more before the old error
    // message is removed.
    if (guard)
        m_bindings.setErrorMessage(std::nullopt);
}

// The id is taken by value: the coroutine keeps its own copy across its waits, independent of the
// row whose button started it.
QCoro::Task<void> MindPodcastSubscribeView::poll(QString feedID)
{
    QPointer guard(this);
    auto pendingMindHostSession = mindHostSession();
    const auto context = co_await std::move(pendingMindHostSession);
    if (!guard || !context)
        co_return;
    const MindBusyScope busy(m_bindings);
    QCoro::Task<qint64> polling = MindClient::pollPodcast(context->baseURL, context->token, feedID);
    auto pendingMindAttempt = mindAttempt(QPointer(&m_bindings), std::move(polling));
    if ((co_await std::move(pendingMindAttempt)) && guard)
        m_bindings.setErrorMessage(std::nullopt);
}

} // namespace murmela

#include "moc_MindPodcastSubscribeView.cpp"
