#pragma once

#include <QIcon>
#include <QString>

namespace murmela {

// The desktop icon for a symbol name of the notes data ("folder", "tray", "checklist"...): the
// icon theme's nearest match, a null icon when the theme has none.
namespace NotesSymbolIcon {
QIcon icon(const QString &symbol);
} // namespace NotesSymbolIcon

} // namespace murmela
