#include <algorithm>
#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QMimeData>
#include <QtEndian>
#include <QtTest>

#include <QJsonArray>

#include "base/Paths.h"
#include "foundation/config/HotkeyBinding.h"
#include "platform/linux/X11Workspace.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "storage/SQLiteConnection.h"
#include "support/FakeSyncDomains.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

using namespace murmela;
using namespace murmela::test;

Q_DECLARE_METATYPE(murmela::test::DictationRig::Target)

namespace {

const QString kCloudText = QStringLiteral("Polished by the service, word for word.");
const QString kRefreshToken = QStringLiteral("refresh-e2e");

QString jwt(qint64 secondsAhead)
{
    const QByteArray payload
        = "{\"sub\":\"e2e\",\"exp\":" + QByteArray::number(QDateTime::currentSecsSinceEpoch() + secondsAhead) + "}";
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.")
        + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".sig");
}

QStringList words(const QString &text)
{
    return text.toLower().split(QRegularExpression(QStringLiteral("[^\\w']+")), Qt::SkipEmptyParts);
}

// How a person would judge the polished transcript of imperfect recognition: most of the spoken
// words, a capital first and a final mark. Empty when it passes, else why not.
QString judgeTranscript(const QString &text, const QString &spoken)
{
    const QStringList heard = words(text);
    const QStringList expected = words(spoken);
    const auto found
        = std::count_if(expected.begin(), expected.end(), [&](const QString &word) { return heard.contains(word); });
    if (found * 10 < expected.size() * 6)
        return QStringLiteral("%1 of the %2 spoken words in \"%3\"").arg(found).arg(expected.size()).arg(text);
    if (!text.front().isUpper())
        return QStringLiteral("no capital at the start of \"%1\"").arg(text);
    if (!QStringLiteral(".!?").contains(text.back()))
        return QStringLiteral("no final mark at the end of \"%1\"").arg(text);
    return {};
}

// The root mean square of a WAV file's 16-bit samples, to tell a recording that heard the
// microphone from one that did not.
double rmsOf(const QString &wavPath)
{
    QFile file(wavPath);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pcm = file.readAll().mid(44);
    double sum = 0;
    const qsizetype samples = pcm.size() / 2;
    for (qsizetype i = 0; i < samples; ++i) {
        const double value = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
        sum += value * value;
    }
    return samples ? std::sqrt(sum / double(samples)) : 0;
}

// What a failed dictation left, for the failure message.
QString diagnosis(DictationRig &rig)
{
    QString text = QStringLiteral("log since the key went down:\n") + rig.logSinceLastPress();
    for (const QString &path : rig.keptRecordings())
        text += QStringLiteral("\nkept %1, RMS %2").arg(path).arg(rmsOf(path), 0, 'f', 1);
    return text;
}

// Who holds the focus when the field reads otherwise than expected, for the failure message.
QString focusDiagnosis(DictationRig &rig)
{
    X11Workspace workspace;
    const std::optional<RunningApplication> front = workspace.frontmost();
    return QStringLiteral("the field's own text: \"%1\"; in front: %2 (pid %3); murmela's windows: %4\n")
               .arg(rig.fieldTextByApplication(), front ? front->name : QStringLiteral("nothing"),
                   front ? QString::number(front->pid) : QStringLiteral("-"),
                   rig.windowTitles().join(QStringLiteral(", ")))
        + diagnosis(rig);
}

} // namespace

