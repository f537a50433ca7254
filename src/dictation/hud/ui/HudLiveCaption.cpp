/*
 * Shows the model's preview text as a one-line capsule just above the panel. Each change of the
 * model runs sync(), which decides visibility, elides the text, places the window and stores the
 * string that paintEvent() draws. Measuring and painting share captionFont() and kPadding, so the
 * text fits only while both use the same values.
 */
#include "dictation/hud/ui/HudLiveCaption.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "dictation/hud/RecordingHUDModel.h"
#include "dictation/hud/RecordingHUDViewReactions.h"
#include "dictation/hud/ui/HudChromePalette.h"
#include "dictation/hud/ui/HudWindow.h"

namespace murmela {

namespace {

constexpr int kPadding = 10;
constexpr int kHeight = 26;
constexpr int kGap = 6;

QFont captionFont()
{
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

HudLiveCaption::HudLiveCaption(RecordingHUDModel &model, QWidget *panel, std::shared_ptr<PanelWindowSupport> support)
    : m_model(model)
    , m_panel(panel)
{
    makeHudWindow(*this, QStringLiteral("Murmela HUD caption"), std::move(support), Qt::WindowTransparentForInput);
    connect(&model, &RecordingHUDModel::changed, this, &HudLiveCaption::sync);
}

void HudLiveCaption::sync()
{
    const QString text = m_model.previewText.get().simplified();
    // m_panel turns null when the panel is destroyed, so it is tested before its visibility.
    const bool wanted
        = m_panel && m_panel->isVisible() && RecordingHUDViewState::showsEqualizer(m_model) && !text.isEmpty();
    if (!wanted) {
        // shownText() then reports nothing while the capsule is hidden.
        m_shown.clear();
        hide();
        return;
    }
    // The newest words matter most: a long text loses its beginning.
    const QFontMetricsF metrics(captionFont());
    m_shown = metrics.elidedText(text, Qt::ElideLeft, kMaxWidth - 2 * kPadding);
    // Rounding up keeps the last glyph whole: an advance of 95.3 gives 96 + 20 = 116 pixels.
    const int width = std::min(kMaxWidth, int(std::ceil(metrics.horizontalAdvance(m_shown))) + 2 * kPadding);
    const QRect panel = m_panel->geometry();
    // A panel top at 900 puts the caption at 900 - 6 - 26 = 868.
    setGeometry(panel.center().x() - width / 2, panel.top() - kGap - kHeight, width, kHeight);
    if (!isVisible())
        show();
    // New text of the same width leaves the geometry unchanged, so the repaint is asked for
    // explicitly.
    update();
}

void HudLiveCaption::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HudChromePalette colours = HudChromePalette::resolve(m_model.surfaceTheme, currentHudColorScheme());
    QPainterPath capsule;
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    painter.fillPath(capsule, colours.surface);
    painter.setPen(QPen(colours.stroke, 1));
    painter.drawPath(capsule);
    painter.setPen(colours.content);
    painter.setFont(captionFont());
    painter.drawText(rect().adjusted(kPadding, 0, -kPadding, 0), Qt::AlignVCenter | Qt::AlignHCenter, m_shown);
}

} // namespace murmela

#include "moc_HudLiveCaption.cpp"
