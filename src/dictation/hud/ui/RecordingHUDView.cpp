/*
 * Paints the HUD's content by hand in a single layout chosen from the model's state, and measures
 * that layout for the panel around it. A model write asks for a repaint at once and queues one
 * afterModelWrites(), which brings reactions, close pulse, equalizer peaks, timer, popovers and
 * texts up to date for the whole batch. While recording, a timer advances m_tickDate and m_peaks,
 * and painting only reads them. Measuring and painting go through the same text layout and
 * rectangle helpers, so a change to a padding or size has to be made in each place that uses its
 * number.
 */
#include "dictation/hud/ui/RecordingHUDView.h"

#include <cmath>

#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "base/MurmelaLog.h"
#include "dictation/hud/HUDTexts.h"
#include "dictation/hud/RecordingHUDModel.h"
#include "dictation/hud/ui/HudClipboardPopup.h"
#include "dictation/hud/ui/HudGlyphs.h"
#include "dictation/hud/ui/RecordingHUDPolishPopover.h"
#include "foundation/L10n/UiCountText.h"
#include "foundation/appearance/AppearanceStore.h"

namespace murmela {

namespace {

using DisplayMode = RecordingHUDModel::DisplayMode;
using Phase = RecordingHUDModel::Phase;
using Layout = RecordingHUDView::Layout;

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC, the canvas's reference date.
constexpr double kReferenceDateOffset = 978307200.0;
// The anchor's own frame, and also the smallest size hintFittingSize() answers.
constexpr QSizeF kIdleFrame {76, 44};

// Decides the capsule's padding only. paintActiveCapsule() has a narrower test without Dot,
// because Dot gets no capsule drawn at all.
bool compactMode(HudEqualizerMode mode)
{
    return mode == HudEqualizerMode::Whisper || mode == HudEqualizerMode::Line || mode == HudEqualizerMode::Dot;
}

QPainterPath capsule(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    return path;
}

void strokeCapsuleInside(QPainter &painter, const QRectF &rect, const QColor &color, double width)
{
    // A pen is centred on its path, so the path moves in by half the width: at 0.75 it runs 0.375
    // inside and the stroke's outer edge meets `rect`.
    const double inset = width / 2;
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(capsule(rect.adjusted(inset, inset, -inset, -inset)));
}

struct NoticeStyle
{
    HudGlyph glyph;
    QFont font;
    int lineLimit;
};

// The error toast and the polish notice get the larger, bolder type; the polish notice alone is
// held to one line. The default case serves the spoken punctuation hint.
NoticeStyle noticeStyle(Layout layout)
{
    QFont font;
    font.setPixelSize(layout == Layout::ErrorToast || layout == Layout::PolishFixes ? 11 : 10);
    font.setWeight(layout == Layout::ErrorToast || layout == Layout::PolishFixes ? QFont::DemiBold : QFont::Medium);
    switch (layout) {
    case Layout::ErrorToast:
        return {HudGlyph::MicSlash, font, 2};
    case Layout::PolishFixes:
        return {HudGlyph::Wand, font, 1};
    case Layout::OrchestrationHint:
        return {HudGlyph::Bolt, font, 2};
    default:
        return {HudGlyph::Quote, font, 2};
    }
}

struct TextLines
{
    QStringList lines;
    QSizeF size;
};

// Lays `text` out in at most `lineLimit` lines of `width`, eliding the last; answers the lines
// and their size and, when `painter` is given, draws them at `origin`.
TextLines layoutText(const QString &text, const QFont &font, int lineLimit, double width, QPainter *painter = nullptr,
    QPointF origin = {})
{
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    double widest = 0;
    qsizetype consumed = 0;
    while (lines.size() < lineLimit) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        QString piece = text.mid(line.textStart(), line.textLength());
        consumed = line.textStart() + line.textLength();
        // The last allowed line takes all the remaining text, elided to the width. With a limit of
        // 2 and text that would fill three lines, line one stays as broken and line two holds the
        // rest with an ellipsis.
        if (lines.size() == lineLimit - 1 && consumed < text.size())
            piece = metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
        // A line's range includes the space it broke at; trimming keeps that out of the measured
        // width, and the width is then capped at the one allowed.
        lines.append(piece.trimmed());
        widest = std::max(widest, std::min(metrics.horizontalAdvance(lines.last()), width));
    }
    layout.endLayout();
    if (painter) {
        painter->setFont(font);
        // drawText() takes a baseline, so the first line sits one ascent below `origin` and each
        // further one a line spacing lower.
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter->drawText(
                QPointF(origin.x(), origin.y() + metrics.ascent() + double(i) * metrics.lineSpacing()), lines[i]);
    }
    const QSizeF size(std::ceil(widest), double(lines.size()) * metrics.lineSpacing());
    return {lines, size};
}

} // namespace

