/*
 * Manages a notebook's RSS feeds: it subscribes an address, lists the feeds with a remove button
 * each, and keeps the background monitor in step with them. A listing stores all returned feeds,
 * rebuilds the rows from the notebook's own and hands the enabled ones to the monitor. Subscribing
 * and removing both change the service first, then the monitor and the listing. Each operation is
 * a coroutine that awaits the host session, and the shared bindings carry the busy state and error
 * message between the card and its surroundings.
 */
#include "mind/ui/sources/MindRSSSubscribeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/ingest/MindRSSMonitor.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

// A null monitor selects the shared one; passing another lets the caller supply its own. Monitor
// and bindings are both held by reference and must outlive the card.
MindRSSSubscribeView::MindRSSSubscribeView(
    QString notebookID, MindIntegrationBindings &bindings, QWidget *parent, MindRSSMonitor *monitor)
    : MindIntegrationCard(parent, 8)
    , m_notebookID(std::move(notebookID))
    , m_bindings(bindings)
    , m_monitor(monitor ? *monitor : MindRSSMonitor::shared())
    , m_address(new QLineEdit)
    , m_subscribe(new QPushButton(integrationText(u"mind.rss.subscribe")))
    , m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("mindRSSSubscribeView"));
    title()->setText(integrationText(u"mind.rss.sectionTitle"));
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    m_address->setObjectName(QStringLiteral("mindRSSAddress"));
    m_address->setPlaceholderText(integrationText(u"mind.rss.feedURLPlaceholder"));
    m_subscribe->setObjectName(QStringLiteral("mindRSSSubscribe"));
    row->addWidget(m_address, 1);
    row->addWidget(m_subscribe);
    body()->addLayout(row);
    body()->addWidget(integrationCaption(integrationText(u"mind.rss.hint")));
    m_rows->setSpacing(4);
    body()->addLayout(m_rows);
    connect(m_address, &QLineEdit::textChanged, this, &MindRSSSubscribeView::update);
    connect(m_subscribe, &QPushButton::clicked, this, [this] { detach(subscribe(), QStringLiteral("Mind RSS")); });
    connect(&m_bindings, &MindIntegrationBindings::changed, this, &MindRSSSubscribeView::update);
    update();
}

// Walks the whole listing and keeps the feeds whose notebook id matches, in listed order. Disabled
// feeds are included, so they still get a row and can be removed.
QList<MindClient::RSSFeed> MindRSSSubscribeView::notebookFeeds() const
{
    QList<MindClient::RSSFeed> own;
    for (const MindClient::RSSFeed &feed : m_feeds) {
        if (feed.notebook_id == m_notebookID)
            own.append(feed);
    }
    return own;
}

void MindRSSSubscribeView::showEvent(QShowEvent *event)
{
    MindIntegrationCard::showEvent(event);
    if (m_shownOnce)
        return;
    // Marked before the request starts, so a later show event does not list again.
    m_shownOnce = true;
    detach(reloadFeeds(), QStringLiteral("Mind RSS list"));
}

// Runs on each edit of the address, each change of the bindings and after each rebuild. Remove
// buttons are looked up by object name, so rows need no list of their own.
void MindRSSSubscribeView::update()
{
    const bool busy = m_bindings.busy();
    m_subscribe->setEnabled(!busy && !m_address->text().trimmed().isEmpty());
    for (QPushButton *remove : findChildren<QPushButton *>(QStringLiteral("mindRSSRemove")))
        remove->setEnabled(!busy);
}

void MindRSSSubscribeView::rebuildRows()
{
    clearRowsLater(m_rows);
    for (const MindClient::RSSFeed &feed : notebookFeeds()) {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("mindRSSRow"));
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        QLabel *name = integrationCaption(feed.shownTitle());
        name->setObjectName(QStringLiteral("mindRSSTitle"));
        name->setWordWrap(false);
        name->setPalette(palette());
        // The label's font is copied, changed and set again, because font() gives read access
        // only.
        QFont medium = name->font();
        medium.setWeight(QFont::Medium);
        name->setFont(medium);
        names->addWidget(name);
        QLabel *address = integrationCaption(feed.feed_url, true);
        address->setWordWrap(false);
        names->addWidget(address);
        layout->addLayout(names, 1);
        auto *remove = new QPushButton;
        remove->setObjectName(QStringLiteral("mindRSSRemove"));
        remove->setIcon(themedIcon(QStringLiteral("user-trash"), style()->standardIcon(QStyle::SP_TrashIcon)));
        remove->setFlat(true);
        // The button shows only an icon, so the tooltip and the accessible name are what carry its
        // meaning in words.
        remove->setToolTip(integrationText(u"mind.rss.remove"));
        remove->setAccessibleName(integrationText(u"mind.rss.remove"));
        // The handler needs its own copy of the id, since the feed belongs to a temporary list
        // that is gone after the loop.
        const QString id = feed.id;
        connect(remove, &QPushButton::clicked, this,
            [this, id] { detach(unsubscribe(id), QStringLiteral("Mind RSS remove")); });
        layout->addWidget(remove);
        m_rows->addWidget(line);
    }
    // Rows may be rebuilt during a subscription or removal, when the busy scope is still open;
    // this applies that state to the new buttons.
    update();
}

