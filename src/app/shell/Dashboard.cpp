/*
 * Holds what the dashboard displays: the permission status, the state of the service and the
 * progress of a test recording. Permissions come from a set of replaceable reading functions,
 * while the service line is filled by a coroutine that first settles which base address answers
 * and then asks it for its health. The test methods form a small sequence, from started through
 * stopped to finished or failed, each setting the status text. Changes are announced through the
 * changed() signal, on which a view can read the values again. Work that resumes later checks a
 * guarded pointer first, since the object may have been destroyed meanwhile.
 */
#include "app/shell/Dashboard.h"

#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "account/APIHealth.h"
#include "account/AccountHttp.h"
#include "account/AuthStore.h"
#include "base/JsonCodec.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/PermissionsStore.h"
#include "dictation/engines/ModelManager.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/config/ConfigStore.h"

namespace murmela {

using uitext::t;

namespace {

// Doubles as the mark for a status that no check has filled yet: resetLocalizedDefaults() compares
// against it.
const QString kPlaceholder = QStringLiteral("…");
const QString kSeparator = QStringLiteral(" · ");
constexpr int kHealthTimeoutMs = 6000;

} // namespace

// The initializers go by position: microphone, accessibility, record, retoggle. The microphone
// counts as granted if either the system says so or an earlier functional check is cached as
// successful; with no cached answer the system's status decides alone.
DashboardPermissions DashboardPermissions::system()
{
    return {[] {
                return MicrophonePermission::systemStatus() == MicrophonePermission::SystemStatus::granted
                    || MicrophonePermission::cachedFunctionalAccess().value_or(false);
            },
        [] { return PermissionsStore::isAccessibilityTrusted(); }, [] { PermissionsStore::recordCurrentState(); },
        [] { return PermissionsStore::needsAccessibilityRetoggle() || PermissionsStore::needsMicRetoggle(); }};
}

MainWindowState::MainWindowState(
    ConfigStore &configStore, ModelManager &models, DashboardPermissions readings, QObject *parent)
    : QObject(parent)
    , m_configStore(configStore)
    , m_models(models)
    , m_readings(std::move(readings))
    , m_apiStatus(kPlaceholder)
{
    // The first reading is taken silently. It neither records the state nor emits changed(), as
    // nothing can be connected to the object yet.
    readPermissions();
}

MainWindowState::~MainWindowState() = default;

MainWindowState::Status MainWindowState::status() const
{
    // A missing microphone outranks missing accessibility, so with both absent the status is
    // PermissionsMissing.
    if (!m_micOK)
        return Status::PermissionsMissing;
    return m_axOK ? Status::Ready : Status::AccessibilityMissing;
}

const char16_t *MainWindowState::statusMessageKey(Status status)
{
    // There is no default branch, which lets the compiler warn when a status is added without a
    // message. A value outside the enumeration ends at the permissions text.
    switch (status) {
    case Status::Ready:
        return u"main.ready";
    case Status::AccessibilityMissing:
        return u"main.axOnly";
    case Status::PermissionsMissing:
        break;
    }
    return u"main.permissions";
}

// Returns true if at least one of the three values differs from the stored one. A reading function
// that is empty counts as not granted, or as no retoggle needed.
bool MainWindowState::readPermissions()
{
    const bool micOK = m_readings.microphone && m_readings.microphone();
    const bool axOK = m_readings.accessibility && m_readings.accessibility();
    // Asked only while a grant is missing: that is when the guide shows it.
    const bool retoggle = !(micOK && axOK) && m_readings.retoggle && m_readings.retoggle();
    const bool same = micOK == m_micOK && axOK == m_axOK && retoggle == m_retoggle;
    m_micOK = micOK;
    m_axOK = axOK;
    m_retoggle = retoggle;
    return !same;
}

void MainWindowState::refreshPermissions()
{
    // Reading comes before recording, so the retoggle question is answered before the present
    // state is written down. Recording happens on every call, even when nothing moved.
    const bool moved = readPermissions();
    if (m_readings.record)
        m_readings.record();
    // Every appearance and every check asks again; the dashboard is laid out again only for news.
    if (moved)
        Q_EMIT changed();
}

void MainWindowState::resetLocalizedDefaults()
{
    const QString testStatus = t(u"main.testDefault");
    // Only the untouched placeholder is replaced by the translated text. The outcome of a check
    // that has already run is kept, whereas the test status goes back to its default in any case.
    const QString apiStatus = m_apiStatus == kPlaceholder ? t(u"main.checking") : m_apiStatus;
    if (testStatus == m_testStatus && apiStatus == m_apiStatus)
        return;
    m_testStatus = testStatus;
    m_apiStatus = apiStatus;
    Q_EMIT changed();
}

// Text that doesn't parse strictly, or has no host, is returned as it is, so the user sees what
// was configured. A base with port 8080 gives the host followed by :8080, and one without an
// explicit port gives the host alone.
QString MainWindowState::hostLabel(const QString &apiBase)
{
    const QUrl url(apiBase, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return apiBase;
    // A service on this computer is told apart by its port.
    return url.port() == -1 ? url.host() : url.host() + u':' + QString::number(url.port());
}

void MainWindowState::persistFallback(const QString &alternateBase)
{
    // The health store may call from its probe: the configuration changes on the main thread.
    QPointer<MainWindowState> self(this);
    // The timer's context is this object, so the lambda runs on its thread and is dropped if the
    // object goes first.
    QTimer::singleShot(0, this, [self, alternateBase] {
        if (!self)
            return;
        AppConfig &config = self->m_configStore.config();
        // Compared in normalized form, so a base that differs only in spelling doesn't cause a
        // write. The configuration is read here rather than when the call was queued, which takes
        // in a change made in between.
        if (APIHealth::normalizeAPIBase(config.apiBaseURL) == APIHealth::normalizeAPIBase(alternateBase))
            return;
        config.apiBaseURL = alternateBase;
        self->m_configStore.persist();
    });
}

QCoro::Task<void> MainWindowState::checkAPI()
{
    // After each co_await below, self is tested before a member is touched, because the dashboard
    // can be closed while a request is under way. The base and its label are copied up front, so
    // one check speaks of one configured address even if the settings change meanwhile.
    QPointer<MainWindowState> self(this);
    const QString apiBase = m_configStore.config().apiBaseURL;
    const QString label = hostLabel(apiBase);
    APIHealth::Persist persist = [self](const QString &alternate) {
        if (self)
            self->persistFallback(alternate);
    };
    QString base = apiBase;
    auto pendingRefresh = APIHealth::shared().refresh(base, persist);
    const bool reachable = co_await std::move(pendingRefresh);
    if (!self)
        co_return;
    if (!reachable) {
        setApiStatus(label + kSeparator + t(u"main.offline"));
        co_return;
    }
    // The request goes to the base that the health store regards as active, which may be an
    // alternate one. The label still names the configured base.
    const QString active = APIHealth::shared().activeBaseFor(apiBase);
    AccountHttp::Request request;
    request.url = AccountHttp::joined(active, QStringLiteral("/health"));
    request.timeoutMs = kHealthTimeoutMs;
    if (!request.url.isValid()) {
        setApiStatus(t(u"main.badUrl"));
        co_return;
    }
    // Declared outside the try block so that a failed exchange, left as an empty reply, is handled
    // together with a bad status. The exception path also passes the self test that way.
    std::optional<AccountHttp::Reply> reply;
    try {
        auto pendingExchange = AccountHttp::exchange(request);
        reply = co_await std::move(pendingExchange);
    } catch (const std::exception &) {
        reply.reset();
    }
    if (!self)
        co_return;
    // Status 200 alone counts as reachable; a 204, for example, is shown as offline.
    if (!reply || reply->status != 200) {
        setApiStatus(label + kSeparator + t(u"main.offline"));
        co_return;
    }
    // The version is optional. A body with version "1.4" gives the label followed by v1.4, while a
    // number in that field, a missing field or a body that isn't a JSON object still reads as ok.
    const std::optional<QJsonObject> object = json::parseObject(reply->body);
    const QJsonValue version = object ? object->value(QLatin1String("version")) : QJsonValue();
    if (version.isString())
        setApiStatus(label + QStringLiteral(" · v") + version.toString());
    else
        setApiStatus(label + kSeparator + t(u"main.ok"));
}

QCoro::Task<void> MainWindowState::refreshServiceAndModel()
{
    QPointer<MainWindowState> self(this);
    auto pendingCheckAPI = checkAPI();
    co_await std::move(pendingCheckAPI);
    // The engine mode is read after the service check, so a switch made while it ran is respected.
    // In Cloud mode the local model's state isn't refreshed.
    if (!self || m_configStore.config().engineMode == EngineMode::Cloud)
        co_return;
    auto pendingRefreshState = m_models.refreshState();
    co_await std::move(pendingRefreshState);
}

bool MainWindowState::isAuthErrorMessage(const std::optional<QString> &message)
{
    if (!message)
        return false;
    // The markers are written in lower case to match the lowered text. The last one includes its
    // quotation marks: it finds a raw JSON body such as {"error":"x"}, but not a sentence that
    // merely contains the word error.
    const QString text = message->toLower();
    static const QString markers[] = {QStringLiteral("invalid refresh"), QStringLiteral("not signed in"),
        QStringLiteral("unauthorized"), QStringLiteral("session expired"), QStringLiteral("\"error\"")};
    return std::any_of(
        std::begin(markers), std::end(markers), [&text](const QString &marker) { return text.contains(marker); });
}

void MainWindowState::applyTestErrorMessage(const std::optional<QString> &message)
{
    // The order decides when several cases fit: a message with both "unauthorized" and "timed out"
    // is reported as an expired session. An absent or empty message falls through to the text for
    // no result.
    if (isAuthErrorMessage(message))
        m_testStatus = t(u"main.sessionExpired");
    else if (message
        && (message->toLower().contains(QLatin1String("timed out"))
            || message->toLower().contains(QLatin1String("timeout"))))
        m_testStatus = t(u"notify.transcriptionTimeout.body");
    else if (message && !message->isEmpty())
        m_testStatus = AuthStore::friendlyMessage(*message);
    else
        m_testStatus = t(u"main.testNoResult");
    Q_EMIT changed();
}

void MainWindowState::testStarted()
{
    // Clears the previous transcript, so an old result isn't displayed beside the new recording.
    m_testResult.reset();
    m_testStatus = t(u"main.listening");
    m_isTestRecording = true;
    Q_EMIT changed();
}

void MainWindowState::testStopped()
{
    // The recording flag is cleared here and not in testFinished(), which therefore relies on this
    // having been called before the transcript arrives.
    m_isTestRecording = false;
    m_testStatus = t(u"main.transcribing");
    Q_EMIT changed();
}

void MainWindowState::testFinished(const std::optional<QString> &transcript)
{
    // A transcript is what was said, whatever its words: errors arrive through testFailed.
    if (!transcript || transcript->trimmed().isEmpty()) {
        m_testResult.reset();
        applyTestErrorMessage(std::nullopt);
        return;
    }
    // Stored untrimmed; trimming served only to treat a transcript of nothing but spaces as no
    // result.
    m_testResult = *transcript;
    // A backend that answers with sample text is recognised by this phrase in any letter case, and
    // the status then names the configured host. The transcript is displayed all the same.
    if (transcript->toLower().contains(QLatin1String("mock transcription"))) {
        m_testStatus = AppLanguageStore::fillPlaceholders(
            t(u"main.testMockBackend"), {hostLabel(m_configStore.config().apiBaseURL)});
    } else {
        m_testStatus = t(u"main.testDone");
    }
    Q_EMIT changed();
}

void MainWindowState::testFailed(const QString &message)
{
    // A failure can come while the recording is still running, without testStopped() before it, so
    // the flag is cleared here too.
    m_isTestRecording = false;
    m_testResult.reset();
    applyTestErrorMessage(message);
}

void MainWindowState::setTestStatus(const QString &status)
{
    m_testStatus = status;
    Q_EMIT changed();
}

void MainWindowState::setNoteRecording(bool recording)
{
    // Repeated reports of the same state emit nothing, which spares the view a needless update.
    if (m_isNoteRecording == recording)
        return;
    m_isNoteRecording = recording;
    Q_EMIT changed();
}

// The outcomes of checkAPI() end here, and changed() is emitted even if the text is the same as
// before.
void MainWindowState::setApiStatus(const QString &status)
{
    m_apiStatus = status;
    Q_EMIT changed();
}

} // namespace murmela

#include "moc_Dashboard.cpp"
