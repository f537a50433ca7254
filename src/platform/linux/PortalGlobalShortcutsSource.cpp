#include "platform/linux/PortalGlobalShortcutsSource.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>

#include <algorithm>

#include "base/MurmelaLog.h"
#include "platform/linux/DesktopPortal.h"
#include "platform/SyntheticKeyboard.h"
#include "platform/VirtualKeyCodes.h"
#include "platform/linux/DBusSignals.h"

namespace murmela {

namespace {

const QString kShortcutsService = DesktopPortal::service();
const QString kShortcutsPath = DesktopPortal::objectPath();
const QString kShortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kShortcutsRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kShortcutsSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
// The desktops' backends that bind global shortcuts for the portal (Qt 6.4's watcher takes no
// wildcard).
const QStringList kPortalBackends {QStringLiteral("org.freedesktop.impl.portal.desktop.kde"),
    QStringLiteral("org.freedesktop.impl.portal.desktop.gnome"),
    QStringLiteral("org.freedesktop.impl.portal.desktop.hyprland"),
    QStringLiteral("org.freedesktop.impl.portal.desktop.cosmic")};
// The same at every start: Plasma keeps the keys the user assigned under a component named after
// the session's token, so a new token would lose them.
const QString kSessionToken = QStringLiteral("murmela_shortcuts");
// Plasma's store of the keys its portal binds. Its list of a session's shortcuts is no proof that
// they are held: a key another client holds is listed all the same, stored as none.
const QString kKeyStoreService = QStringLiteral("org.kde.kglobalaccel");
const QString kKeyStorePath = QStringLiteral("/kglobalaccel");
const QString kKeyStoreInterface = QStringLiteral("org.kde.KGlobalAccel");

using ShortcutList = QList<std::pair<QString, QVariantMap>>;

// The ids of an a(sa{sv}) list of shortcuts, as the portal answers them, with the trigger the
// desktop describes for each.
QHash<QString, QString> shortcutTriggers(const QDBusArgument &argument)
{
    QHash<QString, QString> triggers;
    argument.beginArray();
    while (!argument.atEnd()) {
        QString id;
        QVariantMap properties;
        argument.beginStructure();
        argument >> id >> properties;
        argument.endStructure();
        triggers.insert(id, properties.value(QStringLiteral("trigger_description")).toString());
    }
    argument.endArray();
    return triggers;
}

// Whether a key store's answer names a key: Qt key codes ("ai") or key sequences of them
// ("a(ai)"); none when it is neither.
std::optional<bool> namesAKey(const QVariant &answer)
{
    if (answer.userType() == qMetaTypeId<QList<int>>()) {
        const QList<int> keys = answer.value<QList<int>>();
        return std::any_of(keys.cbegin(), keys.cend(), [](int key) { return key != 0; });
    }
    if (answer.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = answer.value<QDBusArgument>();
    const QString signature = argument.currentSignature();
    if (signature != QLatin1String("ai") && signature != QLatin1String("a(ai)"))
        return std::nullopt;
    bool named = false;
    const auto keys = [&] {
        argument.beginArray();
        while (!argument.atEnd()) {
            int key = 0;
            argument >> key;
            named = named || key != 0;
        }
        argument.endArray();
    };
    if (signature == QLatin1String("ai")) {
        keys();
        return named;
    }
    argument.beginArray();
    while (!argument.atEnd()) {
        argument.beginStructure();
        keys();
        argument.endStructure();
    }
    argument.endArray();
    return named;
}

// The session and shortcut id an Activated or Deactivated signal (o, s, t, a{sv}) names; empty
// where it is not one.
std::pair<QString, QString> shortcutOf(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2)
        return {};
    return {DesktopPortal::objectPathText(arguments.at(0)), arguments.at(1).toString()};
}

// Ctrl (either side or the function bit), Alt, Shift and Super in a key event's flags.
constexpr quint64 kModifierFlags = 0x40000 | 0x800000 | 0x80000 | 0x20000 | 0x100000;

QStringList descriptions(const QList<DeclaredShortcut> &shortcuts)
{
    QStringList names;
    for (const DeclaredShortcut &shortcut : shortcuts)
        names.append(shortcut.description);
    return names;
}

} // namespace

PortalGlobalShortcutsSource::PortalGlobalShortcutsSource(QDBusConnection connection, QObject *parent)
    : KeyEventSource(parent)
    , m_connection(std::move(connection))
{
    qDBusRegisterMetaType<std::pair<QString, QVariantMap>>();
    qDBusRegisterMetaType<ShortcutList>();
    qDBusRegisterMetaType<QList<int>>();
    // Declarations come in bursts (every monitor on start); they are bound together.
    m_rebind.setSingleShot(true);
    m_rebind.setInterval(0);
    connect(&m_rebind, &QTimer::timeout, this, &PortalGlobalShortcutsSource::rebind);
    m_chordWindow.setSingleShot(true);
    m_chordWindow.setInterval(chordWindowMs);
    connect(&m_chordWindow, &QTimer::timeout, this, &PortalGlobalShortcutsSource::pressPending);
    m_retry.setSingleShot(true);
    m_retry.setTimerType(Qt::CoarseTimer);
    connect(&m_retry, &QTimer::timeout, this, [this] { reopen(); });
    m_portalOwner.setConnection(m_connection);
    m_portalOwner.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_portalOwner.addWatchedService(kShortcutsService);
    // The desktop's own backend behind the portal (Plasma's, GNOME's) serves the sessions; one
    // that restarts knows none of them.
    for (const QString &backend : kPortalBackends)
        m_portalOwner.addWatchedService(backend);
    connect(&m_portalOwner, &QDBusServiceWatcher::serviceOwnerChanged, this,
        &PortalGlobalShortcutsSource::onPortalOwnerChanged);
    // Once for every session to come (a second connect of the same slot is refused): each names
    // its session, and only the current one's are taken. Qt follows the portal's name to
    // whichever process owns it.
    if (m_connection.isConnected()) {
        DBusSignals::connect(m_connection, kShortcutsService, kShortcutsPath, kShortcutsInterface,
            QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
        DBusSignals::connect(m_connection, kShortcutsService, kShortcutsPath, kShortcutsInterface,
            QStringLiteral("Deactivated"), this, SLOT(onDeactivated(QDBusMessage)));
        DBusSignals::connect(m_connection, kShortcutsService, kShortcutsPath, kShortcutsInterface,
            QStringLiteral("ShortcutsChanged"), this, SLOT(onShortcutsChanged(QDBusMessage)));
    }
}

PortalGlobalShortcutsSource::~PortalGlobalShortcutsSource()
{
    close();
}

std::optional<bool> PortalGlobalShortcutsSource::keyStoreHolds(const QDBusConnection &bus, const QString &id)
{
    for (const QString &method : {QStringLiteral("shortcut"), QStringLiteral("shortcutKeys")}) {
        QDBusMessage call = QDBusMessage::createMethodCall(kKeyStoreService, kKeyStorePath, kKeyStoreInterface, method);
        call.setAutoStartService(false);
        call << QStringList {kSessionToken, id, QString(), QString()};
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return namesAKey(reply.arguments().value(0));
        // Plasma 6's store answers with key sequences only.
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            return std::nullopt;
    }
    return std::nullopt;
}

QString PortalGlobalShortcutsSource::preferredTrigger(const KeyEvent &press)
{
    if (press.type == KeyEvent::Type::FlagsChanged)
        return press.keyCode == VirtualKeyCodes::Function ? QStringLiteral("Control_R")
                                                          : VirtualKeyCodes::keysymName(press.keyCode);
    QStringList parts;
    if (press.flags & (0x40000 | 0x800000))
        parts.append(QStringLiteral("CTRL"));
    if (press.flags & 0x80000)
        parts.append(QStringLiteral("ALT"));
    if (press.flags & 0x20000)
        parts.append(QStringLiteral("SHIFT"));
    if (press.flags & 0x100000)
        parts.append(QStringLiteral("LOGO"));
    parts.append(VirtualKeyCodes::keysymName(press.keyCode));
    return parts.join(QLatin1Char('+'));
}

HeldKeys PortalGlobalShortcutsSource::heldKeys() const
{
    HeldKeys held;
    for (const QString &id : m_active) {
        if (const auto shortcut = declared(id)) {
            held.flags |= shortcut->press.flags;
            if (shortcut->press.type == KeyEvent::Type::KeyDown)
                held.keyCodes.append(shortcut->press.keyCode);
        }
    }
    return held;
}

bool PortalGlobalShortcutsSource::leavesToOtherApplications(const DeclaredShortcut &shortcut) const
{
    // Modifiers held alone, chords with a modifier and function keys are no key an application
    // needs by itself.
    if (shortcut.press.type != KeyEvent::Type::KeyDown || (shortcut.press.flags & kModifierFlags))
        return false;
    const QString name = VirtualKeyCodes::keysymName(shortcut.press.keyCode);
    bool functionKey = false;
    if (name.startsWith(QLatin1Char('F')))
        name.mid(1).toInt(&functionKey);
    return !functionKey;
}

void PortalGlobalShortcutsSource::declareShortcuts(const void *owner, const QList<DeclaredShortcut> &shortcuts)
{
    const QList<DeclaredShortcut> before = allDeclared();
    QList<DeclaredShortcut> bindable;
    for (const DeclaredShortcut &shortcut : shortcuts)
        if (!leavesToOtherApplications(shortcut))
            bindable.append(shortcut);
    if (bindable.isEmpty())
        m_declared.remove(owner);
    else
        m_declared.insert(owner, bindable);
    if (m_listening && wantedBound() != m_sessionShortcuts)
        m_rebind.start();
    if (allDeclared() != before)
        Q_EMIT approvalChanged();
}

QList<DeclaredShortcut> PortalGlobalShortcutsSource::unapprovedShortcuts() const
{
    QList<DeclaredShortcut> unapproved;
    for (const DeclaredShortcut &shortcut : allDeclared())
        if (m_answered.contains(shortcut.id) && !m_triggers.contains(shortcut.id))
            unapproved.append(shortcut);
    return unapproved;
}

QList<DeclaredShortcut> PortalGlobalShortcutsSource::allDeclared() const
{
    QList<DeclaredShortcut> all;
    QSet<QString> seen;
    for (const QList<DeclaredShortcut> &shortcuts : m_declared)
        for (const DeclaredShortcut &shortcut : shortcuts)
            if (!seen.contains(shortcut.id)) {
                seen.insert(shortcut.id);
                all.append(shortcut);
            }
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    return all;
}

QList<DeclaredShortcut> PortalGlobalShortcutsSource::wantedBound() const
{
    // What is declared now, and what the session bound before that nobody declares any more.
    QList<DeclaredShortcut> wanted = allDeclared();
    for (const DeclaredShortcut &shortcut : m_sessionShortcuts)
        if (!declared(shortcut.id))
            wanted.append(shortcut);
    std::sort(wanted.begin(), wanted.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    return wanted;
}

std::optional<DeclaredShortcut> PortalGlobalShortcutsSource::declared(const QString &id) const
{
    for (const QList<DeclaredShortcut> &shortcuts : m_declared)
        for (const DeclaredShortcut &shortcut : shortcuts)
            if (shortcut.id == id)
                return shortcut;
    return std::nullopt;
}

bool PortalGlobalShortcutsSource::open()
{
    // After a failure the portal is asked again only when the retry is due; a desktop that has
    // answered that it binds no shortcuts, only once its portal has changed hands.
    if (m_retry.isActive() || m_interfaceMissing || !m_connection.isConnected() || !m_connection.interface())
        return false;
    if (!m_connection.interface()->isServiceRegistered(kShortcutsService).value()) {
        // Gone or not started yet: the bus starts it, and its coming is heard.
        startPortal();
        return false;
    }
    m_listening = true;
    if (m_interfaceConfirmed) {
        // After the burst of declarations that comes with a start, so that one session binds them all.
        m_rebind.start();
        return true;
    }
    // A portal without a GlobalShortcuts backend (GNOME 43, wlroots) answers every call with an
    // error: asked once what it offers, before any session.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kShortcutsService, kShortcutsPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kShortcutsInterface << QStringLiteral("version");
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(get), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this, asked = m_asking](QDBusPendingCallWatcher *finished) {
            finished->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *finished;
            // An owner that went since, or a Repair, asks again.
            if (asked != m_asking)
                return;
            if (reply.isError()) {
                onOffersAnswer(reply.error());
                return;
            }
            // Told either way: what the desktop offers is known from now on.
            m_interfaceConfirmed = true;
            m_interfaceMissing = false;
            m_servedBefore = true;
            m_portalGone = false;
            m_startFailed = false;
            Q_EMIT approvalChanged();
            if (m_listening)
                m_rebind.start();
        });
    return true;
}

void PortalGlobalShortcutsSource::onOffersAnswer(const QDBusError &error)
{
    const QDBusError::ErrorType type = error.type();
    const bool answered = type == QDBusError::InvalidArgs || type == QDBusError::UnknownInterface
        || type == QDBusError::UnknownProperty || type == QDBusError::UnknownObject;
    if (answered && !m_servedBefore) {
        if (!std::exchange(m_interfaceMissing, true)) {
            MurmelaLog::error(QStringLiteral("Key events: the desktop portal offers no global shortcuts (")
                + error.message() + QStringLiteral(")"));
            Q_EMIT approvalChanged();
        }
        lose(QStringLiteral("no GlobalShortcuts portal"));
        return;
    }
    // A portal that bound them before in this run, or one that does not answer, is on its way
    // (its backends start one by one): waited for, and asked again.
    MurmelaLog::info(QStringLiteral("Key events: the desktop portal is not serving global shortcuts yet (")
        + error.message() + QStringLiteral("); asked again"));
    m_portalGone = true;
    Q_EMIT approvalChanged();
    lose(QStringLiteral("desktop portal not serving global shortcuts yet"));
    // Nobody reopens a source that awaits its desktop: it asks again itself, later and later.
    if (!m_retry.isActive())
        m_retry.start(1000);
}

void PortalGlobalShortcutsSource::startPortal()
{
    if (m_starting)
        return;
    m_starting = true;
    const bool wasGone = std::exchange(m_portalGone, true);
    QDBusMessage start = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("StartServiceByName"));
    start << kShortcutsService << uint(0);
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(start), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PortalGlobalShortcutsSource::onStartReply);
    if (!wasGone)
        Q_EMIT approvalChanged();
}

