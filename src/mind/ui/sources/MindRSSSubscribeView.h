#pragma once

#include <QCoro/QCoroTask>

#include "mind/records/FeedRecords.h"
#include "mind/ui/sources/MindIntegrationPieces.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace murmela {

class MindRSSMonitor;

// The notebook's RSS feeds: subscribe by address, see and remove them. Each listing (re)starts the
// background poller of every enabled feed of the notebook.
class MindRSSSubscribeView final : public MindIntegrationCard
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kPollInterval {3600};

    MindRSSSubscribeView(QString notebookID, MindIntegrationBindings &bindings, QWidget *parent = nullptr,
        MindRSSMonitor *monitor = nullptr);

    // Every feed of the user as last listed; the pane shows the notebook's own.
    QList<MindClient::RSSFeed> feeds() const { return m_feeds; }
    QList<MindClient::RSSFeed> notebookFeeds() const;

    QCoro::Task<void> subscribe();
    QCoro::Task<void> unsubscribe(QString feedID);
    QCoro::Task<void> reloadFeeds();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void update();
    void rebuildRows();

    QString m_notebookID;
    MindIntegrationBindings &m_bindings;
    MindRSSMonitor &m_monitor;
    QList<MindClient::RSSFeed> m_feeds;
    bool m_shownOnce = false;
    QLineEdit *m_address;
    QPushButton *m_subscribe;
    QVBoxLayout *m_rows;
};

} // namespace murmela
