/*
 * Answers the GlobalShortcuts portal's D-Bus calls from memory and sends its signals on the test's
 * command. CreateSession, BindShortcuts and ListShortcuts each get two answers: a reply naming a
 * request path, then a response for that path through respond(), which can hold it back until
 * releaseResponses(). One session is current at a time: m_session holds its path, and calls that
 * name another are rejected. FakeKeyStore is a second service, which answers questions about keys
 * from the shortcuts the portal has bound.
 */
#include "support/FakeGlobalShortcutsPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDateTime>

#include "platform/linux/DesktopPortal.h"
#include "support/FakePortalRequest.h"

namespace murmela::test {

namespace {

const QString kShortcutsService = DesktopPortal::service();
const QString kShortcutsPath = DesktopPortal::objectPath();
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kShortcutsSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

using ShortcutList = QList<std::pair<QString, QVariantMap>>;

} // namespace

FakeGlobalShortcutsPortal::FakeGlobalShortcutsPortal(UserChoice choice)
    : m_choice(choice)
{
    // QtDBus can only marshal these types once they are registered: bindList() reads such a list
    // and approvedList() is sent as one.
    qDBusRegisterMetaType<std::pair<QString, QVariantMap>>();
    qDBusRegisterMetaType<ShortcutList>();
}

// Call this before anything else, as every reply and signal goes out on the stored connection. The
// path is registered ahead of the name, so a client that sees the name appear also finds the
// object.
bool FakeGlobalShortcutsPortal::registerOn(QDBusConnection connection)
{
    m_connection = connection;
    // The portal object and every session below it.
    return connection.registerVirtualObject(kShortcutsPath, this, QDBusConnection::SubPath)
        && connection.registerService(kShortcutsService);
}

QString FakeGlobalShortcutsPortal::introspect(const QString &) const
{
    // Introspection gets no description; calls are told apart in handleMessage() alone.
    return {};
}

// Returning true tells QtDBus that the message is dealt with, so each branch has to send its own
// reply or error, or the caller would wait until its timeout.
bool FakeGlobalShortcutsPortal::handleMessage(const QDBusMessage &message, const QDBusConnection &)
{
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && message.path() == kShortcutsPath
        && message.member() == QLatin1String("Get")) {
        // Counts refused queries too. Only the interface argument is checked, so a Get for any
        // property of it is answered with 1.
        ++m_versionQueries;
        if (m_offers && message.arguments().value(0).toString() == kShortcutsInterface)
            m_connection.send(message.createReply(QVariant::fromValue(QDBusVariant(uint(1)))));
        else
            m_connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such interface")));
        return true;
    }
    // While the portal is not offered, these calls fall through to the UnknownMethod error at the
    // end.
    if (message.interface() == kShortcutsInterface && message.path() == kShortcutsPath && m_offers) {
        if (message.member() == QLatin1String("CreateSession")) {
            ++m_createCalls;
            if (m_createFails)
                m_connection.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("No backend")));
            else
                createSession(message);
            return true;
        }
        if (message.member() == QLatin1String("BindShortcuts")) {
            bindShortcuts(message);
            return true;
        }
        if (message.member() == QLatin1String("ListShortcuts")) {
            listShortcuts(message);
            return true;
        }
    }
    if (message.interface() == kShortcutsSessionInterface && message.member() == QLatin1String("Close")) {
        // A Close is counted and answered at any path, but only the current session's path ends
        // the session. m_bound keeps its shortcuts until the next session or binding replaces
        // them.
        ++m_sessionsClosed;
        if (message.path() == m_session)
            m_session.clear();
        m_connection.send(message.createReply());
        return true;
    }
    m_connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
    return true;
}

QString FakeGlobalShortcutsPortal::handlePath(
    const QDBusMessage &message, const QString &kind, const QString &token) const
{
    // For a received message, service() is the caller's bus name, so the path is built from both
    // the caller and the token it chose.
    return DesktopPortal::handlePath(kind, message.service(), token);
}

// The response is separate from the method reply, so a test can hold it and look at the time in
// between.
void FakeGlobalShortcutsPortal::respond(const QString &request, uint response, const QVariantMap &results)
{
    if (m_holdsResponses)
        m_held.append({request, response, results});
    else
        respondLater(this, m_connection, request, response, results);
}

void FakeGlobalShortcutsPortal::releaseResponses()
{
    // Cleared first, so later responses go straight out. The exchange empties m_held while the
    // held ones are sent in their order of arrival, and a second call finds nothing left to send.
    m_holdsResponses = false;
    for (const HeldResponse &held : std::exchange(m_held, {}))
        respondLater(this, m_connection, held.request, held.response, held.results);
}