void PortalGlobalShortcutsSource::onStartReply(QDBusPendingCallWatcher *finished)
{
    finished->deleteLater();
    m_starting = false;
    const QDBusPendingReply<uint> reply = *finished;
    // Started, or back by other means meanwhile: its coming was heard.
    if (!reply.isError() || !m_portalGone)
        return;
    // A desktop with no portal at all (none can be started) binds no shortcuts.
    if (reply.error().type() == QDBusError::ServiceUnknown && !m_servedBefore) {
        MurmelaLog::error(QStringLiteral("Key events: no desktop portal for global shortcuts"));
        m_portalGone = false;
        m_interfaceMissing = true;
        Q_EMIT approvalChanged();
        return;
    }
    if (m_startFailed)
        return;
    MurmelaLog::error(QStringLiteral("Key events: the desktop portal could not be started (") + reply.error().message()
        + QStringLiteral("); global shortcuts wait for it"));
    m_startFailed = true;
    Q_EMIT approvalChanged();
}

void PortalGlobalShortcutsSource::onPortalOwnerChanged(const QString &service, const QString &, const QString &newOwner)
{
    const bool frontend = service == kShortcutsService;
    const bool frontendGone = frontend && newOwner.isEmpty();
    // One that never served us leaves nothing behind: the desktop's answer so far stands.
    if (frontendGone && !m_interfaceConfirmed && !m_listening && !m_portalGone)
        return;
    m_retry.stop();
    m_failures = 0;
    m_interfaceMissing = false;
    m_interfaceConfirmed = false;
    ++m_asking;
    // Whatever the session held is gone with the process that served it; the portal that stays
    // (its backend restarted) is told, so that the session's name is free for the next one.
    closeSession(!frontendGone);
    const bool wasListening = std::exchange(m_listening, false);
    if (frontendGone) {
        // Nothing more comes from the process that went, a session on its way included.
        dropSessionRequest();
        m_staleCreate = false;
        MurmelaLog::error(QStringLiteral("Key events: the desktop portal went away; global shortcuts wait for it"));
        m_portalGone = true;
        if (wasListening)
            Q_EMIT captureLost(QStringLiteral("desktop portal went away"));
        Q_EMIT approvalChanged();
        // It is started again through the bus, where it can be.
        startPortal();
        return;
    }
    if (frontend)
        m_portalGone = false;
    MurmelaLog::info(
        QStringLiteral("Key events: the desktop portal changed hands (%1); binding the shortcuts again").arg(service));
    // Open for those who hold the source before they hear of it, so that they find it listening.
    reopen();
    Q_EMIT approvalChanged();
}

