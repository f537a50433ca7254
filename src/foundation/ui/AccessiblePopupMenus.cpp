#include "foundation/ui/AccessiblePopupMenus.h"

#include <algorithm>

#include <QAccessibleObject>
#include <QApplication>
#include <QMenu>

namespace murmela {

namespace {

// The shown menus without a parent widget; a menu with one is its parent's child already.
QList<QMenu *> shownLooseMenus()
{
    QList<QMenu *> menus;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<QMenu *>(window); menu && menu->isVisible() && !menu->parentWidget())
            menus.append(menu);
    }
    // The application keeps its windows in no order; a walk asks for the children one at a time.
    std::sort(menus.begin(), menus.end());
    return menus;
}

class Application final : public QAccessibleApplication
{
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(shownLooseMenus().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QMenu *> menus = shownLooseMenus();
        return index - windows < menus.size() ? QAccessible::queryAccessibleInterface(menus.at(index - windows))
                                              : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (const int at = QAccessibleApplication::indexOfChild(child); at >= 0)
            return at;
        const auto *menu = child ? qobject_cast<const QMenu *>(child->object()) : nullptr;
        const qsizetype at = menu ? shownLooseMenus().indexOf(menu) : -1;
        return at < 0 ? -1 : QAccessibleApplication::childCount() + int(at);
    }
};

QAccessibleInterface *applicationFactory(const QString &className, QObject *object)
{
    // Asked once for each class up the application object's chain: answered at the first.
    if (object != qApp || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    return new Application;
}

} // namespace

void AccessiblePopupMenus::install()
{
    // The list of factories keeps each one a single time.
    QAccessible::installFactory(&applicationFactory);
}

} // namespace murmela
