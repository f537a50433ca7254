#pragma once

#include <QIcon>
#include <QString>

namespace murmela {

// The desktop icon standing for a symbol name of the notes panels ("mic.fill"); an empty icon when
// the theme has none.
QIcon notesSymbol(const QString &name);

} // namespace murmela