void PortalGlobalShortcutsSource::renew()
{
    MurmelaLog::info(QStringLiteral("Key events: making the global shortcuts session again"));
    m_retry.stop();
    m_failures = 0;
    m_interfaceMissing = false;
    m_interfaceConfirmed = false;
    // A portal that is gone stays gone: the repair asks the bus to start it, and what the texts
    // say of it stays true meanwhile.
    m_startFailed = false;
    ++m_asking;
    closeSession(!m_portalGone);
    m_listening = false;
    reopen();
    Q_EMIT approvalChanged();
}

void PortalGlobalShortcutsSource::close()
{
    ++m_asking;
    m_rebind.stop();
    m_retry.stop();
    closeSession();
    m_listening = false;
}

QString PortalGlobalShortcutsSource::newToken()
{
    return QStringLiteral("murmela%1_%2").arg(++m_tokens).arg(QRandomGenerator::system()->generate());
}

QList<std::pair<QString, QVariantMap>> PortalGlobalShortcutsSource::portalList(const QList<DeclaredShortcut> &shortcuts)
{
    ShortcutList list;
    for (const DeclaredShortcut &shortcut : shortcuts)
        list.append({shortcut.id,
            QVariantMap {{QStringLiteral("description"), shortcut.description},
                {QStringLiteral("preferred_trigger"), preferredTrigger(shortcut.press)}}});
    return list;
}

