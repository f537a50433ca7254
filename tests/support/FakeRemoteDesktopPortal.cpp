/*
 * Plays the portal by taking raw D-Bus messages and sending the replies itself. A client creates a
 * session, selects devices and starts it, and only then are its key events recorded. Those three
 * calls are answered in two parts: a reply with a request handle at once, and a Response signal on
 * that handle later. One session is open at a time, and its path and started flag decide which
 * calls are accepted.
 */
#include "support/FakeRemoteDesktopPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include "platform/linux/DesktopPortal.h"
#include "support/FakePortalRequest.h"

namespace murmela::test {

namespace {

const QString kRemoteService = DesktopPortal::service();
const QString kRemotePath = DesktopPortal::objectPath();
const QString kRemoteInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRemoteSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

} // namespace

FakeRemoteDesktopPortal::FakeRemoteDesktopPortal(UserChoice choice)
    : m_choice(choice)
{
}

bool FakeRemoteDesktopPortal::registerOn(QDBusConnection connection)
{
    // Kept because replies and the later signals are sent on it, long after this call. SubPath
    // brings in calls to the session paths below the portal's own, which Close needs.
    m_connection = connection;
    return connection.registerVirtualObject(kRemotePath, this, QDBusConnection::SubPath)
        && connection.registerService(kRemoteService);
}

QString FakeRemoteDesktopPortal::introspect(const QString &) const
{
    return {};
}

// Returns true on every path, since each branch sends its own reply or error; false would make
// QtDBus answer the same call with an error of its own.
bool FakeRemoteDesktopPortal::handleMessage(const QDBusMessage &message, const QDBusConnection &)
{
    if (message.interface() == kRemoteInterface && message.path() == kRemotePath) {
        const QString member = message.member();
        if (member == QLatin1String("CreateSession"))
            createSession(message);
        else if (member == QLatin1String("SelectDevices"))
            selectDevices(message);
        else if (member == QLatin1String("Start"))
            start(message);
        else if (member == QLatin1String("NotifyKeyboardKeysym"))
            notifyKeysym(message);
        else
            m_connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
        return true;
    }
    if (message.interface() == kRemoteSessionInterface && message.member() == QLatin1String("Close")) {
        // Close on another path still gets a reply but leaves the open session alone.
        if (message.path() == m_session) {
            m_session.clear();
            m_started = false;
        }
        m_connection.send(message.createReply());
        return true;
    }
    m_connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
    return true;
}

QString FakeRemoteDesktopPortal::handlePath(
    const QDBusMessage &message, const QString &kind, const QString &token) const
{
    // Built from the caller's bus name and its token, so a client can work out the path and listen
    // for the Response before it makes the call.
    return DesktopPortal::handlePath(kind, message.service(), token);
}

QString FakeRemoteDesktopPortal::answerLater(
    const QDBusMessage &message, const QVariantMap &options, uint response, const QVariantMap &results)
{
    const QString request
        = handlePath(message, QStringLiteral("request"), options.value(QStringLiteral("handle_token")).toString());
    // The reply must leave before the Response, which respondLater() puts off to the event loop.
    m_connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    respondLater(this, m_connection, request, response, results);
    return request;
}

bool FakeRemoteDesktopPortal::knownSession(const QDBusMessage &message)
{
    // A new CreateSession replaces m_session, so a handle from an earlier session gets the error.
    if (qdbus_cast<QDBusObjectPath>(message.arguments().value(0)).path() == m_session)
        return true;
    m_connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Unknown session")));
    return false;
}

void FakeRemoteDesktopPortal::createSession(const QDBusMessage &message)
{
    const auto options = qdbus_cast<QVariantMap>(message.arguments().value(0));
    m_session = handlePath(
        message, QStringLiteral("session"), options.value(QStringLiteral("session_handle_token")).toString());
    // The new session needs a Start of its own, even if the one before it was running.
    m_started = false;
    ++m_sessionsCreated;
    answerLater(
        message, options, 0, {{QStringLiteral("session_handle"), QVariant::fromValue(QDBusObjectPath(m_session))}});
}

void FakeRemoteDesktopPortal::selectDevices(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (!knownSession(message))
        return;
    const auto options = qdbus_cast<QVariantMap>(arguments.value(1));
    // Replaced whole, so a restore token from an earlier call does not linger. It is set only when
    // the key is there, which lets a test tell no token from an empty one.
    m_selection = {options.value(QStringLiteral("types")).toUInt(),
        options.value(QStringLiteral("persist_mode")).toUInt(), std::nullopt};
    if (options.contains(QStringLiteral("restore_token")))
        m_selection.restoreToken = options.value(QStringLiteral("restore_token")).toString();
    answerLater(message, options, 0, {});
}

void FakeRemoteDesktopPortal::start(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (!knownSession(message))
        return;
    const auto options = qdbus_cast<QVariantMap>(arguments.value(2));
    // Counts held and declined calls too, unlike m_sessionsStarted, which counts agreements.
    ++m_startCalls;
    // Checked before the user's choice, so a held Start ends in agreement even with Decline set.
    if (m_holdsStart) {
        // The dialog is up and nobody answers it: the call returns its request, the answer waits.
        const QString request
            = handlePath(message, QStringLiteral("request"), options.value(QStringLiteral("handle_token")).toString());
        m_connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        m_heldStart = request;
        return;
    }
    if (m_choice == UserChoice::Decline) {
        // Response 1 is the portal's code for a request the user cancelled; no session starts and
        // no token is given.
        answerLater(message, options, 1, {});
        return;
    }
    m_started = true;
    ++m_sessionsStarted;
    // Grants exactly the device types last selected. The count was raised just before, so the
    // first agreement gives "token-1".
    answerLater(message, options, 0,
        {{QStringLiteral("devices"), m_selection.types},
            {QStringLiteral("restore_token"), QStringLiteral("token-%1").arg(m_sessionsStarted)}});
}

void FakeRemoteDesktopPortal::closeSession()
{
    // The signal goes out on the session's own path, so it must be built before m_session is
    // cleared.
    QDBusMessage closed = QDBusMessage::createSignal(m_session, kRemoteSessionInterface, QStringLiteral("Closed"));
    closed << QVariantMap();
    m_connection.send(closed);
    m_session.clear();
    m_started = false;
}

void FakeRemoteDesktopPortal::answerHeldStart()
{
    // Later Start calls are answered at once again, even when none was held here.
    m_holdsStart = false;
    // Taking the handle out makes a second call do nothing instead of answering the same request
    // twice.
    const QString request = std::exchange(m_heldStart, {});
    if (request.isEmpty())
        return;
    m_started = true;
    ++m_sessionsStarted;
    respondLater(this, m_connection, request, 0,
        {{QStringLiteral("devices"), m_selection.types},
            {QStringLiteral("restore_token"), QStringLiteral("token-%1").arg(m_sessionsStarted)}});
}

void FakeRemoteDesktopPortal::notifyKeysym(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (!m_started || qdbus_cast<QDBusObjectPath>(arguments.value(0)).path() != m_session) {
        m_connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("No started session")));
        return;
    }
    // The arguments are session, options, keysym and state, where state 1 is a press: (session,
    // {}, 97, 1) is kept as {97, true}, and the same with state 0 as {97, false}.
    m_keys.append({quint32(arguments.value(2).toInt()), arguments.value(3).toUInt() == 1});
    m_connection.send(message.createReply());
}

} // namespace murmela::test
