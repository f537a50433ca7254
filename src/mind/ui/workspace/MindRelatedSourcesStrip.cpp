/*
 * Shows one of three things under a heading: a busy bar while the model loads, a text when it has
 * no items, or a column of flat buttons. setSource starts a load on the model, whose changed
 * signal runs refresh, and refresh rebuilds the rows from the model's items. Hiding the strip
 * cancels the load, and here only another setSource starts one.
 */
#include "mind/ui/workspace/MindRelatedSourcesStrip.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Coro.h"
#include "mind/ingest/MindRelatedSources.h"
#include "mind/ui/MindPanePieces.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

MindRelatedSourcesStrip::MindRelatedSourcesStrip(std::function<void(QString)> onSelect, QWidget *parent)
    : QWidget(parent)
    , m_onSelect(std::move(onSelect))
    , m_model(new MindRelatedSources(this))
    , m_progress(new QProgressBar)
    , m_empty(plainLabel(mindText(u"mind.related.empty")))
    , m_list(new QWidget)
    , m_rows(new QVBoxLayout(m_list))
{
    setObjectName(QStringLiteral("mind-related-sources"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QString muted = MindPaneColors::muted(mindPalette(this)).name();
    auto *heading = plainLabel(mindText(u"mind.related.title"));
    heading->setObjectName(QStringLiteral("mind-related-sources-strip"));
    heading->setAccessibleName(mindText(u"mind.related.title"));
    heading->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; font-size: 12px;").arg(muted));
    layout->addWidget(heading);
    m_progress->setObjectName(QStringLiteral("mind-related-sources-progress"));
    // A range of 0 to 0 makes Qt draw a busy bar without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setFixedSize(60, 6);
    m_progress->setTextVisible(false);
    layout->addWidget(m_progress);
    m_empty->setObjectName(QStringLiteral("mind-related-sources-empty"));
    m_empty->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(muted));
    layout->addWidget(m_empty);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    layout->addWidget(m_list);
    connect(m_model, &MindRelatedSources::changed, this, &MindRelatedSourcesStrip::refresh);
    // Settles which part is visible for the model's first state, before it has sent a signal.
    refresh();
}

MindRelatedSourcesStrip::~MindRelatedSourcesStrip() = default;

QString MindRelatedSourcesStrip::sourceID() const
{
    return m_model->sourceID();
}

void MindRelatedSourcesStrip::setSource(const QString &apiBase, const QString &token, const QString &sourceID)
{
    m_model->cancel();
    // Nothing here awaits the load: its outcome reaches the strip through the model's changed
    // signal.
    detach(m_model->load(apiBase, token, sourceID), QStringLiteral("Mind related sources"));
}

void MindRelatedSourcesStrip::hideEvent(QHideEvent *event)
{
    // This also runs when a parent is hidden, as Qt sends the hide event to its visible children
    // too.
    m_model->cancel();
    QWidget::hideEvent(event);
}

void MindRelatedSourcesStrip::refresh()
{
    const bool loading = m_model->loading();
    const auto &items = m_model->items();
    // Exactly one of the three parts is visible: loading hides the other two, and otherwise the
    // item count decides. The rows below are rebuilt in each case, even while their list is
    // hidden.
    m_progress->setVisible(loading);
    m_empty->setVisible(!loading && items.isEmpty());
    m_list->setVisible(!loading && !items.isEmpty());
    // A row may be the sender of the click that led here: it goes once the event is done.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // takeAt gives up the layout item but not its widget, which stays a child of m_list. The
        // widget is therefore hidden at once, so that it does not overlap the new rows, and the
        // item is deleted separately.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const MindClient::RelatedSourceHit &hit : items) {
        auto *row = new QPushButton;
        row->setObjectName(QStringLiteral("mind-related-source"));
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setToolTip(hit.title);
        row->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; border: none; font-size: 12px; }")
                               .arg(mindPalette(this).color(QPalette::ButtonText).name(QColor::HexArgb)));
        // One line: a long title is cut with an ellipsis.
        row->setText(row->fontMetrics().elidedText(hit.title, Qt::ElideRight, 260));
        row->setProperty("sourceID", hit.source_id);
        // The handler keeps its own copy of the id, as `hit` refers to an item in the model's list
        // and ends with this loop.
        connect(row, &QPushButton::clicked, this, [this, id = hit.source_id] {
            if (m_onSelect)
                m_onSelect(id);
        });
        m_rows->addWidget(row);
    }
}

} // namespace murmela

#include "moc_MindRelatedSourcesStrip.cpp"
