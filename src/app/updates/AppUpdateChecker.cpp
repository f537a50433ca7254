/*
 * Asks the account service which release is current, keeps the last usable answer and decides from
 * it whether the user is prompted. check() decides whether a request is due and lets one run at a
 * time; performCheck() sends it, stores the answer, then tells listeners through the changed
 * signal and the hooks. The prompt decision combines that stored answer with the user's update
 * policy and the dismissals kept in the user defaults. Opening a link falls back to the hub
 * address when the answer held no acceptable one.
 */
#include "app/updates/AppUpdateChecker.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include "account/AccountHttp.h"
#include "app/links/DeepLinks.h"
#include "base/JsonCodec.h"
#include "base/MurmelaLog.h"
#include "base/UserDefaults.h"
#include "foundation/NotifySettingsStore.h"

namespace murmela {

namespace AppVersionCompare {

// Keeps what stands before the first dash and reads it as numbers: "1.4.2-beta" gives 1, 4, 2. A
// piece that is not a number counts as 0, so "1.x.3" gives 1, 0, 3. An empty text gives an empty
// list.
QList<int> parse(const QString &version)
{
    const QStringList halves = version.split(u'-', Qt::SkipEmptyParts);
    const QString numbers = halves.isEmpty() ? version : halves.first();
    QList<int> parts;
    for (const QString &piece : numbers.split(u'.', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = piece.toInt(&ok);
        parts.append(ok ? value : 0);
    }
    return parts;
}

// Compares number by number, with 0 for missing places: 1.10 is newer than 1.9 because 10 > 9,
// while 1.2 and 1.2.0 are equal. Suffixes are ignored, so 1.2.0-beta equals 1.2.0.
bool isNewer(const QString &a, const QString &b)
{
    const QList<int> left = parse(a);
    const QList<int> right = parse(b);
    const qsizetype length = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const int x = i < left.size() ? left.at(i) : 0;
        const int y = i < right.size() ? right.at(i) : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

} // namespace AppVersionCompare

namespace UpdateDismissStore {

bool isDismissed(const QString &version)
{
    // A single key holds a single version: dismissing another one replaces it.
    const QString key = QString::fromLatin1(dismissedVersionKey);
    return UserDefaults::shared().contains(key) && UserDefaults::shared().stringValue(key) == version;
}

int insistDismissCount(const QString &version)
{
    // The version is part of the key, so each release has a count of its own.
    return UserDefaults::shared().intValue(QString::fromLatin1(insistCountPrefix) + version);
}

void recordInsistDismiss(const QString &version)
{
    UserDefaults::shared().setValue(QString::fromLatin1(insistCountPrefix) + version, insistDismissCount(version) + 1);
}

} // namespace UpdateDismissStore

namespace {

// A text value trimmed; none when the key is absent or holds another type.
std::optional<QString> trimmedText(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString().trimmed();
}

// A text "true" or a number 1 is no flag here. None differs from false: it lets the caller work
// the answer out itself.
std::optional<bool> flag(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// The service's link when it is an https address. Anything else is refused: a murmela:// link
// would act inside Murmela as if one of its own windows had asked, other schemes start other
// programs. The log names the scheme and host only, as for any link.
std::optional<QUrl> addressOf(const std::optional<QString> &text, const char *key)
{
    // An absent or empty link is normal and not logged, unlike a refused one.
    if (!text || text->isEmpty())
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || url.host().isEmpty()) {
        MurmelaLog::error(QStringLiteral("Update: %1 refused, not an https address: %2")
                              .arg(QLatin1String(key), url.isValid() ? DeepLinks::logged(url) : QStringLiteral("?")));
        return std::nullopt;
    }
    return url;
}

// Makes "host/api//" into "host/api", so that spellings of one base compare equal in check() and
// the path appended later gets a single slash.
QString trimSlashes(QString text)
{
    while (text.startsWith(u'/'))
        text.remove(0, 1);
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

} // namespace

AppUpdateChecker::AppUpdateChecker(QObject *parent)
    : QObject(parent)
{
}

// Created on first use as a child of the application object, which also deletes it. Use it only
// while that object exists.
AppUpdateChecker &AppUpdateChecker::shared()
{
    static AppUpdateChecker *checker = new AppUpdateChecker(QCoreApplication::instance());
    return *checker;
}

QString AppUpdateChecker::currentVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    // "0" parses as the lowest version, so an unset version counts as older than any release above
    // zero.
    return version.isEmpty() ? QStringLiteral("0") : version;
}

// Tests the cache first, then the wait after failures, then a check already under way. `force`
// skips the first two but not the third.
QCoro::Task<void> AppUpdateChecker::check(QString baseURL, bool force)
{
    const QString base = trimSlashes(baseURL);
    const double window
        = NotifySettingsStore::updatePolicy() == UpdatePolicy::Insist ? kInsistCacheSeconds : kCacheSeconds;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // m_lastChecked is set by a usable answer alone, so a failure never counts as a fresh result.
    // A changed base passes at once.
    if (!force && base == m_lastBaseURL && m_lastChecked && m_lastChecked->msecsTo(now) < qint64(window * 1000))
        co_return;
    if (!force && !m_backoff.isDue(now))
        co_return;
    if (m_checking) {
        // Joined whatever its own base or force: one check at a time.
        QPointer<AppUpdateChecker> self(this);
        co_await qCoro(this, &AppUpdateChecker::checkFinished);
        co_return;
    }
    m_checking = true;
    QPointer<AppUpdateChecker> self(this);
    try {
        co_await performCheck(base);
    } catch (const std::exception &error) {
        MurmelaLog::info(QStringLiteral("Update check failed: ") + AccountHttp::describe(error));
    }
    if (!self)
        co_return;
    // Reached after a failure too; otherwise later calls would wait for a signal that never comes.
    // Cleared before the signal, so a waiter that resumes can start a new check.
    m_checking = false;
    Q_EMIT checkFinished();
}

QCoro::Task<void> AppUpdateChecker::performCheck(QString base)
{
    // Kept to tell, once the new answer is stored, whether either state flipped.
    const bool oldAvailable = m_isUpdateAvailable;
    const bool oldBelow = m_isBelowMinSupported;
    m_lastBaseURL = base;
    const QUrl url(base + QStringLiteral("/client/releases?platform=linux&current=") + currentVersion());
    // An unusable address ends the check without counting as a failure of the service.
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        co_return;

    AccountHttp::Request request;
    request.url = url;
    request.timeoutMs = kTimeoutMs;
    QPointer<AppUpdateChecker> self(this);
    AccountHttp::Reply reply;
    try {
        reply = co_await AccountHttp::exchange(request);
    } catch (const std::exception &error) {
        // The service was not reached: nothing changes, and no alert is shown for an old answer.
        if (self)
            unreachable(AccountHttp::describe(error));
        co_return;
    }
    if (!self)
        co_return;
    // Any other status, or a body that is not a JSON object, is handled like no answer: the values
    // of the last good one stay.
    const auto object = reply.status == 200 ? json::parseObject(reply.body) : std::nullopt;
    if (!object) {
        unreachable(QStringLiteral("HTTP %1").arg(reply.status));
        co_return;
    }
    if (m_backoff.answered())
        MurmelaLog::info(QStringLiteral("Update check: the service answers again"));

    const std::optional<QString> latest = trimmedText(*object, "latest");
    std::optional<QString> min = trimmedText(*object, "min_supported");
    // An empty minimum means no minimum; the comparison below is then skipped.
    if (min && min->isEmpty())
        min.reset();
    bool below = false;
    // The service's own word wins, even when it is false. Without it, a minimum of 2.1 against a
    // running 2.0.5 gives below, since 1 > 0 in the second place.
    if (const auto said = flag(*object, "below_min_supported"))
        below = *said;
    else if (min)
        below = AppVersionCompare::isNewer(*min, currentVersion());
    // Being below the minimum counts as an available update even without the service's flag, but a
    // version to offer must be named.
    const bool available = (flag(*object, "update_available").value_or(false) || below) && latest && !latest->isEmpty();

    // The whole answer is stored before anyone is told, so listeners never read a mix of old and
    // new values.
    m_latestVersion = latest;
    m_minSupportedVersion = min;
    m_isBelowMinSupported = below;
    m_isUpdateAvailable = available;
    m_downloadURL = addressOf(trimmedText(*object, "download_url"), "download_url");
    m_releaseNotesURL = addressOf(trimmedText(*object, "release_notes_url"), "release_notes_url");
    m_lastChecked = QDateTime::currentDateTimeUtc();
    m_lastOutcome = available ? Outcome::UpdateAvailable : Outcome::UpToDate;
    Q_EMIT changed();

    // Narrower than the signal above: a latest version going from 1.5 to 1.6 with both flags
    // unchanged emits changed but does not call this hook.
    if ((m_isUpdateAvailable != oldAvailable || m_isBelowMinSupported != oldBelow) && m_hooks.stateChanged)
        m_hooks.stateChanged();
    // Called after each usable answer while below, not just on the flip; the delegate's handler
    // keeps it to one open alert.
    if (m_isBelowMinSupported && m_hooks.belowMinimum)
        m_hooks.belowMinimum();
}

void AppUpdateChecker::unreachable(const QString &reason)
{
    // The outcome alone changes: the versions, flags and links of the last answer stay, and so
    // does its time.
    m_lastOutcome = Outcome::Unreachable;
    // Said once for a run of failures: the checks that follow wait longer each time.
    if (m_backoff.failed(QDateTime::currentDateTimeUtc()))
        MurmelaLog::info(QStringLiteral("Update check: the service does not answer (") + reason
            + QStringLiteral("); automatic checks wait longer until it does"));
}

bool AppUpdateChecker::shouldPromptUpdate() const
{
    // Comes first, so neither the Manual policy nor an earlier dismissal hides a required update.
    if (m_isBelowMinSupported)
        return true;
    if (!m_isUpdateAvailable || !m_latestVersion || m_latestVersion->isEmpty())
        return false;
    switch (NotifySettingsStore::updatePolicy()) {
    case UpdatePolicy::Manual:
        return false;
    case UpdatePolicy::Insist:
        return true;
    case UpdatePolicy::Remind:
        break;
    }
    // Holds for that exact version: after 1.5 was dismissed, 1.6 prompts again.
    return !UpdateDismissStore::isDismissed(*m_latestVersion);
}

void AppUpdateChecker::dismissPromptForCurrentLatest()
{
    // A required update cannot be dismissed.
    if (m_isBelowMinSupported || !m_latestVersion)
        return;
    const QString latest = *m_latestVersion;
    const QString key = QString::fromLatin1(UpdateDismissStore::dismissedVersionKey);
    if (NotifySettingsStore::updatePolicy() == UpdatePolicy::Insist) {
        UpdateDismissStore::recordInsistDismiss(latest);
        // Read after the increment: the first two dismissals are merely counted, and the third
        // also stores the version as dismissed.
        if (UpdateDismissStore::insistDismissCount(latest) >= 3)
            UserDefaults::shared().setValue(key, latest);
    } else {
        UserDefaults::shared().setValue(key, latest);
    }
    // The flags are unchanged, but shouldPromptUpdate() may now answer differently, so listeners
    // are told here as well.
    Q_EMIT changed();
    if (m_hooks.stateChanged)
        m_hooks.stateChanged();
}

void AppUpdateChecker::openDownload()
{
    open(m_downloadURL);
}

void AppUpdateChecker::openReleaseNotes()
{
    open(m_releaseNotesURL);
}

// Runs on a later turn of the event loop with a copy of the link, so a check that ends in between
// cannot change what opens.
void AppUpdateChecker::open(const std::optional<QUrl> &url)
{
    QPointer<AppUpdateChecker> self(this);
    QTimer::singleShot(0, this, [self, url] {
        if (!self)
            return;
        std::optional<QUrl> target = url;
        // The hub address is asked for at the moment of opening, so it follows the current
        // configuration.
        if (!target && self->m_hooks.hubURL)
            target = self->m_hooks.hubURL();
        if (!target)
            return;
        // A set hook takes the place of the desktop's own opener.
        if (self->m_hooks.openUrl)
            self->m_hooks.openUrl(*target);
        else
            QDesktopServices::openUrl(*target);
    });
}

} // namespace murmela

#include "moc_AppUpdateChecker.cpp"
