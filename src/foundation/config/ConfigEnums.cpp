#include "foundation/config/ConfigEnums.h"

namespace murmela {

namespace {

QString cleanupSuffix(AutoCleanupLevel level)
{
    switch (level) {
    case AutoCleanupLevel::None:
        return QStringLiteral("None");
    case AutoCleanupLevel::Light:
        return QStringLiteral("Light");
    case AutoCleanupLevel::Standard:
        return QStringLiteral("Standard");
    case AutoCleanupLevel::Aggressive:
        return QStringLiteral("Aggressive");
    }
    return {};
}

QString privacySuffix(PrivacyMode mode)
{
    return mode == PrivacyMode::Private ? QStringLiteral("Private") : QStringLiteral("Standard");
}

} // namespace

QString labelKey(AutoCleanupLevel level)
{
    return QStringLiteral("settings.style.cleanup") + cleanupSuffix(level);
}

QString hintKey(AutoCleanupLevel level)
{
    return labelKey(level) + QStringLiteral("Hint");
}

QString labelKey(PrivacyMode mode)
{
    return QStringLiteral("settings.privacy.mode") + privacySuffix(mode);
}

QString hintKey(PrivacyMode mode)
{
    return labelKey(mode) + QStringLiteral("Hint");
}

} // namespace murmela
