#include <csignal>
#include <functional>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "support/AccessibleTree.h"
#include "support/AudioSignals.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "support/FakeServiceRoutes.h"
#include "support/UserSteps.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

using namespace murmela;
using namespace murmela::test;

namespace {

// Bounds of the waits on the window manager, the tree and the service; reached only when
// something broke.
constexpr int kTreeMs = 30000;

const QString kTitle = QStringLiteral("harbour budget review");
const QString kMeetingID = QStringLiteral("mt1");
const QString kStoragePath = QStringLiteral("/storage/mt1.wav");
const QString kSummary = QStringLiteral("The harbour budget stays as planned; the ferry pier is repaired in March.");
const QString kSaid = QStringLiteral("We keep the budget and mend the pier.");
const QString kUsageLine = QStringLiteral("587.5 of 600 minutes left this month");

// The samples of the data chunk of a 16-bit PCM WAV; empty when it is none.
QByteArray wavData(const QByteArray &wav)
{
    if (!wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return {};
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + at + 4);
        if (wav.mid(at, 4) == "data")
            return wav.mid(at + 8, size);
        at += 8 + qsizetype(size) + (size & 1);
    }
    return {};
}

} // namespace

// A meeting recorded in the real murmela from the rig's virtual microphone, paused, marked and
// saved, then uploaded to the fake meetings service and opened with its summary.
class TestMeetings : public QObject, public UserSteps
{
    Q_OBJECT

public:
    explicit TestMeetings(DictationRig &rig)
        : UserSteps(rig, Scope::activeWindow)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!m_speech.isEmpty(), "no speech to play (pocketsphinx-testdata missing)");
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        routeSignedInAccount(m_service);
        const QJsonArray speakers {QJsonObject {{QStringLiteral("id"), QStringLiteral("s1")},
            {QStringLiteral("label"), QStringLiteral("Speaker 1")},
            {QStringLiteral("display_name"), QStringLiteral("Ana")}}};
        const QJsonArray segments {QJsonObject {{QStringLiteral("speaker_id"), QStringLiteral("s1")},
            {QStringLiteral("start_ms"), 0}, {QStringLiteral("end_ms"), 2000}, {QStringLiteral("text"), kSaid}}};
        const QJsonArray templates {QJsonObject {{QStringLiteral("id"), QStringLiteral("meeting_default")},
            {QStringLiteral("title"), QStringLiteral("Meeting notes")}}};
        routeMeeting(m_service, {kMeetingID, kStoragePath, kTitle, kSummary, speakers, segments, templates});
        QVERIFY2(m_tree.isConnected(), "no accessibility bus");
    }

    void cleanup() { m_rig.quit(); }

    // Opened from the tray and started with the application's key: the speech goes into the
    // recording across a pause, a marker is set with the window's key, and the saved meeting
    // goes up to the service (the audio to the storage's address without the account's token,
    // the marker as a transcript segment) and opens with the service's summary.
    void aMeetingIsRecordedPausedMarkedUploadedAndOpened()
    {
        const QString launched = launchSignedIn(m_service);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString opened = m_rig.openFromTray(QStringLiteral("Meetings"));
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        // Signed in, the window shows what is left of the month's minutes.
        QVERIFY(waitForNamed(kUsageLine));
        QVERIFY(waitForNamed(QStringLiteral("No recordings yet.")));

        const std::optional<Element> title
            = waitFor([](const Element &e) { return e.editable && !e.multiLine && e.enabled; });
        QVERIFY2(title, qPrintable(describe(elements())));
        QVERIFY(focus(*title));
        QVERIFY(typeInto(*title, kTitle));

        QVERIFY(m_rig.tapChord({XK_Control_L, XK_Shift_L, XK_r}));
        // The first recording asks to confirm that the others know.
        QVERIFY(pressNamed(QStringLiteral("I have consent")));
        QVERIFY(waitForNamed(QStringLiteral("Pause")));
        QVERIFY(waitForActiveWindow(QStringLiteral("Meetings")));
        QString spoken = m_rig.speak(m_speech);
        QVERIFY2(spoken.isEmpty(), qPrintable(spoken));
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_h}));
        QVERIFY(waitForNamed(QStringLiteral("Markers: 1")));

        QVERIFY(pressNamed(QStringLiteral("Pause")));
        QVERIFY(waitForNamed(QStringLiteral("Resume")));
        QVERIFY(waitForNamed(QStringLiteral("Paused")));
        QVERIFY(pressNamed(QStringLiteral("Resume")));
        QVERIFY(waitForNamed(QStringLiteral("Pause")));
        spoken = m_rig.speak(m_speech);
        QVERIFY2(spoken.isEmpty(), qPrintable(spoken));
        QVERIFY(waitForActiveWindow(QStringLiteral("Meetings")));
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_Return}));

        // Saved, it is listed with its marker, and its file holds what was said.
        QVERIFY(waitForNamed(QStringLiteral("Saved on this computer.")));
        QVERIFY(waitForNamed(kTitle));
        QVERIFY(waitFor([](const Element &e) { return e.name.startsWith(QStringLiteral("\u2605 0:")); }));
        const QStringList wavs = QDir(m_rig.homePath(QStringLiteral(".murmela/meetings")))
                                     .entryList({QStringLiteral("*.wav")}, QDir::Files);
        QVERIFY2(wavs.size() == 1, qPrintable(wavs.join(u',')));
        QFile saved(m_rig.homePath(QStringLiteral(".murmela/meetings/") + wavs.first()));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray wav = saved.readAll();
        const std::vector<qint16> samples = samplesOf(wavData(wav));
        // Both stretches of speech, the pause left out (the rig's microphone is 16 kHz mono).
        const qsizetype spokenSamples = m_speech.size() / 2;
        QVERIFY2(qsizetype(samples.size()) >= 2 * spokenSamples,
            qPrintable(QStringLiteral("%1 samples for %2 spoken twice").arg(samples.size()).arg(spokenSamples)));
        QVERIFY2(rmsOf(samples) > 0.01, qPrintable(QString::number(rmsOf(samples))));

        QVERIFY(pressNamed(QStringLiteral("Upload")));
        if (!QTest::qWaitFor([&] { return m_service.count("PUT", kStoragePath) == 1; }, kTreeMs))
            QFAIL(qPrintable(QStringLiteral("no audio reached the storage; asked:\n") + asked(m_service)));
        const RecordedRequest put = m_service.requests("PUT", kStoragePath).first();
        QVERIFY2(!put.headers.contains("authorization"), put.header("authorization").constData());
        QCOMPARE(put.header("content-type"), QByteArray("audio/wav"));
        QVERIFY2(
            put.body == wav, qPrintable(QStringLiteral("%1 bytes sent of %2").arg(put.body.size()).arg(wav.size())));
        const QList<RecordedRequest> created = m_service.requests("POST", QStringLiteral("/v1/meetings"));
        QCOMPARE(created.size(), 1);
        QCOMPARE(created.first().jsonBody().value(QStringLiteral("title")).toString(), kTitle);
        QVERIFY(created.first().header("authorization").startsWith("Bearer "));
        QCOMPARE(m_service.requests("POST", QStringLiteral("/v1/meetings/mt1/audio"))
                     .value(0)
                     .jsonBody()
                     .value(QStringLiteral("content_length"))
                     .toInteger(),
            wav.size());

        // The marker goes as the transcript's one segment, once the audio is complete.
        if (!QTest::qWaitFor(
                [&] { return m_service.count("PUT", QStringLiteral("/v1/meetings/mt1/transcript")) == 1; }, kTreeMs))
            QFAIL(qPrintable(QStringLiteral("no markers reached the service; asked:\n") + asked(m_service)));
        QCOMPARE(m_service.count("POST", QStringLiteral("/v1/meetings/mt1/audio/complete")), 1);
        const QJsonArray segments = m_service.requests("PUT", QStringLiteral("/v1/meetings/mt1/transcript"))
                                        .first()
                                        .jsonBody()
                                        .value(QStringLiteral("segments"))
                                        .toArray();
        QCOMPARE(segments.size(), 1);
        const QJsonObject marker = segments.first().toObject();
        QCOMPARE(marker.value(QStringLiteral("speaker_id")).toString(), QStringLiteral("highlights"));
        QCOMPARE(marker.value(QStringLiteral("text")).toString(), QStringLiteral("\u2605 highlight"));
        const qint64 markedAt = marker.value(QStringLiteral("start_ms")).toInteger();
        QVERIFY2(markedAt > 0 && markedAt < wavData(wav).size() / 32, qPrintable(QString::number(markedAt)));

        // Uploaded, the row opens the meeting with the service's summary and transcript.
        QVERIFY(waitForNamed(
            QStringLiteral("Uploaded. The summary and transcript follow once the service has processed the meeting.")));
        QVERIFY(pressNamed(QStringLiteral("Details")));
        if (!waitFor([](const Element &e) { return e.hasText && e.text == kSummary; })) {
            qWarning().noquote() << describe(elements()) << "\nasked:\n" << asked(m_service);
            QFAIL("the details did not show the summary");
        }
        QVERIFY(pressNamed(QStringLiteral("Transcript")));
        if (!waitFor([](const Element &e) { return e.hasText && e.text.contains(kSaid); })) {
            qWarning().noquote() << describe(elements());
            QFAIL("the details did not show the transcript");
        }
        QVERIFY(!m_rig.log().contains(kTitle));
    }

    // The start key works from another of murmela's windows: it brings the Meetings window and
    // starts there; Discard leaves nothing listed.
    void theStartKeyWorksFromAnotherWindow()
    {
        const QString launched = launchSignedIn(m_service);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString opened = m_rig.openFromTray(QStringLiteral("Notes"));
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QVERIFY(waitForActiveWindow(QStringLiteral("Notes")));
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_Shift_L, XK_r}));
        QVERIFY(pressNamed(QStringLiteral("I have consent")));
        QVERIFY(waitForNamed(QStringLiteral("Pause")));
        QVERIFY(waitForActiveWindow(QStringLiteral("Meetings")));
        const QString spoken = m_rig.speak(m_speech);
        QVERIFY2(spoken.isEmpty(), qPrintable(spoken));
        // Beside Stop and save, Discard asks first; the question's own Discard throws it away.
        const std::optional<Element> discard
            = waitFor([](const Element &e) { return e.name == QStringLiteral("Discard") && e.enabled; });
        QVERIFY(discard);
        QVERIFY(m_tree.press(*discard) || m_rig.click(discard->frame));
        QVERIFY(waitForNamed(QStringLiteral("Discard this recording?")));
        const std::optional<Element> confirm = waitFor([&](const Element &e) {
            return e.name == QStringLiteral("Discard") && e.enabled && e.frame != discard->frame;
        });
        QVERIFY2(confirm, "no question before the recording is discarded");
        QVERIFY(m_tree.press(*confirm) || m_rig.click(confirm->frame));
        QVERIFY(waitForNamed(QStringLiteral("Recording discarded.")));
        QVERIFY(waitForNamed(QStringLiteral("No recordings yet.")));
        QVERIFY(waitForNamed(QStringLiteral("Start recording")));
        QCOMPARE(QDir(m_rig.homePath(QStringLiteral(".murmela/meetings")))
                     .entryList({QStringLiteral("*.wav")}, QDir::Files | QDir::NoDotAndDotDot),
            QStringList());
    }

    // Killed while it records, murmela's next start lists the recording again with its title,
    // its marker and what was said, marked recovered, and says so.
    void aRecordingCutByAKillIsListedAgain()
    {
        m_rig.expectNotice(QStringLiteral("Meeting recording recovered"));
        const QString launched = launchSignedIn(m_service);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        QString opened = m_rig.openFromTray(QStringLiteral("Meetings"));
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        const std::optional<Element> title
            = waitFor([](const Element &e) { return e.editable && !e.multiLine && e.enabled; });
        QVERIFY2(title, qPrintable(describe(elements())));
        QVERIFY(focus(*title));
        QVERIFY(typeInto(*title, kTitle));
        QVERIFY(startAndSpeak());
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_h}));
        QVERIFY(waitForNamed(QStringLiteral("Markers: 1")));
        // Through the rig, which then takes the end for the test's own, not a crash.
        m_rig.kill();

        const QString again = m_rig.relaunch();
        QVERIFY2(again.isEmpty(), qPrintable(again));
        opened = m_rig.openFromTray(QStringLiteral("Meetings"));
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QVERIFY(waitForNamed(kTitle));
        QVERIFY(waitFor([](const Element &e) { return e.name.endsWith(QStringLiteral(" \u00b7 Recovered")); }));
        QVERIFY(waitFor([](const Element &e) { return e.name.startsWith(QStringLiteral("\u2605 0:")); }));
        const QStringList wavs = QDir(m_rig.homePath(QStringLiteral(".murmela/meetings")))
                                     .entryList({QStringLiteral("*.wav")}, QDir::Files);
        QVERIFY2(wavs.size() == 1, qPrintable(wavs.join(u',')));
        QFile saved(m_rig.homePath(QStringLiteral(".murmela/meetings/") + wavs.first()));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const std::vector<qint16> samples = samplesOf(wavData(saved.readAll()));
        QVERIFY2(qsizetype(samples.size()) >= m_speech.size() / 2, qPrintable(QString::number(samples.size())));
        QVERIFY(!QDir(m_rig.homePath(QStringLiteral(".murmela/meetings/segments"))).exists()
            || QDir(m_rig.homePath(QStringLiteral(".murmela/meetings/segments")))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .isEmpty());
        QVERIFY(m_rig.log().contains(QStringLiteral("listed again")));
    }

    // murmela is killed (by its hook) right after a step the service confirmed: the next start's
    // Upload goes on with the same meeting from the step after it, sending nothing twice.
    void aKillDuringTheUploadMakesNoSecondMeeting_data()
    {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<int>("putsBeforeTheKill");
        QTest::newRow("after the meeting was created") << QByteArray("meetings-upload-created") << 0;
        QTest::newRow("after the audio was stored") << QByteArray("meetings-upload-audio") << 1;
    }
    void aKillDuringTheUploadMakesNoSecondMeeting()
    {
        QFETCH(QByteArray, step);
        QFETCH(int, putsBeforeTheKill);
        qputenv("MURMELA_KILL_AT", step);
        const QString launched = launchSignedIn(m_service);
        qunsetenv("MURMELA_KILL_AT");
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        QString opened = m_rig.openFromTray(QStringLiteral("Meetings"));
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QVERIFY(startAndSpeak());
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_Return}));
        QVERIFY(waitForNamed(QStringLiteral("Saved on this computer.")));
        const int created = m_service.count("POST", QStringLiteral("/v1/meetings"));
        const int puts = m_service.count("PUT", kStoragePath);
        const int completed = m_service.count("POST", QStringLiteral("/v1/meetings/mt1/audio/complete"));
        const qint64 pid = m_rig.processId();
        QVERIFY(pressNamed(QStringLiteral("Upload")));
        if (!QTest::qWaitFor([&] { return ::kill(pid_t(pid), 0) != 0 || m_rig.processId() != pid; }, kTreeMs))
            QFAIL("murmela was not stopped at the step");
        QCOMPARE(m_service.count("POST", QStringLiteral("/v1/meetings")), created + 1);
        QCOMPARE(m_service.count("PUT", kStoragePath), puts + putsBeforeTheKill);
        QCOMPARE(m_service.count("POST", QStringLiteral("/v1/meetings/mt1/audio/complete")), completed);

        const QString again = m_rig.relaunch();
        QVERIFY2(again.isEmpty(), qPrintable(again));
        opened = m_rig.openFromTray(QStringLiteral("Meetings"));
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QVERIFY(
            waitFor([](const Element &e) { return e.name.endsWith(QStringLiteral(" \u00b7 Upload not finished")); }));
        QVERIFY(pressNamed(QStringLiteral("Upload")));
        QVERIFY(waitForNamed(
            QStringLiteral("Uploaded. The summary and transcript follow once the service has processed the meeting.")));
        QCOMPARE(m_service.count("POST", QStringLiteral("/v1/meetings")), created + 1);
        QCOMPARE(m_service.count("PUT", kStoragePath), puts + 1);
        QCOMPARE(m_service.count("POST", QStringLiteral("/v1/meetings/mt1/audio/complete")), completed + 1);
    }

private:
    // Starts a recording with the window's key (consenting the first time) and speaks into it.
    bool startAndSpeak()
    {
        if (!m_rig.tapChord({XK_Control_L, XK_Shift_L, XK_r}) || !pressNamed(QStringLiteral("I have consent"))
            || !waitForNamed(QStringLiteral("Pause")) || !waitForActiveWindow(QStringLiteral("Meetings")))
            return false;
        const QString spoken = m_rig.speak(m_speech);
        if (!spoken.isEmpty())
            qWarning().noquote() << spoken;
        return spoken.isEmpty();
    }

    const QByteArray m_speech = Speech::amiable().samples();
    FakeService m_service;
};

MURMELA_DICTATION_RIG_MAIN(TestMeetings)
#include "tst_meetings.moc"
