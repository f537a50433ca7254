#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace murmela {

// The dashboard's symbol `name` ("cpu", "envelope", "chevron.left", …) from the desktop's icon
// theme, else the bundled drawing, in `ink`.
QIcon insightsSymbol(const QString &name, const QColor &ink);

} // namespace murmela