QString PortalGlobalShortcutsSource::requestPath(const QString &token) const
{
    return DesktopPortal::handlePath(QStringLiteral("request"), m_connection.baseService(), token);
}

void PortalGlobalShortcutsSource::createSession()
{
    const QString token = newToken();
    m_creating = true;
    m_staleCreate = false;
    const quint64 creation = ++m_creation;
    // Subscribed before the call, so that an answer sent at once is not missed.
    m_sessionRequest = requestPath(token);
    DBusSignals::connect(m_connection, kShortcutsService, m_sessionRequest, kShortcutsRequestInterface,
        QStringLiteral("Response"), this, SLOT(onSessionResponse(uint, QVariantMap)));
    // Some portals (Plasma 5.27) bind only what CreateSession hands them, and open their shortcut
    // settings at every BindShortcuts; the newer ones read BindShortcuts. Both get the same list,
    // and BindShortcuts is sent only when ListShortcuts shows the desktop does not hold them all.
    m_sessionShortcuts = wantedBound();
    QDBusMessage call = QDBusMessage::createMethodCall(
        kShortcutsService, kShortcutsPath, kShortcutsInterface, QStringLiteral("CreateSession"));
    call << QVariantMap {{QStringLiteral("handle_token"), token},
        {QStringLiteral("session_handle_token"), kSessionToken},
        {QStringLiteral("shortcuts"), QVariant::fromValue(portalList(m_sessionShortcuts))}};
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, creation](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        // A process that went since answers nothing more: its sessions were given up with it.
        if (!reply.isError() || creation != m_creation || !m_creating)
            return;
        dropSessionRequest();
        if (std::exchange(m_staleCreate, false)) {
            if (m_listening)
                m_rebind.start();
            return;
        }
        lose(QStringLiteral("portal refused to create a session: ") + reply.error().message());
    });
}