RecordingHUDView::RecordingHUDView(RecordingHUDModel &model, QWidget *parent)
    : QWidget(parent)
    , now([] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kReferenceDateOffset; })
    , m_model(model)
    , m_reactions(model)
    , m_pulseStyle(model.micStyle)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    m_reactions.onHandsFreeChanged = [this](bool handsFree) { onHandsFreeChanged(handsFree); };
    // Hands over the generation the model already has, with a zero peak and motion reduced, before
    // the first afterModelWrites() passes real values.
    m_closePulse.follow(m_model.menuCloseFeedbackGeneration, 0, true, true);
    connect(&m_closePulse, &HudClosePulse::opacityChanged, this, qOverload<>(&QWidget::update));
    connect(&m_model, &RecordingHUDModel::changed, this, &RecordingHUDView::onModelChanged);
    connect(&AppearanceStore::shared(), &AppearanceStore::appearanceChanged, this, qOverload<>(&QWidget::update));
    // Integer division: 33 ms, about 30 ticks a second.
    m_timeline.setInterval(1000 / 30);
    connect(&m_timeline, &QTimer::timeout, this, &RecordingHUDView::onTick);
    connect(&m_pulseAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_handsFreePulse = value.toDouble();
        update();
    });
    syncTexts();
}

// Both popovers are created without a parent, so Qt does not delete them along with the view. The
// clipboard popup's callbacks capture `this` and must not outlive it.
RecordingHUDView::~RecordingHUDView()
{
    delete m_polishPopover;
    delete m_clipboardPopover;
}

RecordingHUDPolishPopover *RecordingHUDView::polishPopover() const
{
    return m_polishPopover;
}

HudClipboardPopup *RecordingHUDView::clipboardPopover() const
{
    return m_clipboardPopover;
}

// The order of the tests is the priority: a hidden HUD beats everything, recording beats an error,
// an error beats the polish notice, and hints come last. The anchor is what remains.
Layout RecordingHUDView::layoutFor(const RecordingHUDModel &model)
{
    if (model.displayMode == DisplayMode::Hidden)
        return Layout::Placeholder;
    if (RecordingHUDViewState::showsEqualizer(model))
        return Layout::Recording;
    if (RecordingHUDViewState::showsErrorToast(model))
        return Layout::ErrorToast;
    if (RecordingHUDViewState::showsPolishBubble(model))
        return Layout::PolishFixes;
    if (model.orchestrationHint->has_value())
        return Layout::OrchestrationHint;
    if (model.spokenPunctHint->has_value())
        return Layout::SpokenPunctHint;
    return Layout::Anchor;
}

// The panel size plus 16 x 7, which leaves room for the capsule of activeCapsuleRect(): Studio
// gives a frame of 108 x 27 around a capsule of 108 x 26.
QSizeF RecordingHUDView::recordingFrame(HudEqualizerMode mode)
{
    return equalizerPanelSize(mode) + QSizeF(16, 7);
}

QSizeF RecordingHUDView::equalizerPanelSize(HudEqualizerMode mode)
{
    switch (mode) {
    case HudEqualizerMode::Whisper:
        return {40, 18};
    case HudEqualizerMode::Line:
        return {52, 14};
    case HudEqualizerMode::Dot:
        return {32, 14};
    case HudEqualizerMode::Minimal:
    case HudEqualizerMode::Studio:
        return {92, 20};
    case HudEqualizerMode::Grid:
        return {92, 22};
    }
    return {92, 20};
}

// The bars' area, centred in the capsule and no larger than equalizerPanelSize() for the same
// mode: Studio's 76 x 18 leaves 8 at each side and 1 above and below within 92 x 20.
QSizeF RecordingHUDView::equalizerCanvasSize(HudEqualizerMode mode)
{
    switch (mode) {
    case HudEqualizerMode::Whisper:
        return {24, 14};
    case HudEqualizerMode::Line:
        return {36, 6};
    case HudEqualizerMode::Dot:
        return {24, 8};
    case HudEqualizerMode::Minimal:
    case HudEqualizerMode::Studio:
        return {76, 18};
    case HudEqualizerMode::Grid:
        return {76, 14};
    }
    return {76, 18};
}

