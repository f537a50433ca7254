/*
 * Builds a filter's text id, with a prefix before the value so that equal values of different
 * kinds stay apart, as in "app:x" and "collection:x".
 */
#include "foundation/navigation/ClipboardLibraryState.h"

namespace murmela {

QString ClipboardSidebarFilter::id() const
{
    switch (m_kind) {
    case Kind::All:
        return QStringLiteral("all");
    case Kind::Pinned:
        return QStringLiteral("pinned");
    case Kind::RecentlyUsed:
        return QStringLiteral("recent");
    case Kind::ContentKind:
        return QStringLiteral("kind:") + m_value;
    case Kind::App:
        return QStringLiteral("app:") + m_value;
    case Kind::Language:
        return QStringLiteral("lang:") + m_value;
    case Kind::Collection:
        return QStringLiteral("collection:") + m_value;
    }
    // Reached only if m_kind holds none of the listed kinds.
    return QStringLiteral("all");
}

} // namespace murmela