void PortalGlobalShortcutsSource::dropSessionRequest()
{
    if (!m_sessionRequest.isEmpty())
        m_connection.disconnect(kShortcutsService, m_sessionRequest, kShortcutsRequestInterface,
            QStringLiteral("Response"), this, SLOT(onSessionResponse(uint, QVariantMap)));
    m_sessionRequest.clear();
    m_creating = false;
}

void PortalGlobalShortcutsSource::onSessionResponse(uint response, const QVariantMap &results)
{
    dropSessionRequest();
    const QString session = DesktopPortal::objectPathText(results.value(QStringLiteral("session_handle")));
    // Asked for before the session it was to replace ended: closed, and the one wanted now is
    // made after it, one at a time (both have the same path).
    if (std::exchange(m_staleCreate, false) || !m_listening) {
        if (response == 0 && !session.isEmpty())
            m_connection.send(QDBusMessage::createMethodCall(
                kShortcutsService, session, kShortcutsSessionInterface, QStringLiteral("Close")));
        if (m_listening)
            m_rebind.start();
        return;
    }
    if (response != 0) {
        lose(QStringLiteral("global shortcuts session declined"));
        return;
    }
    m_session = session;
    DBusSignals::connect(m_connection, kShortcutsService, m_session, kShortcutsSessionInterface,
        QStringLiteral("Closed"), this, SLOT(onSessionClosed(QVariantMap)));
    list();
    // Declared while the session was on its way: bound by a session of its own.
    if (wantedBound() != m_sessionShortcuts)
        m_rebind.start();
}

