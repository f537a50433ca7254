#include "support/TrayMenu.h"

#include <optional>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDateTime>

#include "support/DBusMenuLayout.h"

namespace murmela::test {

namespace {

constexpr int kCallMs = 5000;

// The id of the item `label` in the menu's layout as it is now; none when it has no such item, or
// the layout could not be read.
std::optional<int> itemId(const QString &service, const QString &path, const QString &label)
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

// One event of an EventGroup call: (id, event, data, timestamp).
struct MenuEvent
{
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument &operator<<(QDBusArgument &argument, const MenuEvent &event)
{
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, MenuEvent &event)
{
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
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
    // murmela builds the menu afresh when its state changes (an update check done, a sign-in),
    // with new ids: a click on an id read before such a rebuild does nothing. The layout's
    // revision does not tell (Qt answers 1 for every layout), so the click goes as an event
    // group, whose answer lists the ids that were gone when murmela took it.
    static const QMetaType registered = [] {
        qDBusRegisterMetaType<MenuEvent>();
        return qDBusRegisterMetaType<QList<MenuEvent>>();
    }();
    Q_UNUSED(registered)
    for (int attempt = 0; attempt < 3; ++attempt) {
        QDBusMessage aboutToShow = QDBusMessage::createMethodCall(
            service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("AboutToShow"));
        aboutToShow << 0;
        if (bus.call(aboutToShow, QDBus::Block, kCallMs).type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("the tray menu did not answer AboutToShow");
        const std::optional<int> item = itemId(service, menuPath, label);
        if (!item)
            return QStringLiteral("the tray menu has no item ") + label;
        QDBusMessage events = QDBusMessage::createMethodCall(
            service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("EventGroup"));
        const MenuEvent click {
            *item, QStringLiteral("clicked"), QDBusVariant(0), uint(QDateTime::currentSecsSinceEpoch())};
        events << QVariant::fromValue(QList<MenuEvent> {click});
        const QDBusMessage answer = bus.call(events, QDBus::Block, kCallMs);
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
            return QStringLiteral("the tray menu did not take the click: ") + answer.errorMessage();
        if (!qdbus_cast<QList<int>>(answer.arguments().first()).contains(*item))
            return {};
    }
    return QStringLiteral("the tray menu was built afresh at each click on ") + label;
}

} // namespace murmela::test
