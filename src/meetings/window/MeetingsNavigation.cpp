/*
 * Turns a configured API base into the web address of a meeting's page, and keeps the app from
 * leaving the Meetings section while a recording is active. The guard holds no recording state of
 * its own: it asks the recorder it was given whenever it is refreshed or questioned. Every change
 * goes first into its own dirty state and then to the registry.
 */
#include "meetings/window/MeetingsNavigation.h"

#include <QCoreApplication>

#include "base/Urls.h"
#include "foundation/HubLinks.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "meetings/recorder/MeetingRecorderController.h"

namespace murmela {

std::optional<QUrl> MeetingsHubLinks::detailURL(const QString &apiBaseURL, const QString &meetingID)
{
    const QString base = Urls::trimmedSlashes(apiBaseURL);
    QString hub;
    if (base.contains(QLatin1String("localhost")) || base.contains(QLatin1String("127.0.0.1"))) {
        hub = QLatin1String(HubLinks::kLocalDevelopmentOrigin);
    } else {
        // Either replacement alone is enough; a base that neither touches has no known hub.
        hub = base;
        hub.replace(QLatin1String("://api."), QLatin1String("://hub."));
        hub.remove(QLatin1String("/v1"));
        if (hub == base)
            return std::nullopt;
    }
    QUrl url(Urls::trimmedSlashes(hub) + QStringLiteral("/meetings"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // The id is percent-encoded so that it stays one query value: "a b&c" becomes "id=a%20b%26c".
    url.setQuery(QStringLiteral("id=") + QString::fromLatin1(QUrl::toPercentEncoding(meetingID)), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

MeetingsNavigationGuard::MeetingsNavigationGuard(QObject *parent)
    : SectionSaveCoordinator(NavigationSection::Meetings, parent)
{
}

MeetingsNavigationGuard &MeetingsNavigationGuard::shared()
{
    // The static initializer runs once, so the guard is registered once, on first use.
    static MeetingsNavigationGuard *guard = [] {
        auto *made = new MeetingsNavigationGuard(QCoreApplication::instance());
        DirtyStateRegistry::shared().registerCoordinator(made);
        return made;
    }();
    return *guard;
}

void MeetingsNavigationGuard::refreshRecordingState()
{
    // The weak pointer turns null when the recorder is destroyed, which reads as clean.
    setDirtyState(m_recorder && m_recorder->isActive() ? DirtyState::dirty() : DirtyState::clean());
    DirtyStateRegistry::shared().refresh(sectionId());
}

void MeetingsNavigationGuard::release()
{
    m_recorder = nullptr;
    setDirtyState(DirtyState::clean());
    DirtyStateRegistry::shared().refresh(sectionId());
}

NavigationPrepareResult MeetingsNavigationGuard::prepareForNavigation()
{
    // Refreshed first, so the answer and the published state come from the same moment.
    refreshRecordingState();
    if (m_recorder && m_recorder->isActive())
        return NavigationPrepareResult::blocked(NavigationBlockReason::RecordingInProgress);
    return NavigationPrepareResult::proceed();
}

} // namespace murmela

#include "moc_MeetingsNavigation.cpp"