void PortalGlobalShortcutsSource::list()
{
    if (m_session.isEmpty() || m_sessionShortcuts.isEmpty())
        return;
    const QString token = newToken();
    m_listRequest = requestPath(token);
    DBusSignals::connect(m_connection, kShortcutsService, m_listRequest, kShortcutsRequestInterface,
        QStringLiteral("Response"), this, SLOT(onListResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(
        kShortcutsService, kShortcutsPath, kShortcutsInterface, QStringLiteral("ListShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariantMap {{QStringLiteral("handle_token"), token}};
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this, epoch = m_epoch](QDBusPendingCallWatcher *finished) {
            finished->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *finished;
            if (!reply.isError() || epoch != m_epoch)
                return;
            m_connection.disconnect(kShortcutsService, m_listRequest, kShortcutsRequestInterface,
                QStringLiteral("Response"), this, SLOT(onListResponse(uint, QVariantMap)));
            // A portal that cannot list binds all the same; one that does not know the session lost it.
            if (reply.error().type() == QDBusError::UnknownMethod)
                bind();
            else
                sessionFailed(QStringLiteral("global shortcuts not listed: "), reply.error());
        });
}

void PortalGlobalShortcutsSource::onListResponse(uint response, const QVariantMap &results)
{
    m_connection.disconnect(kShortcutsService, m_listRequest, kShortcutsRequestInterface, QStringLiteral("Response"),
        this, SLOT(onListResponse(uint, QVariantMap)));
    if (m_session.isEmpty())
        return;
    const QHash<QString, QString> listed = response == 0
        ? shortcutTriggers(results.value(QStringLiteral("shortcuts")).value<QDBusArgument>())
        : QHash<QString, QString>();
    for (const DeclaredShortcut &shortcut : std::as_const(m_sessionShortcuts)) {
        if (!listed.contains(shortcut.id)) {
            bind();
            return;
        }
    }
    // The desktop holds them all already (Plasma binds what CreateSession carried, under the kept
    // session token): a BindShortcuts would only open its shortcut settings.
    confirm(listed);
}

void PortalGlobalShortcutsSource::bind()
{
    if (m_session.isEmpty() || m_sessionShortcuts.isEmpty())
        return;
    const ShortcutList list = portalList(m_sessionShortcuts);
    const QString token = newToken();
    m_bindRequest = requestPath(token);
    DBusSignals::connect(m_connection, kShortcutsService, m_bindRequest, kShortcutsRequestInterface,
        QStringLiteral("Response"), this, SLOT(onBindResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(
        kShortcutsService, kShortcutsPath, kShortcutsInterface, QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(list) << QString()
         << QVariantMap {{QStringLiteral("handle_token"), token}};
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this, epoch = m_epoch](QDBusPendingCallWatcher *finished) {
            finished->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *finished;
            if (reply.isError() && epoch == m_epoch) {
                m_connection.disconnect(kShortcutsService, m_bindRequest, kShortcutsRequestInterface,
                    QStringLiteral("Response"), this, SLOT(onBindResponse(uint, QVariantMap)));
                // No answer of the desktop's: the shortcuts are not refused, the session is made again.
                sessionFailed(QStringLiteral("global shortcuts not bound: "), reply.error());
            }
        });
}

void PortalGlobalShortcutsSource::sessionFailed(const QString &what, const QDBusError &error)
{
    lose(what + error.message());
}

void PortalGlobalShortcutsSource::onBindResponse(uint response, const QVariantMap &results)
{
    m_connection.disconnect(kShortcutsService, m_bindRequest, kShortcutsRequestInterface, QStringLiteral("Response"),
        this, SLOT(onBindResponse(uint, QVariantMap)));
    // The desktop answered: the session works.
    m_failures = 0;
    if (response != 0) {
        // Declined or dismissed: the session stays, and the shortcuts wait for the user's approval.
        MurmelaLog::info(QStringLiteral("Global shortcuts not approved by the desktop"));
        setApproved({});
        return;
    }
    confirm(shortcutTriggers(results.value(QStringLiteral("shortcuts")).value<QDBusArgument>()));
}

void PortalGlobalShortcutsSource::logBound() const
{
    QStringList bound;
    for (auto it = m_triggers.cbegin(); it != m_triggers.cend(); ++it)
        bound.append(QStringLiteral("%1 (%2)").arg(it.key(), desktopTrigger(it.key())));
    bound.sort();
    if (!bound.isEmpty())
        MurmelaLog::info(QStringLiteral("Global shortcuts bound: ") + bound.join(QStringLiteral(", ")));
    const QList<DeclaredShortcut> unbound = unapprovedShortcuts();
    if (!unbound.isEmpty())
        MurmelaLog::error(QStringLiteral("Global shortcuts the desktop did not bind: ")
            + descriptions(unbound).join(QStringLiteral(", ")));
}

void PortalGlobalShortcutsSource::rebind()
{
    // A session on its way looks again when it arrives.
    if (!m_listening || m_creating || wantedBound() == m_sessionShortcuts)
        return;
    // A new session would end the held keys (and with them a recording): it waits for their release.
    if (!m_active.isEmpty() || m_chordWindow.isActive()) {
        m_rebindAfterRelease = true;
        return;
    }
    // A session binds its shortcuts once; a changed set needs a session of its own.
    closeSession();
    createSession();
}

void PortalGlobalShortcutsSource::onActivated(const QDBusMessage &message)
{
    const auto [session, id] = shortcutOf(message);
    if (session.isEmpty() || session != m_session || m_active.contains(id))
        return;
    // Our own paste chord on a Ctrl binding (the portal's triggers have no side): not the user's
    // press; its release is dropped with it.
    if (SyntheticKeyboard::sentRecently()) {
        MurmelaLog::info(QStringLiteral("Global shortcut ignored: it came with our own synthetic keys"));
        return;
    }
    const auto shortcut = declared(id);
    if (!shortcut || id == m_pending)
        return;
    if (!m_triggers.contains(id) && m_listed.contains(id)) {
        // Its store said no key, yet the desktop delivered it (assigned since, say): it is held.
        m_heard.insert(id);
        QHash<QString, QString> triggers = m_triggers;
        triggers.insert(id, m_listed.value(id));
        MurmelaLog::info(QStringLiteral("Global shortcut confirmed by its press: ") + id);
        setApproved(triggers);
    }
    if (shortcut->press.type == KeyEvent::Type::FlagsChanged) {
        m_pending = id;
        m_chordWindow.start();
        return;
    }
    m_active.insert(id);
    deliver(shortcut->press);
}

void PortalGlobalShortcutsSource::pressPending()
{
    const QString id = std::exchange(m_pending, {});
    if (const auto shortcut = declared(id); shortcut && !id.isEmpty()) {
        m_active.insert(id);
        deliver(shortcut->press);
    }
}

QString PortalGlobalShortcutsSource::desktopTrigger(const QString &id) const
{
    const QString described = m_triggers.value(id);
    const auto shortcut = declared(id);
    if (described.isEmpty() || !shortcut || shortcut->press.type != KeyEvent::Type::FlagsChanged)
        return described;
    // A readable name is the desktop's own (a key the user assigned since, say): named as it is.
    if (std::all_of(
            described.cbegin(), described.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; }))
        return described;
    // Plasma binds a modifier alone without its side and describes it with a stray character:
    // named here as the desktop holds it.
    static const QList<std::pair<QLatin1String, QString>> names {{QLatin1String("Control"), QStringLiteral("Ctrl")},
        {QLatin1String("Alt"), QStringLiteral("Alt")}, {QLatin1String("Shift"), QStringLiteral("Shift")},
        {QLatin1String("Super"), QStringLiteral("Super")}, {QLatin1String("Meta"), QStringLiteral("Super")}};
    const QString keysym = shortcut->press.keyCode == VirtualKeyCodes::Function
        ? QStringLiteral("Control_R")
        : VirtualKeyCodes::keysymName(shortcut->press.keyCode);
    for (const auto &[prefix, name] : names)
        if (keysym.startsWith(prefix))
            return described.contains(name, Qt::CaseInsensitive) || described.contains(prefix) ? described : name;
    return described;
}

void PortalGlobalShortcutsSource::onDeactivated(const QDBusMessage &message)
{
    const auto [session, id] = shortcutOf(message);
    if (session.isEmpty() || session != m_session)
        return;
    if (id == m_pending && m_chordWindow.isActive()) {
        m_chordWindow.stop();
        m_pending.clear();
        MurmelaLog::info(QStringLiteral("Global shortcut ignored: let go within %1 ms, as in a chord with another key")
                             .arg(m_chordWindow.interval()));
        if (m_active.isEmpty() && std::exchange(m_rebindAfterRelease, false))
            m_rebind.start();
        return;
    }
    if (!m_active.remove(id))
        return;
    if (const auto shortcut = declared(id))
        deliver(shortcut->release);
    if (m_active.isEmpty() && std::exchange(m_rebindAfterRelease, false))
        m_rebind.start();
}

void PortalGlobalShortcutsSource::onShortcutsChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || DesktopPortal::objectPathText(arguments.at(0)) != m_session || m_session.isEmpty())
        return;
    const QHash<QString, QString> changed = shortcutTriggers(arguments.at(1).value<QDBusArgument>());
    QStringList named;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        named.append(QStringLiteral("%1 (%2)").arg(it.key(), it.value()));
    named.sort();
    MurmelaLog::info(QStringLiteral("Global shortcuts changed by the desktop: ") + named.join(QStringLiteral(", ")));
    // The signal may carry only the shortcuts that changed. What the user assigned in the
    // desktop's settings is confirmed afresh: a key taken away leaves its shortcut unbound, a new
    // one names the key that works now.
    QHash<QString, QString> listed = m_listed;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        listed.insert(it.key(), it.value());
        m_heard.remove(it.key());
    }
    confirm(listed);
}

