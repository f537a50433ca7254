#pragma once

#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// What the Mind hand-overs need of the running application: the configured API base, the
// account's access token and the upload of pending history rows. The application installs one
// at start; while none is installed the hand-overs behave as without an application.
class MindHost
{
public:
    virtual ~MindHost() = default;

    // The configured API base address, which carries the service's version path.
    virtual QString apiBaseURL() const = 0;
    // A valid access token for `baseURL`, refreshed when needed; throws when signed out.
    virtual QCoro::Task<QString> validAccessToken(QString baseURL) = 0;
    // A token for `baseURL` refreshed now, whatever the clock says of the one held: for a request
    // refused with a token that looked valid. Throws when signed out or the refresh fails.
    virtual QCoro::Task<QString> refreshedAccessToken(QString baseURL);
    // Uploads the history rows not yet in the cloud, so that they have cloud ids; throws on failure.
    virtual QCoro::Task<void> syncHistory(QString baseURL, QString token) = 0;
    // Whether the user lets dictation history go to the cloud; off, a hand-over pushes no rows.
    virtual bool historySyncEnabled() const { return true; }
    // The notebook the user chose for captures, if any.
    virtual std::optional<QString> defaultCaptureNotebookID() const { return std::nullopt; }
    // The configured address of the web hub, if any.
    virtual std::optional<QString> hubURL() const { return std::nullopt; }
    // The configured microphone; none means the system's default input.
    virtual std::optional<QString> microphoneDeviceID() const { return std::nullopt; }

    // The installed host, or nullptr.
    static MindHost *installed();
    // Installs `host` (not owned; nullptr removes it).
    static void install(MindHost *host);
};

// The API base and an access token for one service call.
struct MindHostSession
{
    QString baseURL;
    QString token;
};

// `host`'s API base and a valid token for it, asked anew at each call; none when signed out or
// when the token is empty.
QCoro::Task<std::optional<MindHostSession>> mindHostSession(MindHost &host);
// The same of the installed host; none without one.
QCoro::Task<std::optional<MindHostSession>> mindHostSession();

// The host while no account exists: the API base given to it, never a token.
class SignedOutMindHost final : public MindHost
{
public:
    explicit SignedOutMindHost(QString apiBaseURL)
        : m_apiBaseURL(std::move(apiBaseURL))
    {
    }

    QString apiBaseURL() const override { return m_apiBaseURL; }
    QCoro::Task<QString> validAccessToken(QString baseURL) override;
    QCoro::Task<void> syncHistory(QString baseURL, QString token) override;

private:
    QString m_apiBaseURL;
};

} // namespace murmela
