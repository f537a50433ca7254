#pragma once

#include <QString>

namespace murmela {

// The icon theme the windows draw from: the desktop's, or `fallback` where the desktop names none
// (Qt then takes hicolor, which has none of the symbols the windows use) and `fallback` is
// installed. Looking a name up in hicolor first costs a file probe for each of its folders and
// each step of the name's shortening wherever its folder has no index cache, as the user's own
// has, where desktop programs put their icons: about 1,300 probes for each name the windows ask.
void chooseIconTheme(const QString &fallback);

} // namespace murmela
