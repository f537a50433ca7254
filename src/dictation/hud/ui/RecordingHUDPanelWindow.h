#pragma once

#include <memory>

#include <QWidget>

#include "dictation/hud/RecordingHUDPanel.h"

namespace murmela {

class HudLiveCaption;
class PanelWindowSupport;
class RecordingHUDClickOverlay;
class RecordingHUDEqualizerView;
class RecordingHUDHostingView;
class RecordingHUDModel;

// The HUD's top-level window: frameless, above other windows, never focused nor activating,
// translucent where a compositor runs. It is also the container view: only the anchor's small
// area (or the whole panel during a capture) takes the pointer, and the display server is told
// so through the input region, so clicks elsewhere reach the windows behind.
class RecordingHUDPanelWindow final : public QWidget, public RecordingHUDPanel
{
    Q_OBJECT

public:
    RecordingHUDPanelWindow(RecordingHUDModel &model, std::shared_ptr<PanelWindowSupport> support);
    ~RecordingHUDPanelWindow() override;

    QRectF frame() const override;
    void setFrame(const QRectF &frame) override;
    void setLevel(HUDWindowLevel level, bool shadow) override;
    double opacity() const override { return m_opacity; }
    void setOpacity(double opacity) override;
    bool isOrderedIn() const override { return m_orderedIn; }
    void orderFront(bool regardlessOfActiveApplication) override;
    void orderOut() override;
    void setHostingVisible(bool visible) override;
    QSizeF hintFittingSize() const override;
    void startEqualizer(const QRectF &frame, HudEqualizerMode mode) override;
    void updateEqualizer(const QRectF &frame, HudEqualizerMode mode) override;
    void stopEqualizer() override;
    bool isEqualizerVisible() const override;
    void setEqualizerLevel(double level) override;
    void setFullPanelHits(bool full) override;
    void setHoverMenuExpanded(bool expanded) override;
    void setClickOverlay(const std::optional<QRectF> &frame) override;

    /// Whether a point of the panel (its own coordinates) takes the pointer.
    bool takesPointer(QPointF point) const;
    HUDWindowLevel level() const { return m_level; }
    RecordingHUDClickOverlay *clickOverlay() const { return m_overlay; }
    RecordingHUDEqualizerView *equalizerView() const { return m_equalizer; }
    RecordingHUDHostingView *hostingView() const { return m_hosting; }
    HudLiveCaption *liveCaption() const { return m_caption.get(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    void syncShape();
    void syncCaption();

    std::shared_ptr<PanelWindowSupport> m_support;
    RecordingHUDHostingView *m_hosting = nullptr;
    RecordingHUDClickOverlay *m_overlay = nullptr;
    RecordingHUDEqualizerView *m_equalizer = nullptr;
    std::unique_ptr<HudLiveCaption> m_caption;
    HUDWindowLevel m_level = HUDWindowLevel::Floating;
    double m_opacity = 1;
    bool m_orderedIn = false;
    bool m_fullPanelHits = false;
    bool m_hoverMenuExpanded = false;
    bool m_composited = false;
};

} // namespace murmela
