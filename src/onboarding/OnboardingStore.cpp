/*
 * Keeps the first run's facts as separate keys in the shared user defaults, with no copy in
 * memory, so each getter reads them afresh. The state text and the completed flag describe the
 * same progress: completing and resetting write both, and state() goes by the text first. The
 * welcome is drawn on the first request and read back after that, so later calls agree.
 */
#include "onboarding/OnboardingStore.h"

#include <QRandomGenerator>

#include "base/UserDefaults.h"
#include "onboarding/OnboardingAnalytics.h"

namespace murmela {

namespace {

// Handed out by reference, so that the setter replaces the very function draw() calls.
std::function<quint32(quint32)> &randomSource()
{
    static std::function<quint32(quint32)> source;
    return source;
}

quint32 draw(quint32 bound)
{
    // The remainder keeps a replaced source inside the range: with a bound of 3, an answer of 4
    // becomes 1.
    if (const auto &source = randomSource())
        return source(bound) % bound;
    return QRandomGenerator::system()->bounded(bound);
}

} // namespace

const QString OnboardingStore::variantKey = QStringLiteral("murmela.onboarding.variant");
const QString OnboardingStore::stateKey = QStringLiteral("murmela.onboarding.state");
const QString OnboardingStore::completedKey = QStringLiteral("murmela.onboarding.completed");
const QString OnboardingStore::skippedKey = QStringLiteral("murmela.onboarding.skipped");
const QString OnboardingStore::privacyConsentKey = QStringLiteral("murmela.onboarding.privacy_consent");

void OnboardingStore::setRandomSource(std::function<quint32(quint32)> source)
{
    randomSource() = std::move(source);
}

// The draw is stored before it is returned, so the next call finds the text and draws nothing. An
// index of 1 gives textWelcome, kept as "text"; the event is recorded only with a draw.
OnboardingVariant OnboardingStore::variant()
{
    UserDefaults &defaults = UserDefaults::shared();
    if (const auto stored = fromRaw<OnboardingVariant>(defaults.stringValue(variantKey)))
        return *stored;
    static constexpr OnboardingVariant all[]
        = {OnboardingVariant::videoWelcome, OnboardingVariant::textWelcome, OnboardingVariant::permissionsFirst};
    const OnboardingVariant drawn = all[draw(3)];
    const QString raw = toRaw(drawn);
    defaults.setValue(variantKey, raw);
    OnboardingAnalytics::track(QStringLiteral("onboarding_variant_assigned"), {{QStringLiteral("variant"), raw}});
    return drawn;
}

OnboardingState OnboardingStore::state()
{
    const UserDefaults &defaults = UserDefaults::shared();
    if (const auto stored = fromRaw<OnboardingState>(defaults.stringValue(stateKey)))
        return *stored;
    // With no readable state text, a set completed flag alone still counts, so markInProgress()
    // does not reopen that run.
    return defaults.boolValue(completedKey) ? OnboardingState::completed : OnboardingState::notStarted;
}

bool OnboardingStore::isCompleted()
{
    return UserDefaults::shared().boolValue(completedKey);
}

void OnboardingStore::markInProgress()
{
    if (state() == OnboardingState::completed)
        return;
    UserDefaults::shared().setValue(stateKey, toRaw(OnboardingState::inProgress));
    OnboardingAnalytics::track(QStringLiteral("onboarding_started"));
}

// Skipping counts as completion: only the skipped key and the event's name tell the two apart.
void OnboardingStore::markCompleted(bool skipped)
{
    UserDefaults &defaults = UserDefaults::shared();
    defaults.setValue(completedKey, true);
    defaults.setValue(skippedKey, skipped);
    defaults.setValue(stateKey, toRaw(OnboardingState::completed));
    OnboardingAnalytics::track(skipped ? QStringLiteral("onboarding_skipped") : QStringLiteral("onboarding_completed"));
}

// The consent is withdrawn as well. Writing the state text matters, since a leftover "completed"
// would outrank the cleared flag.
void OnboardingStore::reset()
{
    UserDefaults &defaults = UserDefaults::shared();
    defaults.setValue(completedKey, false);
    defaults.setValue(skippedKey, false);
    defaults.setValue(privacyConsentKey, false);
    defaults.setValue(stateKey, toRaw(OnboardingState::notStarted));
    OnboardingAnalytics::track(QStringLiteral("onboarding_reset"));
}

bool OnboardingStore::privacyConsent()
{
    return UserDefaults::shared().boolValue(privacyConsentKey);
}

void OnboardingStore::setPrivacyConsent(bool consent)
{
    UserDefaults::shared().setValue(privacyConsentKey, consent);
}

} // namespace murmela
