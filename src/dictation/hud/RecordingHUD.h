#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include "dictation/hud/HUDClock.h"
#include "dictation/hud/HUDHoverMenuController.h"
#include "dictation/hud/HUDHoverPanel.h"
#include "dictation/hud/HUDLevelMeter.h"
#include "dictation/hud/HUDScreens.h"
#include "dictation/hud/RecordingHUDModel.h"
#include "dictation/hud/RecordingHUDPanel.h"
#include "dictation/session/RecordingHUD.h"

namespace murmela::hud {

// The floating recording panel's controller: turns the coordinator's calls into model and panel
// changes, meters the recorder's level into the equalizer, places the panel on the screen of the
// application being dictated into and routes clicks back to the coordinator's callbacks. The
// panel is built on first need by `makePanel`. Lives on the main thread; calls from other
// threads reach it as each operation's comment says.
class RecordingHUD final : public QObject, public murmela::RecordingHUD
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingHUD)

public:
    using PanelFactory = std::function<std::unique_ptr<RecordingHUDPanel>(RecordingHUDModel &model)>;
    using HoverPanelFactory = std::function<std::unique_ptr<HUDHoverPanel>(RecordingHUDModel &model)>;

    RecordingHUD(PanelFactory makePanel, std::shared_ptr<HUDScreens> screens, std::shared_ptr<HUDClock> clock,
        QObject *parent = nullptr);
    ~RecordingHUD() override;

    RecordingHUDModel &model() { return m_model; }
    /// Builds the quick menu's panel on its first showing; without one the menu has no panel.
    void setHoverPanelFactory(HoverPanelFactory makeHoverPanel) { m_makeHoverPanel = std::move(makeHoverPanel); }
    HUDHoverMenuController &hoverMenuController() { return *m_hoverMenuController; }
    /// Null until the quick menu first shows.
    HUDHoverPanel *hoverPanel() const { return m_hoverPanel.get(); }
    bool isHoverMenuExpanded() const { return m_isHoverMenuExpanded; }
    /// Whether the idle HUD watches the pointer to open the quick menu on hover.
    bool isHoverPolling() const { return m_isWatchingHover; }
    /// Whether the pointer poll runs: only while the pointer is near the HUD or the menu is open.
    bool isPointerPollRunning() const { return m_hoverPollTimer != nullptr; }
    const HudConfig &hudConfig() const { return m_hudConfig; }
    /// Null until the panel is first needed.
    RecordingHUDPanel *panel() const { return m_panel.get(); }
    quint64 captureVisualToken() const { return m_captureVisualToken; }
    bool usesCustomPosition() const { return m_usesCustomPosition && m_customPanelOrigin.has_value(); }

    // At once on the main thread, else posted.
    void show(const QString &engineLabel, const QString &status, bool showPolishWand,
        const std::optional<QString> &anchorBundleId, bool isHandsFree) override;
    void attachRecorder(AudioRecorder *recorder) override;
    /// attachRecorder for any level source: `currentLevel` is read while `source` lives.
    void attachLevelSource(QObject *source, std::function<float()> currentLevel);
    void returnToAnchor(bool bringToFront, bool visible, bool clearTranscribingPhase) override;
    void presentIdle() override;
    void restoreIdleIfEnabled() override;
    // At once on the main thread, else the caller waits for the main thread.
    void detachRecorder() override;
    void showTranscribingAnchor() override;
    void hideCompletely() override;
    void showHandsFree() override;
    // Always posted, also on the main thread.
    void setStatus(const QString &status) override;
    void setEngineLabel(const QString &label) override;
    void setPartialPreview(const QString &text) override;
    void showError(const QString &text, double seconds) override;
    // Posted, also on the main thread; `done` runs on the main thread once the notice is gone.
    void showPolishFixes(int count, double seconds, std::function<void()> done) override;
    void showSpokenPunctHint(const QString &text, double seconds, std::function<void()> done) override;
    void showOrchestrationHint(const QString &text, double seconds, std::function<void()> done) override;
    void showMindCapturePreview(const QString &snippet, const QString &matchedBy, const QString &notebookTitle,
        double seconds, std::function<void()> done) override;
    // On the caller's thread.
    void applyHudConfig(const HudConfig &config) override;
    void bindPolishHandlers(bool autoPolishEnabled, AutoCleanupLevel level, PolishHandlers handlers) override;
    /// Shows a polish switch and level changed elsewhere, leaving the panel as it is.
    void showPolishState(bool autoPolishEnabled, AutoCleanupLevel level);
    void setPositionHandlers(
        std::function<void(QPointF)> onPositionChanged, std::function<void()> onPositionDragged) override;
    void setLanguageMenu(const QString &microphoneName, const DictationLanguagePreferences &prefs) override;
    void setOnDictationLanguageSelect(std::function<void(const QString &code)> handler) override;
    void setCancelKeyName(const QString &name) override;
    void handlePrimaryClick();
    void handleRightClick();
    /// Opens or closes the quick menu at the idle anchor.
    void toggleHoverMenu() override;

    // Placement. Presets, nudges and the reveal are posted; the saved position applies at once.
    void applyAnchorPreset(HudAnchorPreset preset) override;
    void loadSavedPosition(std::optional<double> x, std::optional<double> y) override;
    void nudgePosition(double dx, double dy) override;
    void revealForPositioning() override;
    /// The screen of `appId`'s frontmost window; none for no id, "unknown" or this application.
    std::optional<HUDScreen> screenForAppBundle(const std::optional<QString> &appId) const;
    /// That screen, else the pointer's, else the main screen.
    std::optional<HUDScreen> screenForDictationAnchor(const std::optional<QString> &appId) const;

    bool hudEnabled() const override { return m_hudEnabled; }
    void setHudEnabled(bool enabled) override { m_hudEnabled = enabled; }

