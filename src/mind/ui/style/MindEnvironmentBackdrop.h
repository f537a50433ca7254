#pragma once

#include <optional>

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "mind/style/MindBackdropModel.h"

class QTimer;

namespace murmela {

class MindReadingStyleStore;
class MotionPreference;

// The pixmaps of one backdrop: everything below the glows for one size and model, and the two
// blurred glows, drawn once and then only moved.
struct MindBackdropCache
{
    QSize size;
    std::optional<MindBackdropModel> model;
    QPixmap base;
    QPixmap accentGlow;
    QPixmap yellowGlow;
    // The blurred discs' coverage, kept for the size: a new style only tints them.
    QImage accentMask;
    QImage yellowMask;
    bool yellowMaskMade = false;
    // Where each tinted glow adds anything, and where it adds what its middle adds, with its top
    // left at the origin: a frame of the drift changes only between the two.
    QRegion accentOuter, accentInner;
    QRegion yellowOuter, yellowInner;
    // The places a leg is drawn at (placesPerLeg) for this size and look; -1 until worked out.
    int places = -1;
    int brightest = 255; // the largest channel of `base`
    // The own background picture as drawn, and what it was drawn from.
    QImage picture;
    QString pictureKey;
    // What `base` was laid for, while the glows for it are still to be tinted.
    std::optional<MindBackdropModel> baseModel;
    // The base before its texture, and what it was laid for; the accent glow's look.
    QImage canvas;
    std::optional<MindBackdropModel> canvasModel;
    std::optional<MindBackdropModel> accentModel;
};

// Beneath the Mind window's panes: the dark page, the own background picture, a gradient tinted
// with the accent, the style's texture and two blurred glows that drift to and fro over 18
// seconds each way, resting where they start while the desktop asks for reduced motion. They
// drift only while the window is shown, active and not minimised, and are drawn at evenly spaced
// places of their way, each a shade from the last; otherwise they hold still and nothing is
// drawn. It follows the style in force and the environment; it takes no clicks and accessibility
// tools do not see it.
class MindEnvironmentBackdrop final : public QWidget
{
    Q_OBJECT

public:
    // At most this many frames a second, whatever the window's size.
    static constexpr int kFramesPerSecond = 8;

    // `motion` is the desktop's setting (the shared one when none; without any, motion is on).
    MindEnvironmentBackdrop(
        MindReadingStyleStore &store, MotionPreference *motion = nullptr, QWidget *parent = nullptr);
    ~MindEnvironmentBackdrop() override;

    // The notebook whose style it follows; none: the store's scope notebook.
    void setNotebookId(std::optional<QString> notebookId);
    MindBackdropModel model() const;
    bool reduceMotion() const;
    bool isDrifting() const;
    // Whether frames of the drift are being drawn now (false while the window is out of sight).
    bool isDrawingFrames() const;
    // The glows hold still while a pane in front scrolls, and drift on once it has rested: a
    // frame of the drift repaints the chrome standing on it, about as long again as a step.
    void holdForScroll();
    // Whether the pieces of its look are still being made after a show, one a turn: until the
    // last, a paint draws the page alone.
    bool makingPieces() const { return m_piecesInLine; }
    // Where the glows are between their two ends: 0 at rest, 1 at the far end.
    double drift() const { return m_drift; }

    // One frame of the backdrop at `size`, using and filling `cache`; only `area` of it when given.
    static void paintFrame(QPainter &painter, QSize size, const MindBackdropModel &model, double drift,
        MindBackdropCache &cache, const QRect &area = {});
    // Makes the next of the pieces a frame at `size` draws from into `cache`: each glow's mask for
    // a new size, the base for a new look and then its texture, then each tinted glow. False when
    // it holds them all.
    static bool makeNextPiece(MindBackdropCache &cache, QSize size, const MindBackdropModel &model);
    // Where a frame at `to` may differ from one at `from`, for the size and glows `cache` holds:
    // the glows' rims at both places. Their full middles and the page beyond stay as they were.
    static QRegion changedBetween(const MindBackdropCache &cache, double from, double to);
    // The places a leg is drawn at, evenly spaced, for the size and glows `cache` holds: the
    // fewest from each of which to the next neither glow changes a pixel by more than one shade,
    // over an opaque colour whose channels are at most the cache's brightest. 0 when nothing
    // drawn would move.
    static int placesPerLeg(const MindBackdropCache &cache);
    // How far the tinted `glow` may move along the row through its middle while no pixel there,
    // over such a colour, changes by more than one shade.
    static int oneShadeStep(const QImage &glow, int brightest);
    // The blurred disc of `diameter`, `blur` wide, as a coverage at full size; and tinted with
    // `color`.
    static QImage glowMask(double diameter, double blur);
    static QPixmap tinted(const QImage &mask, const QColor &color);
    // `tile`, repeated from the top left, laid over the opaque `canvas` (Format_RGB32) in soft
    // light at `opacity`, as the painter lays it within a step of the channels' rounding.
    static void softLightTiled(QImage &canvas, const QImage &tile, double opacity);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    enum class Motion { Stopped, Running, Paused };
    void restartMotion();
    // Whether the window is where the user looks at it: shown, active and not minimised.
    bool inFront() const;
    void pauseDrift();
    void resumeDrift();
    void stopDrift();
    void step();
    // Asks for the next frame where the drift reaches the next of `places` from `index`.
    void scheduleAfter(int index, int places);
    // The pieces of the frame, one a turn of the event loop, then the frame.
    void makePiecesLater();

    MindReadingStyleStore &m_store;
    QPointer<MotionPreference> m_motion;
    std::optional<QString> m_notebookId;
    QTimer *m_frame;
    QElapsedTimer m_running;
    qint64 m_phaseMs = 0;
    Motion m_state = Motion::Stopped;
    bool m_heldForScroll = false;
    QPointer<QWidget> m_watchedWindow;
    QTimer *m_scrollRest;
    // The drift drawn: between frames the glows stay where it puts them.
    double m_drift = 0;
    qint64 m_drawnMs = 0; // of m_running, when the last frame was asked for
    MindBackdropCache m_cache;
    // The first paint after a show with nothing cached draws the page alone.
    bool m_plainFrameNext = false;
    // Its pieces are being made, one a turn: until the last, a paint draws the page alone.
    bool m_piecesInLine = false;
};

} // namespace murmela
