#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace murmela {

// The icon of a symbol name of the clipboard views ("pin.fill", "doc.text", ...): the desktop
// theme's icon of that meaning, its monochrome ("-symbolic") form first, else the one bundled
// with the application. Monochrome ones are drawn in `ink`, so that they read in either scheme.
// A null icon for a name it does not know. Main thread.
QIcon clipboardSymbol(const QString &name, const QColor &ink);

} // namespace murmela
