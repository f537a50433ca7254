#pragma once

#include <QList>
#include <QScrollArea>

#include "mind/records/ArtifactBodyJSON.h"

namespace murmela {

// A timeline artifact: its events sorted by date down a purple track, each with its date, title
// and (when there is one) detail; at most 220 points high, scrolling beyond. Read-only.
class MindTimelineView final : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int kMaximumHeight = 220;

    explicit MindTimelineView(QList<MindClient::TimelineEvent> events, QWidget *parent = nullptr);

    // The events in the order the rows show them.
    QList<MindClient::TimelineEvent> rows() const { return m_rows; }

private:
    QList<MindClient::TimelineEvent> m_rows;
};

} // namespace murmela
