/*
 * Declares a RecordingHUD without a window, whose single piece of state is the enabled switch. The
 * timed notices are not overridden, so the base runs their `done` at once and a caller that
 * continues from it is not held up.
 */
#pragma once

#include "dictation/session/RecordingHUD.h"

namespace murmela {

// Stands in for the recording panel until it exists: each call is written to the log, and
// nothing is shown.
class LoggingRecordingHUD final : public RecordingHUD
{
public:
    void show(const QString &engineLabel, const QString &status, bool showPolishWand,
        const std::optional<QString> &anchorBundleId, bool isHandsFree) override;
    // The base gives this an empty body; it is overridden so that the change to hands-free reaches
    // the log too.
    void showHandsFree() override;
    void setStatus(const QString &status) override;
    void setEngineLabel(const QString &label) override;
    void setPartialPreview(const QString &text) override;
    void showError(const QString &text, double seconds) override;
    void attachRecorder(AudioRecorder *recorder) override;
    void detachRecorder() override;
    void showTranscribingAnchor() override;
    void presentIdle() override;
    void restoreIdleIfEnabled() override;
    void hideCompletely() override;
    void returnToAnchor(bool bringToFront, bool visible, bool clearTranscribingPhase) override;
    void toggleHoverMenu() override;
    void applyHudConfig(const HudConfig &config) override;
    void applyAnchorPreset(HudAnchorPreset preset) override;
    void loadSavedPosition(std::optional<double> x, std::optional<double> y) override;
    bool hudEnabled() const override { return m_hudEnabled; }
    void setHudEnabled(bool enabled) override { m_hudEnabled = enabled; }

private:
    // Starts enabled, so restoreIdleIfEnabled() logs until setHudEnabled(false) is called.
    bool m_hudEnabled = true;
};

} // namespace murmela
