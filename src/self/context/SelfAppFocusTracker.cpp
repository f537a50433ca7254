#include "self/context/SelfAppFocusTracker.h"

#include <cmath>

#include <QPointer>

#include "base/Coro.h"
#include "base/Dates.h"
#include "base/MurmelaLog.h"
#include "base/UserDefaults.h"
#include "platform/ApplicationWorkspace.h"
#include "platform/Clock.h"
#include "platform/FrontmostApplication.h"
#include "self/client/SelfClient.h"
#include "self/errors/SelfApiErrors.h"

namespace murmela {

namespace {

// Matched at the start of the identifier, letter case aside.
const char *const kSkipped[] = {
    // This application (its desktop file and WM_CLASS).
    "murmela",
    // The desktops' own shells, panels and launchers.
    "gnome-shell",
    "org.gnome.Shell",
    "plasmashell",
    "org.kde.plasmashell",
    "krunner",
    "org.kde.krunner",
    // Screen lockers.
    "gnome-screensaver",
    "kscreenlocker",
    "org.kde.kscreenlocker",
    "xscreensaver",
    "light-locker",
    "xfce4-screensaver",
    "cinnamon-screensaver",
    "mate-screensaver",
    "i3lock",
    "swaylock",
    // Polkit agents.
    "polkit-gnome-authentication-agent",
    "polkit-kde-authentication-agent",
    "org.kde.polkit-kde-authentication-agent",
    "lxpolkit",
    "xfce-polkit",
    "polkit-mate-authentication-agent",
    // Greeters.
    "gdm",
    "lightdm",
    "sddm",
};

bool optedIn()
{
    return UserDefaults::shared().boolValue(QString::fromLatin1(SelfAppFocusTracker::kOptInKey));
}

} // namespace

SelfAppFocusTracker::SelfAppFocusTracker(ApplicationWorkspace &workspace, Clock &clock, SessionProvider session,
    QStringList applicationDirs, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_clock(clock)
    , m_session(std::move(session))
    , m_applicationDirs(std::move(applicationDirs))
{
}

void SelfAppFocusTracker::start()
{
    if (m_started)
        return;
    m_started = true;
    connect(&m_workspace, &ApplicationWorkspace::applicationActivated, this, &SelfAppFocusTracker::onActivated);
    if (const std::optional<RunningApplication> front = m_workspace.frontmost())
        beginSession(*front);
    MurmelaLog::info(QStringLiteral("SelfAppFocusTracker started (opt-in=%1)")
                         .arg(optedIn() ? QStringLiteral("true") : QStringLiteral("false")));
}

QString SelfAppFocusTracker::identifierOf(const RunningApplication &app) const
{
    const QString desktopFile = m_workspace.desktopFileId(app);
    return desktopFile.isEmpty() ? app.appId : desktopFile;
}

bool SelfAppFocusTracker::shouldSkip(const QString &identifier)
{
    for (const char *prefix : kSkipped) {
        if (identifier.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void SelfAppFocusTracker::onActivated(const RunningApplication &app)
{
    flushCurrentSession();
    beginSession(app);
}

void SelfAppFocusTracker::beginSession(const RunningApplication &app)
{
    const QString identifier = identifierOf(app);
    // An application without an identifier leaves the session as it is.
    if (identifier.isEmpty())
        return;
    if (shouldSkip(identifier)) {
        m_currentID.reset();
        m_currentName.reset();
        m_sessionStarted.reset();
        return;
    }
    m_currentID = identifier;
    m_currentName = nameOf(identifier, app);
    m_sessionStarted = m_clock.now();
}

// The name its desktop file gives it: a window title could hold the user's text.
QString SelfAppFocusTracker::nameOf(const QString &identifier, const RunningApplication &app)
{
    auto known = m_names.constFind(identifier);
    if (known == m_names.constEnd()) {
        std::optional<QString> name = WorkspaceFrontmostApplication::desktopName(identifier, m_applicationDirs);
        if (!name && identifier != app.appId)
            name = WorkspaceFrontmostApplication::desktopName(app.appId, m_applicationDirs);
        known = m_names.insert(identifier, name.value_or(identifier));
    }
    return *known;
}

void SelfAppFocusTracker::flushCurrentSession()
{
    if (!optedIn() || !m_currentID || !m_currentName || !m_sessionStarted)
        return;
    const double elapsed = double(m_sessionStarted->msecsTo(m_clock.now())) / 1000.0;
    if (elapsed < kMinDurationSeconds)
        return;
    const qint64 minutes = std::lround(elapsed / 60.0);
    const QString day = Dates::toIso8601(*m_sessionStarted).left(10);
    const QString key = *m_currentID + QLatin1Char('|') + day + QLatin1Char('|') + QString::number(minutes);
    if (m_lastPostedKey == key)
        return;
    // Before anything is sent: a failed post is not tried again.
    m_lastPostedKey = key;
    detach(post(*m_currentID, *m_currentName, minutes, *m_sessionStarted), QStringLiteral("Self app focus"));
}

QCoro::Task<void> SelfAppFocusTracker::post(QString identifier, QString name, qint64 minutes, QDateTime started)
{
    QPointer guard(this);
    auto asking = m_session();
    const std::optional<SelfSession> session = co_await asking;
    if (!guard)
        co_return;
    if (session) {
        try {
            auto sending = SelfClient::createEpisode(session->baseURL, session->token, QStringLiteral("app_focus"),
                QStringLiteral("Focused on ") + name,
                QString::number(minutes) + QStringLiteral(" min \u00B7 ") + identifier, Dates::toIso8601(started),
                identifier, minutes);
            co_await sending;
        } catch (const std::exception &error) {
            MurmelaLog::info(QStringLiteral("SelfAppFocusTracker episode failed: ") + SelfApiErrors::logText(error));
        }
    }
    if (guard)
        Q_EMIT postEnded();
}

} // namespace murmela
