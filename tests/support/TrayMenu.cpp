#include "support/TrayMenu.h"

#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>

#include "support/DBusMenuLayout.h"

namespace murmela::test {

namespace {

constexpr int kCallMs = 5000;

// The menu's layout as it is now: its revision, which grows whenever the items are built afresh,
// and the id of the item `label` (none when it has no such item).
struct Layout
{
    uint revision = 0;
    std::optional<int> item;
};

std::optional<Layout> readLayout(const QString &service, const QString &path, const QString &label)
{
    QDBusMessage getLayout = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    getLayout << 0 << -1 << QStringList {QStringLiteral("label")};
    const QDBusMessage reply = QDBusConnection::sessionBus().call(getLayout, QDBus::Block, kCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return std::nullopt;
    Layout layout;
    layout.revision = reply.arguments().at(0).toUInt();
    for (const DBusMenuEntry &entry : dbusMenuEntries(reply.arguments().at(1).value<QDBusArgument>())) {
        if (QString(entry.label).remove(u'_') == label) {
            layout.item = entry.id;
            break;
        }
    }
    return layout;
}

} // namespace

QString chooseInTrayMenu(const QString &service, const QString &label)
{
    if (service.isEmpty())
        return QStringLiteral("murmela has no tray item on the panel");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage getMenu = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    getMenu << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage menu = bus.call(getMenu, QDBus::Block, kCallMs);
    const QString menuPath = menu.arguments().isEmpty()
        ? QString()
        : menu.arguments().first().value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    if (menuPath.isEmpty())
        return QStringLiteral("murmela's tray item has no menu");
    // murmela builds the menu afresh when its state changes (an update check done, a sign-in):
    // a click sent after such a rebuild names an item that is gone and does nothing. The layout
    // read after the click tells: the same revision, and the click met the item read.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QDBusMessage aboutToShow = QDBusMessage::createMethodCall(
            service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("AboutToShow"));
        aboutToShow << 0;
        if (bus.call(aboutToShow, QDBus::Block, kCallMs).type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("the tray menu did not answer AboutToShow");
        const std::optional<Layout> read = readLayout(service, menuPath, label);
        if (!read || !read->item)
            return QStringLiteral("the tray menu has no item ") + label;
        QDBusMessage event = QDBusMessage::createMethodCall(
            service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
        event << *read->item << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
              << uint(QDateTime::currentSecsSinceEpoch());
        if (bus.call(event, QDBus::Block, kCallMs).type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("the tray menu did not take the click");
        // No answer after the click (the item ended murmela) leaves nothing to tell.
        const std::optional<Layout> after = readLayout(service, menuPath, label);
        if (!after || after->revision == read->revision)
            return {};
    }
    return QStringLiteral("the tray menu was built afresh at each click on ") + label;
}

} // namespace murmela::test
