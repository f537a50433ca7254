#pragma once

#include <QCoro/QCoroTask>

#include "mind/records/FeedRecords.h"
#include "mind/ui/sources/MindIntegrationPieces.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace murmela {

// The notebook's podcast feeds: subscribe by address, see the subscriptions, fetch new episodes now.
class MindPodcastSubscribeView final : public MindIntegrationCard
{
    Q_OBJECT

public:
    MindPodcastSubscribeView(QString notebookID, MindIntegrationBindings &bindings, QWidget *parent = nullptr);

    QList<MindClient::RSSFeed> feeds() const { return m_feeds; }
    // The notebook's podcasts among the listed feeds.
    QList<MindClient::RSSFeed> podcasts() const;

    QCoro::Task<void> reload();
    QCoro::Task<void> subscribe();
    QCoro::Task<void> poll(QString feedID);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void update();
    void rebuildRows();

    QString m_notebookID;
    MindIntegrationBindings &m_bindings;
    QList<MindClient::RSSFeed> m_feeds;
    bool m_shownOnce = false;
    QLineEdit *m_address;
    QPushButton *m_subscribe;
    QVBoxLayout *m_rows;
};

} // namespace murmela