void RecordingHUDView::onModelChanged()
{
    update();
    // Every field write tells us; react once the writer has finished its whole batch.
    if (m_evaluationPosted)
        return;
    // Until the queued call runs, further writes only ask for a repaint: five writes in a row give
    // one evaluation.
    m_evaluationPosted = true;
    QMetaObject::invokeMethod(this, &RecordingHUDView::afterModelWrites, Qt::QueuedConnection);
}

void RecordingHUDView::afterModelWrites()
{
    // Cleared first, so that a write made by the steps below posts another pass instead of being
    // lost.
    m_evaluationPosted = false;
    m_reactions.evaluate();
    if (m_model.micStyle != m_pulseStyle) {
        // Another style is another anchor: its pulse starts at rest.
        m_pulseStyle = m_model.micStyle;
        m_closePulse.reset();
    }
    const HudAnchorLook look = HudMicAnchorView::look(m_model.micStyle, anchorInputs());
    m_closePulse.follow(
        m_model.menuCloseFeedbackGeneration, look.pulsePeak, reduceMotion, m_model.micStyle != HudMicStyle::Capsule);
    // Lets the peaks follow a new level without waiting for the next tick. m_canvasShown still
    // holds the previous pass's answer here, so a canvas that is only now appearing is skipped and
    // gets its seeds in syncTimeline().
    if (m_model.audioLevel != m_lastLevel) {
        m_lastLevel = m_model.audioLevel;
        if (m_canvasShown) {
            EqualizerCanvas canvas {
                m_model.audioLevel, m_model.phase, m_model.equalizerMode, now(), m_tickDate, true, palette()};
            const auto specs = EqualizerCanvas::barSpecs(canvas.mode);
            canvas.refreshPeaks(m_peaks, specs, canvas.heights(specs), m_tickDate);
        }
    }
    syncTimeline();
    syncPopovers();
    syncTexts();
    update();
}

void RecordingHUDView::syncTimeline()
{
    const bool recording = layout() == Layout::Recording;
    if (recording && !m_canvasShown) {
        // A canvas first shown starts from the seeds.
        m_tickDate = now();
        m_peaks = EqualizerCanvas::Peaks(m_tickDate);
    }
    m_canvasShown = recording;
    // The timer rests while transcribing and while the view is hidden. m_canvasShown follows the
    // layout alone, so hiding and showing again in mid-recording does not put the peaks back to
    // their seeds.
    const bool run = recording && m_model.phase != Phase::Transcribing && isVisible();
    // start() on a running timer begins its interval anew, so frequent model writes would keep
    // pushing the next tick away.
    if (run && !m_timeline.isActive())
        m_timeline.start();
    else if (!run)
        m_timeline.stop();
}

void RecordingHUDView::onTick()
{
    m_tickDate = now();
    EqualizerCanvas canvas {
        m_model.audioLevel, m_model.phase, m_model.equalizerMode, m_tickDate, m_tickDate, true, palette()};
    const auto specs = EqualizerCanvas::barSpecs(canvas.mode);
    canvas.refreshPeaks(m_peaks, specs, canvas.heights(specs), m_tickDate);
    update();
}

void RecordingHUDView::onHandsFreeChanged(bool handsFree)
{
    // Stopped before its key values, duration and loop count are changed, since the same animation
    // object serves both the breathing and the return to rest.
    m_pulseAnimation.stop();
    if (handsFree && m_model.glowEnabled && !reduceMotion) {
        // Breathes between 1.0 and 1.1: 0.8 s out and 0.8 s back, for as long as it runs.
        m_pulseAnimation.setDuration(1600);
        m_pulseAnimation.setStartValue(1.0);
        m_pulseAnimation.setKeyValueAt(0.5, 1.1);
        m_pulseAnimation.setEndValue(1.0);
        m_pulseAnimation.setEasingCurve(QEasingCurve::InOutSine);
        m_pulseAnimation.setLoopCount(-1);
        m_pulseAnimation.start();
        return;
    }
    if (reduceMotion) {
        m_handsFreePulse = 1.0;
        update();
        return;
    }
    // Drops the breathing's 1.1 key at the half-way point, which would otherwise stay in this run.
    // The scale then goes from where it stands, say 1.06, to 1.0 in 200 ms, once instead of
    // endlessly.
    m_pulseAnimation.setKeyValues({});
    m_pulseAnimation.setDuration(200);
    m_pulseAnimation.setStartValue(m_handsFreePulse);
    m_pulseAnimation.setEndValue(1.0);
    m_pulseAnimation.setEasingCurve(QEasingCurve::OutCubic);
    m_pulseAnimation.setLoopCount(1);
    m_pulseAnimation.start();
}

