/*
 * Presses keys through the portal's RemoteDesktop interface, after a handshake of CreateSession,
 * SelectDevices and Start. Callers on other threads take m_use, pass ensureSession() and then send
 * their keys one by one. The handshake's answers arrive as signals on the object's own thread, go
 * into m_answers under m_state and wake the caller waiting in answer(), so that thread must keep
 * its event loop running. A Start not answered in time is remembered in m_pendingStart and looked
 * at again by the next call.
 */
#include "platform/linux/PortalRemoteDesktopKeyboard.h"

#include <chrono>

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QRandomGenerator>
#include <QThread>

#include "base/MurmelaLog.h"
#include "platform/VirtualKeyCodes.h"
#include "platform/linux/DesktopPortal.h"
#include "platform/linux/DBusSignals.h"

namespace murmela {

namespace {

using namespace std::chrono_literals;

const QString kRemoteService = DesktopPortal::service();
const QString kRemotePath = DesktopPortal::objectPath();
const QString kRemoteInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRemoteRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kRemoteSessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// A bit in a device mask: sent as the requested types, then tested in the granted devices by
// finishStart().
constexpr uint kKeyboardDevice = 1;
// Kept until the user revokes it, across restarts.
constexpr uint kPersistUntilRevoked = 2;
// The calls the desktop answers without asking anyone.
constexpr std::chrono::milliseconds kAnswerTimeout = 10s;

constexpr quint32 kControl = 0xffe3;
constexpr quint32 kShift = 0xffe1;
constexpr quint32 kV = 0x76;

} // namespace

QString PortalRemoteDesktopKeyboard::restoreTokenKey()
{
    return QStringLiteral("murmela.remoteDesktop.restoreToken");
}

PortalRemoteDesktopKeyboard::PortalRemoteDesktopKeyboard(
    QDBusConnection connection, UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
    , m_defaults(defaults)
{
}

PortalRemoteDesktopKeyboard::~PortalRemoteDesktopKeyboard()
{
    // m_session is set before Start, so a session still waiting for consent is closed here too.
    // send() does not wait for a reply, so destruction is not held up by the portal.
    const QString open = session();
    if (!open.isEmpty())
        m_connection.send(
            QDBusMessage::createMethodCall(kRemoteService, open, kRemoteSessionInterface, QStringLiteral("Close")));
}

bool PortalRemoteDesktopKeyboard::isAvailable() const
{
    if (!m_connection.isConnected() || !m_connection.interface())
        return false;
    // A portal not running yet is started by the bus at the first call for the keyboard.
    QDBusConnectionInterface *bus = m_connection.interface();
    return bus->isServiceRegistered(kRemoteService).value()
        || bus->activatableServiceNames().value().contains(kRemoteService);
}

void PortalRemoteDesktopKeyboard::beginDelivery()
{
    // Waits for a call in progress: a refusal it still records is then cleared here instead of
    // carrying over into the new delivery.
    std::lock_guard use(m_use);
    m_refused = false;
}

bool PortalRemoteDesktopKeyboard::releaseModifiers()
{
    std::lock_guard use(m_use);
    return ensureSession();
}

bool PortalRemoteDesktopKeyboard::paste(PasteChord chord)
{
    // For ControlShiftV the run is Control down, Shift down, V down, V up, Shift up, Control up:
    // the modifiers enclose the V and are let go in reverse order.
    QList<Key> keys {{kControl, true}};
    if (chord == PasteChord::ControlShiftV)
        keys.append({kShift, true});
    keys.append({{kV, true}, {kV, false}});
    if (chord == PasteChord::ControlShiftV)
        keys.append({kShift, false});
    keys.append({kControl, false});
    std::lock_guard use(m_use);
    return ensureSession() && sendKeys(keys);
}

bool PortalRemoteDesktopKeyboard::typeText(const QString &text)
{
    QList<Key> keys;
    // toUcs4() joins surrogate pairs, so a letter followed by an emoji, three UTF-16 units, gives
    // two code points and four key events. Empty text still starts the session, then succeeds
    // without sending anything.
    for (const uint codePoint : text.toUcs4()) {
        const quint32 keysym = VirtualKeyCodes::keysymForCharacter(char32_t(codePoint));
        keys.append({{keysym, true}, {keysym, false}});
    }
    std::lock_guard use(m_use);
    return ensureSession() && sendKeys(keys);
}

QString PortalRemoteDesktopKeyboard::session() const
{
    // Returns a copy, because onSessionClosed() may clear the member on the object's thread at any
    // moment.
    std::lock_guard state(m_state);
    return m_session;
}

// Callers hold m_use, which also guards m_pendingStart and m_tokens. On false no key may be sent.
bool PortalRemoteDesktopKeyboard::ensureSession()
{
    if (QThread::currentThread() == thread()) {
        // The portal's answers arrive on this thread: waiting here would never end.
        MurmelaLog::error(QStringLiteral("Remote desktop keyboard called on its own thread"));
        return false;
    }
    if (m_refused) {
        MurmelaLog::info(QStringLiteral("Remote desktop: the user refused the keyboard in this delivery; not asked "
                                        "again before the next one"));
        return false;
    }
    // Must come before the check for an open session: m_session is already set while consent is
    // pending, and keys would otherwise go to a session that has not started.
    if (!m_pendingStart.isEmpty()) {
        // A consent asked for by an earlier call: taken if it came meanwhile, never waited for.
        const auto late = answer(QStringLiteral("Start"), m_pendingStart, 0ms);
        // No answer and still open: give up for now. A refusal, or a grant with the session open,
        // goes to finishStart(). A grant or no answer with the session closed falls through to a
        // new handshake.
        const bool closed = session().isEmpty();
        if (!late && !closed) {
            MurmelaLog::info(
                QStringLiteral("Remote desktop: the desktop still waits for the user's consent; no keys sent"));
            return false;
        }
        // Emptied in the same step, so that no later call looks for an answer that drop() has
        // already removed.
        drop(std::exchange(m_pendingStart, {}));
        // A refusal counts even where the desktop closed the session with it; a session it
        // closed without an answer is asked for anew.
        if (late && (!*late || !closed))
            return finishStart(*late);
    }
    if (!session().isEmpty())
        return true;

    const auto created = request(QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"),
            QStringLiteral("murmela_rd%1").arg(QRandomGenerator::system()->generate())}});
    const QString handle
        = created ? DesktopPortal::objectPathText(created->value(QStringLiteral("session_handle"))) : QString();
    // Covers both a failed request and an answer that carries no handle.
    if (handle.isEmpty()) {
        MurmelaLog::error(QStringLiteral("Remote desktop: no session"));
        return false;
    }
    {
        // Stored before the later steps, so that onSessionClosed() can match the path and
        // forgetSession() can close the session when one of them fails.
        std::lock_guard state(m_state);
        m_session = handle;
    }
    DBusSignals::connect(m_connection, kRemoteService, handle, kRemoteSessionInterface, QStringLiteral("Closed"), this,
        SLOT(onSessionClosed(QVariantMap, QDBusMessage)));

