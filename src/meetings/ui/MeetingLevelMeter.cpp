/*
 * Draws the recorder's status strip: display() stores the recording flag and the level in two
 * painted child widgets, sets the clock and phase labels, and asks for repaints. The painting
 * comes later, in the children's paintEvent(), which reads the stored values, so a new value shows
 * only after an update(). clockText() reads the label back and so gives the text last displayed.
 */
#include "meetings/ui/MeetingLevelMeter.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "foundation/ui/ScreenStyle.h"

namespace murmela {

class MeetingLevelMeter::Dot final : public QWidget
{
public:
    explicit Dot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(10, 10);
    }
    bool recording = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = ScreenStyle::toneColor(this, ScreenStyle::Tone::Secondary);
        colour.setAlphaF(0.3f);
        painter.setBrush(recording ? QColor(0xE5, 0x39, 0x35) : colour);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(rect());
    }
};

class MeetingLevelMeter::Bar final : public QWidget
{
public:
    explicit Bar(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Meant as 0 to 1; a level outside that range is cut to it when painting, not when stored.
    float level = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor track = ScreenStyle::toneColor(this, ScreenStyle::Tone::Secondary);
        track.setAlphaF(0.15f);
        painter.setBrush(track);
        painter.drawRoundedRect(rect(), 3, 3);
        // A stub stays at level 0, so the bar reads as a meter.
        const qreal filled = std::max<qreal>(width() * std::clamp(level, 0.0f, 1.0f), 4);
        // For a bar 200 wide, level 0.5 fills 100 and level 1.7 is cut to 1 and fills 200; level
        // 0.01 would give 2, which is raised to 4.
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawRoundedRect(QRectF(0, 0, filled, height()), 3, 3);
    }
};

MeetingLevelMeter::MeetingLevelMeter(QWidget *parent)
    : QWidget(parent)
    , m_dot(new Dot(this))
    , m_clock(ScreenStyle::label(this, ScreenStyle::TextRole::Title2))
    , m_phase(ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Secondary))
    , m_bar(new Bar(this))
{
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The fixed-width font takes over the label's own point size, so the clock keeps its title
    // size, and digits of equal width keep it from shifting as it counts.
    mono.setPointSizeF(m_clock->font().pointSizeF());
    m_clock->setFont(mono);
    m_clock->setObjectName(QStringLiteral("meetings-clock"));
    m_phase->setObjectName(QStringLiteral("meetings-phase"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->addWidget(m_dot);
    row->addWidget(m_clock);
    row->addStretch();
    row->addWidget(m_phase);
    column->addLayout(row);
    column->addWidget(m_bar);
}

void MeetingLevelMeter::display(bool recording, const QString &clock, const QString &phase, float level)
{
    m_dot->recording = recording;
    m_bar->level = level;
    m_clock->setText(clock);
    m_phase->setText(phase);
    m_dot->update();
    m_bar->update();
}

QString MeetingLevelMeter::clockText() const
{
    return m_clock->text();
}

} // namespace murmela

#include "moc_MeetingLevelMeter.cpp"
