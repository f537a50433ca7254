#pragma once

#include <array>
#include <optional>

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include "base/RawValues.h"

namespace murmela {

// The application's main areas, in the order the navigation bar and menus list them.
enum class NavigationSection {
    Main,
    Notes,
    Mind,
    Meetings,
    Insights,
    Voice,
    SelfSection,
    Dictionary,
    Snippets,
    Clipboard,
    Compose,
    Graph,
    Settings,
    Hub,
};

MURMELA_RAW_VALUES(NavigationSection, {NavigationSection::Main, "main"}, {NavigationSection::Notes, "notes"},
    {NavigationSection::Mind, "mind"}, {NavigationSection::Meetings, "meetings"},
    {NavigationSection::Insights, "insights"}, {NavigationSection::Voice, "voice"},
    {NavigationSection::SelfSection, "self"}, {NavigationSection::Dictionary, "dictionary"},
    {NavigationSection::Snippets, "snippets"}, {NavigationSection::Clipboard, "clipboard"},
    {NavigationSection::Compose, "compose"}, {NavigationSection::Graph, "graph"},
    {NavigationSection::Settings, "settings"}, {NavigationSection::Hub, "hub"})

namespace navigationSection {

// All fourteen sections in declaration order.
inline std::array<NavigationSection, 14> allCases()
{
    return NavigationSectionRawValues.all();
}

// The raw value, which is also the section's id.
QString id(NavigationSection section);

// The section whose raw value is exactly `raw`.
std::optional<NavigationSection> fromRawValue(QStringView raw);

// String-table key of the display title: "nav.rail." followed by the raw value.
QString titleKey(NavigationSection section);

// Symbol name of the section's icon (a freedesktop icon is looked up for it by the views).
QString systemImage(NavigationSection section);

// Whether the application keeps a window slot for the section (main to selfSection).
bool hasWindowSlot(NavigationSection section);

} // namespace navigationSection

inline size_t qHash(NavigationSection section, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(section), seed);
}

} // namespace murmela
