#pragma once

#include <QList>
#include <QWidget>

#include "mind/ingest/MindUploadQueueItem.h"

class QPushButton;
class QVBoxLayout;

namespace murmela {

// The per-file progress of an upload batch: a row per file with its state, progress and error,
// and a cancel control.
class MindUploadQueueStrip final : public QWidget
{
    Q_OBJECT

public:
    explicit MindUploadQueueStrip(QWidget *parent = nullptr);

    void setItems(const QList<MindUploadQueueItem> &items);
    void setCanCancel(bool canCancel);
    // The shown text of a row's state.
    static QString statusText(MindUploadQueueItem::Status status);

Q_SIGNALS:
    void cancelRequested();

private:
    QList<MindUploadQueueItem> m_items;
    QVBoxLayout *m_rows;
    QPushButton *m_cancel;
};

} // namespace murmela
