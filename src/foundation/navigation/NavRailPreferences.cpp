/*
 * Holds the collapsed flag in memory, loaded from the user defaults on construction, and writes it
 * back on each set.
 */
#include "foundation/navigation/NavRailPreferences.h"

#include "base/UserDefaults.h"

namespace murmela {

namespace {

const QString kCollapsedKey = QStringLiteral("nav_rail_collapsed");

} // namespace

NavRailPreferences::NavRailPreferences(QObject *parent)
    : QObject(parent)
    , m_collapsed(UserDefaults::shared().boolValue(kCollapsedKey))
{
}

NavRailPreferences &NavRailPreferences::shared()
{
    static NavRailPreferences instance;
    return instance;
}

void NavRailPreferences::setCollapsed(bool collapsed)
{
    const bool changed = collapsed != m_collapsed;
    // Updated before the signal, so a directly connected slot that calls collapsed() sees the new
    // value.
    m_collapsed = collapsed;
    if (changed)
        Q_EMIT collapsedChanged(collapsed);
    UserDefaults::shared().setValue(kCollapsedKey, collapsed);
}

} // namespace murmela

#include "moc_NavRailPreferences.cpp"
