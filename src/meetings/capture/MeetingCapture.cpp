/*
 * Answers the questions that come up before a meeting is recorded: which source is meant, whether
 * the user agreed to it, whether system sound is available, and which meeting application is
 * running. Detection takes two steps: the desktop's client names are turned into watched
 * identifiers, which are then searched with the meeting clients ahead of the browsers. Consent
 * lives in the user defaults, and the lookup tables are constants built on first use.
 */
#include "meetings/capture/MeetingCapture.h"

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "platform/ApplicationWorkspace.h"
#include "platform/SystemAudioSources.h"

namespace murmela {

QString MeetingCaptureModes::rawValue(MeetingCaptureMode mode)
{
    return mode == MeetingCaptureMode::systemAudio ? QStringLiteral("system_audio") : QStringLiteral("mic");
}

// Matches exactly the spellings rawValue() writes, case included, so the two must change together.
// Other text, empty included, gives nullopt instead of a default mode.
std::optional<MeetingCaptureMode> MeetingCaptureModes::fromRaw(const QString &raw)
{
    if (raw == QLatin1String("mic"))
        return MeetingCaptureMode::mic;
    if (raw == QLatin1String("system_audio"))
        return MeetingCaptureMode::systemAudio;
    return std::nullopt;
}

QString MeetingRecordingConsent::key(MeetingCaptureMode mode)
{
    // Each mode has its own key, so consent to the microphone does not cover system sound.
    // Renaming a key would leave earlier grants unread.
    return mode == MeetingCaptureMode::systemAudio ? QStringLiteral("meetings_system_audio_consent_v1")
                                                   : QStringLiteral("meetings_mic_consent_v1");
}

bool MeetingRecordingConsent::isGranted(MeetingCaptureMode mode)
{
    return UserDefaults::shared().boolValue(key(mode));
}

void MeetingRecordingConsent::grant(MeetingCaptureMode mode)
{
    UserDefaults::shared().setValue(key(mode), true);
}

QCoro::Task<bool> MeetingSystemAudioCapture::probeAccess(SystemAudioSources *sources)
{
    // Without a sources object the answer is false, the same as when no monitor source is listed.
    if (!sources)
        co_return false;
    auto asking = sources->monitorSourceListed();
    co_return co_await asking;
}

const QList<MeetingAppDetector::Watched> &MeetingAppDetector::watched()
{
    static const QList<Watched> table = {
        {"us.zoom.xos", "Zoom"},
        {"com.microsoft.teams", "Microsoft Teams"},
        {"com.microsoft.teams2", "Microsoft Teams"},
        {"com.apple.Safari", "Safari"},
        {"com.google.Chrome", "Chrome"},
    };
    return table;
}

const QList<std::pair<const char *, const char *>> &MeetingAppDetector::linuxClients()
{
    // A second value that matches no row of watched() would be collected by runningIds() but
    // passed over by find().
    static const QList<std::pair<const char *, const char *>> table = {
        {"zoom", "us.zoom.xos"},
        {"us.zoom.Zoom", "us.zoom.xos"},
        {"Microsoft Teams - Preview", "com.microsoft.teams"},
        {"teams-for-linux", "com.microsoft.teams2"},
        {"com.github.IsmaelMartinez.teams_for_linux", "com.microsoft.teams2"},
        {"Google-chrome", "com.google.Chrome"},
        {"com.google.Chrome", "com.google.Chrome"},
    };
    return table;
}

std::optional<MeetingAppDetector::Hit> MeetingAppDetector::find(const QStringList &runningIds)
{
    // Browser rows are skipped in this pass, so "com.google.Chrome" followed by "us.zoom.xos"
    // gives Zoom although Chrome comes first. The prefix test also takes longer identifiers:
    // "us.zoom.xos.helper" is a hit that keeps its own id under the name "Zoom".
    for (const QString &id : runningIds) {
        if (id.isEmpty())
            continue;
        for (const Watched &row : watched()) {
            const QString rowId = QLatin1String(row.bundleId);
            if ((rowId.contains(QLatin1String("zoom")) || rowId.contains(QLatin1String("teams")))
                && id.startsWith(rowId))
                return Hit {id, QLatin1String(row.name)};
        }
    }
    // Reached only when no Zoom or Teams identifier matched. The order of runningIds now decides
    // between browsers.
    for (const QString &id : runningIds) {
        for (const Watched &row : watched()) {
            if (id == QLatin1String(row.bundleId))
                return Hit {id, QLatin1String(row.name)};
        }
    }
    return std::nullopt;
}

QStringList MeetingAppDetector::runningIds(ApplicationWorkspace &workspace)
{
    QStringList ids;
    for (const auto &[client, bundleId] : linuxClients()) {
        const QString id = QLatin1String(bundleId);
        // Several clients share one identifier, so it is added once. Testing the list first also
        // spares a workspace query for an identifier already found.
        if (!ids.contains(id) && !workspace.runningApplications(QLatin1String(client)).isEmpty())
            ids.append(id);
    }
    return ids;
}

std::optional<MeetingAppDetector::Hit> MeetingAppDetector::frontMeetingApp(ApplicationWorkspace *workspace)
{
    if (!workspace)
        return std::nullopt;
    return find(runningIds(*workspace));
}

const QStringList &MeetingSTTLanguages::top20()
{
    static const QStringList codes = {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("de"),
        QStringLiteral("fr"), QStringLiteral("es"), QStringLiteral("it"), QStringLiteral("pt"), QStringLiteral("uk"),
        QStringLiteral("pl"), QStringLiteral("tr"), QStringLiteral("zh"), QStringLiteral("ja"), QStringLiteral("ko"),
        QStringLiteral("nl"), QStringLiteral("ar"), QStringLiteral("he"), QStringLiteral("cs"), QStringLiteral("sv"),
        QStringLiteral("hi"), QStringLiteral("id")};
    return codes;
}

QString MeetingSTTLanguages::displayName(const QString &code)
{
    AppLanguageStore &language = AppLanguageStore::shared();
    if (code.isEmpty())
        return language.t(u"meetings.langAuto");
    const QString key = QStringLiteral("dictation.lang.") + code;
    const QString text = language.t(key);
    // A lookup that returns the key itself counts as a missing name: a code "xx" without an entry
    // shows as "XX".
    return text != key ? text : code.toUpper();
}

} // namespace murmela
