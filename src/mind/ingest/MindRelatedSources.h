#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "mind/records/GraphRecords.h"

namespace murmela {

// The sources the service finds related to one source, up to six, for the sources column's
// strip. A load for an earlier source that ends late changes nothing. Main thread.
class MindRelatedSources final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kLimit = 6;

    explicit MindRelatedSources(QObject *parent = nullptr);

    const QList<MindClient::RelatedSourceHit> &items() const { return m_items; }
    bool loading() const { return m_loading; }
    // The source of the list shown or loading; empty after a load was dropped.
    QString sourceID() const { return m_sourceID; }

    // Loads the related sources of `sourceID` with the token as given; a failure keeps the last
    // list, which decorates only.
    QCoro::Task<void> load(QString apiBase, QString token, QString sourceID);
    // Drops the running load (the strip went or its source changed).
    void cancel();

Q_SIGNALS:
    void changed();

private:
    QList<MindClient::RelatedSourceHit> m_items;
    bool m_loading = false;
    QString m_sourceID;
    quint64 m_generation = 0;
};

} // namespace murmela
