#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

#include "mind/ingest/MindUploadQueueItem.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace murmela {

// The per-file progress of an upload batch: a header with the batch summary and cancel, the
// overall bar, and a row per file with its glyph, name, status line, percentage, bar and error.
// It changes nothing itself; cancel is handed back to the sheet.
class MindUploadQueueStrip final : public QWidget
{
    Q_OBJECT

public:
    explicit MindUploadQueueStrip(QWidget *parent = nullptr);

    void setItems(const QList<MindUploadQueueItem> &items);
    // Whether cancelling is offered now; the button shows only while a file is still active.
    void setCanCancel(bool canCancel);
    // The status line under a row's name: retrying, processing and cancelled only.
    static QString statusLine(const MindUploadQueueItem &item);
    // The shown text of a row's state.
    static QString statusText(MindUploadQueueItem::Status status);

Q_SIGNALS:
    void cancelRequested();

private:
    void rebuild();

    QList<MindUploadQueueItem> m_items;
    bool m_canCancel = false;
    QLabel *m_summary;
    QPushButton *m_cancel;
    QWidget *m_overallFill;
    QWidget *m_overallTrack;
    QVBoxLayout *m_rows;
    // What the bars showed last, so that a change slides from there.
    int m_lastOverall = 0;
    QHash<QString, int> m_lastPercents;
};

} // namespace murmela