// The real murmela on a desktop of its own: Right Ctrl held through XTest, speech played into the
// virtual microphone, the text read back from the focused field over AT-SPI and from the history.
class TestDictation : public QObject
{
    Q_OBJECT

public:
    explicit TestDictation(DictationRig &rig)
        : m_rig(rig)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_speech = Speech::amiable();
        m_samples = m_speech.samples();
        QVERIFY2(!m_samples.isEmpty(), "no speech file: install pocketsphinx-testdata");
    }

    void cleanup()
    {
        m_rig.quit();
        m_service.reset();
    }

    void dictationReachesTheField_data()
    {
        QTest::addColumn<bool>("signedIn");
        // 0: no answer is routed for uploads; the engine must not need one.
        QTest::addColumn<int>("uploadStatus");
        // Empty: the on-device transcript of the speech.
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QString>("expectedLog");

        QTest::newRow("signed out, on the device") << false << 0 << QString() << QString();
        QTest::newRow("signed in, the service transcribes") << true << 200 << kCloudText << QString();
        QTest::newRow("signed in, the service fails, the device takes over")
            << true << 500 << QString() << QStringLiteral("Cloud failed, trying local fallback: ");
    }

    // A capture rule for the field's application files the delivered dictation into its notebook
    // at the service.
    void aDictationReachesTheNotebookOfItsCaptureRule()
    {
        m_rig.expectNotice(QStringLiteral("Saved to Mind"));
        const QString freshToken = jwt(3600);
        startService(freshToken, 200);
        const QJsonObject rule {{QStringLiteral("id"), QStringLiteral("r1")}, {QStringLiteral("priority"), 1},
            {QStringLiteral("enabled"), true}, {QStringLiteral("event_kind"), QStringLiteral("dictation")},
            {QStringLiteral("app_id"), QStringLiteral("murmelatestfield")},
            {QStringLiteral("notebook_id"), QStringLiteral("nb1")}};
        m_service->addRoute("GET", QStringLiteral("/v1/sync/preferences"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("mind_capture_enabled"), true},
                    {QStringLiteral("mind_capture_dictation_auto"), true},
                    {QStringLiteral("mind_capture_rules"), QJsonArray {rule}}}));
        m_service->addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("items"),
                    QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("nb1")},
                        {QStringLiteral("title"), QStringLiteral("Field notes")},
                        {QStringLiteral("created_at"), QStringLiteral("t")},
                        {QStringLiteral("updated_at"), QStringLiteral("t")}}}}}));
        m_service->addRoute("POST", QStringLiteral("/v1/mind/notebooks/nb1/sources"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("id"), QStringLiteral("s1")},
                    {QStringLiteral("notebook_id"), QStringLiteral("nb1")},
                    {QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("title"), QStringLiteral("t")},
                    {QStringLiteral("status"), QStringLiteral("ready")},
                    {QStringLiteral("created_at"), QStringLiteral("t")},
                    {QStringLiteral("updated_at"), QStringLiteral("t")}}));
        const QJsonObject config {{QStringLiteral("engine_mode"), QStringLiteral("cloud")}};
        const StoredAuthTokens tokens {jwt(-60), kRefreshToken, QStringLiteral("e2e@example.org")};
        const QString launched = m_rig.launch(m_service->baseUrl(QStringLiteral("/v1")).toString(), config, tokens);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        QTRY_COMPARE_WITH_TIMEOUT(
            AuthTokenStorage::readFile().value_or(StoredAuthTokens {}).accessToken, freshToken, 30000);
        const QString dictated = m_rig.dictate(m_samples);
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        const QString outcome = m_rig.waitForOutcome();
        QVERIFY2(outcome.startsWith(QLatin1String("Text delivered to ")), qPrintable(outcome));
        QTRY_COMPARE_WITH_TIMEOUT(m_service->count("POST", QStringLiteral("/v1/mind/notebooks/nb1/sources")), 1, 30000);
        const QJsonObject source
            = m_service->requests("POST", QStringLiteral("/v1/mind/notebooks/nb1/sources")).first().jsonBody();
        QCOMPARE(source.value(QStringLiteral("text")).toString(), kCloudText);
        QCOMPARE(m_rig.fieldText(), kCloudText);
        // Told once the service has it, within this test, not in the next one's.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(m_rig.notices().cbegin(), m_rig.notices().cend(),
                [](const auto &notice) { return notice.summary == QStringLiteral("Saved to Mind"); }),
            30000);
    }

    void dictationReachesTheField()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, uploadStatus);
        QFETCH(QString, expectedText);
        QFETCH(QString, expectedLog);
        const QString freshToken = jwt(3600);
        startService(freshToken, uploadStatus);
        // A service that fails hands the dictation to the device, and says so.
        m_rig.expectError(QStringLiteral("Cloud failed, trying local fallback"));

        QJsonObject config;
        std::optional<StoredAuthTokens> tokens;
        if (signedIn) {
            config.insert(QStringLiteral("engine_mode"), QStringLiteral("cloud"));
            config.insert(QStringLiteral("cloud_history_sync"), true);
            // An expired access token: the app signs in again with the refresh token at the fake.
            tokens = StoredAuthTokens {jwt(-60), kRefreshToken, QStringLiteral("e2e@example.org")};
        }
        const QString launched = m_rig.launch(m_service->baseUrl(QStringLiteral("/v1")).toString(), config, tokens);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        if (signedIn) {
            // Signed in again through the fake, and the service found healthy, as before any dictation.
            QTRY_COMPARE_WITH_TIMEOUT(
                AuthTokenStorage::readFile().value_or(StoredAuthTokens {}).accessToken, freshToken, 30000);
            const QString healthy = m_rig.waitForServiceHealth();
            QVERIFY2(healthy.isEmpty(), qPrintable(healthy));
        }

        // What the user had copied, in two formats; an insertion through AT-SPI leaves it alone.
        auto *copied = new QMimeData;
        copied->setText(QStringLiteral("copied by the user"));
        copied->setHtml(QStringLiteral("<i>copied by the user</i>"));
        QGuiApplication::clipboard()->setMimeData(copied);

        const QString dictated = m_rig.dictate(m_samples);
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        const QString outcome = m_rig.waitForOutcome();
        if (!outcome.startsWith(QLatin1String("Text delivered to "))) {
            // In full: a failure message is cut short.
            qInfo().noquote() << diagnosis(m_rig);
            QFAIL(qPrintable(QStringLiteral("no text delivered; outcome \"%1\"").arg(outcome)));
        }

        QString text;
        QTRY_VERIFY2_WITH_TIMEOUT(!(text = m_rig.fieldText()).isEmpty(),
            qPrintable(QStringLiteral("nothing over AT-SPI; the field application holds \"%1\"")
                           .arg(m_rig.fieldTextByApplication())),
            10000);
        if (expectedText.isEmpty()) {
            const QString judged = judgeTranscript(text, m_speech.spoken);
            QVERIFY2(judged.isEmpty(), qPrintable(judged));
        } else {
            QCOMPARE(text, expectedText);
        }
        QVERIFY2(outcome.contains(QStringLiteral("(%1 chars)").arg(text.size())), qPrintable(outcome));
        const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
        QVERIFY(clipboard);
        QCOMPARE(clipboard->text(), QStringLiteral("copied by the user"));
        QCOMPARE(clipboard->html(), QStringLiteral("<i>copied by the user</i>"));

        // The timeline may follow the delivery line.
        static const QRegularExpression timeline(QStringLiteral("\\[dictation_timeline\\] [^\n]*"));
        QTRY_VERIFY_WITH_TIMEOUT(timeline.match(m_rig.logSinceLastPress()).hasMatch(), 10000);
        const QString log = m_rig.logSinceLastPress();
        const QString timelineLine = timeline.match(log).captured(0);
        QVERIFY2(timelineLine.contains(QRegularExpression(QStringLiteral(" stt_ms=\\d+")))
                && timelineLine.contains(QRegularExpression(QStringLiteral(" paste_ms=\\d+"))),
            qPrintable(timelineLine));
        const bool onDevice = expectedText.isEmpty();
        QVERIFY2(timelineLine.contains(QLatin1String(" engine=local")) == onDevice, qPrintable(timelineLine));
        if (!expectedLog.isEmpty() && !log.contains(expectedLog)) {
            qInfo().noquote() << log;
            QFAIL(qPrintable(QStringLiteral("no \"%1\" in the log").arg(expectedLog)));
        }

        QTRY_VERIFY_WITH_TIMEOUT(!m_rig.history().isEmpty(), 10000);
        const QList<HistoryEntry> history = m_rig.history();
        QCOMPARE(history.size(), 1);
        if (signedIn) {
            // The dictation's row reaches the service's history under this device's id.
            QTRY_COMPARE_WITH_TIMEOUT(m_cloud->history.items.size(), 1, 30000);
            QCOMPARE(m_cloud->history.items.first()[QStringLiteral("polished_text")].toString(),
                history.first().polishedText);
            QTRY_COMPARE_WITH_TIMEOUT(m_rig.history().first().cloudId,
                std::optional(QStringLiteral("hist_mac_") + QString::number(history.first().id)), 10000);
        }
        QCOMPARE(history.first().polishedText, text);
        QVERIFY(!history.first().rawText.isEmpty());
        // The recording goes once the dictation's records are written, a moment after the delivery.
        QTRY_VERIFY2_WITH_TIMEOUT(
            m_rig.keptRecordings().isEmpty(), "a delivered dictation left its recording behind", 10000);

        const auto uploads = m_service->requests("POST", QStringLiteral("/v1/dictation/transcribe"));
        QCOMPARE(uploads.isEmpty(), !signedIn);
        for (const RecordedRequest &upload : uploads) {
            QCOMPARE(upload.header("authorization"), "Bearer " + freshToken.toUtf8());
            // The recording itself went up, not a part of it (16 kHz 16-bit mono, as played).
            QVERIFY2(upload.body.size() * 10 >= m_samples.size() * 8, qPrintable(QString::number(upload.body.size())));
        }
    }

    // Each kind of window a person dictates into. The text is read from the target as it tells
    // it (its accessible text, what the terminal's program read), and the user's clipboard is
    // theirs again after.
    void dictationReachesEachKindOfTarget_data()
    {
        QTest::addColumn<DictationRig::Target>("target");
        // Speech from the instant of the press: finding the field must not hold up the recorder.
        QTest::addColumn<bool>("fromThePress");
        QTest::addColumn<QString>("outcomeStart");

        const QString delivered = QStringLiteral("Text delivered to ");
        QTest::newRow("GTK entry") << DictationRig::Target::GtkEntry << false << delivered;
        QTest::newRow("GTK text view") << DictationRig::Target::GtkTextView << false << delivered;
        QTest::newRow("amid 3,000 widgets, spoken from the press")
            << DictationRig::Target::CrowdedField << true << delivered;
        QTest::newRow("xterm") << DictationRig::Target::Terminal << false << QStringLiteral("Text typed into ");
    }

    void dictationReachesEachKindOfTarget()
    {
        QFETCH(DictationRig::Target, target);
        QFETCH(bool, fromThePress);
        QFETCH(QString, outcomeStart);
        startService(jwt(3600), 0);
        const QString launched = m_rig.launch(m_service->baseUrl(QStringLiteral("/v1")).toString());
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString focused = m_rig.focus(target);
        QVERIFY2(focused.isEmpty(), qPrintable(focused));
        QGuiApplication::clipboard()->setText(QStringLiteral("copied by the user"));

        const QString dictated = m_rig.dictate(m_samples, fromThePress);
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        const QString outcome = m_rig.waitForOutcome();
        if (!outcome.startsWith(outcomeStart)) {
            qInfo().noquote() << diagnosis(m_rig);
            QFAIL(qPrintable(QStringLiteral("outcome \"%1\"").arg(outcome)));
        }
        // Typed text reaches the terminal's program a key at a time: wait for all of it.
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig.history().isEmpty(), 10000);
        const QString text = m_rig.history().first().polishedText;
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.fieldText().trimmed(), text, 10000);
        const QString judged = judgeTranscript(text, m_speech.spoken);
        QVERIFY2(judged.isEmpty(), qPrintable(judged));
        if (fromThePress)
            QVERIFY2(words(text).constFirst() == words(m_speech.spoken).constFirst(), qPrintable(text));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), QStringLiteral("copied by the user"), 10000);
    }

    // A window with no text to read back: the paste cannot be checked, so the user is told and
    // the text waits on the clipboard.
    void windowWithoutTextGetsTheNoticeAndTheClipboard()
    {
        startService(jwt(3600), 0);
        const QString launched = m_rig.launch(m_service->baseUrl(QStringLiteral("/v1")).toString());
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString focused = m_rig.focus(DictationRig::Target::NoText);
        QVERIFY2(focused.isEmpty(), qPrintable(focused));
        const qsizetype noticesBefore = m_rig.notices().size();
        m_rig.expectNotice(QStringLiteral("Pasted, but not checked"));

        const QString dictated = m_rig.dictate(m_samples);
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        const QString outcome = m_rig.waitForOutcome();
        QVERIFY2(!outcome.isEmpty() && !outcome.startsWith(QLatin1String("Text delivered to ")),
            qPrintable(diagnosis(m_rig)));
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig.history().isEmpty(), 10000);
        const QString text = m_rig.history().first().polishedText;
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), text, 10000);
        // Among whatever else murmela says meanwhile (the on-device engine being ready).
        const auto toldOfTheClipboard = [&] {
            const auto notices = m_rig.notices().mid(noticesBefore);
            return std::any_of(notices.cbegin(), notices.cend(), [](const FakeNotificationService::Notification &n) {
                return n.body == QLatin1String("The text is on the clipboard: paste it with Ctrl+V.");
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(toldOfTheClipboard(), 10000);
    }

    // The microphone goes away in the middle of a dictation and the server makes the monitor of
    // the speakers its default, as PulseAudio does: the recording ends there, what came before is
    // delivered, and one notice says where; none says its start may be missing. The speakers are
    // never recorded: while the microphone is gone a dictation does not start, and once it is
    // back the next one records it.
    void aMicrophoneThatGoesAwayEndsTheDictation()
    {
        // What the test provokes: the microphone goes, the next start is refused while only the
        // speakers' monitor is left, and both are said.
        m_rig.expectNotice(QStringLiteral("Microphone went away"));
        m_rig.expectNotice(QStringLiteral("Recording failed"));
        for (const char *line : {"Recording input went away",
                 "The microphone is gone and the default input is a monitor", "The chosen microphone is not connected"})
            m_rig.expectError(QString::fromLatin1(line));
        const QString mic = QStringLiteral("murmela_e2e_mic");
        QString module = PulseAudioServer::loadSineMicrophone(mic, 550);
        QVERIFY(!module.isEmpty());
        const auto restore = qScopeGuard([&] {
            if (!module.isEmpty())
                PulseAudioServer::pactl({QStringLiteral("unload-module"), module});
            PulseAudioServer::pactl({QStringLiteral("set-default-source"), PulseAudioServer::sourceName});
        });
        QVERIFY(PulseAudioServer::pactl({QStringLiteral("set-default-source"), mic}));
        startService(jwt(3600), 200);
        QJsonObject config;
        config.insert(QStringLiteral("engine_mode"), QStringLiteral("cloud"));
        const StoredAuthTokens tokens {jwt(-60), kRefreshToken, QStringLiteral("e2e@example.org")};
        const QString launched = m_rig.launch(m_service->baseUrl(QStringLiteral("/v1")).toString(), config, tokens);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString healthy = m_rig.waitForServiceHealth();
        QVERIFY2(healthy.isEmpty(), qPrintable(healthy));
        const qsizetype noticesBefore = m_rig.notices().size();

        const QString held = m_rig.holdWhile(QByteArray(16000, '\0'), [&]() -> QString {
            if (!PulseAudioServer::pactl({QStringLiteral("unload-module"), module}))
                return QStringLiteral("the microphone could not be taken away");
            module.clear();
            PulseAudioServer::pactl(
                {QStringLiteral("set-default-source"), QStringLiteral("murmela_null_sink.monitor")});
            // Held on after it went, as a person who has not noticed.
            if (!QTest::qWaitFor(
                    [&] { return m_rig.logSinceLastPress().contains(QLatin1String("the recording ends there")); },
                    10000))
                return QStringLiteral("the recording did not end where the microphone went");
            return {};
        });
        QVERIFY2(held.isEmpty(), qPrintable(held + QLatin1Char('\n') + diagnosis(m_rig)));
        const QString outcome = m_rig.waitForOutcome();
        QVERIFY2(outcome.startsWith(QLatin1String("Text delivered to ")), qPrintable(diagnosis(m_rig)));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.fieldText(), kCloudText, 10000);
        const auto told = m_rig.notices().mid(noticesBefore);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().summary, QStringLiteral("Microphone went away"));
        QVERIFY2(QRegularExpression(QStringLiteral("^The microphone went away at 0:0\\d; what came before is kept\\.$"))
                     .match(told.first().body)
                     .hasMatch(),
            qPrintable(told.first().body));
        QVERIFY(!m_rig.logSinceLastPress().contains(QLatin1String("Recording starts late")));

        // Only the monitor left: no recording of the computer's own sound.
        const qsizetype noticesGone = m_rig.notices().size();
        QVERIFY(!m_rig.dictate(QByteArray(16000, '\0')).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.notices().size() > noticesGone, 10000);
        QCOMPARE(m_rig.notices().constLast().body, QStringLiteral("The chosen microphone is not connected."));

        // Back, while the default is still the monitor: the microphone is recorded again.
        module = PulseAudioServer::loadSineMicrophone(mic, 550);
        QVERIFY(!module.isEmpty());
        QVERIFY(m_rig.clearField());
        const QString again = m_rig.dictate(QByteArray(32000, '\0'));
        QVERIFY2(again.isEmpty(), qPrintable(again + QLatin1Char('\n') + diagnosis(m_rig)));
        QVERIFY2(m_rig.waitForOutcome().startsWith(QLatin1String("Text delivered to ")), qPrintable(diagnosis(m_rig)));
        QVERIFY2(m_rig.logSinceLastPress().contains(QLatin1String("the microphone that went away and came back")),
            qPrintable(diagnosis(m_rig)));
    }

    // A desktop without a tray: murmela opens its dashboard at start, and a dictation signed out
    // is transcribed on the device by the engine whose model the dashboard showed loading.
    void withoutATrayTheDeviceTranscribes()
    {
        QVERIFY(m_rig.setTrayHost(false));
        startService(jwt(3600), 0);
        const QString launched = m_rig.launch(m_service->baseUrl(QStringLiteral("/v1")).toString());
        QVERIFY(m_rig.setTrayHost(true));
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        QVERIFY2(m_rig.log().contains(QLatin1String("Menu bar: no system tray; opening the main window")),
            qPrintable(m_rig.log()));

        const QString landed = dictateIntoTheField();
        QVERIFY2(landed.isEmpty(), qPrintable(landed));
        const QString log = m_rig.log();
        QVERIFY2(!log.contains(QLatin1String("The on-device model is not ready")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String(" engine=local")), qPrintable(log));
    }

    // Someone new who goes straight to their application: the first dictation lands while the
    // welcome window stays open behind it.
    void firstDictationOfAFreshHomeLands()
    {
        startService(jwt(3600), 0);
        const QString launched
            = m_rig.launch(m_service->baseUrl(QStringLiteral("/v1")).toString(), {}, std::nullopt, true);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString welcome = QStringLiteral("Welcome to Murmela");
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.windowTitles().contains(welcome), 10000);
        const QString focused = m_rig.focus(DictationRig::Target::Field);
        QVERIFY2(focused.isEmpty(), qPrintable(focused));

        const QString landed = dictateIntoTheField();
        QVERIFY2(landed.isEmpty(), qPrintable(landed));
        QVERIFY(m_rig.windowTitles().contains(welcome));
    }

    // The launch's lines tell what runs: no stand-in line for the dictation's runtime guard, which
    // runs; the voice library's absence said once at start and by no dictation after; no line
    // says something is "not available yet"; the on-device load named by the engine
    // that loads, not by the model identifier; the start-up line with the readings taken (the
    // rig's accessibility bus is on).
    void launchLinesTellWhatRuns()
    {
        startService(jwt(3600), 0);
        const QString launched = m_rig.launch(m_service->baseUrl(QStringLiteral("/v1")).toString());
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString focused = m_rig.focus(DictationRig::Target::Field);
        QVERIFY2(focused.isEmpty(), qPrintable(focused));
        const QString dictated = m_rig.dictate(m_samples);
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        const QString outcome = m_rig.waitForOutcome();
        QVERIFY2(outcome.startsWith(QLatin1String("Text delivered to ")), qPrintable(diagnosis(m_rig)));
        // The dictation has run to its end once the HUD is back at its anchor and its recording is
        // gone: the recording goes right after the records (the voice library's among them) are
        // written, which may be after the HUD has settled.
        const qsizetype delivered = m_rig.log().indexOf(outcome);
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.log().indexOf(QLatin1String("] HUD anchor @ "), delivered) > delivered, 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(m_rig.keptRecordings().isEmpty(), "the dictation did not end", 10000);

        const QString log = m_rig.log();
        QVERIFY2(!log.contains(QLatin1String("runtime guard")), qPrintable(log));
        // The dictation is kept in the voice library with its recording.
        QCOMPARE(
            log.count(QRegularExpression(QStringLiteral("\\] VoiceLibrary: saved \\S+ audio=true dur=\\d+ms\\n"))), 1);
        QVERIFY2(!log.contains(QLatin1String("not available yet")), qPrintable(log));
        // The app-focus tracker runs from the launch on; it posts nothing until the user opts in.
        QCOMPARE(log.count(QStringLiteral("] SelfAppFocusTracker started (opt-in=false)\n")), 1);
        QVERIFY2(log.contains(QLatin1String("] LocalSTT loading: Moonshine tiny\n")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("] LocalSTT ready: Moonshine tiny (ONNX Runtime ")), qPrintable(log));
        QVERIFY2(!log.contains(QLatin1String("openai_whisper")), qPrintable(log));
        const QRegularExpression readings(QStringLiteral("\\] Bundle: (.+), ax=(\\w+), axFlag=(\\w+), mic=(\\w+)\\n"));
        const QRegularExpressionMatch line = readings.match(log);
        QVERIFY2(line.hasMatch(), qPrintable(log));
        QCOMPARE(line.captured(1), QStringLiteral(MURMELA_EXECUTABLE));
        QCOMPARE(line.captured(2), QStringLiteral("true"));
        QCOMPARE(line.captured(3), QStringLiteral("true"));
        // Linux has no microphone permission: it counts as allowed once a device has opened in
        // this process, which at launch has not happened yet. A reading either way, not "unknown".
        QVERIFY2(line.captured(4) == QLatin1String("true") || line.captured(4) == QLatin1String("false"),
            qPrintable(line.captured(0)));
    }

    // A press half a second after the key capture is ready, with speech from its instant: no
    // start-up work holds the main thread then, so the recording starts at once and keeps every
    // word (the field comes forward first; a press later than half a second says so).
    void aPressSoonAfterTheStartKeepsEveryWord()
    {
        startService(jwt(3600), 0);
        const QString launched = m_rig.launch(m_service->baseUrl(QStringLiteral("/v1")).toString());
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const std::optional<QDateTime> ready = m_rig.keyCaptureReadyAt();
        QVERIFY2(ready, qPrintable(m_rig.log()));
        const qint64 sinceReady = ready->msecsTo(QDateTime::currentDateTimeUtc());
        if (sinceReady < 500)
            QTest::qWait(int(500 - sinceReady));
        else
            qInfo("The field came forward %lld ms after the key capture was ready", sinceReady);
        const QString dictated = m_rig.dictate(m_samples, true);
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        checkDeliveredWhole();
    }

    // A later start that finds the notes' full-text index out of date builds it anew while the
    // user dictates: a press while a step of the build holds the store's gate, with speech from its
    // instant, is recorded from the press and keeps every word, since nothing on the main thread
    // waits for the gate. The step is held from before the start until the text is delivered.
    void aPressDuringAStaleIndexBuildKeepsEveryWord()
    {
        startService(jwt(3600), 0);
        const QString launched = m_rig.launch(m_service->baseUrl(QStringLiteral("/v1")).toString());
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        m_rig.quit();
        QVERIFY(stampNotesIndexStale());
        const QString hold = holdIndexBuild(QStringLiteral("notes-index-in-step"));
        QVERIFY(!hold.isEmpty());
        const auto releaseBuild = qScopeGuard([this, &hold] {
            QFile::remove(hold);
            m_rig.setLaunchEnvironment({});
        });
        const QString relaunched = m_rig.relaunch();
        QVERIFY2(relaunched.isEmpty(), qPrintable(relaunched));
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(hold + QStringLiteral(".held")), "no step of the build began", 20000);
        const QString dictated = m_rig.dictate(m_samples, true);
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        checkDeliveredWhole();
        QVERIFY2(notesIndexBuilding(), "the build ended while its step was held");
        // Let go, the build runs to its end.
        QVERIFY(QFile::remove(hold));
        QTRY_VERIFY_WITH_TIMEOUT(!notesIndexBuilding(), 120000);
    }

    // A press in the first moments of a start that finds the notes' index out of date, the build
    // held before its first step until the dictation is done, with speech from the press's
    // instant: key capture listens before the start's own work, so the recording keeps every word.
    void aPressAsAStaleIndexStartBeginsKeepsEveryWord()
    {
        startService(jwt(3600), 0);
        const QString launched = m_rig.launch(m_service->baseUrl(QStringLiteral("/v1")).toString());
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        m_rig.quit();
        QVERIFY(stampNotesIndexStale());
        const QString hold = holdIndexBuild(QStringLiteral("notes-index-step"));
        QVERIFY(!hold.isEmpty());
        const auto releaseBuild = qScopeGuard([this, &hold] {
            QFile::remove(hold);
            m_rig.setLaunchEnvironment({});
        });
        // The start's window comes forward over the field during the dictation: the text may be
        // pasted where nothing tells it back. The words are read from the history.
        m_rig.expectNotice(QStringLiteral("Pasted, but not checked"));
        const qint64 logBefore = m_rig.logSize();
        QElapsedTimer sinceStart;
        const QString started = m_rig.startAgain();
        sinceStart.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        // Pressed at the start's first line in its log, before its windows, stores or tray.
        QVERIFY2(QTest::qWaitFor([&] { return m_rig.logSize() > logBefore || !m_rig.isRunning(); }, 20000),
            "the start wrote no line");
        QVERIFY2(m_rig.isRunning(), qPrintable(m_rig.log()));
        qInfo("Pressed %lld ms after the start", sinceStart.elapsed());
        const QString dictated = m_rig.dictate(m_samples, true);
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        // The store's open may come after the release on a slow start; once in, the build stays
        // held at its first step until the hold goes.
        QTRY_VERIFY2_WITH_TIMEOUT(notesIndexBuilding(), "the build was not held", 20000);
        const QString outcome = m_rig.waitForOutcome();
        QVERIFY2(!outcome.isEmpty(), qPrintable(diagnosis(m_rig)));
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig.history().isEmpty(), 10000);
        const QString judged = judgeTranscript(m_rig.history().constFirst().polishedText, m_speech.spoken);
        QVERIFY2(judged.isEmpty(), qPrintable(judged + QStringLiteral("\n") + m_rig.logSinceLastPress()));
        // Let go, the build runs to its end.
        QVERIFY(QFile::remove(hold));
        QTRY_VERIFY_WITH_TIMEOUT(!notesIndexBuilding(), 120000);
    }

    // A second press right after a release, while the first dictation is still on its way: the
    // second utterance is recorded from its press, and both land whole, in the order spoken,
    // one space between.
    void secondPressRightAfterAReleaseKeepsBothUtterances()
    {
        startService(jwt(3600), 0);
        const QString launched = m_rig.launch(m_service->baseUrl(QStringLiteral("/v1")).toString());
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const Speech second = Speech::goForward();
        const QByteArray secondSamples = second.samples();
        QVERIFY2(!secondSamples.isEmpty(), "no speech file: install pocketsphinx-testdata");

        const QString first = m_rig.dictate(m_samples);
        QVERIFY2(first.isEmpty(), qPrintable(first));
        // The first recording is closed and on its way to the engine.
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.log().contains(QLatin1String("] [transcribe_started] ")), 10000);
        const QString again = m_rig.dictate(secondSamples, true);
        QVERIFY2(again.isEmpty(), qPrintable(again));

        static const QRegularExpression delivered(QStringLiteral("\\] Text delivered to "));
        QTRY_VERIFY2_WITH_TIMEOUT(
            m_rig.log().count(delivered) >= 2 || !m_rig.isRunning(), qPrintable(diagnosis(m_rig)), 90000);
        QCOMPARE(m_rig.log().count(delivered), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.history().size(), 2, 10000);
        const QList<HistoryEntry> history = m_rig.history(); // newest first
        const QString firstText = history.at(1).polishedText;
        const QString secondText = history.at(0).polishedText;
        QString judged = judgeTranscript(firstText, m_speech.spoken);
        QVERIFY2(judged.isEmpty(), qPrintable(judged));
        judged = judgeTranscript(secondText, second.spoken);
        QVERIFY2(judged.isEmpty(), qPrintable(judged));
        QString field;
        QTRY_VERIFY_WITH_TIMEOUT((field = m_rig.fieldText()).contains(secondText), 10000);
        // In the order spoken, one space between.
        QCOMPARE(field, firstText + QLatin1Char(' ') + secondText);
        // The recording goes once the dictation's records are written, a moment after the delivery.
        QTRY_VERIFY2_WITH_TIMEOUT(
            m_rig.keptRecordings().isEmpty(), "a delivered dictation left its recording behind", 10000);
    }

    // The action shortcuts of the running application: a hands-free dictation, the last
    // transcript pasted again, and a custom transform over the selection.
    void shortcutsActInTheRunningApplication()
    {
        const QString freshToken = jwt(3600);
        startService(freshToken, 200);
        m_service->addRoute("POST", QStringLiteral("/v1/dictation/transform"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("transformed_text"), QStringLiteral("Shorter.")}}));
        // Ctrl+Alt+Space and Ctrl+Alt+T; Right Ctrl stays the dictation key.
        const auto chord = [](int keyCode) {
            return QJsonObject {{QStringLiteral("kind"), QStringLiteral("chord")}, {QStringLiteral("keyCode"), keyCode},
                {QStringLiteral("modifiers"), qint64(HotkeyModifier::Control | HotkeyModifier::Option)},
                {QStringLiteral("trigger"), QStringLiteral("tap")}};
        };
        const QJsonObject shorten {{QStringLiteral("id"), QStringLiteral("SHORT")},
            {QStringLiteral("name"), QStringLiteral("shorten")},
            {QStringLiteral("prompt"), QStringLiteral("Make it shorter")}, {QStringLiteral("shortcut"), chord(17)},
            {QStringLiteral("enabled"), true}};
        const QJsonObject config {{QStringLiteral("engine_mode"), QStringLiteral("cloud")},
            {QStringLiteral("hands_free_enabled"), true}, {QStringLiteral("hands_free_hotkey"), chord(49)},
            {QStringLiteral("custom_transforms"), QJsonObject {{QStringLiteral("items"), QJsonArray {shorten}}}}};
        const StoredAuthTokens tokens {jwt(-60), kRefreshToken, QStringLiteral("e2e@example.org")};
        const QString launched = m_rig.launch(m_service->baseUrl(QStringLiteral("/v1")).toString(), config, tokens);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString healthy = m_rig.waitForServiceHealth();
        QVERIFY2(healthy.isEmpty(), qPrintable(healthy));

        const QString dictated = m_rig.dictateHandsFree(m_samples, {XK_Control_L, XK_Alt_L, XK_space});
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        const QString outcome = m_rig.waitForOutcome();
        QVERIFY2(outcome.startsWith(QLatin1String("Text delivered to ")), qPrintable(diagnosis(m_rig)));
        if (!QTest::qWaitFor([&] { return m_rig.fieldText() == kCloudText; }, 10000)) {
            qInfo().noquote() << focusDiagnosis(m_rig);
            QFAIL("the hands-free dictation did not reach the field");
        }

        QVERIFY(m_rig.clearField());
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.fieldText().isEmpty(), 10000);
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_Super_L, XK_v}));
        if (!QTest::qWaitFor([&] { return m_rig.fieldText() == kCloudText; }, 10000)) {
            qInfo().noquote() << focusDiagnosis(m_rig);
            QFAIL("the last transcript was not pasted again");
        }

        // The dictation ends only once its records are written, after its text has landed, and a
        // transform pressed before then is refused as busy: its recording goes just before it ends,
        // so the keys wait for that.
        QTRY_VERIFY2_WITH_TIMEOUT(m_rig.keptRecordings().isEmpty(), "the hands-free dictation did not end", 10000);
        QVERIFY(m_rig.setField(QStringLiteral("a long sentence"), 0, 15));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.fieldText(), QStringLiteral("a long sentence"), 10000);
        const qsizetype noticesBefore = m_rig.notices().size();
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_Alt_L, XK_t}));
        if (!QTest::qWaitFor([&] { return m_rig.fieldText() == QLatin1String("Shorter."); }, 20000)) {
            QStringList told;
            for (const FakeNotificationService::Notification &notice : m_rig.notices().mid(noticesBefore))
                told.append(notice.summary + QStringLiteral(": ") + notice.body);
            qInfo().noquote() << QStringLiteral("notices since the keys: ") + told.join(QStringLiteral("; ")) + u'\n'
                    + focusDiagnosis(m_rig);
            QFAIL("the transform shortcut did not replace the selection");
        }
        const auto transforms = m_service->requests("POST", QStringLiteral("/v1/dictation/transform"));
        QCOMPARE(transforms.size(), 1);
        QVERIFY(transforms.first().body.contains("a long sentence"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_rig.history().isEmpty() && m_rig.history().first().engine == QStringLiteral("cloud-transform"), 10000);
    }

