#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include "foundation/UnreachableBackoff.h"

namespace murmela {

class AuthStore;
class CompanionConsent;
class ConfigStore;
class UserDefaults;

// While nobody is signed in, offers this computer to the service as a companion device: every
// pass announces the stable companion id with the pairing code and asks whether another device
// offered to sign it in; such an offer is put to the user once and, when accepted, its tokens
// start the session. A sign-in by any other way ends the loop and drops the offer in hand, with
// its question: it never replaces that session. One loop at a time, on the main thread. While
// the service gives no answer at all, the passes space out, doubling up to `longestWait`.
class AccountCompanionService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountCompanionService)

public:
    static constexpr const char *kCompanionIDKey = "murmela.account.companion_id";
    static constexpr const char *kPairingCodeKey = "murmela.account.pairing_code";
    static constexpr const char *kPairingAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    static constexpr std::chrono::milliseconds kPassInterval = std::chrono::seconds(5);
    static constexpr std::chrono::milliseconds kLongestWait = std::chrono::minutes(5);

    struct PendingOffer
    {
        bool pending = false;
        std::optional<QString> offerID;
        std::optional<QString> email;

        static auto jsonFields();
    };

    // Creates the companion id and the pairing code when they are not stored yet; sends nothing.
    AccountCompanionService(ConfigStore &configStore, AuthStore &authStore, UserDefaults &defaults,
        CompanionConsent &consent, std::chrono::milliseconds passInterval = kPassInterval,
        std::chrono::milliseconds longestWait = kLongestWait, QObject *parent = nullptr);
    ~AccountCompanionService() override;

    bool isListening() const { return m_isListening; }
    QString pairingCode() const { return m_pairingCode; }
    // The stored id, made and stored first when missing or empty.
    QString companionID();

    // Listens: starts the loop unless it runs.
    void startIfNeeded();
    // Ends the loop and stops listening.
    void stop();
    // stop() when signed in, else startIfNeeded().
    void syncWithAuthState();
    // When the service has not been answering, the next pass runs now and the usual pace
    // returns: the user looks at the pairing code, or the network came back.
    void askAgainNow();

    static QString loadOrCreatePairingCode(UserDefaults &defaults);
    // Eight characters of the alphabet from the system's secure source, "XXXX-XXXX".
    static QString generatePairingCode();

    // False when the service does not offer pairing (404): the loop ends.
    QCoro::Task<bool> announce(QString baseURL);
    QCoro::Task<std::optional<PendingOffer>> fetchPendingOffer(QString baseURL);
    // Puts an offer to the user once; an accepted offer signs in.
    QCoro::Task<void> handleOffer(PendingOffer offer, QString baseURL);
    // Throws UrlError::badServerResponse for another status than 200, transport and decoding
    // failures.
    QCoro::Task<void> acceptOffer(QString offerID, QString baseURL);

Q_SIGNALS:
    void isListeningChanged(bool listening);
    // The wait before the next pass, at the end of each pass.
    void passScheduled(qint64 waitMs);

private:
    QCoro::Task<void> loop(std::stop_token stop);
    void onLoggedInChanged(bool loggedIn);
    void onReachabilityChanged();
    // The wait after a pass: the pass interval when the service answered, else the next step
    // of the backoff.
    std::chrono::milliseconds waitAfterPass();
    // True (with a log line) when a session exists, so the offer must go.
    bool dropsOfferForSession() const;
    void setListening(bool listening);
    QString apiBase() const;

    ConfigStore &m_configStore;
    AuthStore &m_authStore;
    UserDefaults &m_defaults;
    CompanionConsent &m_consent;
    std::chrono::milliseconds m_passInterval;
    std::chrono::milliseconds m_longestWait;
    // Counted in pass intervals, not seconds.
    UnreachableBackoff m_backoff;
    // Whether the service gave an HTTP answer, of any status, in the current pass.
    bool m_passAnswered = false;
    // Ends the current wait between passes early.
    std::stop_source m_waitCut;
    bool m_isListening = false;
    QString m_pairingCode;
    std::unique_ptr<std::stop_source> m_loopStop;
    QSet<QString> m_shownOfferIDs;
};

} // namespace murmela