void FakeGlobalShortcutsPortal::createSession(const QDBusMessage &message)
{
    // A missing argument reads as an empty map, and a missing token as an empty string.
    const auto options = qdbus_cast<QVariantMap>(message.arguments().value(0));
    const QString request
        = handlePath(message, QStringLiteral("request"), options.value(QStringLiteral("handle_token")).toString());
    const QString session = handlePath(
        message, QStringLiteral("session"), options.value(QStringLiteral("session_handle_token")).toString());
    // The portal exports each session at its path: one still open there is in the way.
    if (session == m_session) {
        // The open session and its shortcuts stay untouched. With session "a" open, a caller
        // asking for "a" again is refused, while asking for "b" replaces "a" without a Closed
        // signal.
        ++m_refusedCreates;
        m_connection.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("Session exists")));
        return;
    }
    m_session = session;
    // A new session starts with no shortcuts; in the flavour that binds here, the list in the
    // options fills it at once.
    m_bound.clear();
    m_sessionTokens.append(options.value(QStringLiteral("session_handle_token")).toString());
    if (m_flavour == Flavour::BindsAtCreateSession && options.contains(QStringLiteral("shortcuts")))
        bindList(options.value(QStringLiteral("shortcuts")).value<QDBusArgument>());
    ++m_sessionsCreated;
    // The reply goes before the response, so the caller learns the request path first.
    m_connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    respond(request, 0, {{QStringLiteral("session_handle"), QVariant::fromValue(QDBusObjectPath(m_session))}});
}

// Appends to m_bound, so callers clear it beforehand. Ids in m_unbound are skipped and are
// therefore missing from the approved list too.
void FakeGlobalShortcutsPortal::bindList(const QDBusArgument &list)
{
    for (const auto &[id, properties] : qdbus_cast<ShortcutList>(list))
        if (!m_unbound.contains(id))
            m_bound.append({id, properties.value(QStringLiteral("description")).toString(),
                properties.value(QStringLiteral("preferred_trigger")).toString()});
}

void FakeGlobalShortcutsPortal::bindShortcuts(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    const QString session = qdbus_cast<QDBusObjectPath>(arguments.value(0)).path();
    // The options are the fourth argument here, but the second in listShortcuts().
    const auto options = qdbus_cast<QVariantMap>(arguments.value(3));
    // The check for an empty path matters: m_session is empty when no session is open, and a call
    // without a session would otherwise match it.
    if (session.isEmpty() || session != m_session) {
        ++m_invalidSessionCalls;
        m_connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Invalid session")));
        return;
    }
    const QString request
        = handlePath(message, QStringLiteral("request"), options.value(QStringLiteral("handle_token")).toString());
    // Counts only calls with a valid session, whereas m_listCalls also counts the rejected ones.
    ++m_bindCalls;
    if (m_flavour == Flavour::BindsAtBindShortcuts) {
        // A new binding replaces the earlier list and does not add to it.
        m_bound.clear();
        bindList(arguments.value(1).value<QDBusArgument>());
    } else {
        // Plasma sends the user to its shortcut settings at every BindShortcuts.
        ++m_settingsOpened;
    }
    m_connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    // Response 1 with no results is the user's refusal. Response 0 carries the approved list,
    // which in the other flavour is the one bound by createSession().
    if (m_choice == UserChoice::Decline)
        respond(request, 1, {});
    else
        respond(request, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(approvedList())}});
}

void FakeGlobalShortcutsPortal::listShortcuts(const QDBusMessage &message)
{
    ++m_listCalls;
    const QList<QVariant> arguments = message.arguments();
    const QString session = qdbus_cast<QDBusObjectPath>(arguments.value(0)).path();
    const auto options = qdbus_cast<QVariantMap>(arguments.value(1));
    if (session.isEmpty() || session != m_session) {
        ++m_invalidSessionCalls;
        m_connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Invalid session")));
        return;
    }
    const QString request
        = handlePath(message, QStringLiteral("request"), options.value(QStringLiteral("handle_token")).toString());
    m_connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    respond(request, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(approvedList())}});
}

// Builds the list as the portal reports it, in binding order. A text set by changeTrigger() wins
// over the preferred trigger: a shortcut that asked for "F8" and was changed to "F9" is described
// as "F9".
QList<std::pair<QString, QVariantMap>> FakeGlobalShortcutsPortal::approvedList() const
{
    ShortcutList approved;
    for (const Bound &bound : m_bound)
        approved.append({bound.id,
            {{QStringLiteral("description"), bound.description},
                {QStringLiteral("trigger_description"), m_descriptions.value(bound.id, bound.preferredTrigger)}}});
    return approved;
}