QCoro::Task<void> MindRSSSubscribeView::reloadFeeds()
{
    QPointer guard(this);
    auto pendingMindHostSession = mindHostSession();
    const auto context = co_await std::move(pendingMindHostSession);
    if (!guard || !context)
        co_return;
    QCoro::Task<QList<MindClient::RSSFeed>> listing = MindClient::listRSSFeeds(context->baseURL, context->token);
    auto pendingMindAttempt = mindAttempt(QPointer(&m_bindings), std::move(listing));
    std::optional<QList<MindClient::RSSFeed>> feeds = co_await std::move(pendingMindAttempt);
    // Without a result the earlier feeds and rows stay as they were, and the monitor is not
    // touched.
    if (!guard || !feeds)
        co_return;
    m_feeds = std::move(*feeds);
    rebuildRows();
    for (const MindClient::RSSFeed &feed : std::as_const(m_feeds)) {
        // A disabled feed is shown but not polled. The interval is 3600 seconds, so an enabled
        // feed is polled hourly.
        if (feed.notebook_id == m_notebookID && feed.enabled)
            m_monitor.subscribe(feed.id, kPollInterval);
    }
}

QCoro::Task<void> MindRSSSubscribeView::subscribe()
{
    QPointer guard(this);
    // Read before the first wait, so the address sent is the one present at the click, even if the
    // field is edited while the session is being fetched.
    const QString address = m_address->text().trimmed();
    auto pendingMindHostSession = mindHostSession();
    const auto context = co_await std::move(pendingMindHostSession);
    // Tested apart from the session, because reporting a missing sign-in already uses a member of
    // the card.
    if (!guard)
        co_return;
    if (!context) {
        m_bindings.setErrorMessage(integrationText(u"mind.signInRequired"));
        co_return;
    }
    const MindBusyScope busy(m_bindings);
    QCoro::Task<MindClient::RSSFeed> subscribing
        = MindClient::subscribeRSS(context->baseURL, context->token, m_notebookID, address, QString());
    // A refusal keeps the typed address for another try.
    auto pendingMindAttempt = mindAttempt(QPointer(&m_bindings), std::move(subscribing));
    const std::optional<MindClient::RSSFeed> feed = co_await std::move(pendingMindAttempt);
    if (!feed || !guard)
        co_return;
    m_address->clear();
    // Cleared before the reload, so a message set while listing stays visible.
    m_bindings.setErrorMessage(std::nullopt);
    auto pendingReloadFeeds = reloadFeeds();
    co_await std::move(pendingReloadFeeds);
    // Started from the id returned by the subscription, so the new feed is polled even if the
    // listing after it brought no result.
    if (guard)
        m_monitor.subscribe(feed->id, kPollInterval);
}

QCoro::Task<void> MindRSSSubscribeView::unsubscribe(QString feedID)
{
    QPointer guard(this);
    auto pendingMindHostSession = mindHostSession();
    const auto context = co_await std::move(pendingMindHostSession);
    if (!guard || !context)
        co_return;
    const MindBusyScope busy(m_bindings);
    // Wraps the deletion so that success yields a value, true, while an exception passes on to the
    // attempt. The lambda captures nothing and takes its arguments by value on purpose: the lambda
    // object is gone after this statement, but the parameters live on in the coroutine's frame.
    QCoro::Task<bool> deleting = [](QString base, QString token, QString id) -> QCoro::Task<bool> {
        auto pendingDeleteRSSFeed = MindClient::deleteRSSFeed(base, token, id);
        co_await std::move(pendingDeleteRSSFeed);
        co_return true;
    }(context->baseURL, context->token, feedID);
    // The poller stops only once the service has removed the feed.
    auto pendingMindAttempt = mindAttempt(QPointer(&m_bindings), std::move(deleting));
    // After a failed deletion the feed keeps both its row and its polling.
    if (!(co_await std::move(pendingMindAttempt)) || !guard)
        co_return;
    m_monitor.unsubscribe(feedID);
    auto pendingReloadFeeds = reloadFeeds();
    co_await std::move(pendingReloadFeeds);
}

} // namespace murmela

#include "moc_MindRSSSubscribeView.cpp"
