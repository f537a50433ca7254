/*
 * Stores icons for the life of the process, each made at its first request. The public functions
 * differ only in the key prefix and in what makes the icon, and all go through kept().
 */
#include "foundation/appearance/ThemedIcon.h"

#include <QHash>

namespace murmela {

namespace {

struct Kept
{
    QIcon icon;
    // QIcon::fromTheme's own test for taking the fallback.
    bool drawable = false;
};

QHash<QString, Kept> &store()
{
    static QHash<QString, Kept> icons;
    return icons;
}

const Kept &kept(const QString &key, const std::function<QIcon()> &make)
{
    // A change of icon theme changes the key, so icons are made afresh for the new theme.
    const QString full = QIcon::themeName() + QLatin1Char('\n') + key;
    auto found = store().find(full);
    if (found == store().end()) {
        QIcon icon = make();
        const bool drawable = !icon.isNull() && !icon.availableSizes().isEmpty();
        // Empty results are stored too, so a missing name is not looked up again. The returned
        // reference points into the hash, and a later insertion may move the entry.
        found = store().insert(full, {std::move(icon), drawable});
    }
    return found.value();
}

const Kept &keptThemed(const QString &name)
{
    return kept(QStringLiteral("theme:") + name, [&name] { return QIcon::fromTheme(name); });
}

} // namespace

QIcon themedIcon(const QString &name)
{
    return keptThemed(name).icon;
}

QIcon themedIcon(const QString &name, const QIcon &fallback)
{
    const Kept &icon = keptThemed(name);
    return icon.drawable ? icon.icon : fallback;
}

QIcon keptIcon(const QString &key, const std::function<QIcon()> &make)
{
    // The prefix keeps a caller's key apart from a theme icon's name.
    return kept(QStringLiteral("kept:") + key, make).icon;
}

} // namespace murmela
