/*
 * Joins a fixed prefix and a capitalised suffix into a cleanup level's string-table key, so Light
 * gives "settings.style.cleanupLight".
 */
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
    // Reached only by a value outside the enumeration; the key is then the bare prefix.
    return {};
}

} // namespace

QString labelKey(AutoCleanupLevel level)
{
    return QStringLiteral("settings.style.cleanup") + cleanupSuffix(level);
}

} // namespace murmela
