#pragma once

#include <QFrame>
#include <QWidget>

#include "mind/ingest/IngestRecords.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace murmela {

// The choice of what the service does with a folder's files the notebook already holds, and how
// many of them it holds.
class FolderDedupOptionsView final : public QWidget
{
    Q_OBJECT

public:
    explicit FolderDedupOptionsView(MindDedupPolicy policy = MindDedupPolicy::skip, QWidget *parent = nullptr);

    MindDedupPolicy policy() const { return m_policy; }
    void setPolicy(MindDedupPolicy policy);
    void setIndexedCount(int count);

Q_SIGNALS:
    void policyChanged(murmela::MindDedupPolicy policy);

private:
    void update();

    MindDedupPolicy m_policy;
    int m_indexed = 0;
    QButtonGroup *m_choice;
    QLabel *m_hint;
    QLabel *m_indexedHint;
};

// What a folder ingest did: created, skipped, replaced and failed, and on request which file
// duplicated which source.
class IngestSummaryToast final : public QFrame
{
    Q_OBJECT

public:
    explicit IngestSummaryToast(IngestBatchSummary summary, QWidget *parent = nullptr);

    bool showSkipped() const { return m_showSkipped; }
    void setShowSkipped(bool show);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    IngestBatchSummary m_summary;
    bool m_showSkipped = false;
    QPushButton *m_toggle = nullptr;
    QWidget *m_list = nullptr;
};

} // namespace murmela
