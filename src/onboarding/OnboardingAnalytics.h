#pragma once

#include <QHash>
#include <QString>

namespace murmela {

// The first run's events, kept in the user defaults only (the newest 200); nothing is sent.
// Main thread.
class OnboardingAnalytics final
{
public:
    OnboardingAnalytics() = delete;

    static const QString key; // "murmela.onboarding.analytics"
    static constexpr qsizetype kCapacity = 200;

    /// Appends one record of `event` with `properties`; never fails to the caller.
    static void track(const QString &event, const QHash<QString, QString> &properties = {});
};

} // namespace murmela
