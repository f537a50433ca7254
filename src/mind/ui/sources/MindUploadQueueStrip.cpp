#include "mind/ui/sources/MindUploadQueueStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "mind/ui/MindPanePieces.h"
#include "mind/ui/sources/MindSheetStyle.h"

namespace murmela {

MindUploadQueueStrip::MindUploadQueueStrip(QWidget *parent)
    : QWidget(parent)
    , m_rows(new QVBoxLayout)
    , m_cancel(new QPushButton(mindText(u"mind.uploadQueue.cancel")))
{
    setObjectName(QStringLiteral("mind-upload-queue-strip"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    m_rows->setSpacing(4);
    layout->addLayout(m_rows);
    m_cancel->setObjectName(QStringLiteral("mind-upload-queue-cancel"));
    connect(m_cancel, &QPushButton::clicked, this, &MindUploadQueueStrip::cancelRequested);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(m_cancel);
    layout->addLayout(actions);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#mind-upload-queue-strip { background: %1; border-radius: 10px; }")
                      .arg(MindSheetStyle::insetChrome().name()));
}

QString MindUploadQueueStrip::statusText(MindUploadQueueItem::Status status)
{
    switch (status) {
    case MindUploadQueueItem::Status::pending:
        return mindText(u"mind.uploadQueue.statusPending");
    case MindUploadQueueItem::Status::uploading:
        return mindText(u"mind.uploadQueue.statusUploading");
    case MindUploadQueueItem::Status::retrying:
        return mindText(u"mind.uploadQueue.statusRetrying");
    case MindUploadQueueItem::Status::processing:
        return mindText(u"mind.uploadQueue.statusProcessing");
    case MindUploadQueueItem::Status::done:
        return mindText(u"mind.uploadQueue.statusDone");
    case MindUploadQueueItem::Status::error:
        return mindText(u"mind.uploadQueue.statusError");
    case MindUploadQueueItem::Status::cancelled:
        return mindText(u"mind.uploadQueue.statusCancelled");
    }
    return {};
}

void MindUploadQueueStrip::setItems(const QList<MindUploadQueueItem> &items)
{
    if (items == m_items)
        return;
    m_items = items;
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const MindUploadQueueItem &item : items) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("mind-upload-queue-row"));
        auto *column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto *line = new QHBoxLayout;
        auto *name = new QLabel(item.filename);
        name->setObjectName(QStringLiteral("mind-upload-queue-name"));
        line->addWidget(name, 1);
        auto *state = new QLabel(statusText(item.status));
        state->setObjectName(QStringLiteral("mind-upload-queue-status"));
        const bool failed = item.status == MindUploadQueueItem::Status::error;
        state->setStyleSheet(failed ? QStringLiteral("color: #ff6b6b;") : MindSheetStyle::mutedStyle(12));
        line->addWidget(state);
        column->addLayout(line);
        auto *bar = new QProgressBar;
        bar->setRange(0, 100);
        bar->setValue(item.progress);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        column->addWidget(bar);
        if (item.error) {
            auto *error = new QLabel(*item.error);
            error->setObjectName(QStringLiteral("mind-upload-queue-error"));
            error->setWordWrap(true);
            error->setStyleSheet(QStringLiteral("color: #ff6b6b; font-size: 11px;"));
            column->addWidget(error);
        }
        m_rows->addWidget(row);
    }
}

void MindUploadQueueStrip::setCanCancel(bool canCancel)
{
    m_cancel->setEnabled(canCancel);
}

} // namespace murmela