private:
    // Dictates the speech into the focused field; empty when it was delivered and reads as
    // spoken, else why not.
    QString dictateIntoTheField()
    {
        if (const QString dictated = m_rig.dictate(m_samples); !dictated.isEmpty())
            return dictated;
        if (!m_rig.waitForOutcome().startsWith(QLatin1String("Text delivered to ")))
            return diagnosis(m_rig);
        QString text;
        if (!QTest::qWaitFor([&] { return !(text = m_rig.fieldText()).isEmpty(); }, 10000))
            return QStringLiteral("the field stayed empty");
        return judgeTranscript(text, m_speech.spoken);
    }

    // 3,000 notes of some 60 words each written into the home's store while murmela is not
    // running, their old index whole but stamped out of date: the next start builds it anew in
    // several steps. Kept small: the start's backup copies the store, and the build writes the
    // index again beside the old one.
    bool stampNotesIndexStale()
    {
        SQLiteConnection database(QStringLiteral("rig stale notes"));
        return database.open(notesStorePath())
            && database.exec(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO notes (id, folder_id, title, body, created_at, updated_at) "
                "SELECT 'stale-' || i, '01900000-0000-7000-8000-000000000001', 'Stale ' || i, "
                "replace(hex(randomblob(300)), '0', ' '), '2026-12-01T10:00:00Z', '2026-12-01T10:00:00Z' FROM n;"
                "INSERT INTO notes_fts(rowid, note_id, title, body) SELECT rowid, id, title, body FROM notes "
                "WHERE id LIKE 'stale-%';"
                "UPDATE notes_index_state SET version = 0 WHERE name = 'notes_fts';");
    }

    // Makes the next start's index build wait at `step` until the returned file is removed.
    QString holdIndexBuild(const QString &step)
    {
        const QString hold = m_rig.homePath(QStringLiteral("hold-index-build"));
        QFile holdFile(hold);
        if (!holdFile.open(QIODevice::WriteOnly))
            return {};
        holdFile.close();
        m_rig.setLaunchEnvironment(
            {{QStringLiteral("MURMELA_HOLD_AT"), step}, {QStringLiteral("MURMELA_HOLD_FILE"), hold}});
        return hold;
    }

    static QString notesStorePath() { return Paths::dataDir() + QStringLiteral("/murmela.sqlite"); }

    // Whether the store says the notes' index is being built.
    static bool notesIndexBuilding()
    {
        SQLiteConnection database(QStringLiteral("rig index reader"));
        return database.open(notesStorePath(), SQLiteConnection::Mode::ReadOnly)
            && database.queryText("SELECT 1 FROM notes_index_state WHERE name = 'notes_fts_build'").has_value();
    }

    // The last dictation delivered to the field, and the field reads as spoken.
    void checkDeliveredWhole()
    {
        const QString outcome = m_rig.waitForOutcome();
        QVERIFY2(outcome.startsWith(QLatin1String("Text delivered to ")), qPrintable(diagnosis(m_rig)));
        QString text;
        QTRY_VERIFY_WITH_TIMEOUT(!(text = m_rig.fieldText()).isEmpty(), 10000);
        const QString judged = judgeTranscript(text, m_speech.spoken);
        QVERIFY2(judged.isEmpty(), qPrintable(judged + QStringLiteral("\n") + m_rig.logSinceLastPress()));
    }

    void startService(const QString &freshToken, int uploadStatus)
    {
        m_service = std::make_unique<FakeService>();
        QVERIFY2(m_service->start(), qPrintable(m_service->errorString()));
        m_service->addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(200, "ok"));
        m_cloud = std::make_unique<murmela::test::FakeSyncDomains>(*m_service, QStringLiteral("/v1"));
        m_service->addRoute("POST", QStringLiteral("/v1/auth/refresh"),
            FakeResponse::json(200,
                QJsonObject {
                    {QStringLiteral("access_token"), freshToken}, {QStringLiteral("refresh_token"), kRefreshToken}}));
        m_service->addRoute("GET", QStringLiteral("/v1/auth/me"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("email"), QStringLiteral("e2e@example.org")},
                    {QStringLiteral("name"), QStringLiteral("E2E")}}));
        if (uploadStatus == 200)
            m_service->addRoute("POST", QStringLiteral("/v1/dictation/transcribe"),
                FakeResponse::json(200,
                    QJsonObject {{QStringLiteral("polished_text"), kCloudText},
                        {QStringLiteral("raw_text"), QStringLiteral("polished by the service word for word")}}));
        else if (uploadStatus != 0)
            m_service->addRoute("POST", QStringLiteral("/v1/dictation/transcribe"),
                FakeResponse::raw(uploadStatus, "the service is down"));
    }

    DictationRig &m_rig;
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<murmela::test::FakeSyncDomains> m_cloud;
    Speech m_speech;
    QByteArray m_samples;
};

MURMELA_DICTATION_RIG_MAIN(TestDictation)
#include "tst_dictation.moc"
