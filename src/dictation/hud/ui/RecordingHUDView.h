#pragma once

#include <functional>

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "dictation/hud/RecordingHUDViewReactions.h"
#include "dictation/hud/ui/EqualizerCanvas.h"
#include "dictation/hud/ui/HudChromePalette.h"
#include "dictation/hud/ui/HudMicAnchorView.h"

class QPainterPath;

namespace murmela {

class HudClipboardPopup;
class RecordingHUDModel;
class RecordingHUDPolishPopover;

// The HUD outside the hover panel: nothing while hidden, the recording layout (the active
// capsule with the equalizer canvas) while a capture is shown, else the idle layout (the
// microphone anchor or one notice capsule). Turns model changes into the quick menu's
// bookkeeping after each batch of writes, and hangs the polish and clipboard popovers off
// itself. One per panel, for the panel's life. Main thread.
class RecordingHUDView final : public QWidget
{
    Q_OBJECT

public:
    enum class Layout { Placeholder, Recording, Anchor, ErrorToast, PolishFixes, OrchestrationHint, SpokenPunctHint };

    explicit RecordingHUDView(RecordingHUDModel &model, QWidget *parent = nullptr);
    ~RecordingHUDView() override;

    /// What the model asks this view to draw, first match wins.
    static Layout layoutFor(const RecordingHUDModel &model);
    /// The recording-layout frame for each equalizer look.
    static QSizeF recordingFrame(HudEqualizerMode mode);
    static QSizeF equalizerPanelSize(HudEqualizerMode mode);
    static QSizeF equalizerCanvasSize(HudEqualizerMode mode);

    /// The widest a hint capsule grows to its text before the text wraps to a second line.
    static constexpr double kMaxHintCapsuleWidth = 212;

    Layout layout() const { return layoutFor(m_model); }
    /// The size the hint shown wants: its capsule fitted to the text with 4-point margins, at
    /// least the anchor's 76 x 44; empty when no hint is shown.
    QSizeF hintFittingSize() const;
    /// The lines of text the notice shown draws; none without a notice.
    QStringList shownNoticeLines() const;
    /// The area the current state draws into (shadows excluded), in the view's coordinates.
    QRectF drawnRect() const;
    double handsFreePulse() const { return m_handsFreePulse; }
    /// The popovers, once first presented.
    RecordingHUDPolishPopover *polishPopover() const;
    HudClipboardPopup *clipboardPopover() const;

    /// Seconds since 2001-01-01 UTC for the canvas's wave and peaks; the wall clock by default.
    std::function<double()> now;
    /// Honoured like the desktop's reduce-motion setting: no pulses, no breathing.
    bool reduceMotion = false;
    bool increasedContrast = false;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void onModelChanged();
    void afterModelWrites();
    void onTick();
    void onHandsFreeChanged(bool handsFree);
    void syncTimeline();
    void syncPopovers();
    void syncTexts();
    HudChromePalette palette() const;
    HudAnchorInputs anchorInputs() const;
    QRectF idleFrame() const;
    QRectF anchorRect() const;
    QRectF noticeRect(Layout layout) const;
    /// The notice's capsule fitted to its text, at most `maxWidth` wide.
    QSizeF noticeCapsuleSize(Layout layout, double maxWidth) const;
    /// The width a notice's text is laid out in within `capsule`.
    static double noticeTextWidth(const QRectF &capsule);
    QRectF activeCapsuleRect() const;
    void paintNotice(QPainter &painter, Layout layout, const HudChromePalette &palette) const;
    void paintActiveCapsule(QPainter &painter, const HudChromePalette &palette);
    QString noticeText(Layout layout) const;

    RecordingHUDModel &m_model;
    RecordingHUDViewReactions m_reactions;
    bool m_evaluationPosted = false;
    HudClosePulse m_closePulse;
    HudMicStyle m_pulseStyle;
    QTimer m_timeline;
    double m_tickDate = 0;
    double m_lastLevel = 0;
    bool m_canvasShown = false;
    EqualizerCanvas::Peaks m_peaks;
    double m_handsFreePulse = 1.0;
    QVariantAnimation m_pulseAnimation;
    QPointer<RecordingHUDPolishPopover> m_polishPopover;
    QPointer<HudClipboardPopup> m_clipboardPopover;
};

} // namespace murmela
