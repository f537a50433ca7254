#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QVariantMap>

#include "base/UserDefaults.h"
#include "platform/SyntheticKeyboard.h"

namespace murmela {

// Synthetic keys in a Wayland session, through the desktop portal's RemoteDesktop interface: one
// session with the keyboard only, started when keys are first needed (the desktop asks the user
// then) and kept for later keys. The restore token the desktop hands back is kept, so that the
// next session is granted without asking again. Keys go as keysyms; the compositor finds the keys.
// Calls block until the portal has answered and must come from a thread other than this object's,
// on whose event loop the answers arrive. The user's consent to a new session is waited for a few
// seconds (consentWait) and then left to come: until it does, every call fails at once, so that a
// dictation keeps its text on the clipboard instead of waiting, and the next one never waits on
// the last one's dialog. A refusal (Cancel in the dialog) ends the asking for the delivery it came
// in: the calls after it fail at once until beginDelivery().
class PortalRemoteDesktopKeyboard final : public QObject, public SyntheticKeyboard
{
    Q_OBJECT

public:
    /// The UserDefaults key of the restore token.
    static QString restoreTokenKey();

    explicit PortalRemoteDesktopKeyboard(QDBusConnection connection = QDBusConnection::sessionBus(),
        UserDefaults &defaults = UserDefaults::shared(), QObject *parent = nullptr);
    ~PortalRemoteDesktopKeyboard() override;

    /// Whether a desktop portal is on the bus, or the bus can start one.
    bool isAvailable() const;

    QString name() const override { return QStringLiteral("remote-desktop"); }
    /// Only starts the session: a virtual keyboard cannot let go of keys another keyboard holds.
    bool releaseModifiers() override;
    bool paste(PasteChord chord) override;
    bool typeText(const QString &text) override;
    void beginDelivery() override;
    bool refusedByUser() const override { return m_refused; }

    /// How long a call waits for the user to answer the desktop's consent dialog.
    static constexpr std::chrono::milliseconds consentWait {4000};
    void setConsentWait(std::chrono::milliseconds wait) { m_consentWait = wait; }
    /// A consent asked for is not answered yet.
    bool isConsentPending();

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap &results, const QDBusMessage &message);
    void onSessionClosed(const QVariantMap &details, const QDBusMessage &message);

private:
    struct Key
    {
        quint32 keysym;
        bool pressed;
    };

    bool ensureSession();
    std::optional<QVariantMap> request(const QString &method, const QString &session, QVariantMap options);
    // Sends `method` with a handle of its own: the path its answer comes on, empty when refused.
    QString ask(const QString &method, const QString &session, QVariantMap options);
    // The answer on `requestPath` within `wait` (none: not yet); an answer other than 0 is empty.
    std::optional<std::optional<QVariantMap>> answer(
        const QString &method, const QString &requestPath, std::chrono::milliseconds wait);
    // Stops listening for the answer on `requestPath`.
    void drop(const QString &requestPath);
    bool finishStart(const std::optional<QVariantMap> &started);
    bool sendKeys(const QList<Key> &keys);
    QString session() const;
    void forgetSession(const QString &reason);

    QDBusConnection m_connection;
    UserDefaults &m_defaults;
    // One caller at a time: a handshake or a run of keys is not interleaved with another.
    std::mutex m_use;
    mutable std::mutex m_state;
    std::condition_variable m_answered;
    QHash<QString, std::pair<uint, QVariantMap>> m_answers;
    QString m_session;
    // The Start whose consent is still awaited.
    QString m_pendingStart;
    // The user refused the keyboard in this delivery: not asked again before the next one.
    std::atomic<bool> m_refused {false};
    std::chrono::milliseconds m_consentWait = consentWait;
    int m_tokens = 0;
};

} // namespace murmela