    QVariantMap devices {
        {QStringLiteral("types"), kKeyboardDevice}, {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
    // With no token stored yet the option is left out.
    const QString stored = m_defaults.stringValue(restoreTokenKey());
    if (!stored.isEmpty())
        devices.insert(QStringLiteral("restore_token"), stored);
    // Only success matters here; the contents of the answer are not used.
    if (!request(QStringLiteral("SelectDevices"), handle, devices)) {
        forgetSession(QStringLiteral("keyboard not selected"));
        return false;
    }

    // Start does not go through request(), which drops the subscription on a timeout: a consent
    // given later would then be lost.
    const QString start = ask(QStringLiteral("Start"), handle, {});
    if (start.isEmpty()) {
        forgetSession(QStringLiteral("failed to start"));
        return false;
    }
    const auto started = answer(QStringLiteral("Start"), start, m_consentWait);
    if (!started) {
        // The dialog stays up for the user; its answer is taken by a later call.
        MurmelaLog::error(QStringLiteral("Remote desktop: no answer to Start within %1 ms (the desktop asks the "
                                         "user); no keys sent")
                              .arg(m_consentWait.count()));
        // Neither drop() nor forgetSession() is called on this path, so onResponse() can still
        // store the answer and the session stays open for it.
        m_pendingStart = start;
        return false;
    }
    drop(start);
    return finishStart(*started);
}

bool PortalRemoteDesktopKeyboard::isConsentPending()
{
    // Turns false when a later ensureSession() takes up the answer, not at the moment the answer
    // arrives. The lock makes this wait for a handshake or a run of keys in progress.
    std::lock_guard use(m_use);
    return !m_pendingStart.isEmpty();
}

bool PortalRemoteDesktopKeyboard::finishStart(const std::optional<QVariantMap> &started)
{
    if (!started) {
        // The user's answer: asking again at once would only show the dialog a second time.
        m_refused = true;
        forgetSession(QStringLiteral("declined or failed to start"));
        return false;
    }
    // A mask test, since more devices may be set: 3 & 1 is 1 and passes, 2 & 1 is 0 and counts as
    // a refusal. A missing entry reads as 0 and is refused as well.
    if (!(started->value(QStringLiteral("devices")).toUInt() & kKeyboardDevice)) {
        m_refused = true;
        forgetSession(QStringLiteral("the keyboard was not granted"));
        return false;
    }
    // Each start hands out a new token; the one passed in is spent.
    const QString token = started->value(QStringLiteral("restore_token")).toString();
    // The keys need not wait for the disk: the defaults' writer takes the token there.
    if (!token.isEmpty())
        m_defaults.setValue(restoreTokenKey(), token);
    MurmelaLog::info(QStringLiteral("Remote desktop keyboard session started"));
    return true;
}

std::optional<QVariantMap> PortalRemoteDesktopKeyboard::request(
    const QString &method, const QString &session, QVariantMap options)
{
    const QString requestPath = ask(method, session, std::move(options));
    if (requestPath.isEmpty())
        return std::nullopt;
    const auto answered = answer(method, requestPath, kAnswerTimeout);
    // Dropped on a timeout too: nobody asks for this path again, so a late answer would stay in
    // m_answers for good.
    drop(requestPath);
    if (!answered) {
        MurmelaLog::error(QStringLiteral("Remote desktop: no answer to ") + method);
        return std::nullopt;
    }
    // The outer optional said that an answer came; the inner one returned here is empty when its
    // response was not 0. Callers thus see one kind of failure for a refused call, a timeout and a
    // declined request.
    return *answered;
}

QString PortalRemoteDesktopKeyboard::ask(const QString &method, const QString &session, QVariantMap options)
{
    // The counter keeps this object's requests apart, the random part those of other objects on
    // the same connection. The increment relies on the caller holding m_use.
    const QString token = QStringLiteral("murmela_rd%1_%2").arg(++m_tokens).arg(QRandomGenerator::system()->generate());
    options.insert(QStringLiteral("handle_token"), token);
    const QString requestPath = DesktopPortal::handlePath(QStringLiteral("request"), m_connection.baseService(), token);
    // Subscribed before the call, so that an answer sent at once is not missed.
    DBusSignals::connect(m_connection, kRemoteService, requestPath, kRemoteRequestInterface, QStringLiteral("Response"),
        this, SLOT(onResponse(uint, QVariantMap, QDBusMessage)));

    QDBusMessage call = QDBusMessage::createMethodCall(kRemoteService, kRemotePath, kRemoteInterface, method);
    // The arguments depend on the method: CreateSession takes options alone, SelectDevices the
    // session and options, Start the session, a parent window and options.
    if (!session.isEmpty())
        call << QVariant::fromValue(QDBusObjectPath(session));
    if (method == QLatin1String("Start"))
        call << QString(); // no parent window: a Wayland client cannot name one of another client's
    call << options;
    // This reply only says that the request was accepted; its outcome comes later as the Response
    // signal.
    const QDBusReply<QDBusObjectPath> reply = m_connection.call(call);
    if (!reply.isValid()) {
        MurmelaLog::error(QStringLiteral("Remote desktop: %1 refused: %2").arg(method, reply.error().message()));
        drop(requestPath);
        return {};
    }
    return requestPath;
}

std::optional<std::optional<QVariantMap>> PortalRemoteDesktopKeyboard::answer(
    const QString &method, const QString &requestPath, std::chrono::milliseconds wait)
{
    // wait_for() releases m_state while it waits, so that onResponse() can store the answer. The
    // condition is tested first, so an answer already there is found even with a wait of 0 ms. It
    // stays in the table until drop().
    std::unique_lock state(m_state);
    if (!m_answered.wait_for(state, wait, [&] { return m_answers.contains(requestPath); }))
        return std::nullopt;
    const auto [response, results] = m_answers.value(requestPath);
    if (response != 0) {
        MurmelaLog::info(QStringLiteral("Remote desktop: %1 answered %2").arg(method).arg(response));
        // The type is spelled out on purpose: a plain nullopt would empty the outer optional and
        // read as "not answered yet".
        return std::optional<QVariantMap>();
    }
    return std::optional<QVariantMap>(results);
}

void PortalRemoteDesktopKeyboard::drop(const QString &requestPath)
{
    m_connection.disconnect(kRemoteService, requestPath, kRemoteRequestInterface, QStringLiteral("Response"), this,
        SLOT(onResponse(uint, QVariantMap, QDBusMessage)));
    std::lock_guard state(m_state);
    m_answers.remove(requestPath);
}

void PortalRemoteDesktopKeyboard::onResponse(uint response, const QVariantMap &results, const QDBusMessage &message)
{
    {
        // One slot serves every request; the message's path tells whose answer this is. The lock
        // ends before the notification, so that the woken caller can take it at once.
        std::lock_guard state(m_state);
        m_answers.insert(message.path(), {response, results});
    }
    m_answered.notify_all();
}

void PortalRemoteDesktopKeyboard::onSessionClosed(const QVariantMap &, const QDBusMessage &message)
{
    // Takes m_state only. A caller may hold m_use while it waits for an answer from this very
    // thread, so locking m_use here would stall both until the wait runs out.
    std::lock_guard state(m_state);
    // A late signal from a session already forgotten does not match and leaves the current one
    // alone.
    if (message.path() == m_session) {
        m_session.clear();
        MurmelaLog::info(QStringLiteral("Remote desktop session closed by the desktop"));
    }
}

void PortalRemoteDesktopKeyboard::forgetSession(const QString &reason)
{
    QString open;
    {
        std::lock_guard state(m_state);
        // Taken out under the lock, with the bus calls made after it, so the session is closed
        // here once and the next ensureSession() starts afresh.
        open = std::exchange(m_session, {});
    }
    MurmelaLog::error(QStringLiteral("Remote desktop keyboard: ") + reason);
    if (open.isEmpty())
        return;
    m_connection.disconnect(kRemoteService, open, kRemoteSessionInterface, QStringLiteral("Closed"), this,
        SLOT(onSessionClosed(QVariantMap, QDBusMessage)));
    m_connection.send(
        QDBusMessage::createMethodCall(kRemoteService, open, kRemoteSessionInterface, QStringLiteral("Close")));
}

bool PortalRemoteDesktopKeyboard::sendKeys(const QList<Key> &keys)
{
    const Sending sending;
    // One copy serves the whole run, including the releases after a failure, even if m_session is
    // cleared meanwhile.
    const QString handle = session();
    QList<quint32> held;
    const auto send = [&](const Key &key) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kRemoteService, kRemotePath, kRemoteInterface, QStringLiteral("NotifyKeyboardKeysym"));
        call << QVariant::fromValue(QDBusObjectPath(handle)) << QVariantMap() << qint32(key.keysym)
             << uint(key.pressed ? 1 : 0);
        // Waiting for each reply keeps the keys in order and shows a failure before the next key
        // goes out.
        return m_connection.call(call).type() == QDBusMessage::ReplyMessage;
    };
    for (const Key &key : keys) {
        // If V fails in Control+Shift+V, held contains Control and Shift and both are released; V
        // itself was never added. The results of these releases are ignored, as the run has failed
        // anyway.
        if (!send(key)) {
            // Keys this keyboard still holds would stay down in the focused application.
            for (const quint32 keysym : held)
                send({keysym, false});
            forgetSession(QStringLiteral("key not delivered"));
            return false;
        }
        if (key.pressed)
            held.append(key.keysym);
        else
            held.removeOne(key.keysym);
    }
    return true;
}

} // namespace murmela

#include "moc_PortalRemoteDesktopKeyboard.cpp"
