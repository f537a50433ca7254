#pragma once

#include <QWidget>

#include "mind/ingest/IngestRecords.h"

class QButtonGroup;
class QLabel;

namespace murmela {

// The duplicate policy of an upload: skip, replace or allow, the chosen one's hint, and how many
// of the chosen files the holder counts as already indexed. The choice lives in the holder.
class DedupOptionsView final : public QWidget
{
    Q_OBJECT

public:
    explicit DedupOptionsView(QWidget *parent = nullptr);

    void setPolicy(MindDedupPolicy policy);
    MindDedupPolicy policy() const { return m_policy; }
    // Below 1 the already-indexed hint is hidden.
    void setIndexedCount(int count);
    QString hintText() const;

Q_SIGNALS:
    void policyPicked(murmela::MindDedupPolicy policy);

private:
    MindDedupPolicy m_policy = MindDedupPolicy::skip;
    QButtonGroup *m_choice;
    QLabel *m_hint;
    QLabel *m_indexed;
};

} // namespace murmela
