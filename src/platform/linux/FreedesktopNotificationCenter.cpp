/*
 * Posts notifications over D-Bus without waiting for the server. A request is queued to the
 * object's thread, waits there until the server's capabilities have been asked for, and goes out
 * as a Notify call shaped by them. The reply brings the server's id, which later lets a request
 * with the same identifier replace the notification and lets a button press find its function.
 * Requests with an identifier whose Notify is still unanswered are held back, so replacements go
 * out one after another.
 */
#include "platform/linux/FreedesktopNotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "base/MurmelaLog.h"
#include "platform/linux/DBusSignals.h"

namespace murmela {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Bounds m_shown and m_actions separately: the 65th entry pushes out the oldest. A request whose
// identifier was pushed out is shown as a new notification.
constexpr qsizetype kShownLimit = 64;

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

} // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(QDBusConnection connection, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
{
    // From whichever connection owns the name now: a server started later is heard too.
    DBusSignals::connect(m_connection, QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
        SLOT(onActionInvoked(uint, QString)));
    DBusSignals::connect(
        m_connection, QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint)));
}

void FreedesktopNotificationCenter::add(const UserNotificationRequest &request)
{
    // Always queued: the caller never waits, whatever thread it runs on.
    QMetaObject::invokeMethod(
        this, [this, request] { enqueue(request); }, Qt::QueuedConnection);
}

void FreedesktopNotificationCenter::enqueue(const UserNotificationRequest &request)
{
    if (!m_connection.isConnected()) {
        MurmelaLog::error(QStringLiteral("Notification not shown: no D-Bus session bus"));
        return;
    }
    // Capabilities stay unset after a failed query, so the next request comes past here and asks
    // again.
    if (m_capabilities) {
        send(request);
        return;
    }
    m_waiting.append(request);
    askCapabilities();
}

void FreedesktopNotificationCenter::askCapabilities()
{
    // One query serves every request that gathers in m_waiting while it is under way.
    if (m_askingCapabilities)
        return;
    m_askingCapabilities = true;
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        m_askingCapabilities = false;
        const QDBusPendingReply<QStringList> reply = *finished;
        // On an error nothing is remembered: a notification service may start later, and each
        // Notify below reports the failure itself.
        if (!reply.isError())
            m_capabilities = reply.value();
        // Sent in arrival order even when the query failed; send then treats the server as having
        // neither markup nor buttons.
        const QList<UserNotificationRequest> waiting = std::exchange(m_waiting, {});
        for (const UserNotificationRequest &request : waiting)
            send(request);
    });
}

void FreedesktopNotificationCenter::send(const UserNotificationRequest &request)
{
    // Without the id of the earlier one, a second notification would stand beside it.
    if (const auto held = m_held.find(request.identifier); held != m_held.end()) {
        // The mere presence of the key means a Notify is under way, even when its list is empty.
        // The reply handler sends what is held here.
        held->append(request);
        return;
    }
    // Zero asks the server for a new notification. remember keeps at most one entry per
    // identifier, so the loop finds one id or none.
    uint replaces = 0;
    for (const auto &[identifier, serverId] : m_shown) {
        if (identifier == request.identifier)
            replaces = serverId;
    }

    // A server that reads markup would otherwise render tags and links from the text.
    const bool markup = m_capabilities && m_capabilities->contains(QStringLiteral("body-markup"));
    // With markup, "a < b" is sent as "a &lt; b" and shown as written; a server without it would
    // show the escapes themselves, so it gets the plain text.
    const QString body = markup ? request.body.toHtmlEscaped() : request.body;

    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("murmela"));
    if (request.playsDefaultSound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);

    // A server without buttons would show none: the text says what to do instead.
    QStringList actions;
    QList<UserNotificationAction> buttons;
    if (m_capabilities && m_capabilities->contains(QStringLiteral("actions")))
        buttons = request.actions;
    // The protocol wants one flat list of alternating keys and titles: two buttons make four
    // strings.
    for (const UserNotificationAction &action : std::as_const(buttons))
        actions << action.key << action.title;

    QDBusMessage message = call(QStringLiteral("Notify"));
    // The D-Bus signature follows from the C++ types and their order, so replaces has to stay a
    // uint and the timeout an int. The timeout of -1 leaves the expiry to the server.
    message << QStringLiteral("Murmela") << replaces << QStringLiteral("murmela") << request.title << body << actions
            << hints << -1;
    // Marks the identifier as under way until the reply handler takes the entry out again.
    m_held.insert(request.identifier, {});
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(message), this);
    const QString identifier = request.identifier;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, identifier, buttons](QDBusPendingCallWatcher *finished) {
            finished->deleteLater();
            const QDBusPendingReply<uint> reply = *finished;
            // An empty identifier is not remembered, so such notifications never replace one
            // another.
            if (reply.isError())
                MurmelaLog::error(QStringLiteral("Notification not shown: %1").arg(reply.error().message()));
            else if (!identifier.isEmpty())
                remember(identifier, reply.value());
            if (!reply.isError() && !buttons.isEmpty()) {
                // A replacement can come back with the id it replaced; the old buttons under that
                // id give way to the new ones.
                m_actions.removeIf([id = reply.value()](const auto &shown) { return shown.first == id; });
                m_actions.append({reply.value(), buttons});
                if (m_actions.size() > kShownLimit)
                    m_actions.removeFirst();
            }
            // Taken whether or not the call failed, or the held requests would wait forever. With
            // B and C held behind A, B is sent now and marks the identifier again, so C is held
            // until B's reply.
            const QList<UserNotificationRequest> held = m_held.take(identifier);
            for (const UserNotificationRequest &next : held)
                send(next);
        });
}

void FreedesktopNotificationCenter::onActionInvoked(uint serverId, const QString &key)
{
    for (const auto &[id, actions] : std::as_const(m_actions)) {
        if (id != serverId)
            continue;
        for (const UserNotificationAction &action : actions) {
            // A button without a function is passed over, since calling an empty std::function
            // throws.
            if (action.key == key && action.invoked) {
                // Copied: the function may post a notification that replaces this list.
                const std::function<void()> invoked = action.invoked;
                invoked();
                return;
            }
        }
    }
}

void FreedesktopNotificationCenter::onClosed(uint serverId)
{
    // Only the buttons are dropped; the id stays in m_shown.
    m_actions.removeIf([serverId](const auto &shown) { return shown.first == serverId; });
}

void FreedesktopNotificationCenter::remember(const QString &identifier, uint serverId)
{
    // Removing before appending moves a repeated identifier to the end, so the limit drops the one
    // posted longest ago.
    m_shown.removeIf([&identifier](const auto &shown) { return shown.first == identifier; });
    m_shown.append({identifier, serverId});
    if (m_shown.size() > kShownLimit)
        m_shown.removeFirst();
}

} // namespace murmela

#include "moc_FreedesktopNotificationCenter.cpp"
