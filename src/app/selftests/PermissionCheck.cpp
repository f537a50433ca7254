/*
 * Answers a command-line switch with one line about accessibility, microphone and speech engine,
 * and with an exit status drawn from the same readings. The audio platform is installed first,
 * then the readings are taken, the engine's name is added, and the line is formatted and written.
 * The calls block, so the caller gets the status only when everything has been tried. A bus that
 * does not answer or an engine that does not load becomes a value in the line instead of stopping
 * the report.
 */
#include "app/selftests/PermissionCheck.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include "dictation/audio/MicAudioProbe.h"
#include "dictation/engines/LocalEngine.h"
#include "foundation/L10n/UiText.h"

namespace murmela::PermissionCheck {

using uitext::flag;

namespace {

// The switch has no default, so a compiler can warn about a status added later; a value outside
// the enumeration reads as denied.
QString statusText(MicrophonePermission::SystemStatus status)
{
    switch (status) {
    case MicrophonePermission::SystemStatus::granted:
        return QStringLiteral("authorized");
    case MicrophonePermission::SystemStatus::undetermined:
        return QStringLiteral("notDetermined");
    case MicrophonePermission::SystemStatus::denied:
        break;
    }
    return QStringLiteral("denied");
}

} // namespace

QString line(const PermissionReadings &readings)
{
    // The arguments go in through one call, which replaces the markers in a single pass. With
    // chained calls a path containing "%1" would itself be filled in.
    return QStringLiteral("axFlag=%1 ax=%2 mic=%3 micStatus=%4 adhoc=%5 bundle=%6 engine=%7")
        .arg(flag(readings.axFlag), flag(readings.axTrusted), flag(readings.micAuthorized),
            statusText(readings.micStatus), flag(readings.adhoc), readings.bundle, readings.engine);
}

QString engineLabel(SpeechRecognizerBackend &backend)
{
    try {
        // A name such as "Moonshine Tiny" gives "moonshine"; a name without a space is used whole.
        return backend.loadNow(LocalEngine::kModelIdentifier)->engineName().section(QLatin1Char(' '), 0, 0).toLower();
    } catch (const std::exception &) {
        return QStringLiteral("none");
    }
}

int exitStatus(const PermissionReadings &readings)
{
    // The conditional binds loosest, so it applies to the whole test: a working microphone with
    // both accessibility readings false gives 1.
    return readings.micAuthorized && (readings.axFlag || readings.axTrusted) ? 0 : 1;
}

bool accessibilityFlag()
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    // Waits at most 3000 ms. An error or a time-out comes back as a message of another type and
    // reads as off.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Properties.Get wraps its value in a D-Bus variant, hence the two steps to reach the boolean.
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

PermissionReadings read(const std::function<bool()> &accessibilityTrusted)
{
    PermissionReadings readings;
    readings.axFlag = accessibilityFlag();
    readings.axTrusted = accessibilityTrusted && accessibilityTrusted();
    // Off the main thread, as every microphone probe runs; nobody is asked on Linux, and a
    // failure leaves the question open rather than denied.
    bool delivered = false;
    // Joined at once, so the captured local outlives the thread and can be read afterwards without
    // a lock.
    std::thread probe([&delivered] { delivered = MicAudioProbeCanCapture(); });
    probe.join();
    readings.micAuthorized = delivered;
    readings.micStatus
        = delivered ? MicrophonePermission::SystemStatus::granted : MicrophonePermission::SystemStatus::undetermined;
    readings.adhoc = false;
    readings.bundle = QCoreApplication::applicationFilePath();
    return readings;
}

int report(const std::function<void()> &installAudioPlatform, const std::function<bool()> &accessibilityTrusted,
    const std::function<std::shared_ptr<SpeechRecognizerBackend>()> &makeSpeechBackend)
{
    if (installAudioPlatform)
        installAudioPlatform();
    PermissionReadings readings = read(accessibilityTrusted);
    // The engine is not part of read(); without a factory the field keeps its initial "none".
    if (makeSpeechBackend)
        readings.engine = engineLabel(*makeSpeechBackend());
    const QByteArray text = line(readings).toUtf8() + '\n';
    std::fputs(text.constData(), stdout);
    std::fflush(stdout);
    return exitStatus(readings);
}

bool requested(int argc, char **argv)
{
    // Begins at 1 because argv[0] is the program's name. The whole argument must match, so
    // "--check-perms=1" does not count.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], switchName) == 0)
            return true;
    }
    return false;
}

} // namespace murmela::PermissionCheck
