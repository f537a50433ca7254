#pragma once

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
// on whose event loop the answers arrive.
class PortalRemoteDesktopKeyboard final : public QObject, public SyntheticKeyboard
{
    Q_OBJECT

public:
    /// The UserDefaults key of the restore token.
    static QString restoreTokenKey();

    explicit PortalRemoteDesktopKeyboard(QDBusConnection connection = QDBusConnection::sessionBus(),
        UserDefaults &defaults = UserDefaults::shared(), QObject *parent = nullptr);
    ~PortalRemoteDesktopKeyboard() override;

    /// Whether a desktop portal is on the bus.
    bool isAvailable() const;

    QString name() const override { return QStringLiteral("remote-desktop"); }
    /// Only starts the session: a virtual keyboard cannot let go of keys another keyboard holds.
    bool releaseModifiers() override;
    bool paste(PasteChord chord) override;
    bool typeText(const QString &text) override;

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
    int m_tokens = 0;
};

} // namespace murmela
