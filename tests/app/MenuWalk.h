#pragma once

#include <functional>

#include <QAction>
#include <QMenu>
#include <QStringList>

namespace murmela::test {

// The titles of a menu's own items, separators as "-".
inline QStringList titles(const QWidget &menu)
{
    QStringList result;
    for (const QAction *item : menu.actions())
        result.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    return result;
}

// Every item of `menu` and its submenus, depth first, with its path of titles.
inline void walk(
    const QWidget &menu, const std::function<void(QAction *, const QString &path)> &visit, const QString &path = {})
{
    for (QAction *item : menu.actions()) {
        const QString here = path.isEmpty() ? item->text() : path + QStringLiteral(" > ") + item->text();
        visit(item, here);
        if (item->menu())
            walk(*item->menu(), visit, here);
    }
}

// The item titled `title` directly in `menu`, or null.
inline QAction *item(const QWidget &menu, const QString &title)
{
    for (QAction *candidate : menu.actions()) {
        if (candidate->text() == title)
            return candidate;
    }
    return nullptr;
}

} // namespace murmela::test