void PortalGlobalShortcutsSource::confirm(const QHash<QString, QString> &listed)
{
    m_listed = listed;
    const quint64 round = ++m_confirmRound;
    if (listed.isEmpty()) {
        settleConfirmation(round);
        return;
    }
    m_storeAnswers.clear();
    m_storeQuestions = int(listed.size());
    for (auto it = listed.cbegin(); it != listed.cend(); ++it)
        askKeyStore(round, it.key(), QStringLiteral("shortcut"));
}

void PortalGlobalShortcutsSource::askKeyStore(quint64 round, const QString &id, const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kKeyStoreService, kKeyStorePath, kKeyStoreInterface, method);
    // Where no desktop keeps one, none is started for the question.
    call.setAutoStartService(false);
    call << QStringList {kSessionToken, id, QString(), QString()};
    auto *watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [this, round, id, method](QDBusPendingCallWatcher *done) {
            done->deleteLater();
            if (round != m_confirmRound)
                return;
            const QDBusMessage reply = done->reply();
            StoreAnswer answer = StoreAnswer::Unknown;
            if (reply.type() == QDBusMessage::ErrorMessage) {
                const QString name = reply.errorName();
                // Plasma 6's store answers with key sequences only.
                if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") && method == u"shortcut") {
                    askKeyStore(round, id, QStringLiteral("shortcutKeys"));
                    return;
                }
                if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
                    || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
                    answer = StoreAnswer::NoStore;
            } else if (const std::optional<bool> named = namesAKey(reply.arguments().value(0))) {
                answer = *named ? StoreAnswer::Held : StoreAnswer::NotHeld;
            }
            m_storeAnswers.insert(id, answer);
            if (--m_storeQuestions == 0)
                settleConfirmation(round);
        });
}

