#pragma once

#include <QIcon>
#include <QString>

namespace murmela {

// The desktop icon for a symbol name of the notes data ("folder", "tray", "checklist"...): the
// icon theme's nearest match, a null icon when the theme has none.
namespace NotesSymbolIcon {
QIcon icon(const QString &symbol);
// The icon theme's `name`; a symbolic one ("-symbolic") drawn in the palette's text colour, so
// that it reads in the dark scheme too. Null when the theme has none.
QIcon themed(const QString &name);
} // namespace NotesSymbolIcon

} // namespace murmela
