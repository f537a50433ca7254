/*
 * Paints a row of bars for a level that eases towards the last value set. setLevel() keeps the
 * target in m_level and lets the animation move m_shown; painting reads m_shown, while the
 * accessible text follows m_level at once. Static functions derive a bar's state, tone and height
 * from level, index and count, and the members apply them to m_shown and the font's scale.
 */
#include "dictation/audio/ui/MicLevelVisualizerView.h"

#include <cmath>

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "dictation/hud/HUDTexts.h"
#include "dictation/hud/ui/HudChromePalette.h"
#include "foundation/L10n/UiCountText.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

namespace {

constexpr double kBarWidth = 5;
constexpr double kTrackHeight = 28;
constexpr double kBarMinHeight = 6;
constexpr double kSpacing = 3;
constexpr double kCornerRadius = 1.5;
// The point size the lengths above are drawn at; larger text scales them.
constexpr double kBasePointSize = 10;

} // namespace

MicLevelVisualizerView::MicLevelVisualizerView(QWidget *parent, int barCount)
    : QWidget(parent)
    , m_barCount(barCount)
    , m_animation(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation->setDuration(80);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = value.toFloat();
        update();
    });
    setAccessibleName(AppLanguageStore::shared().t(u"hud.a11y.equalizer"));
    updateAccessibleValue();
}

void MicLevelVisualizerView::setLevel(float level)
{
    if (level == m_level)
        return;
    m_level = level;
    updateAccessibleValue();
    // Stopped first, so that a running animation cannot overwrite a level set directly below.
    m_animation->stop();
    if (!QApplication::isEffectEnabled(Qt::UI_General) || !isVisible()) {
        m_shown = level;
        update();
        return;
    }
    // Starts from what is drawn now, not from the previous target, so a level arriving
    // mid-animation causes no jump.
    m_animation->setStartValue(m_shown);
    m_animation->setEndValue(level);
    m_animation->start();
}

bool MicLevelVisualizerView::isBarActive(float level, int index, int barCount)
{
    // With 12 bars the first lights at about 0.07 and the last at 0.85, so the row is full before
    // level 1; level 0.5 lights seven.
    return double(level) >= double(index + 1) / double(barCount) * 0.85;
}

MicLevelVisualizerView::BarTone MicLevelVisualizerView::barTone(float level, int index, int barCount)
{
    if (!isBarActive(level, index, barCount))
        return BarTone::inactive;
    // Tested before warm, whose range includes these bars. Of 12 bars, 0 to 5 are active, 6 to 8
    // warm and 9 to 11 hot.
    if (index >= barCount - 3)
        return BarTone::hot;
    if (index >= barCount - 6)
        return BarTone::warm;
    return BarTone::active;
}

double MicLevelVisualizerView::barHeightPoints(float level, int index, int barCount)
{
    // Bar 11 reaches 6 + 22 = 28, exactly kTrackHeight, so the step, the default bar count and the
    // track height belong together.
    return isBarActive(level, index, barCount) ? kBarMinHeight + 2.0 * index : kBarMinHeight;
}

double MicLevelVisualizerView::barHeight(int index) const
{
    return barHeightPoints(m_shown, index, m_barCount) * scale();
}

QColor MicLevelVisualizerView::barColor(int index) const
{
    switch (barTone(m_shown, index, m_barCount)) {
    case BarTone::inactive:
        return DesignTokens::meterInactive();
    case BarTone::active:
        return DesignTokens::recordingActive();
    case BarTone::warm:
        return DesignTokens::meterWarm();
    case BarTone::hot:
        return DesignTokens::meterHot();
    }
    return {};
}

QSize MicLevelVisualizerView::sizeHint() const
{
    const double s = scale();
    // The gaps are not scaled, and paintEvent() must place bars the same way: 12 bars take 93 at
    // scale 1 and 153 at scale 2.
    const double width = m_barCount * kBarWidth * s + (m_barCount - 1) * kSpacing;
    return {int(std::ceil(width)), int(std::ceil(kTrackHeight * s))};
}

void MicLevelVisualizerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double s = scale();
    const double barWidth = kBarWidth * s;
    const double middle = height() / 2.0;
    for (int i = 0; i < m_barCount; ++i) {
        const double h = barHeight(i);
        QPainterPath bar;
        bar.addRoundedRect(
            QRectF(i * (barWidth + kSpacing), middle - h / 2.0, barWidth, h), kCornerRadius, kCornerRadius);
        painter.fillPath(bar, barColor(i));
    }
}

void MicLevelVisualizerView::changeEvent(QEvent *event)
{
    // sizeHint() depends on the font, so the layout has to ask for it again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

double MicLevelVisualizerView::scale() const
{
    // A font sized in pixels reports -1 here and gets scale 1.
    const double points = font().pointSizeF();
    return points > 0 ? std::max(0.5, points / kBasePointSize) : 1.0;
}

void MicLevelVisualizerView::updateAccessibleValue()
{
    setAccessibleDescription(uiCountText(u"hud.a11y.equalizerLevel", int(m_level * 100)));
}

} // namespace murmela

#include "moc_MicLevelVisualizerView.cpp"
