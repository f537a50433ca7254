#pragma once

#include <functional>

#include <QIcon>
#include <QString>

class QAbstractButton;

namespace murmela {

// The desktop icon for a symbol name of the notes data ("folder", "tray", "checklist"...): the
// icon theme's nearest match, a null icon when the theme has none.
namespace NotesSymbolIcon {
QIcon icon(const QString &symbol);
// The icon theme's `name`; a symbolic one ("-symbolic") drawn in the palette's text colour, so
// that it reads in the dark scheme too. Null when the theme has none.
QIcon themed(const QString &name);
// Gives `button` the icon `make` answers a turn or two later (afterNextTurn): a name's first
// look-up searches the theme's folders on disk, which a window's first open should not wait for.
// Until then the button holds a blank of the icon's size, so its place does not move; `found`
// runs with the icon (null when the theme has none) once it is set.
void assignSoon(QAbstractButton *button, std::function<QIcon()> make,
    std::function<void(QAbstractButton &, const QIcon &)> found = {});
} // namespace NotesSymbolIcon

} // namespace murmela
