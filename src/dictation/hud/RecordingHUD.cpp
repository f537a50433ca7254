/*
 * Drives one floating panel and its quick menu through the idle anchor, a recording, a
 * transcription, timed notices and hiding. Public calls hop to the thread the object lives on,
 * then an OnMain method changes the model, picks the chrome, fits the panel to its content and
 * places it. Two kinds of counter keep late work harmless: generations stop an old timer from
 * closing newer content, and the capture token rejects a level source that arrives after its
 * recording ended. Placement runs either from an anchor (centre x and bottom y) or from a custom
 * origin left by a drag, nudge, saved position or preset.
 */
#include "dictation/hud/RecordingHUD.h"

#include <algorithm>
#include <cmath>

#include <QThread>

#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/hud/HUDPanelLayout.h"
#include "dictation/hud/HUDTexts.h"
#include "dictation/hud/HUDPlacement.h"
#include "foundation/WindowFrameStore.h"

namespace murmela::hud {

namespace {

using DisplayMode = RecordingHUDModel::DisplayMode;
using Phase = RecordingHUDModel::Phase;

constexpr double kLiveMeterInterval = 1.0 / 45;
constexpr double kPrepMeterInterval = 1.0 / 30;
// Counted in live meter ticks: at 45 ticks a second, 90 ticks make the panel rise again about
// every two seconds.
constexpr int kKeepAliveTicks = 90;
constexpr double kAnchorWidth = 76;
// Floor for the opacity of a visible anchor or error toast: a configured 0.5 is shown as 0.92, a
// configured 1.0 stays 1.0. An anchor asked for as not visible bypasses it and gets 0.
constexpr double kMinAnchorOpacity = 0.92;
constexpr QPointF kParkedOrigin {-10000, -10000};
constexpr double kNudgeHighlightSeconds = 0.8;
constexpr double kRevealHighlightSeconds = 2.5;
constexpr double kHoverPollInterval = 0.08;

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Cuts towards zero instead of rounding, so 12.9 gives "12" and -3.7 gives "-3". Used for log
// lines only; placement keeps the full values.
QString whole(double value)
{
    return QString::number(qint64(std::trunc(value)));
}

void log(const QString &line)
{
    MurmelaLog::info(line);
}

QString frameText(const QRectF &frame)
{
    return whole(frame.width()) + QStringLiteral("x") + whole(frame.height()) + QStringLiteral(" @ ") + whole(frame.x())
        + QStringLiteral(",") + whole(frame.y());
}

} // namespace

RecordingHUD::RecordingHUD(
    PanelFactory makePanel, std::shared_ptr<HUDScreens> screens, std::shared_ptr<HUDClock> clock, QObject *parent)
    : QObject(parent)
    , m_makePanel(std::move(makePanel))
    , m_screens(std::move(screens))
    , m_clock(std::move(clock))
    , m_hoverMenuController(std::make_unique<HUDHoverMenuController>(m_clock))
{
    installHoverMenuHandlers();
}

RecordingHUD::~RecordingHUD() = default;

// The reference is the thread this object lives on, because that is where queued calls to it are
// run.
bool RecordingHUD::onMainThread() const
{
    return QThread::currentThread() == thread();
}

// On the owning thread the work is finished when the call returns; from any other thread it is
// merely queued. Work passed here must therefore own what it uses, since the caller's locals may
// be gone when it runs.
template <typename Work> void RecordingHUD::immediateOrAsync(Work work)
{
    if (onMainThread())
        work();
    else
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// The branch is needed: a blocking queued call made from the owning thread would wait for itself
// forever. For the same reason a caller on another thread must not hold anything the owning thread
// is waiting for.
template <typename Work> void RecordingHUD::immediateOrWait(Work work)
{
    if (onMainThread())
        work();
    else
        QMetaObject::invokeMethod(this, std::move(work), Qt::BlockingQueuedConnection);
}

// Queues even when already on the owning thread, so the work runs after the current event has been
// handled. An immediate call made later in that same event overtakes it: after setStatus and then
// showTranscribingAnchor, the anchor is shown first.
template <typename Work> void RecordingHUD::alwaysAsync(Work work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// ---- Coordinator operations ----

void RecordingHUD::show(const QString &engineLabel, const QString &status, bool showPolishWand,
    const std::optional<QString> &anchorBundleId, bool isHandsFree)
{
    immediateOrAsync([this, engineLabel, status, showPolishWand, anchorBundleId, isHandsFree] {
        showOnMain(engineLabel, status, showPolishWand, anchorBundleId, isHandsFree);
    });
}

void RecordingHUD::showOnMain(const QString &engineLabel, const QString &status, bool showPolishWand,
    const std::optional<QString> &anchorBundleId, bool isHandsFree)
{
    if (!m_hudEnabled)
        return;
    // The session number tells timers of earlier notices and errors that a dictation now owns the
    // panel. The capture token makes attach requests issued for an earlier recording fail their
    // check in attachOnMain.
    ++m_sessionGeneration;
    ++m_captureVisualToken;
    ensurePanel();
    m_anchorScreen = screenForDictationAnchor(anchorBundleId);
    if (!m_usesCustomPosition)
        setAnchorDefaults(m_anchorScreen);
    m_panel->setLevel(HUDWindowLevel::ScreenSaver, false);
    // Without dropping the lock, a capsule of the same size as before would go back to the
    // previous recording's origin, even if the dictation is now on another screen.
    m_lockedRecordingOrigin.reset();
    m_lockedRecordingSize = {0, 0};
    shutQuickMenu(HUDHoverCloseReason::RecordingStarted);
    stopHoverPolling();
    m_panel->setFullPanelHits(true);
    m_isHoverMenuExpanded = false;
    m_panel->setHoverMenuExpanded(false);

    m_model.displayMode = DisplayMode::Active;
    m_model.isPreparingCapture = true;
    m_model.isLiveCapture = false;
    m_model.isHandsFree = isHandsFree;
    m_model.configurePolish(m_model.autoPolishEnabled, m_model.autoCleanupLevel, showPolishWand);
    m_model.resetForRecording(engineLabel, status);
    // Must follow the two capture flags set above, since it starts no timer unless the model is
    // preparing and not yet live.
    startPrepMeteringIfNeeded();

    // Comes before the resize because applyPanelSize passes the new pill frame on only when the
    // equalizer is already visible.
    showRecordingEqualizerChrome();
    performResizeToFit();
    m_panel->setOpacity(1);
    bringRecordingHUDToFront(true);
    log(QStringLiteral("HUD recording shown (") + frameText(m_panel->frame()) + QStringLiteral(") token=")
        + QString::number(m_captureVisualToken));
    log(QStringLiteral("HUD equalizer ready"));
}

void RecordingHUD::showHandsFree()
{
    immediateOrAsync([this] {
        // A recording not shown yet takes the flag from `show`.
        if (!m_hudEnabled || m_model.displayMode != DisplayMode::Active || m_model.phase != Phase::Listening)
            return;
        m_model.isHandsFree = true;
        // The click overlay of hands-free listening.
        performResizeToFit();
        log(QStringLiteral("HUD recording turned hands-free"));
    });
}

void RecordingHUD::setStatus(const QString &status)
{
    alwaysAsync([this, status] { m_model.setTranscribing(status); });
}

void RecordingHUD::setEngineLabel(const QString &label)
{
    alwaysAsync([this, label] { m_model.engineLabel = label; });
}

void RecordingHUD::setPartialPreview(const QString &text)
{
    // A blank partial result is dropped here, so the words already shown stay instead of being
    // wiped.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    alwaysAsync([this, trimmed] {
        // While the microphone records, the words heard so far show above the pill: moving to the
        // preview phase would take the capture pill away and draw nothing in its place.
        const bool capturing = m_model.displayMode == DisplayMode::Active && m_model.phase == Phase::Listening
            && (m_model.isLiveCapture || m_model.isPreparingCapture);
        if (!capturing)
            m_model.phase = Phase::Preview;
        m_model.previewText = trimmed;
    });
}

void RecordingHUD::showError(const QString &text, double seconds)
{
    alwaysAsync([this, text, seconds] { showErrorOnMain(text, seconds); });
}

void RecordingHUD::showErrorOnMain(const QString &text, double seconds)
{
    if (!m_hudEnabled)
        return;
    ensurePanel();
    m_model.showError(text);
    m_model.displayMode = DisplayMode::Active;
    showSwiftUIChrome();
    performResizeToFit();
    m_panel->setOpacity(std::max(m_hudConfig.opacity, kMinAnchorOpacity));
    m_panel->orderFront(true);
    // The timer compares these copies with the members when it fires. With two errors of 3 seconds
    // at 0 s and 2 s, the first timer fires at 3 s holding error number 1 while the member is 2,
    // so it leaves toast and panel alone; the second clears the toast at 5 s.
    const quint64 generation = ++m_errorGeneration;
    const quint64 notice = ++m_noticeGeneration;
    const quint64 session = m_sessionGeneration;
    m_clock->after(seconds, this, [this, generation, notice, session] {
        // Only this toast is taken away: a newer toast keeps its own time.
        if (generation == m_errorGeneration && m_model.showErrorToast) {
            m_model.showErrorToast = false;
            m_model.errorMessage = QString();
        }
        // A dictation started since (or a newer notice) owns the panel now.
        if (session != m_sessionGeneration || notice != m_noticeGeneration)
            return;
        if (m_model.displayMode == DisplayMode::Active && !HUDPanelLayout::isCapturePill(m_model))
            returnToAnchorOnMain(false, true, false);
    });
}

// Common path of the notices that fill one model field. With nothing to show, `done` runs at once
// on the calling thread; otherwise it runs after the notice's time on the owning thread.
// `ownGeneration` is kept by reference until the timer fires, so it must be a member of this
// object and not a local.
void RecordingHUD::showTimedNotice(bool wanted, double seconds, std::function<void()> done, std::function<void()> show,
    std::function<void()> clear, quint64 &ownGeneration)
{
    if (!m_hudEnabled || !wanted) {
        if (done)
            done();
        return;
    }
    alwaysAsync([this, seconds, done = std::move(done), show = std::move(show), clear = std::move(clear),
                    &ownGeneration]() mutable {
        showNoticeOnMain(std::move(show), std::move(clear), seconds, std::move(done), ownGeneration);
    });
}

void RecordingHUD::showPolishFixes(int count, double seconds, std::function<void()> done)
{
    // A count of zero or less shows nothing and completes at once.
    showTimedNotice(
        count > 0, seconds, std::move(done), [this, count] { m_model.setPolishFixes(count); },
        [this] { m_model.polishFixCount = std::nullopt; }, m_polishGeneration);
}

void RecordingHUD::showSpokenPunctHint(const QString &text, double seconds, std::function<void()> done)
{
    showTimedNotice(
        !text.isEmpty(), seconds, std::move(done), [this, text] { m_model.setSpokenPunctHint(text); },
        [this] { m_model.spokenPunctHint = std::nullopt; }, m_spokenPunctGeneration);
}

void RecordingHUD::showOrchestrationHint(const QString &text, double seconds, std::function<void()> done)
{
    showTimedNotice(
        !text.isEmpty(), seconds, std::move(done), [this, text] { m_model.setOrchestrationHint(text); },
        [this] { m_model.orchestrationHint = std::nullopt; }, m_orchestrationGeneration);
}

void RecordingHUD::showMindCapturePreview(const QString &snippet, const QString &matchedBy,
    const QString &notebookTitle, double seconds, std::function<void()> done)
{
    if (!m_hudEnabled) {
        if (done)
            done();
        return;
    }
    alwaysAsync([this, snippet, matchedBy, notebookTitle, seconds, done = std::move(done)]() mutable {
        // The notebook's title goes first when there is one, then what matched; without a title
        // the only argument is what matched. A snippet goes on a line of its own below the label,
        // and an empty one adds no blank line.
        const QString label = notebookTitle.isEmpty()
            ? formattedText(QStringLiteral("mind.capture.previewLabel"), {matchedBy})
            : formattedText(QStringLiteral("mind.capture.previewLabelNotebook"), {notebookTitle, matchedBy});
        const QString text = snippet.isEmpty() ? label : label + QStringLiteral("\n") + snippet;
        showNoticeOnMain(
            [this, text] {
                m_model.phase = Phase::Preview;
                m_model.previewText = text;
            },
            [this, text] {
                // A dictation's live preview may have taken the field over since.
                if (m_model.previewText.get() == text)
                    m_model.previewText = QString();
            },
            seconds, std::move(done), m_previewGeneration);
    });
}

// Shows a notice, then undoes it after `seconds` as far as nothing newer has taken over. `show`
// has to run before the resize, because the panel's size is worked out from the model it changes.
void RecordingHUD::showNoticeOnMain(std::function<void()> show, std::function<void()> clear, double seconds,
    std::function<void()> done, quint64 &ownGeneration)
{
    // Enabled when asked but switched off before the main thread got here: still nothing shown.
    if (!m_hudEnabled) {
        if (done)
            done();
        return;
    }
    ensurePanel();
    m_model.displayMode = DisplayMode::Active;
    show();
    performResizeToFitImmediately();
    positionAtBottomAnchor();
    if (m_panel)
        m_panel->orderFront(true);
    // Three separate counts, because kinds of notice can overlap. If a polish notice is followed a
    // second later by a punctuation hint, the polish timer still clears its own field (1 equals 1)
    // but leaves phase and panel alone, as the shared notice number has moved from 1 to 2.
    const quint64 own = ++ownGeneration;
    const quint64 notice = ++m_noticeGeneration;
    const quint64 session = m_sessionGeneration;
    m_clock->after(seconds, this, [this, own, notice, session, &ownGeneration, clear, done] {
        // Clears its own field unless a newer notice of its kind rewrote it, and leaves the
        // phase to a newer notice or dictation.
        if (own == ownGeneration)
            clear();
        if (notice == m_noticeGeneration && session == m_sessionGeneration) {
            m_model.phase = Phase::Listening;
            // With no dictation since, the panel goes back to the idle anchor (its menu and
            // clicks are the idle ones again) unless it carries a recording's capsule.
            if (m_model.displayMode == DisplayMode::Active && !HUDPanelLayout::isCapturePill(m_model))
                returnToAnchorOnMain(false, true, false);
        }
        // Runs even when a newer notice or a dictation took over, so a caller waiting for the end
        // of its notice is not left waiting.
        if (done)
            done();
    });
}

void RecordingHUD::showTranscribingAnchor()
{
    // A caller on another thread gets control back only once the meters are stopped and the anchor
    // is up.
    immediateOrWait([this] { showTranscribingAnchorOnMain(); });
}

void RecordingHUD::showTranscribingAnchorOnMain()
{
    if (!m_hudEnabled)
        return;
    // Goes first because it also releases the locked recording origin and stops both meters, which
    // would otherwise still be writing levels while the anchor is laid out.
    endCaptureVisuals(QStringLiteral("transcribing"));
    ensurePanel();
    m_panel->setLevel(HUDWindowLevel::Floating, true);
    // Idle mode combined with the Transcribing phase is what marks this state. Clicks are handled
    // as on the idle anchor, and returnToAnchorOnMain keeps the phase unless told to clear it.
    m_model.displayMode = DisplayMode::Idle;
    m_model.phase = Phase::Transcribing;
    m_model.isHandsFree = false;
    showSwiftUIChrome();
    performResizeToFit();
    positionAtBottomAnchor(kAnchorWidth);
    ensurePositionIsVisible();
    m_panel->setOpacity(std::max(m_hudConfig.opacity, kMinAnchorOpacity));
    m_panel->orderFront(false);
    log(QStringLiteral("HUD transcribing anchor (equalizer off)"));
}

void RecordingHUD::returnToAnchor(bool bringToFront, bool visible, bool clearTranscribingPhase)
{
    immediateOrAsync([this, bringToFront, visible, clearTranscribingPhase] {
        returnToAnchorOnMain(bringToFront, visible, clearTranscribingPhase);
    });
}

// Ends whatever the panel was showing and lays out the idle anchor. With `visible` false the
// layout is still done, but at opacity 0 and without ordering the panel to the front, so
// `bringToFront` then has no effect.
void RecordingHUD::returnToAnchorOnMain(bool bringToFront, bool visible, bool clearTranscribingPhase)
{
    if (!m_hudEnabled)
        return;
    endCaptureVisuals(QStringLiteral("anchor"));
    ensurePanel();
    // With no application given, the pointer's screen is tried and then the main one, so the
    // anchor can move to another screen between dictations. A custom position skips the anchor
    // defaults that follow.
    m_anchorScreen = screenForDictationAnchor(std::nullopt);
    if (!m_usesCustomPosition)
        setAnchorDefaults(m_anchorScreen);
    m_panel->setLevel(HUDWindowLevel::Floating, true);
    m_model.displayMode = DisplayMode::Idle;
    // A transcription still running keeps its phase when the anchor is shown again; any other
    // phase falls back to Listening.
    if (m_model.phase != Phase::Transcribing || clearTranscribingPhase)
        m_model.phase = Phase::Listening;
    log(QStringLiteral("HUD anchor shown (front=") + flag(bringToFront) + QStringLiteral(", visible=") + flag(visible)
        + QStringLiteral(")"));
    m_model.isPolishPopoverPresented = false;
    m_model.isClipboardPopoverPresented = false;
    m_model.isHandsFree = false;
    shutQuickMenu(HUDHoverCloseReason::ModeChange);
    m_panel->setHoverMenuExpanded(false);

    showSwiftUIChrome();
    performResizeToFit();
    positionAtBottomAnchor(kAnchorWidth);
    ensurePositionIsVisible();
    m_panel->setOpacity(visible ? std::max(m_hudConfig.opacity, kMinAnchorOpacity) : 0.0);
    if (visible)
        m_panel->orderFront(bringToFront);
    const QRectF frame = m_panel->frame();
    log(QStringLiteral("HUD anchor @ ") + whole(frame.x()) + QStringLiteral(",") + whole(frame.y())
        + QStringLiteral(" size ") + whole(frame.width()) + QStringLiteral("x") + whole(frame.height())
        + QStringLiteral(" hover=") + flag(m_hudConfig.showMenuOnHover));
    // Left until last because it reads the display mode, and its first poll also reads the panel's
    // frame and opacity. A panel at opacity 0 never counts as hovered.
    syncHoverTrackingState();
}

void RecordingHUD::presentIdle()
{
    // The last argument keeps the phase of a transcription that is still running.
    returnToAnchor(true, true, false);
}

void RecordingHUD::restoreIdleIfEnabled()
{
    returnToAnchor(true, true, false);
}

void RecordingHUD::hideCompletely()
{
    // Waits, so a caller on another thread can rely on the panel being gone when this returns.
    immediateOrWait([this] { hideCompletelyOnMain(); });
}

// Unlike the methods that show something, this does not test m_hudEnabled, so a HUD that has just
// been switched off can still be taken down.
void RecordingHUD::hideCompletelyOnMain()
{
    endCaptureVisuals(QStringLiteral("hide"));
    stopHoverPolling();
    if (m_hoverPanel)
        m_hoverPanel->orderOut();
    m_model.isPolishPopoverPresented = false;
    m_model.isClipboardPopoverPresented = false;
    m_model.isHandsFree = false;
    m_model.displayMode = DisplayMode::Hidden;
    m_anchorScreen.reset();
    // The model is already marked Hidden at this point, so the state is right even if no panel was
    // ever built.
    if (!m_panel)
        return;
    m_panel->setHostingVisible(false);
    m_panel->setOpacity(0);
    m_panel->orderOut();
    // The size is kept and only the origin is parked. Showing the panel again computes a fresh
    // origin, as the locked one was dropped by endCaptureVisuals.
    m_panel->setFrame(QRectF(kParkedOrigin, m_panel->frame().size()));
}

void RecordingHUD::applyHudConfig(const HudConfig &config)
{
    m_hudConfig = config;
    // Only remembered here. It takes effect the next time setAnchorDefaults runs; the anchor
    // values already in force are not recomputed by this line.
    m_anchorPreset = config.anchorPreset;
    m_model.applyHudPreferences(config);
    if (m_panel) {
        if (m_panel->isEqualizerVisible())
            m_panel->updateEqualizer(
                HUDPanelLayout::pillFrame(m_panel->frame().size(), config.equalizerMode), config.equalizerMode);
        // The record's opacity as stored; the idle anchor raises it to its minimum when shown.
        m_panel->setOpacity(config.opacity);
    }
    // A hidden panel is skipped because fitting it would also compute an origin and bring it back
    // from its parked place.
    if (m_model.displayMode != DisplayMode::Hidden)
        performResizeToFitImmediately();
    if (m_hoverPanel)
        m_hoverPanel->setOpacity(config.opacity);
    resizeHoverMenuPanelIfVisible();
    if (onMainThread())
        syncHoverTrackingState();
}

void RecordingHUD::bindPolishHandlers(bool autoPolishEnabled, AutoCleanupLevel level, PolishHandlers handlers)
{
    m_model.autoPolishEnabled = autoPolishEnabled;
    m_model.autoCleanupLevel = level;
    // The wrappers below end up stored in the model, so they hold a guarded pointer: if the HUD
    // has been destroyed, the model write is skipped and the caller's callback still runs.
    QPointer<RecordingHUD> self(this);
    // The model's copy first, so that the popover shows the new value whatever the callback does.
    handlers.onAutoPolishChange = [self, callback = std::move(handlers.onAutoPolishChange)](bool value) {
        if (self)
            self->m_model.autoPolishEnabled = value;
        if (callback)
            callback(value);
    };
    // The caller's function is moved into the capture before the field is overwritten, so the
    // wrapper calls that function and not itself.
    handlers.onCleanupLevelChange
        = [self, callback = std::move(handlers.onCleanupLevelChange)](AutoCleanupLevel value) {
              if (self)
                  self->m_model.autoCleanupLevel = value;
              if (callback)
                  callback(value);
          };
    m_model.actions = std::move(handlers);
}

void RecordingHUD::showPolishState(bool autoPolishEnabled, AutoCleanupLevel level)
{
    // Writes the model directly and calls no handler, so a change made elsewhere is shown without
    // being reported back to where it came from.
    immediateOrAsync([this, autoPolishEnabled, level] {
        m_model.autoPolishEnabled = autoPolishEnabled;
        m_model.autoCleanupLevel = level;
    });
}

void RecordingHUD::setPositionHandlers(
    std::function<void(QPointF)> onPositionChanged, std::function<void()> onPositionDragged)
{
    // Both are called by savePositionForScreen, after a drag as well as after a nudge. Either may
    // be empty.
    m_onPositionChanged = std::move(onPositionChanged);
    m_onPositionDragged = std::move(onPositionDragged);
}

// The order of the tests decides: listening in Active mode finishes the recording, and only then
// does the idle or transcribing case start one or open the menu. An Active notice in the Preview
// phase matches neither, so a click on it does nothing.
void RecordingHUD::handlePrimaryClick()
{
    const DisplayMode mode = m_model.displayMode;
    const Phase phase = m_model.phase;
    if (mode == DisplayMode::Active && phase == Phase::Listening) {
        log(QStringLiteral("HUD click → finish active recording"));
        if (m_model.actions.onFinishRecording)
            m_model.actions.onFinishRecording();
        return;
    }
    if (mode == DisplayMode::Idle || phase == Phase::Transcribing) {
        // The microphone action wins over the menu activation: with StartDictation set, a left
        // click starts a dictation even if the menu is configured for left clicks. With any other
        // action, the menu opens for LeftClick and the remaining activations still start a
        // dictation.
        if (m_model.micClickAction == HudMicClickAction::StartDictation) {
            log(QStringLiteral("HUD click → start dictation"));
        } else if (m_model.menuActivation == HudMenuActivation::LeftClick) {
            log(QStringLiteral("HUD click → toggle quick menu"));
            toggleHoverMenu();
            return;
        } else {
            log(QStringLiteral("HUD click → start dictation (menu activation: ") + toRaw(m_model.menuActivation.get())
                + QStringLiteral(")"));
        }
        if (m_model.actions.onStartDictation)
            m_model.actions.onStartDictation();
        return;
    }
    if (m_isHoverMenuExpanded)
        log(QStringLiteral("HUD click ignored — hover menu open"));
}

void RecordingHUD::handleRightClick()
{
    if (m_model.displayMode == DisplayMode::Hidden)
        return;
    // During a recording (or a notice) a left click finishes; the right click opens the quick
    // menu, whatever the idle anchor's activation.
    if (m_model.displayMode == DisplayMode::Active || m_model.menuActivation == HudMenuActivation::RightClick)
        toggleHoverMenu();
    else
        log(QStringLiteral("HUD right-click ignored (menu activation: ") + toRaw(m_model.menuActivation.get())
            + QStringLiteral(")"));
}

void RecordingHUD::setLanguageMenu(const QString &microphoneName, const DictationLanguagePreferences &prefs)
{
    m_model.microphoneDeviceName = microphoneName;
    m_model.dictationLanguagePrefs = prefs;
}

void RecordingHUD::setCancelKeyName(const QString &name)
{
    // Each write redraws the model's views; the name rarely changes.
    if (m_model.cancelKeyName.get() != name)
        m_model.cancelKeyName = name;
}

void RecordingHUD::setOnDictationLanguageSelect(std::function<void(const QString &code)> handler)
{
    // Turns the typed language back into its raw code for the handler. An empty handler is
    // accepted and selections are then ignored by this wrapper.
    m_model.onDictationLanguageSelect = [handler = std::move(handler)](DictationLanguage language) {
        if (handler)
            handler(toRaw(language));
    };
}

void RecordingHUD::toggleHoverMenu()
{
    immediateOrAsync([this] {
        // Idle it offers the actions; over a recording or a transcription it shows that one's
        // state and controls. A hidden HUD has nothing to open it over.
        if (!m_hudEnabled || m_model.displayMode == DisplayMode::Hidden)
            return;
        // The model flips first and its flag is read afterwards, so true below means the menu has
        // just been opened. Closing has more to do: the window goes at once and the controller is
        // told that the user dismissed it.
        m_model.toggleHoverMenu();
        if (m_model.isHoverMenuUserTriggered) {
            if (m_panel)
                m_panel->orderFront(true);
        } else {
            collapseHoverMenu();
            m_hoverMenuController->forceClose(HUDHoverCloseReason::UserDismiss);
        }
        log(QStringLiteral("HUD quick menu toggled (")
            + (m_model.isHoverMenuUserTriggered ? QStringLiteral("open") : QStringLiteral("closed"))
            + QStringLiteral(")"));
    });
}

// ---- Building the panel ----

void RecordingHUD::wireConfigObserverIfNeeded()
{
    // ensurePanel comes through here on each call; without the flag every show would add another
    // observer and each configuration change would be applied several times.
    if (m_didWireConfigObserver)
        return;
    m_didWireConfigObserver = true;
    NotificationCenter::shared().observe(kHudConfigChangedNotification, this, [this](const QVariantMap &userInfo) {
        // Only a value stored as exactly HudConfig is accepted. A missing entry or a type that
        // merely converts to it is ignored, and the current configuration stays.
        const QVariant value = userInfo.value(kHudConfigUserInfoKey);
        if (value.canConvert<HudConfig>() && value.metaType() == QMetaType::fromType<HudConfig>())
            applyHudConfig(value.value<HudConfig>());
    });
}

// Builds the panel on first need and may be called again at no cost. If there is no factory, or it
// returns nothing, m_panel stays null and the next call tries again.
void RecordingHUD::ensurePanel()
{
    wireConfigObserverIfNeeded();
    if (m_panel || !m_makePanel)
        return;
    m_panel = m_makePanel(m_model);
    if (!m_panel)
        return;
    // The panel keeps these callbacks, so they look the HUD up through a guarded pointer and do
    // nothing once it has been destroyed.
    QPointer<RecordingHUD> self(this);
    m_panel->onClick = [self] {
        if (self)
            self->handlePrimaryClick();
    };
    m_panel->onRightClick = [self] {
        if (self)
            self->handleRightClick();
    };
    m_panel->onDragMove = [self](QPointF origin) {
        if (self)
            self->applyDragOrigin(origin);
    };
    m_panel->onDragEnd = [self] {
        if (self)
            self->onDragEnd();
    };
    m_panel->onPointerEnter = [self] {
        if (self)
            self->onPanelPointerEnter();
    };
}

void RecordingHUD::shutQuickMenu(HUDHoverCloseReason reason)
{
    // The window disappears first, without waiting for the controller, which is then told the
    // reason for closing.
    collapseHoverMenu();
    m_hoverMenuController->forceClose(reason);
}

// Takes down the window and the expanded flag only. Neither the model nor the hover controller is
// told, so use shutQuickMenu, or call forceClose as well, where the controller has to know that
// the menu has ended.
void RecordingHUD::collapseHoverMenu()
{
    if (m_hoverPanel)
        m_hoverPanel->orderOut();
    m_isHoverMenuExpanded = false;
    if (m_panel)
        m_panel->setHoverMenuExpanded(false);
}

// ---- Quick menu panel ----

void RecordingHUD::installHoverMenuHandlers()
{
    // The controller is owned by this object, which is why its callbacks can capture `this`
    // directly; the model's callback below uses a guarded pointer instead.
    HUDHoverMenuController &controller = *m_hoverMenuController;
    controller.model = &m_model;
    controller.onExpandedChange = [this](bool expanded) {
        m_isHoverMenuExpanded = expanded;
        if (m_panel)
            m_panel->setHoverMenuExpanded(expanded);
    };
    controller.panelFrame = [this] {
        if (!m_panel)
            return QRectF();
        // The menu's frame is joined in so that the gap between the two windows counts as inside.
        // A pill at (100, 500) sized 76x30 and a menu at (60, 400) sized 160x90 give (60, 400)
        // sized 160x130, which covers the ten points between them.
        QRectF joined = m_panel->frame();
        if (m_hoverPanel && m_hoverPanel->isVisible())
            joined = joined.united(m_hoverPanel->frame());
        return joined;
    };
    controller.pointerLocation = [this] { return m_screens->pointerLocation(); };
    QPointer<RecordingHUD> self(this);
    m_model.onHoverMenuVisibilityChange = [self](bool visible) {
        if (!self)
            return;
        // Queued so that the change is handled after the code that caused it has returned.
        // Otherwise windows would be shown and resized in the middle of the model's own update.
        QMetaObject::invokeMethod(
            self.data(),
            [self, visible] {
                if (self)
                    self->onHoverMenuVisibilityChanged(visible);
            },
            Qt::QueuedConnection);
    };
}

void RecordingHUD::onHoverMenuVisibilityChanged(bool visible)
{
    log(visible ? QStringLiteral("HUD hover menu open") : QStringLiteral("HUD hover menu closed"));
    // Recorded even for a hidden HUD, although the method then returns without opening a window.
    // The poll decision and the click overlay both read this flag, so it has to be current before
    // either is worked out.
    m_isHoverMenuExpanded = visible;
    if (m_panel)
        m_panel->setHoverMenuExpanded(visible);
    syncHoverTrackingState();
    if (m_model.displayMode == DisplayMode::Hidden)
        return;
    if (visible)
        showHoverMenuPanel();
    else if (m_hoverPanel)
        m_hoverPanel->orderOut();
    // The panel's click overlay depends on whether the menu is expanded, so it is refitted after
    // opening and after closing.
    performResizeToFit();
}

// Brings pointer watching in line with the present mode: it runs only for the idle anchor with the
// hover menu switched on, and any other state stops it. Call it after changing the mode or that
// setting.
void RecordingHUD::syncHoverTrackingState()
{
    if (!m_panel)
        return;
    const bool capture = HUDPanelLayout::isCapturePill(m_model);
    m_panel->setFullPanelHits(capture);
    if (!capture && m_model.displayMode == DisplayMode::Idle && m_hudConfig.showMenuOnHover) {
        // Watching keeps its last answer: starting again would report the pointer again.
        if (!m_isWatchingHover)
            startHoverPolling();
        else if (!m_hoverPollTimer)
            pollPointerForHover();
    } else {
        stopHoverPolling();
    }
}

void RecordingHUD::startHoverPolling()
{
    // Also resets the last answer to "outside", so a pointer that already rests on the panel is
    // reported as entering by the poll below.
    stopHoverPolling();
    if (!m_hudConfig.showMenuOnHover || m_model.displayMode != DisplayMode::Idle)
        return;
    m_isWatchingHover = true;
    pollPointerForHover();
}

// Does one pointer check and then decides whether the repeating timer is needed. The controller
// hears only of changes between inside and outside. Where the pointer cannot be known, `inside`
// stays false and nothing is reported.
void RecordingHUD::pollPointerForHover()
{
    if (!m_isWatchingHover)
        return;
    bool inside = false;
    if (m_hudConfig.showMenuOnHover && m_model.displayMode == DisplayMode::Idle && m_panel
        && m_panel->opacity() > 0.01) {
        if (const std::optional<QPointF> pointer = m_screens->pointerLocation()) {
            inside = HUDHoverPanelLayout::hudZone(m_panel->frame()).contains(*pointer);
            // The menu's own zone is tested only while its window is visible, so the pointer can
            // move from the pill onto the menu without counting as having left.
            if (!inside && m_hoverPanel && m_hoverPanel->isVisible())
                inside = HUDHoverPanelLayout::panelZone(m_hoverPanel->frame()).contains(*pointer);
            if (inside != m_lastPointerInsidePanel) {
                m_lastPointerInsidePanel = inside;
                m_hoverMenuController->handlePointerHover(inside, m_hudConfig);
            }
        }
    }
    // Qt has no global pointer-motion events, and each poll is a round trip to the display
    // server: it runs only while the pointer is near or the menu is open, so that an idle HUD
    // sleeps; entering the panel starts it again.
    const bool keepPolling = inside || m_isHoverMenuExpanded;
    // At 0.08 seconds the timer makes about twelve checks a second. The test for an existing timer
    // keeps each tick from replacing the timer that is running it.
    if (keepPolling && !m_hoverPollTimer) {
        m_hoverPollTimer = m_clock->repeating(kHoverPollInterval, [this] { pollPointerForHover(); });
    } else if (!keepPolling && m_hoverPollTimer) {
        // Not from inside the timer's own tick.
        m_clock->after(0, this, [this] {
            // Tested again because the pointer may have come back, or the menu opened, between the
            // poll and this deferred call.
            if (!m_lastPointerInsidePanel && !m_isHoverMenuExpanded)
                m_hoverPollTimer.reset();
        });
    }
}

void RecordingHUD::onPanelPointerEnter()
{
    // Wakes a watch that has gone to sleep. While the timer runs the next tick notices the pointer
    // anyway, and when watching is off the entry is ignored.
    if (m_isWatchingHover && !m_hoverPollTimer)
        pollPointerForHover();
}

void RecordingHUD::stopHoverPolling()
{
    // The three are reset together: a last answer left at "inside" would make the next watch miss
    // the pointer's entry.
    m_hoverPollTimer.reset();
    m_isWatchingHover = false;
    m_lastPointerInsidePanel = false;
}

// Prefers the size measured from the menu's content. If that is empty or there is no menu panel,
// the width is estimated from the number of enabled actions. Needs m_panel; both callers check it
// first.
QRectF RecordingHUD::hoverPanelFrame() const
{
    if (m_hoverPanel) {
        const QSizeF fitting = m_hoverPanel->fittingSize();
        if (!fitting.isEmpty())
            return HUDHoverPanelLayout::frameAbove(m_panel->frame(), fitting.width(), fitting.height());
    }
    const double width = HUDHoverPanelLayout::width(m_hudConfig.quickMenuActions.enabledCount());
    return HUDHoverPanelLayout::frameAbove(m_panel->frame(), width);
}

void RecordingHUD::ensureHoverPanel()
{
    // Built on first use only, so a HUD whose menu is never opened creates no second window.
    if (m_hoverPanel || !m_makeHoverPanel)
        return;
    m_hoverPanel = m_makeHoverPanel(m_model);
    if (m_hoverPanel)
        m_hoverPanel->setOpacity(m_hudConfig.opacity);
}

void RecordingHUD::showHoverMenuPanel()
{
    if (m_model.displayMode == DisplayMode::Hidden)
        return;
    ensurePanel();
    ensureHoverPanel();
    if (!m_panel || !m_hoverPanel)
        return;
    const QRectF frame = hoverPanelFrame();
    // The frame is set before the window is ordered to the front, so the menu does not appear at
    // its previous place first.
    m_hoverPanel->setFrame(frame);
    m_hoverPanel->setOpacity(m_hudConfig.opacity);
    m_hoverPanel->orderFront();
    log(QStringLiteral("HUD hover panel @ ") + whole(frame.x()) + QStringLiteral(",") + whole(frame.y())
        + QStringLiteral(" size ") + whole(frame.width()) + QStringLiteral("x") + whole(frame.height()));
}

void RecordingHUD::resizeHoverMenuPanelIfVisible()
{
    if (m_isHoverMenuExpanded && m_panel && m_hoverPanel)
        m_hoverPanel->setFrame(hoverPanelFrame());
}

void RecordingHUD::setAnchorDefaults(const std::optional<HUDScreen> &screen)
{
    // Cleared first so that without a screen both stay unset. positionAtBottomAnchor and
    // resizeOrigin take unset values as a sign to ask again once they have a screen.
    m_hudAnchorCenterX.reset();
    m_hudAnchorBottomY.reset();
    if (!screen)
        return;
    // The anchor of the preset in force, on whichever screen the HUD now anchors to: a left or
    // right preset is kept when the HUD follows the dictation to another screen.
    const HUDPlacement::PresetPlacement placement = HUDPlacement::presetPlacement(m_anchorPreset, screen->visible);
    // Each coordinate falls back on its own, so a preset that gives only one of them still gets
    // the default for the other.
    m_hudAnchorCenterX = placement.anchorCenterX.value_or(HUDPlacement::defaultAnchorCenterX(screen->visible));
    m_hudAnchorBottomY = placement.anchorBottomY.value_or(HUDPlacement::defaultAnchorBottomY(screen->visible));
}

// ---- Capture visuals ----

void RecordingHUD::attachRecorder(AudioRecorder *recorder)
{
    // The reader holds a plain pointer to the recorder. onMeterTick tests the level source, which
    // is this same recorder, before each read, so the two must be passed together.
    attachLevelSource(recorder, [recorder] { return recorder->currentLevel(); });
}

void RecordingHUD::attachLevelSource(QObject *source, std::function<float()> currentLevel)
{
    // Read when the request is made, not when it runs. If the request is queued with token 7 and
    // the HUD is hidden meanwhile, the token becomes 8 and attachOnMain drops the request.
    const quint64 token = m_captureVisualToken;
    QPointer<QObject> guarded(source);
    // The guarded pointer covers the time in the queue: a source destroyed before this runs
    // arrives as null, and the meter ticks then do nothing.
    immediateOrAsync([this, token, guarded, currentLevel = std::move(currentLevel)] {
        attachOnMain(token, guarded.data(), currentLevel);
    });
}

void RecordingHUD::attachOnMain(quint64 token, QObject *source, std::function<float()> currentLevel)
{
    if (token != m_captureVisualToken) {
        log(QStringLiteral("HUD attachRecorder skipped — capture ended (token ") + QString::number(token)
            + QStringLiteral("→") + QString::number(m_captureVisualToken) + QStringLiteral(")"));
        return;
    }
    // The token alone is not enough, as a notice can change the phase without ending the capture.
    // The equalizer is attached only to a panel that is still listening.
    if (m_model.displayMode != DisplayMode::Active || m_model.phase != Phase::Listening) {
        log(QStringLiteral("HUD attachRecorder skipped — not in listening capture"));
        return;
    }
    ensurePanel();
    if (m_panel)
        m_panel->setFullPanelHits(true);
    collapseHoverMenu();
    m_levelSource = source;
    m_readLevel = std::move(currentLevel);
    m_model.isPreparingCapture = false;
    m_model.isLiveCapture = true;
    // The preparation timer writes the same audio level as the live meter, so it has to stop
    // before metering starts.
    m_prepMeterTimer.reset();
    showRecordingEqualizerChrome();
    startMetering();
    if (!m_panel)
        return;
    m_panel->setLevel(HUDWindowLevel::ScreenSaver, false);
    performResizeToFit();
    bringRecordingHUDToFront(true);
    const QRectF frame = m_panel->frame();
    log(QStringLiteral("HUD equalizer attached (panel ") + whole(frame.width()) + QStringLiteral("x")
        + whole(frame.height()) + QStringLiteral(")"));
}

// Blocks a caller on another thread until the reader is dropped. Attach requests made before this
// call are refused afterwards as well, because ending the visuals advances the token.
void RecordingHUD::detachRecorder()
{
    immediateOrWait([this] {
        endCaptureVisuals(QStringLiteral("detach"));
        showSwiftUIChrome();
    });
}

void RecordingHUD::startMetering()
{
    m_meterTimer.reset();
    m_meter.lastPublishedLevel = 0;
    // Starting at zero makes the first tick raise the panel with force.
    m_frontKeepAliveTicks = 0;
    m_meterTimer = m_clock->repeating(kLiveMeterInterval, [this] { onMeterTick(); });
}

void RecordingHUD::onMeterTick()
{
    if (!m_levelSource || !m_readLevel)
        return;
    // Tick 0 raises the panel with force. After that, ticks 89, 179 and so on raise it without
    // force, because the index is counted from zero and one is added before the division by 90.
    const int ticks = m_frontKeepAliveTicks++;
    if (ticks == 0)
        bringRecordingHUDToFront(true);
    else if ((ticks + 1) % kKeepAliveTicks == 0)
        bringRecordingHUDToFront(false);

    // An empty result means there is nothing new to publish, so the model and the equalizer keep
    // their last level and no redraw is caused.
    const std::optional<double> shown = m_meter.tick(double(m_readLevel()));
    if (!shown)
        return;
    m_model.audioLevel = *shown;
    if (m_panel)
        m_panel->setEqualizerLevel(*shown);
}

// Animates the equalizer with an invented level until the real source is attached. Any earlier
// preparation timer is dropped first, so calling it twice does not leave two running.
void RecordingHUD::startPrepMeteringIfNeeded()
{
    m_prepMeterTimer.reset();
    if (!m_model.isPreparingCapture || m_model.isLiveCapture)
        return;
    m_prepPhase = 0;
    m_prepMeterTimer = m_clock->repeating(kPrepMeterInterval, [this] {
        // Checked on each tick as well, since the flags can change while the timer still exists;
        // writing now would overwrite the live level.
        if (!m_model.isPreparingCapture || m_model.isLiveCapture)
            return;
        m_prepPhase += 0.11;
        const double t = m_prepPhase;
        // The two sines add up to between -1.6 and 1.6, so before clamping the result lies between
        // about 0.05 and 0.42. The lower bound lifts it to 0.18, which keeps the bars from going
        // flat; the upper bound of 1.0 is never reached. At t = 0 it is 2 / 3.6 * 0.42, about
        // 0.23.
        const double level = std::clamp((std::sin(2.4 * t) + 0.6 * std::sin(3.8 * t) + 2) / 3.6 * 0.42, 0.18, 1.0);
        m_model.audioLevel = level;
        if (m_panel)
            m_panel->setEqualizerLevel(level);
    });
}

// Common end of a capture, called on the way to the anchor, the transcription, hiding and
// detaching. It may be called with no capture running or without a panel; the token still advances
// and cancels attach requests under way.
void RecordingHUD::endCaptureVisuals(const QString &reason)
{
    ++m_captureVisualToken;
    m_meterTimer.reset();
    m_prepMeterTimer.reset();
    m_levelSource.clear();
    m_readLevel = nullptr;
    m_lockedRecordingOrigin.reset();
    m_lockedRecordingSize = {0, 0};
    m_frontKeepAliveTicks = 0;
    m_model.isLiveCapture = false;
    m_model.isPreparingCapture = false;
    m_model.audioLevel = 0.0;
    // startMetering resets only the last published level, so the smoothed one has to be cleared
    // here or the next recording would begin from the old loudness.
    m_meter.smoothedLevel = 0;
    if (m_panel) {
        m_panel->stopEqualizer();
        m_panel->setFullPanelHits(false);
    }
    log(QStringLiteral("HUD capture visuals ended (") + reason + QStringLiteral(", token=")
        + QString::number(m_captureVisualToken) + QStringLiteral(")"));
}

// The equalizer and the hosted views take turns: this hides the views and runs the equalizer, and
// showSwiftUIChrome does the opposite. Calling it during a recording, as attachOnMain does, only
// updates the pill and does not start the equalizer anew.
void RecordingHUD::showRecordingEqualizerChrome()
{
    if (!m_panel)
        return;
    m_panel->setHostingVisible(false);
    const HudEqualizerMode mode = m_hudConfig.equalizerMode;
    const QRectF pill = HUDPanelLayout::pillFrame(m_panel->frame().size(), mode);
    if (m_panel->isEqualizerVisible())
        m_panel->updateEqualizer(pill, mode);
    else
        m_panel->startEqualizer(pill, mode);
}

void RecordingHUD::showSwiftUIChrome()
{
    if (!m_panel)
        return;
    // The equalizer is stopped before the hosted views come back, so the two are not on screen
    // together.
    m_panel->stopEqualizer();
    m_panel->setHostingVisible(true);
}

// ---- Panel size and order ----

void RecordingHUD::performResizeToFitImmediately()
{
    immediateOrAsync([this] { performResizeToFit(); });
}

void RecordingHUD::performResizeToFit()
{
    if (!m_panel)
        return;
    // The size comes from the model and the hint's measured size, so model changes must be made
    // before calling this. Frame, click overlay and final position are then all derived from this
    // one value.
    const QSizeF size = HUDPanelLayout::panelSize(m_model, m_panel->hintFittingSize());
    applyPanelSize(size);
    m_panel->setClickOverlay(HUDPanelLayout::clickOverlayFrame(m_model, size, m_isHoverMenuExpanded));
    // Settles the origin once the new size is in place: a capsule goes to its locked origin,
    // anything else to its anchor or custom position.
    applyBottomAnchor(size);
}

// Needs m_panel. Gives the panel its new size together with a matching origin, so that it does not
// grow from its top left corner and jump afterwards.
void RecordingHUD::applyPanelSize(QSizeF size)
{
    if (m_panel->isEqualizerVisible())
        m_panel->updateEqualizer(HUDPanelLayout::pillFrame(size, m_model.equalizerMode), m_model.equalizerMode);
    m_panel->setFrame(QRectF(resizeOrigin(size), size));
    // Stored only after resizeOrigin has run, because that method reads it as the previous size
    // when it moves a custom origin.
    m_lastAppliedPanelSize = size;
}

void RecordingHUD::bringRecordingHUDToFront(bool forceRegardless)
{
    if (!onMainThread()) {
        alwaysAsync([this, forceRegardless] { bringRecordingHUDToFront(forceRegardless); });
        return;
    }
    // A request that waited in the queue may find the recording over, so the mode and the opacity
    // are tested now; an idle or transparent panel is not raised.
    if (m_panel && m_model.displayMode == DisplayMode::Active && m_panel->opacity() > 0.01)
        m_panel->orderFront(forceRegardless);
}

void RecordingHUD::moveOrigin(QPointF origin)
{
    m_panel->setFrame(QRectF(origin, m_panel->frame().size()));
}

// ---- Placement ----

std::optional<HUDScreen> RecordingHUD::mainOrFirstScreen() const
{
    if (auto main = m_screens->mainScreen())
        return main;
    const QList<HUDScreen> all = m_screens->screens();
    if (!all.isEmpty())
        return all.first();
    return std::nullopt;
}

std::optional<HUDScreen> RecordingHUD::screenForAppBundle(const std::optional<QString> &appId) const
{
    // An empty or "unknown" identifier gives no screen, and neither does this application's own,
    // compared without regard to case. The caller then goes on to the pointer's screen.
    if (!appId || appId->isEmpty() || *appId == QLatin1String("unknown")
        || appId->compare(m_screens->ownAppId(), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    const std::optional<QPointF> position = m_screens->windowPosition(*appId);
    if (!position)
        return std::nullopt;
    // Window positions and screen frames are both Qt's global coordinates: compared as they are.
    return HUDPlacement::screenContaining(m_screens->screens(), *position);
}

// Tries the application's window, then the pointer, then the main screen. Unlike mainOrFirstScreen
// it does not go on to the first listed screen, so the result can be empty even when screens
// exist.
std::optional<HUDScreen> RecordingHUD::screenForDictationAnchor(const std::optional<QString> &appId) const
{
    if (auto screen = screenForAppBundle(appId))
        return screen;
    if (const auto pointer = m_screens->pointerLocation())
        if (auto screen = HUDPlacement::screenContaining(m_screens->screens(), *pointer))
            return screen;
    return m_screens->mainScreen();
}

std::optional<HUDScreen> RecordingHUD::screenForPanel() const
{
    // The centre decides, so a panel lying across two screens belongs to the one that holds its
    // middle. A parked or off-screen panel falls through to the anchor screen.
    if (m_panel)
        if (auto screen = HUDPlacement::screenContaining(m_screens->screens(), m_panel->frame().center()))
            return screen;
    if (m_anchorScreen)
        return m_anchorScreen;
    return mainOrFirstScreen();
}

void RecordingHUD::positionAtBottomAnchor(std::optional<double> width)
{
    if (!m_panel)
        return;
    // The given width is used only to work out the origin; moveOrigin leaves the panel's real size
    // as it is.
    const QSizeF size(width.value_or(m_panel->frame().width()), m_panel->frame().height());
    if (usesCustomPosition()) {
        const std::optional<HUDScreen> screen = screenForPanel();
        if (!screen)
            return;
        const QPointF origin = HUDPlacement::customClamp(*m_customPanelOrigin, size, screen->visible);
        // The clamped origin replaces the stored one, so later moves start from where the panel
        // really is. It becomes the locked origin too, or the next fit of a capsule would pull the
        // panel back.
        m_customPanelOrigin = origin;
        moveOrigin(origin);
        m_lockedRecordingOrigin = origin;
        return;
    }
    const std::optional<HUDScreen> screen = m_anchorScreen ? m_anchorScreen : mainOrFirstScreen();
    if (!screen)
        return;
    if (!m_hudAnchorCenterX || !m_hudAnchorBottomY)
        setAnchorDefaults(screen);
    moveOrigin(HUDPlacement::anchoredOrigin(*m_hudAnchorCenterX, *m_hudAnchorBottomY, size, screen->visible));
}

// Keeps a recording capsule still. While its size is unchanged, each fit returns to the locked
// origin, whatever happened to the anchor meanwhile. A new size places it afresh and locks the
// result, and any content other than a capsule releases the lock.
void RecordingHUD::applyBottomAnchor(QSizeF size)
{
    if (HUDPanelLayout::isCapturePill(m_model)) {
        if (m_lockedRecordingOrigin && m_lockedRecordingSize == size) {
            moveOrigin(*m_lockedRecordingOrigin);
            return;
        }
        positionAtBottomAnchor(size.width());
        m_lockedRecordingOrigin = m_panel->frame().topLeft();
        m_lockedRecordingSize = size;
        return;
    }
    m_lockedRecordingOrigin.reset();
    m_lockedRecordingSize = {0, 0};
    positionAtBottomAnchor(size.width());
}

// Not a mere query: with a custom position it moves the stored origin to suit the new size and
// writes it back. Without a screen the panel keeps its present top left corner.
QPointF RecordingHUD::resizeOrigin(QSizeF size)
{
    const std::optional<HUDScreen> screen = m_anchorScreen ? m_anchorScreen : mainOrFirstScreen();
    if (!screen)
        return m_panel->frame().topLeft();
    if (usesCustomPosition()) {
        const QPointF moved = HUDPlacement::resizedCustomOrigin(*m_customPanelOrigin, m_lastAppliedPanelSize, size);
        m_customPanelOrigin = HUDPlacement::customClamp(moved, size, screen->visible);
        return *m_customPanelOrigin;
    }
    if (!m_hudAnchorCenterX || !m_hudAnchorBottomY)
        setAnchorDefaults(screen);
    return HUDPlacement::anchoredOrigin(*m_hudAnchorCenterX, *m_hudAnchorBottomY, size, screen->visible);
}

void RecordingHUD::applyAnchorPreset(HudAnchorPreset preset)
{
    alwaysAsync([this, preset] { applyAnchorPresetOnMain(preset); });
}

void RecordingHUD::applyAnchorPresetOnMain(HudAnchorPreset preset)
{
    // Custom names no place of its own, so it returns before anything is reset and the present
    // position survives.
    if (preset == HudAnchorPreset::Custom)
        return;
    m_usesCustomPosition = false;
    m_customPanelOrigin.reset();
    m_lockedRecordingOrigin.reset();
    m_lockedRecordingSize = {0, 0};
    m_anchorScreen = mainOrFirstScreen();
    if (!m_anchorScreen)
        return;
    const HUDPlacement::PresetPlacement placement = HUDPlacement::presetPlacement(preset, m_anchorScreen->visible);
    // A preset gives either a full origin, which is then treated like a dragged position, or
    // anchor values that follow the panel's size.
    if (placement.customOrigin) {
        m_usesCustomPosition = true;
        m_customPanelOrigin = placement.customOrigin;
    } else {
        m_hudAnchorCenterX = placement.anchorCenterX;
        m_hudAnchorBottomY = placement.anchorBottomY;
    }
    // Has to be set before returning to the anchor, which recomputes the anchor values from
    // m_anchorPreset and would otherwise use the previous one.
    m_anchorPreset = preset;
    returnToAnchorOnMain(true, true, false);
    log(QStringLiteral("HUD anchor preset applied: ") + toRaw(preset));
}

// An origin saved under the main screen's key wins over the passed coordinates. Those count only
// when both are present; with neither source the position is left as it was. The idle size is used
// for clamping, so no panel has to exist yet.
void RecordingHUD::loadSavedPosition(std::optional<double> x, std::optional<double> y)
{
    if (const std::optional<HUDScreen> screen = mainOrFirstScreen()) {
        const WindowFrameStore::HudOrigins origins = WindowFrameStore::loadHudOriginsByScreen();
        const auto saved = origins.constFind(WindowFrameStore::hudScreenKey(screen->name));
        if (saved != origins.constEnd()) {
            applyStoredOrigin(*saved, HUDPlacement::kIdleSize);
            return;
        }
    }
    if (x && y)
        applyStoredOrigin(QPointF(*x, *y), HUDPlacement::kIdleSize);
}

void RecordingHUD::applyStoredOrigin(QPointF origin, QSizeF size)
{
    std::optional<HUDScreen> screen = HUDPlacement::screenContaining(m_screens->screens(), origin);
    // An origin on a screen that is no longer there is clamped into the main one. With no screen
    // at all the custom position is switched off.
    if (!screen)
        screen = m_screens->mainScreen();
    if (!screen) {
        m_usesCustomPosition = false;
        return;
    }
    m_customPanelOrigin = HUDPlacement::customClamp(origin, size, screen->visible);
    m_usesCustomPosition = true;
}

// Takes the panel to a wanted origin and makes that its custom position. Drags, the end of a drag
// and nudges all pass through here; nothing is saved until savePositionForScreen is called.
void RecordingHUD::applyDragOrigin(QPointF origin)
{
    if (!m_panel)
        return;
    m_usesCustomPosition = true;
    const QSizeF size = m_panel->frame().size();
    // The screen the panel is being taken to, so that a drag can cross to another screen (the
    // panel's present screen would clamp it back at the seam).
    std::optional<HUDScreen> screen
        = HUDPlacement::screenContaining(m_screens->screens(), QRectF(origin, size).center());
    if (!screen)
        screen = screenForPanel();
    if (!screen)
        return;
    const QPointF clamped = HUDPlacement::customClamp(origin, size, screen->visible);
    m_customPanelOrigin = clamped;
    moveOrigin(clamped);
    // Locks the new place, so a capsule dragged during a recording stays there at its next fit.
    m_lockedRecordingOrigin = clamped;
    // Expresses the same spot as an anchor: an origin of (500, 900) with a size of 76x30 gives
    // centre 538 and bottom 930.
    m_hudAnchorCenterX = clamped.x() + size.width() / 2;
    m_hudAnchorBottomY = clamped.y() + size.height();
}

void RecordingHUD::onDragEnd()
{
    if (!m_panel)
        return;
    // Read after the last move, so the position is snapped or clamped on, and saved for, the
    // screen that now holds the panel's centre.
    const std::optional<HUDScreen> screen = screenForPanel();
    if (!screen)
        return;
    const QRectF frame = m_panel->frame();
    const QPointF origin = m_hudConfig.snapToEdges
        ? HUDPlacement::snapToEdge(frame, screen->visible)
        : HUDPlacement::customClamp(frame.topLeft(), frame.size(), screen->visible);
    applyDragOrigin(origin);
    if (!usesCustomPosition())
        return;
    savePositionForScreen(*screen);
    log(QStringLiteral("HUD position saved (") + whole(m_customPanelOrigin->x()) + QStringLiteral(", ")
        + whole(m_customPanelOrigin->y()) + QStringLiteral(") screen=") + WindowFrameStore::hudScreenKey(screen->name));
}

void RecordingHUD::savePositionForScreen(const HUDScreen &screen)
{
    // Dereferences the custom origin, so callers must first make sure that a custom position is in
    // force, as both do. The origin is stored before the handlers are told.
    WindowFrameStore::saveHudOrigin(*m_customPanelOrigin, WindowFrameStore::hudScreenKey(screen.name));
    if (m_onPositionChanged)
        m_onPositionChanged(*m_customPanelOrigin);
    if (m_onPositionDragged)
        m_onPositionDragged();
}

void RecordingHUD::nudgePosition(double dx, double dy)
{
    alwaysAsync([this, dx, dy] { nudgePositionOnMain(dx, dy); });
}

void RecordingHUD::nudgePositionOnMain(double dx, double dy)
{
    // A panel that is missing, ordered out or transparent is first brought back as the anchor, so
    // that the user sees what is being moved.
    if ((!m_panel || !m_panel->isOrderedIn() || m_panel->opacity() <= 0.01) && m_hudEnabled)
        returnToAnchorOnMain(true, true, false);
    if (!m_panel)
        return;
    const std::optional<HUDScreen> screen = screenForPanel();
    if (!screen)
        return;
    const QRectF frame = m_panel->frame();
    // Clamped to the present screen before being applied, so a nudge stops at that screen's edge
    // where a drag could cross to the next one.
    applyDragOrigin(HUDPlacement::customClamp(frame.topLeft() + QPointF(dx, dy), frame.size(), screen->visible));
    if (!usesCustomPosition())
        return;
    // Each nudge is saved and reported on its own, as there is no closing event like the end of a
    // drag.
    savePositionForScreen(*screen);
    m_panel->orderFront(true);
    highlightForPositioning(kNudgeHighlightSeconds);
    log(QStringLiteral("HUD nudged (") + whole(dx) + QStringLiteral(", ") + whole(dy) + QStringLiteral(") → (")
        + whole(m_customPanelOrigin->x()) + QStringLiteral(", ") + whole(m_customPanelOrigin->y())
        + QStringLiteral(")"));
}

void RecordingHUD::revealForPositioning()
{
    alwaysAsync([this] {
        // Also ends a capture in progress, because returning to the anchor stops the meters and
        // leaves Active mode.
        returnToAnchorOnMain(true, true, false);
        if (m_panel)
            m_panel->orderFront(true);
        highlightForPositioning(kRevealHighlightSeconds);
    });
}

void RecordingHUD::highlightForPositioning(double seconds)
{
    m_model.positioningHighlight = true;
    // Each highlight schedules its own reset; none is cancelled.
    m_clock->after(seconds, this, [this] { m_model.positioningHighlight = false; });
}

// Catches a panel left where no screen shows it, for instance after a monitor was unplugged. It
// drops the custom position in memory and goes back to the preset's anchor; the origin saved for
// the screen is not touched.
void RecordingHUD::ensurePositionIsVisible()
{
    if (!m_panel)
        return;
    const QList<HUDScreen> screens = m_screens->screens();
    if (HUDPlacement::isOnSomeVisibleFrame(screens, HUDPlacement::visibilityProbe(m_panel->frame())))
        return;
    log(QStringLiteral("HUD position off-screen — resetting to default anchor"));
    m_usesCustomPosition = false;
    m_customPanelOrigin.reset();
    // The anchor values are recomputed before positioning, since after a drag they still describe
    // the spot being abandoned.
    setAnchorDefaults(m_anchorScreen ? m_anchorScreen : m_screens->mainScreen());
    positionAtBottomAnchor();
}

} // namespace murmela::hud

#include "moc_RecordingHUD.cpp"