void RecordingHUDView::syncPopovers()
{
    // Worked out in global coordinates on each pass, so an open popover is presented again at the
    // view's present place.
    const QRect anchor(mapToGlobal(QPoint(0, 0)), size());
    if (m_model.isPolishPopoverPresented) {
        // Created on first use and kept for later openings, unlike the clipboard popover below.
        if (!m_polishPopover)
            m_polishPopover = new RecordingHUDPolishPopover(m_model);
        m_polishPopover->presentAbove(anchor);
    } else if (m_polishPopover && m_polishPopover->isVisible()) {
        m_polishPopover->hide();
    }
    if (m_model.isClipboardPopoverPresented) {
        // Each opening starts afresh: its search, sheets and language are the content's own.
        if (m_clipboardPopover && !m_clipboardPopover->isVisible()) {
            m_clipboardPopover->deleteLater();
            m_clipboardPopover = nullptr;
        }
        if (!m_clipboardPopover) {
            HudClipboardPopupCallbacks callbacks;
            callbacks.onInsert = [this](const QString &text, const std::optional<QString> &entryID) {
                // The flag is cleared before the action runs, but the popover is hidden only by
                // the queued pass that this write causes, after the action has returned.
                m_model.isClipboardPopoverPresented = false;
                if (m_model.actions.onInsertClipboardText)
                    m_model.actions.onInsertClipboardText(text, entryID);
            };
            callbacks.onOpenLibrary = [this] {
                m_model.isClipboardPopoverPresented = false;
                if (m_model.actions.onOpenClipboardLibrary)
                    m_model.actions.onOpenClipboardLibrary();
            };
            m_clipboardPopover = new HudClipboardPopup(std::move(callbacks));
            connect(m_clipboardPopover, &HudClipboardPopup::dismissed, this, [this] {
                MurmelaLog::info(QStringLiteral("HUD clipboard popover closed"));
                // Without this the next pass would find the flag set and the popup hidden, and
                // would open a new one.
                m_model.isClipboardPopoverPresented = false;
            });
        }
        // This method runs after each batch of model writes, so only the change from hidden to
        // shown is logged.
        if (!m_clipboardPopover->isVisible())
            MurmelaLog::info(QStringLiteral("HUD clipboard popover shown"));
        m_clipboardPopover->presentAbove(anchor);
    } else if (m_clipboardPopover && m_clipboardPopover->isVisible()) {
        m_clipboardPopover->hide();
    }
}

void RecordingHUDView::syncTexts()
{
    // The recording and anchor cases set all three texts and return. The others break out to the
    // end, where the accessible name and description of an earlier layout are cleared.
    switch (layout()) {
    case Layout::Recording: {
        const QString hint
            = hudText(m_model.isHandsFree ? QStringLiteral("hud.hover.tapToFinish") : QStringLiteral("hud.hover.help"));
        setToolTip(hint);
        setAccessibleName(hudText(QStringLiteral("hud.a11y.equalizer")));
        const double level = m_model.audioLevel;
        // Cuts off rather than rounds, so 0.857 reads as 85. Converting NaN or infinity to an
        // integer is undefined in C++, so such a level reads as 0.
        const long long percent = std::isfinite(level) ? static_cast<long long>(std::trunc(level * 100)) : 0;
        setAccessibleDescription(uiCountText(u"hud.a11y.equalizerLevel", percent));
        return;
    }
    case Layout::Anchor:
        setToolTip(hudText(QStringLiteral("hud.hover.help.idle")));
        setAccessibleName(hudText(QStringLiteral("hud.a11y.micOrb")));
        setAccessibleDescription(hudText(QStringLiteral("hud.hover.help.idle")));
        return;
    case Layout::PolishFixes:
        setToolTip(hudText(QStringLiteral("hud.polishFixed.help")));
        break;
    case Layout::OrchestrationHint:
        setToolTip(hudText(QStringLiteral("hud.orchestrationHint.help")));
        break;
    case Layout::SpokenPunctHint:
        setToolTip(hudText(QStringLiteral("hud.spokenPunctHint.help")));
        break;
    case Layout::ErrorToast:
    case Layout::Placeholder:
        setToolTip(QString());
        break;
    }
    setAccessibleName(QString());
    setAccessibleDescription(QString());
}

