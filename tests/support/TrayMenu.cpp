#include "support/TrayMenu.h"

#include <optional>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QTest>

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

// Counts the menu's LayoutUpdated signals: murmela sends one whenever it builds the menu afresh.
class LayoutWatch final : public QObject
{
    Q_OBJECT

public:
    int updates = 0;

public Q_SLOTS:
    void layoutUpdated() { ++updates; }
};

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
    // revision does not tell (Qt answers 1 for every layout), nor does an event group's answer
    // (always empty). What does: murmela sends its signals and answers in order, so an update
    // delivered before the click's answer was made before it took the click.
    LayoutWatch watch;
    if (!bus.connect(service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("LayoutUpdated"),
            &watch, SLOT(layoutUpdated())))
        return QStringLiteral("the tray menu's updates could not be watched");
    for (int attempt = 0; attempt < 3; ++attempt) {
        QDBusMessage aboutToShow = QDBusMessage::createMethodCall(
            service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("AboutToShow"));
        aboutToShow << 0;
        if (bus.call(aboutToShow, QDBus::Block, kCallMs).type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("the tray menu did not answer AboutToShow");
        const std::optional<int> item = itemId(service, menuPath, label);
        if (!item)
            return QStringLiteral("the tray menu has no item ") + label;
        // The updates of the builds so far (the opening's own among them) came before the
        // answers just read, and are delivered first.
        QCoreApplication::processEvents();
        const int before = watch.updates;
        QDBusMessage event = QDBusMessage::createMethodCall(
            service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
        event << *item << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0))
              << uint(QDateTime::currentSecsSinceEpoch());
        QDBusPendingCallWatcher answer(bus.asyncCall(event, kCallMs));
        std::optional<int> updatesBeforeAnswer;
        QObject::connect(
            &answer, &QDBusPendingCallWatcher::finished, &watch, [&] { updatesBeforeAnswer = watch.updates; });
        if (!QTest::qWaitFor([&] { return updatesBeforeAnswer.has_value(); }, kCallMs * 2) || answer.isError())
            return QStringLiteral("the tray menu did not take the click: ") + answer.error().message();
        // The item read still there: no rebuild took it away before the click.
        if (*updatesBeforeAnswer == before || itemId(service, menuPath, label) == item)
            return {};
    }
    return QStringLiteral("the tray menu was built afresh at each click on ") + label;
}

} // namespace murmela::test

#include "TrayMenu.moc"
