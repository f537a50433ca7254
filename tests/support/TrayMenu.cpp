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

std::optional<int> menuItem(const QString &service, const QString &path, const QString &label)
{
    QDBusMessage getLayout = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    getLayout << 0 << -1 << QStringList {QStringLiteral("label")};
    const QDBusMessage reply = QDBusConnection::sessionBus().call(getLayout, QDBus::Block, kCallMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return std::nullopt;
    for (const DBusMenuEntry &entry : dbusMenuEntries(reply.arguments().at(1).value<QDBusArgument>())) {
        if (QString(entry.label).remove(u'_') == label)
            return entry.id;
    }
    return std::nullopt;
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
    QDBusMessage aboutToShow = QDBusMessage::createMethodCall(
        service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("AboutToShow"));
    aboutToShow << 0;
    if (bus.call(aboutToShow, QDBus::Block, kCallMs).type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("the tray menu did not answer AboutToShow");
    const std::optional<int> item = menuItem(service, menuPath, label);
    if (!item)
        return QStringLiteral("the tray menu has no item ") + label;
    QDBusMessage event = QDBusMessage::createMethodCall(
        service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
    event << *item << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
          << uint(QDateTime::currentSecsSinceEpoch());
    if (bus.call(event, QDBus::Block, kCallMs).type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("the tray menu did not take the click");
    return {};
}

} // namespace murmela::test
