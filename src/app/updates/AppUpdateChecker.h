#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "foundation/UnreachableBackoff.h"
#include "foundation/UpdatePolicy.h"

namespace murmela {

// Versions as dotted numbers: "2.1.0-beta.3" reads as 2.1.0, a piece that is no number as 0.
namespace AppVersionCompare {
QList<int> parse(const QString &version);
// Whether `a` is newer than `b`, missing positions counting as 0.
bool isNewer(const QString &a, const QString &b);
} // namespace AppVersionCompare

// Which offered versions the user dismissed (standard user defaults).
namespace UpdateDismissStore {
inline constexpr auto dismissedVersionKey = "murmela.dismissed_update_version";
inline constexpr auto insistCountPrefix = "murmela.insist_dismiss_count.";
bool isDismissed(const QString &version);
void recordInsistDismiss(const QString &version);
int insistDismissCount(const QString &version);
} // namespace UpdateDismissStore

// Asks the account service whether a newer version exists and whether this one is still
// supported, and publishes the answer for the menus, the dashboard and the settings. One check
// in flight at a time; main thread.
class AppUpdateChecker final : public QObject
{
    Q_OBJECT

public:
    static constexpr double kCacheSeconds = 21600; // 6 h
    static constexpr double kInsistCacheSeconds = 43200; // 12 h
    static constexpr int kTimeoutMs = 8000;

    explicit AppUpdateChecker(QObject *parent = nullptr);

    // The process-wide checker, made on first use.
    static AppUpdateChecker &shared();

    // What the application does with the outcome; unset hooks do nothing.
    struct Hooks
    {
        // The available or below-minimum flag changed, or the prompt was dismissed.
        std::function<void()> stateChanged;
        // An answer of the service says this version is below the minimum supported.
        std::function<void()> belowMinimum;
        // Opens an address; the default opens it in the browser.
        std::function<void(const QUrl &)> openUrl;
        // Where downloads and release notes go when the service named no address.
        std::function<QUrl()> hubURL;
    };
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // Checks `baseURL` unless the last answer for it is fresh or the service has not answered
    // lately (both only without `force`, which a check the user asked for sets); joins a check
    // in flight.
    QCoro::Task<void> check(QString baseURL, bool force);

    bool shouldPromptUpdate() const;
    void dismissPromptForCurrentLatest();
    void openDownload();
    void openReleaseNotes();

    // The running version; "0" when it has none.
    static QString currentVersion();

    bool isUpdateAvailable() const { return m_isUpdateAvailable; }
    bool isBelowMinSupported() const { return m_isBelowMinSupported; }
    const std::optional<QString> &latestVersion() const { return m_latestVersion; }
    const std::optional<QString> &minSupportedVersion() const { return m_minSupportedVersion; }
    const std::optional<QUrl> &downloadURL() const { return m_downloadURL; }
    const std::optional<QUrl> &releaseNotesURL() const { return m_releaseNotesURL; }
    const std::optional<QDateTime> &lastChecked() const { return m_lastChecked; }
    const QString &lastBaseURL() const { return m_lastBaseURL; }
    bool isChecking() const { return m_checking; }

    // What the last check found.
    enum class Outcome { None, UpToDate, UpdateAvailable, Unreachable };
    Outcome lastOutcome() const { return m_lastOutcome; }

Q_SIGNALS:
    void checkFinished();
    void changed();

private:
    QCoro::Task<void> performCheck(QString base);
    void open(const std::optional<QUrl> &url);
    void unreachable(const QString &reason);

    Hooks m_hooks;
    bool m_isUpdateAvailable = false;
    bool m_isBelowMinSupported = false;
    std::optional<QString> m_latestVersion;
    std::optional<QString> m_minSupportedVersion;
    std::optional<QUrl> m_downloadURL;
    std::optional<QUrl> m_releaseNotesURL;
    std::optional<QDateTime> m_lastChecked;
    QString m_lastBaseURL;
    bool m_checking = false;
    Outcome m_lastOutcome = Outcome::None;
    // Automatic checks wait longer after each time the service does not answer.
    UnreachableBackoff m_backoff;
};

} // namespace murmela