// Needs an open session, since m_session is sent as an object path and an empty string is not a
// valid one.
void FakeGlobalShortcutsPortal::sendShortcutSignal(const QString &name, const QString &id)
{
    QDBusMessage signal = QDBusMessage::createSignal(kShortcutsPath, kShortcutsInterface, name);
    // The argument types form the signal's D-Bus signature, hence the cast to an unsigned 64-bit
    // number. The time is scaled by 1000: 5 ms becomes 5000.
    signal << QVariant::fromValue(QDBusObjectPath(m_session)) << id
           << qulonglong(QDateTime::currentMSecsSinceEpoch() * 1000) << QVariantMap();
    m_connection.send(signal);
}

void FakeGlobalShortcutsPortal::activate(const QString &id)
{
    sendShortcutSignal(QStringLiteral("Activated"), id);
}

void FakeGlobalShortcutsPortal::deactivate(const QString &id)
{
    sendShortcutSignal(QStringLiteral("Deactivated"), id);
}

void FakeGlobalShortcutsPortal::changeTrigger(const QString &id, const QString &trigger)
{
    // Stored before the signal is built, so approvedList() already has the new text. For an id
    // that is not bound, the list stays the same and the text waits until the id is bound.
    m_descriptions.insert(id, trigger);
    QDBusMessage signal
        = QDBusMessage::createSignal(kShortcutsPath, kShortcutsInterface, QStringLiteral("ShortcutsChanged"));
    signal << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(approvedList());
    m_connection.send(signal);
}

void FakeGlobalShortcutsPortal::closeSession()
{
    // The signal comes from the session's own path, so m_session may only be cleared after it is
    // sent.
    QDBusMessage signal = QDBusMessage::createSignal(m_session, kShortcutsSessionInterface, QStringLiteral("Closed"));
    signal << QVariantMap();
    m_connection.send(signal);
    m_session.clear();
}

// The portal must outlive this object, because held() reads its bound shortcuts at every question.
FakeKeyStore::FakeKeyStore(const FakeGlobalShortcutsPortal &portal)
    : m_portal(portal)
{
    qDBusRegisterMetaType<QList<int>>();
    qDBusRegisterMetaType<Sequence>();
    qDBusRegisterMetaType<QList<Sequence>>();
}

QDBusArgument &operator<<(QDBusArgument &argument, const FakeKeyStore::Sequence &sequence)
{
    // The structure is part of the wire signature; the reading operator below has to open and
    // close it in the same way.
    argument.beginStructure();
    argument << sequence.keys;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, FakeKeyStore::Sequence &sequence)
{
    argument.beginStructure();
    argument >> sequence.keys;
    argument.endStructure();
    return argument;
}

bool FakeKeyStore::registerOn(QDBusConnection connection)
{
    // Only slots marked scriptable are exported, so other public slots cannot be called over the
    // bus.
    return connection.registerObject(QStringLiteral("/kglobalaccel"), this, QDBusConnection::ExportScriptableSlots)
        && connection.registerService(QStringLiteral("org.kde.kglobalaccel"));
}

QList<int> FakeKeyStore::shortcut(const QStringList &actionId)
{
    // In this mode the call fails as if the method did not exist, leaving shortcutKeys() as the
    // one that answers. The question is not counted, and the empty list is not sent, as the error
    // is already the reply.
    if (m_sequencesOnly) {
        sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
        return {};
    }
    return held(actionId);
}

QList<FakeKeyStore::Sequence> FakeKeyStore::shortcutKeys(const QStringList &actionId)
{
    const QList<int> keys = held(actionId);
    // One sequence with the key in the first of four places and zeros in the rest: a held key k
    // gives {k, 0, 0, 0}. No key gives an empty list, not a sequence of zeros.
    return keys.isEmpty() ? QList<Sequence>() : QList<Sequence> {{{keys.first(), 0, 0, 0}}};
}

QList<int> FakeKeyStore::held(const QStringList &actionId)
{
    // Counted before any check, so questions about unknown components or taken ids count as well.
    ++m_questions;
    // value() gives an empty string when the list is too short, so an incomplete action id simply
    // finds no key.
    const QString component = actionId.value(0);
    const QString id = actionId.value(1);
    if (component != QLatin1String("murmela_shortcuts") || m_taken.contains(id))
        return {};
    // Each bound shortcut holds Ctrl+Alt+Space, whatever trigger it preferred. The modifiers and
    // the key are combined into one number: 0x04000000, 0x08000000 and 0x20 give 0x0C000020.
    for (const FakeGlobalShortcutsPortal::Bound &bound : m_portal.bound())
        if (bound.id == id)
            return {QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Space).toCombined()};
    return {};
}

} // namespace murmela::test
