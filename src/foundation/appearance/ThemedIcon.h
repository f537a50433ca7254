#pragma once

#include <functional>

#include <QIcon>
#include <QString>

namespace murmela {

// QIcon::fromTheme(name), kept once made under the icon theme's name: the theme's look-up probes
// its folders on disk, and views ask again at every build, paint or data() call. Main thread.
QIcon themedIcon(const QString &name);
// QIcon::fromTheme(name, fallback) from the same store: `fallback` when the theme has no such icon.
QIcon themedIcon(const QString &name, const QIcon &fallback);
// The icon `make` gives, kept under `key` and the icon theme's name: for icons drawn from theme
// icons (inked symbols, the first of several names the theme knows). `key` names all `make` reads
// besides the theme (the ink, the size). Main thread.
QIcon keptIcon(const QString &key, const std::function<QIcon()> &make);

} // namespace murmela
