/*
 * Lists the sound server's sources and names its default one, through short queries that block the
 * caller for about a second at most. Each query fills a local struct from a libpulse callback.
 * inputs() also notes whether the server answered, which serverReachable() repeats until the next
 * listing. Qt's device signal is passed on as inputsChanged.
 */
#include "platform/linux/PulseAudioInputDevices.h"

#include <pulse/pulseaudio.h>

#include "platform/linux/PulseServerQuery.h"

namespace murmela {

namespace {

// A server that runs answers within milliseconds; one that does not exist refuses at once.
constexpr int kAskMs = 1000;

struct SourceListing
{
    bool listed = false;
    QList<AudioInputDeviceInfo> sources;
};

void onSource(pa_context *, const pa_source_info *info, int eol, void *data)
{
    auto *listing = static_cast<SourceListing *>(data);
    // A nonzero eol closes the listing: positive at its end, negative on an error. Without the
    // flag the query would run into its timeout.
    if (eol != 0) {
        listing->listed = true;
        return;
    }
    if (info && info->name) {
        const QString name = QString::fromUtf8(info->name);
        const QString description = info->description ? QString::fromUtf8(info->description) : QString();
        listing->sources.append({name, description.isEmpty() ? name : description});
    }
}

struct ServerAnswer
{
    bool answered = false;
    QString defaultSource;
};

void onServerInfo(pa_context *, const pa_server_info *info, void *data)
{
    auto *answer = static_cast<ServerAnswer *>(data);
    answer->answered = true;
    if (info && info->default_source_name)
        answer->defaultSource = QString::fromUtf8(info->default_source_name);
}

} // namespace

PulseAudioInputDevices::PulseAudioInputDevices(QObject *parent)
    : AudioInputDevices(parent)
{
    connect(&m_mediaDevices, &QMediaDevices::audioInputsChanged, this, &AudioInputDevices::inputsChanged);
}

QList<AudioInputDeviceInfo> PulseAudioInputDevices::inputs() const
{
    SourceListing listing;
    m_reachable = askPulseServer(
        kAskMs, [&](pa_context *context) { return pa_context_get_source_info_list(context, onSource, &listing); },
        [&] { return listing.listed; });
    // Sources gathered before a timeout are dropped rather than shown as a partial list.
    return m_reachable ? listing.sources : QList<AudioInputDeviceInfo> {};
}

// An empty result stands both for no answer and for a server without a default; m_reachable is
// left as it was.
QString PulseAudioInputDevices::defaultInputId() const
{
    ServerAnswer answer;
    askPulseServer(
        kAskMs, [&](pa_context *context) { return pa_context_get_server_info(context, onServerInfo, &answer); },
        [&] { return answer.answered; });
    return answer.defaultSource;
}

} // namespace murmela

#include "moc_PulseAudioInputDevices.cpp"