// Hides QWidget::palette(): inside this class palette() means the HUD's colours. They are resolved
// anew on each call, so a change of appearance needs only a repaint.
HudChromePalette RecordingHUDView::palette() const
{
    return HudChromePalette::resolve(m_model.surfaceTheme, currentHudColorScheme());
}

HudAnchorInputs RecordingHUDView::anchorInputs() const
{
    return {m_model.phase, RecordingHUDViewState::showsHoverMenu(m_model), false, 1.0, m_model.hudOpacity,
        resolvedHudAccent(m_model.hudAccentColor), palette(), increasedContrast};
}

QRectF RecordingHUDView::idleFrame() const
{
    const QRectF bounds(rect());
    return {bounds.center().x() - kIdleFrame.width() / 2, bounds.center().y() - kIdleFrame.height() / 2,
        kIdleFrame.width(), kIdleFrame.height()};
}

QRectF RecordingHUDView::anchorRect() const
{
    const QSizeF size = HudMicAnchorView::look(m_model.micStyle, anchorInputs()).frame;
    // The anchor sits 10 below the middle: in a panel 44 high its centre is at y 32, with 12 left
    // beneath it.
    const QPointF centre = idleFrame().center() + QPointF(0, 10);
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

QString RecordingHUDView::noticeText(Layout layout) const
{
    switch (layout) {
    case Layout::ErrorToast:
        return m_model.errorMessage;
    case Layout::PolishFixes:
        return m_model.polishFixCount->has_value()
            ? uiCountText(u"hud.polishFixed", m_model.polishFixCount.get().value())
            : QString();
    case Layout::OrchestrationHint:
        return m_model.orchestrationHint->value_or(QString());
    case Layout::SpokenPunctHint:
        return m_model.spokenPunctHint->value_or(QString());
    default:
        return {};
    }
}

QSizeF RecordingHUDView::noticeCapsuleSize(Layout layout, double maxWidth) const
{
    const NoticeStyle style = noticeStyle(layout);
    // Takes off the padding of 12 on each side, the symbol's 11 and the gap of 6; at least 1 is
    // left, so the text layout always gets a positive width.
    const double maxText = std::max(maxWidth - 24 - 6 - 11, 1.0);
    const QString text = noticeText(layout);
    const QSizeF textSize = text.isEmpty() ? QSizeF(0, 0) : layoutText(text, style.font, style.lineLimit, maxText).size;
    // Text 100 wide and 13 high gives 11 + 6 + 100 + 24 = 141 by 13 + 16 = 29. Without text only
    // the symbol and the padding count, and the symbol's 11 is the least content height.
    const double contentWidth = 11 + (text.isEmpty() ? 0 : 6 + textSize.width());
    const double contentHeight = std::max(11.0, textSize.height());
    return {std::min(contentWidth + 24, maxWidth), contentHeight + 16};
}

QSizeF RecordingHUDView::hintFittingSize() const
{
    // Only the two hints size their panel to the text; any other layout answers an invalid size.
    const Layout current = layout();
    if (current != Layout::OrchestrationHint && current != Layout::SpokenPunctHint)
        return {};
    // The 8 added below in each direction is the margin of 4 on every side. A capsule of 141 x 29
    // asks for 141 + 1 + 8 = 150 by 44, since 37 is less than the idle height.
    const QSizeF capsule = noticeCapsuleSize(current, kMaxHintCapsuleWidth);
    // One point to spare, so that the text laid out again in the fitted capsule breaks where
    // it broke here.
    return {std::max(std::ceil(capsule.width()) + 1 + 8, kIdleFrame.width()),
        std::max(std::ceil(capsule.height()) + 8, kIdleFrame.height())};
}

QRectF RecordingHUDView::noticeRect(Layout layout) const
{
    // The capsule may use the panel's whole width (the notice panel is wider than the anchor's
    // frame, a hint's panel grows to its text) but keeps the idle layout's 4-point margins.
    const double maxWidth = std::max(width() - 8.0, kIdleFrame.width() - 8);
    // The width is fitted first, as it decides the line breaks; the height that results is then
    // cut to the panel less its margins.
    const QSizeF fitted = noticeCapsuleSize(layout, maxWidth);
    const QSizeF size(fitted.width(), std::min(fitted.height(), height() - 8.0));
    const QPointF centre = QRectF(rect()).center();
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

// Undoes the width sum of noticeCapsuleSize(): a capsule of 141 gives 141 - 41 + 1 = 101 for text
// measured at 100.
double RecordingHUDView::noticeTextWidth(const QRectF &capsule)
{
    // Padded 12 and 8, the symbol 11 and 6 apart; the point to spare keeps the breaks of the
    // measurement the capsule was fitted to.
    return std::max(capsule.width() - 24 - 11 - 6, 1.0) + 1;
}

// Repeats the text layout paintNotice() draws with, so these are the lines as broken and elided on
// screen. The recording and anchor layouts have no notice text and give an empty list.
QStringList RecordingHUDView::shownNoticeLines() const
{
    const Layout current = layout();
    const QString text = noticeText(current);
    if (text.isEmpty())
        return {};
    const NoticeStyle style = noticeStyle(current);
    return layoutText(text, style.font, style.lineLimit, noticeTextWidth(noticeRect(current))).lines;
}

QRectF RecordingHUDView::activeCapsuleRect() const
{
    const HudEqualizerMode mode = m_model.equalizerMode;
    const QSizeF panel = equalizerPanelSize(mode);
    // The compact modes get the tighter padding: Whisper's 40 x 18 becomes 50 x 22, Grid's 92 x 22
    // becomes 108 x 28.
    const QSizeF padded = compactMode(mode) ? panel + QSizeF(10, 4) : panel + QSizeF(16, 6);
    const QPointF centre = QRectF(rect()).center();
    return {centre.x() - padded.width() / 2, centre.y() - padded.height() / 2, padded.width(), padded.height()};
}

// Picks its rectangle by the same cases as paintEvent(), so a new layout belongs in both. The
// hands-free scale, up to 1.1, is not included.
QRectF RecordingHUDView::drawnRect() const
{
    switch (layout()) {
    case Layout::Placeholder:
        return {};
    case Layout::Recording:
        return activeCapsuleRect();
    case Layout::Anchor:
        return anchorRect();
    default:
        return noticeRect(layout());
    }
}

void RecordingHUDView::paintEvent(QPaintEvent *)
{
    const Layout current = layout();
    if (current == Layout::Placeholder)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HudChromePalette colours = palette();
    switch (current) {
    case Layout::Placeholder:
        return;
    case Layout::Recording:
        paintActiveCapsule(painter, colours);
        return;
    case Layout::Anchor:
        HudMicAnchorView::paint(
            painter, anchorRect().center(), m_model.micStyle, anchorInputs(), m_closePulse.opacity());
        return;
    default:
        paintNotice(painter, current, colours);
        return;
    }
}

void RecordingHUDView::paintNotice(QPainter &painter, Layout layout, const HudChromePalette &colours) const
{
    const NoticeStyle style = noticeStyle(layout);
    const QRectF box = noticeRect(layout);
    const QPainterPath shape = capsule(box);
    // The shadow goes down first, so that the fill covers the part of it under the capsule.
    hudShadow(painter, shape, colours.shadow);
    painter.fillPath(shape, colours.surface);
    const QColor orange(255, 149, 0);
    const bool error = layout == Layout::ErrorToast;
    strokeCapsuleInside(painter, box, error ? withOpacity(orange, 0.35) : withOpacity(colours.stroke, 0.35), 0.55);

    const QString text = noticeText(layout);
    const QRectF content = box.adjusted(12, 8, -12, -8);
    const double textWidth = noticeTextWidth(box);
    // This first layout only measures, to centre the symbol and text as one group; the call at the
    // end lays the text out again with the same width and draws it.
    const QSizeF textSize = text.isEmpty() ? QSizeF() : layoutText(text, style.font, style.lineLimit, textWidth).size;
    const double stackWidth = 11 + (text.isEmpty() ? 0 : 6 + textSize.width());
    const double left = content.center().x() - stackWidth / 2;
    // The glyph is placed by its centre, half of 11 from the left edge; the text starts at 11 + 6
    // = 17.
    drawHudGlyph(painter, style.glyph, QPointF(left + 5.5, content.center().y()), 11,
        error ? withOpacity(orange, 0.95) : colours.content);
    if (text.isEmpty())
        return;
    painter.setPen(colours.content);
    layoutText(text, style.font, style.lineLimit, textWidth, &painter,
        QPointF(left + 17, content.center().y() - textSize.height() / 2));
}

void RecordingHUDView::paintActiveCapsule(QPainter &painter, const HudChromePalette &colours)
{
    const HudEqualizerMode mode = m_model.equalizerMode;
    const bool compact = mode == HudEqualizerMode::Whisper || mode == HudEqualizerMode::Line;
    const bool active = RecordingHUDViewState::showsEqualizer(m_model);
    const bool glow = m_model.isHandsFree && m_model.glowEnabled;
    const QRectF box = activeCapsuleRect();
    // Opacity and transform last until restore(), so everything painted in between fades and
    // scales together.
    painter.save();
    painter.setOpacity(m_model.hudOpacity);
    const QPointF centre = box.center();
    const double scale = glow ? m_handsFreePulse : 1.0;
    // Moves the centre to the origin, scales and moves it back, so the capsule grows evenly to all
    // sides instead of away from the top left corner.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    const QPainterPath shape = capsule(box);
    handsFreeGlow(painter, shape, glow, resolvedHudAccent(m_model.hudAccentColor));
    // Dot shows its bars without shadow, surface or outline; only the glow, when on, is drawn
    // around it.
    if (mode != HudEqualizerMode::Dot) {
        hudShadow(
            painter, shape, compact ? ShadowStyle {withOpacity(colours.shadow.color, 0.35), 4, 1} : colours.shadow);
        painter.fillPath(shape, withOpacity(colours.surface, compact ? 0.92 : 1.0));
        const double strokeOpacity = compact ? (active ? 0.22 : 0.12) : (active ? 0.38 : 0.16);
        strokeCapsuleInside(painter, box, withOpacity(colours.stroke, strokeOpacity), increasedContrast ? 1.5 : 0.75);
    }
    const QSizeF canvasSize = equalizerCanvasSize(mode);
    const QPointF canvasOrigin(centre.x() - canvasSize.width() / 2, centre.y() - canvasSize.height() / 2);
    // Both times are the last tick's, so a repaint between two ticks does not advance the
    // animation.
    const EqualizerCanvas canvas {m_model.audioLevel, m_model.phase, mode, m_tickDate, m_tickDate, active, colours};
    painter.translate(canvasOrigin);
    canvas.paint(painter, canvasSize, m_peaks);
    painter.restore();
}

void RecordingHUDView::mousePressEvent(QMouseEvent *event)
{
    if (layout() == Layout::Recording && activeCapsuleRect().contains(event->position())) {
        // A press inside the capsule's box ends here in every phase, but finishes the recording
        // only while listening; during transcription it does nothing.
        if (m_model.phase == Phase::Listening && m_model.actions.onFinishRecording)
            m_model.actions.onFinishRecording();
        return;
    }
    QWidget::mousePressEvent(event);
}

void RecordingHUDView::contextMenuEvent(QContextMenuEvent *event)
{
    if (layout() != Layout::Anchor) {
        QWidget::contextMenuEvent(event);
        return;
    }
    QMenu menu;
    menu.addAction(
        hudText(QStringLiteral("hud.hover.sectionControl")), this, [this] { m_model.isHoverMenuUserTriggered = true; });
    // exec() runs its own event loop until the menu closes, so the local `menu` lives long enough
    // and queued model reactions go on meanwhile. The action itself only sets the model's flag.
    menu.exec(event->globalPos());
}

void RecordingHUDView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt has already updated isVisible() when the show and hide events arrive, so syncTimeline()
    // starts or stops the timer by the new state; hideEvent() relies on this as well.
    syncTimeline();
}

void RecordingHUDView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    syncTimeline();
}

} // namespace murmela

#include "moc_RecordingHUDView.cpp"
