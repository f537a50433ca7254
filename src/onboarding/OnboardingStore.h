#pragma once

#include <functional>

#include <QString>

#include "base/RawValues.h"

namespace murmela {

// Which welcome this installation was given, drawn once at random.
enum class OnboardingVariant { videoWelcome, textWelcome, permissionsFirst };
MURMELA_RAW_VALUES(OnboardingVariant, {OnboardingVariant::videoWelcome, "video"},
    {OnboardingVariant::textWelcome, "text"}, {OnboardingVariant::permissionsFirst, "permissions"})

enum class OnboardingState { notStarted, inProgress, completed };
MURMELA_RAW_VALUES(OnboardingState, {OnboardingState::notStarted, "notStarted"},
    {OnboardingState::inProgress, "inProgress"}, {OnboardingState::completed, "completed"})

// The first run's progress, the privacy consent and the welcome variant, in the user defaults.
// Main thread.
class OnboardingStore final
{
public:
    OnboardingStore() = delete;

    static const QString variantKey; // "murmela.onboarding.variant"
    static const QString stateKey; // "murmela.onboarding.state"
    static const QString completedKey; // "murmela.onboarding.completed"
    static const QString skippedKey; // "murmela.onboarding.skipped"
    static const QString privacyConsentKey; // "murmela.onboarding.privacy_consent"

    /// The assigned variant; the first read (or one of an unknown text) draws and stores one.
    static OnboardingVariant variant();
    /// The stored state; unknown or absent text falls back to the completed flag.
    static OnboardingState state();
    /// Whether the first run was completed (or skipped).
    static bool isCompleted();
    /// In progress unless completed; records "onboarding_started" on every such call.
    static void markInProgress();
    static void markCompleted(bool skipped);
    /// Back to not started; the variant and the event log stay.
    static void reset();

    static bool privacyConsent();
    static void setPrivacyConsent(bool consent);

    /// Draws a uniform index below `bound`; the system's generator unless a test replaced it.
    /// Empty goes back to the system's.
    static void setRandomSource(std::function<quint32(quint32 bound)> source);
};

} // namespace murmela