private:
    bool onMainThread() const;
    template <typename Work> void immediateOrAsync(Work work);
    template <typename Work> void immediateOrWait(Work work);
    template <typename Work> void alwaysAsync(Work work);

    void ensurePanel();
    void wireConfigObserverIfNeeded();
    void showOnMain(const QString &engineLabel, const QString &status, bool showPolishWand,
        const std::optional<QString> &anchorBundleId, bool isHandsFree);
    void attachOnMain(quint64 token, QObject *source, std::function<float()> currentLevel);
    void returnToAnchorOnMain(bool bringToFront, bool visible, bool clearTranscribingPhase);
    void showTranscribingAnchorOnMain();
    void hideCompletelyOnMain();
    void showErrorOnMain(const QString &text, double seconds);
    void showNoticeOnMain(std::function<void()> show, std::function<void()> clear, double seconds,
        std::function<void()> done, quint64 &ownGeneration);
    // Shows a notice when the HUD is on and `wanted`; otherwise `done` at once. Any thread.
    void showTimedNotice(bool wanted, double seconds, std::function<void()> done, std::function<void()> show,
        std::function<void()> clear, quint64 &ownGeneration);
    void setAnchorDefaults(const std::optional<HUDScreen> &screen);
    void shutQuickMenu(HUDHoverCloseReason reason);
    void collapseHoverMenu();

    // Quick menu panel and pointer watching.
    void installHoverMenuHandlers();
    void onHoverMenuVisibilityChanged(bool visible);
    void syncHoverTrackingState();
    void startHoverPolling();
    void pollPointerForHover();
    void onPanelPointerEnter();
    void stopHoverPolling();
    void ensureHoverPanel();
    void showHoverMenuPanel();
    void resizeHoverMenuPanelIfVisible();
    QRectF hoverPanelFrame() const;

    // Capture visuals.
    void startMetering();
    void onMeterTick();
    void startPrepMeteringIfNeeded();
    void endCaptureVisuals(const QString &reason);
    void showRecordingEqualizerChrome();
    void showSwiftUIChrome();

    // Panel.
    void performResizeToFitImmediately();
    void performResizeToFit();
    void applyPanelSize(QSizeF size);
    void bringRecordingHUDToFront(bool forceRegardless);
    void moveOrigin(QPointF origin);

    // Placement.
    std::optional<HUDScreen> mainOrFirstScreen() const;
    std::optional<HUDScreen> screenForPanel() const;
    void positionAtBottomAnchor(std::optional<double> width = std::nullopt);
    void applyBottomAnchor(QSizeF size);
    QPointF resizeOrigin(QSizeF size);
    void applyAnchorPresetOnMain(HudAnchorPreset preset);
    void applyStoredOrigin(QPointF origin, QSizeF size);
    void applyDragOrigin(QPointF origin);
    void onDragEnd();
    void savePositionForScreen(const HUDScreen &screen);
    void nudgePositionOnMain(double dx, double dy);
    void ensurePositionIsVisible();
    void highlightForPositioning(double seconds);

    PanelFactory m_makePanel;
    HoverPanelFactory m_makeHoverPanel;
    std::shared_ptr<HUDScreens> m_screens;
    std::shared_ptr<HUDClock> m_clock;

    std::unique_ptr<RecordingHUDPanel> m_panel;
    RecordingHUDModel m_model;
    std::unique_ptr<HUDTimer> m_meterTimer;
    QPointer<QObject> m_levelSource;
    std::function<float()> m_readLevel;
    HUDLevelMeter m_meter;
    quint64 m_captureVisualToken = 0;
    std::optional<HUDScreen> m_anchorScreen;
    bool m_hudEnabled = true;
    bool m_isHoverMenuExpanded = false;
    std::unique_ptr<HUDHoverMenuController> m_hoverMenuController;
    std::unique_ptr<HUDHoverPanel> m_hoverPanel;
    std::unique_ptr<HUDTimer> m_hoverPollTimer;
    bool m_isWatchingHover = false;
    bool m_lastPointerInsidePanel = false;
    std::optional<double> m_hudAnchorCenterX;
    std::optional<double> m_hudAnchorBottomY;
    std::optional<QPointF> m_lockedRecordingOrigin;
    QSizeF m_lockedRecordingSize {0, 0};
    QSizeF m_lastAppliedPanelSize {0, 0};
    bool m_usesCustomPosition = false;
    std::optional<QPointF> m_customPanelOrigin;
    std::function<void(QPointF)> m_onPositionChanged;
    std::function<void()> m_onPositionDragged;
    HudConfig m_hudConfig;
    // The anchor's horizontal place follows this preset on every screen.
    HudAnchorPreset m_anchorPreset = HudAnchorPreset::BottomCenter;
    bool m_didWireConfigObserver = false;
    std::unique_ptr<HUDTimer> m_prepMeterTimer;
    double m_prepPhase = 0;
    int m_frontKeepAliveTicks = 0;
    quint64 m_errorGeneration = 0;
    // Counted up by every dictation shown, every notice, and every notice of each kind: a
    // notice's removal touches only what no newer one has taken over.
    quint64 m_sessionGeneration = 0;
    quint64 m_noticeGeneration = 0;
    quint64 m_polishGeneration = 0;
    quint64 m_spokenPunctGeneration = 0;
    quint64 m_orchestrationGeneration = 0;
    quint64 m_previewGeneration = 0;
};

} // namespace murmela::hud
