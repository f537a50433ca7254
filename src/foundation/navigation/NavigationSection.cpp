/*
 * Maps each section to its id, title key, icon symbol and window-slot flag. The id and the title
 * key both come from the raw value listed beside the enum, so changing a raw value changes them
 * together, while icons and window slots are separate switches here. No state is kept.
 */
#include "foundation/navigation/NavigationSection.h"

namespace murmela::navigationSection {

QString id(NavigationSection section)
{
    return toRaw(section);
}

// The reverse of id(): "self" gives SelfSection, and text that is no section's raw value gives
// nullopt.
std::optional<NavigationSection> fromRawValue(QStringView raw)
{
    return fromRaw<NavigationSection>(raw);
}

QString titleKey(NavigationSection section)
{
    // The raw value is appended, not the enumerator's name, so SelfSection gives "nav.rail.self".
    return QStringLiteral("nav.rail.") + toRaw(section);
}

QString systemImage(NavigationSection section)
{
    switch (section) {
    case NavigationSection::Main:
        return QStringLiteral("house");
    case NavigationSection::Notes:
        return QStringLiteral("note.text");
    case NavigationSection::Mind:
        return QStringLiteral("brain.head.profile");
    case NavigationSection::Meetings:
        return QStringLiteral("person.3");
    case NavigationSection::Insights:
        return QStringLiteral("chart.bar");
    case NavigationSection::Voice:
        return QStringLiteral("waveform");
    case NavigationSection::SelfSection:
        return QStringLiteral("sparkles");
    case NavigationSection::Dictionary:
        return QStringLiteral("character.book.closed");
    case NavigationSection::Snippets:
        return QStringLiteral("text.quote");
    case NavigationSection::Clipboard:
        return QStringLiteral("doc.on.clipboard");
    case NavigationSection::Compose:
        return QStringLiteral("square.and.pencil");
    case NavigationSection::Graph:
        return QStringLiteral("point.3.connected.trianglepath.dotted");
    case NavigationSection::Settings:
        return QStringLiteral("gearshape");
    case NavigationSection::Hub:
        return QStringLiteral("globe");
    }
    // Reached only by a value outside the enumerators, since each section has its case above.
    return {};
}

bool hasWindowSlot(NavigationSection section)
{
    switch (section) {
    case NavigationSection::Main:
    case NavigationSection::Notes:
    case NavigationSection::Mind:
    case NavigationSection::Meetings:
    case NavigationSection::Insights:
    case NavigationSection::Voice:
    case NavigationSection::SelfSection:
        return true;
    // Dictionary through Hub land here, as would a new section until it is listed above.
    default:
        return false;
    }
}

} // namespace murmela::navigationSection