void PortalGlobalShortcutsSource::settleConfirmation(quint64 round)
{
    if (round != m_confirmRound)
        return;
    QHash<QString, QString> held;
    QStringList notHeld;
    QStringList unknown;
    for (auto it = m_listed.cbegin(); it != m_listed.cend(); ++it) {
        const StoreAnswer answer = m_storeAnswers.value(it.key(), StoreAnswer::NoStore);
        // A press the desktop delivered is proof whatever its store says.
        if (answer == StoreAnswer::Held || answer == StoreAnswer::NoStore || m_heard.contains(it.key()))
            held.insert(it.key(), it.value());
        else
            (answer == StoreAnswer::NotHeld ? notHeld : unknown)
                .append(QStringLiteral("%1 (%2)").arg(it.key(), it.value()));
    }
    notHeld.sort();
    unknown.sort();
    if (!notHeld.isEmpty())
        MurmelaLog::error(QStringLiteral("Global shortcuts the desktop lists but holds no key for: ")
            + notHeld.join(QStringLiteral(", ")));
    if (!unknown.isEmpty())
        MurmelaLog::error(QStringLiteral("Global shortcuts the desktop lists but could not confirm: ")
            + unknown.join(QStringLiteral(", ")));
    m_failures = 0;
    setApproved(held);
    logBound();
}

void PortalGlobalShortcutsSource::onSessionClosed(const QVariantMap &)
{
    // Closed already: nothing to tell the portal, and the next session's path is the same.
    closeSession(false);
    lose(QStringLiteral("portal session closed"));
}

void PortalGlobalShortcutsSource::closeSession(bool tellPortal)
{
    releaseActive();
    // Answers still on their way are for the session that ends; one being made is closed when
    // it arrives, before the next is asked for.
    ++m_epoch;
    m_staleCreate = m_creating;
    for (auto [request, slot] : {std::pair {&m_listRequest, SLOT(onListResponse(uint, QVariantMap))},
             std::pair {&m_bindRequest, SLOT(onBindResponse(uint, QVariantMap))}}) {
        if (!request->isEmpty())
            m_connection.disconnect(
                kShortcutsService, *request, kShortcutsRequestInterface, QStringLiteral("Response"), this, slot);
        request->clear();
    }
    if (!m_session.isEmpty()) {
        m_connection.disconnect(kShortcutsService, m_session, kShortcutsSessionInterface, QStringLiteral("Closed"),
            this, SLOT(onSessionClosed(QVariantMap)));
        if (tellPortal)
            m_connection.send(QDBusMessage::createMethodCall(
                kShortcutsService, m_session, kShortcutsSessionInterface, QStringLiteral("Close")));
    }
    m_session.clear();
    m_sessionShortcuts.clear();
    m_rebindAfterRelease = false;
    // Answers still on their way are for the session that ended.
    ++m_confirmRound;
    m_listed.clear();
    m_heard.clear();
}

void PortalGlobalShortcutsSource::releaseActive()
{
    m_chordWindow.stop();
    m_pending.clear();
    // Held shortcuts end with their session.
    const QSet<QString> active = std::exchange(m_active, {});
    for (const QString &id : active)
        if (const auto shortcut = declared(id))
            deliver(shortcut->release);
}

void PortalGlobalShortcutsSource::lose(const QString &reason)
{
    if (!m_listening)
        return;
    closeSession();
    m_listening = false;
    // The first retry comes at once (a session the desktop closed is simply opened again); after
    // that each waits twice as long as the one before (1 s up to 5 min), so that a portal that
    // cannot serve costs nothing. Said once, not at every retry.
    const int failures = m_failures++;
    const int delayMs = failures == 0 ? 0 : int(std::min<qint64>(qint64(1000) << std::min(failures - 1, 9), 300000));
    if (delayMs > 0 && !m_interfaceMissing)
        m_retry.start(delayMs);
    if (failures == 0 || reason != m_lastLoss)
        MurmelaLog::error(QStringLiteral("Key events: ") + reason);
    m_lastLoss = reason;
    Q_EMIT captureLost(reason);
}

void PortalGlobalShortcutsSource::setApproved(const QHash<QString, QString> &triggers)
{
    // Every answer is for what the session was asked to bind.
    QSet<QString> answered;
    for (const DeclaredShortcut &shortcut : std::as_const(m_sessionShortcuts))
        answered.insert(shortcut.id);
    for (auto it = triggers.cbegin(); it != triggers.cend(); ++it)
        answered.insert(it.key());
    if (triggers == m_triggers && answered == m_answered)
        return;
    m_triggers = triggers;
    m_answered = answered;
    Q_EMIT approvalChanged();
}

} // namespace murmela

#include "moc_PortalGlobalShortcutsSource.cpp"
