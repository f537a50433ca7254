/*
 * Lays out timeline events as rows in a scroll area, each a painted track beside its texts. The
 * order is settled once, when m_rows is initialised, and the widgets are built from that same
 * list, so rows() matches what is on screen. Rows are not rebuilt later; texts and colours stay as
 * they were at construction.
 */
#include "mind/ui/renderers/MindTimelineView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/ScreenStyle.h"
#include "mind/renderers/MindRendererLayouts.h"

namespace murmela {

namespace {

const QColor kPurple(175, 82, 222);

// The dot of an event and the line on to the next one, as tall as the row.
class Track final : public QWidget
{
public:
    explicit Track(QColor purple)
        : m_purple(std::move(purple))
    {
        setFixedWidth(12);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal centre = width() / 2.0;
        QColor line = m_purple;
        line.setAlphaF(0.25f);
        // At width 12 the centre is 6: the line covers x 5 to 7 and the dot 1 to 11. The line
        // starts at the dot's lower edge, since it is translucent and would otherwise show through
        // the dot's smooth rim.
        painter.fillRect(QRectF(centre - 1, 10, 2, height() - 10), line);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_purple);
        painter.drawEllipse(QRectF(centre - 5, 0, 10, 10));
    }

private:
    QColor m_purple;
};

} // namespace

MindTimelineView::MindTimelineView(QList<MindClient::TimelineEvent> events, QWidget *parent)
    : QScrollArea(parent)
    , m_rows(mindTimelineOrder(events))
{
    setObjectName(QStringLiteral("mind-timeline"));
    setFrameShape(QFrame::NoFrame);
    // The column follows the viewport's width, so long titles wrap; with the horizontal bar off,
    // wider rows would be cut.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const QColor purple = MindColorContrast::readable({palette().color(QPalette::Window)}, kPurple, 4.5);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("mind-timeline-rows"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 4, 0, 4);
    // No gap here, so that a row's line ends right where the next dot begins. The distance between
    // texts comes from the 12-pixel bottom margin inside the row.
    layout->setSpacing(0);
    for (const MindClient::TimelineEvent &event : m_rows) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("mind-timeline-row"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(10);
        rowLayout->addWidget(new Track(purple));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->setContentsMargins(0, 0, 0, 12);
        auto *date = ScreenStyle::label(row, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Primary, true);
        date->setText(event.date);
        date->setStyleSheet(QStringLiteral("color: %1;").arg(purple.name()));
        texts->addWidget(date);
        auto *title = ScreenStyle::label(row, ScreenStyle::TextRole::Body, ScreenStyle::Tone::Primary, true);
        title->setText(event.title);
        title->setWordWrap(true);
        texts->addWidget(title);
        if (!event.detail.isEmpty()) {
            auto *detail = ScreenStyle::label(row, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary);
            detail->setObjectName(QStringLiteral("mind-timeline-detail"));
            detail->setText(event.detail);
            detail->setWordWrap(true);
            texts->addWidget(detail);
        }
        rowLayout->addLayout(texts, 1);
        layout->addWidget(row);
    }
    // Takes the spare height when there are few events; without it the rows would stretch, and
    // their lines with them.
    layout->addStretch(1);
    setWidget(column);
    setMaximumHeight(kMaximumHeight);
}

} // namespace murmela

#include "moc_MindTimelineView.cpp"
