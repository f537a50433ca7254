#include <cstdlib>
#include <functional>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "base/Dates.h"
#include "platform/linux/X11Workspace.h"
#include "storage/SQLiteConnection.h"
#include "support/AccessibleTree.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "support/FakeServiceRoutes.h"
#include "support/FakeTokens.h"
#include "support/SQLiteFiles.h"
#include "support/UserSteps.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

using namespace murmela;
using namespace murmela::test;

namespace {

// Bounds of the waits on the window manager, the tree, the service and the files; reached only
// when something broke.
constexpr int kWindowMs = 30000;
constexpr int kTreeMs = 30000;

const QString kEmail = QStringLiteral("e2e@example.org");
const QString kWelcome = QStringLiteral("Welcome to Murmela");
// What the service hears in each upload, in turn: three dictations, then the re-transcription.
const QStringList kHeard {QStringLiteral("Buy oat milk on Friday."), QStringLiteral("Call Anna about the offer."),
    QStringLiteral("Book the train to Porto."), QStringLiteral("Buy oat milk and bread on Friday.")};
const QString kInboxID = QStringLiteral("01900000-0000-7000-8000-000000000001");

const QString kMeetingTitle = QStringLiteral("harbour budget review");
const QString kMeetingID = QStringLiteral("mt1");
const QString kStoragePath = QStringLiteral("/storage/mt1.wav");
const QString kSummary = QStringLiteral("The harbour budget stays as planned; the ferry pier is repaired in March.");

const QString kThread = QStringLiteral("From: Ana Lima <ana@example.org> Subject: Budget review. "
                                       "Could we meet on Friday at ten to go over the budget?");
const QString kDraft = QStringLiteral("Friday at ten works for me, see you then.");

const QString kNotifyDomain = QStringLiteral("/v1/sync/preferences/domains/notify");

QString sqlText(const QString &text)
{
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

int wordsIn(const QString &text)
{
    return int(text.split(u' ', Qt::SkipEmptyParts).size());
}

} // namespace

// A first day with murmela, through the real application on the rig against the fake service,
// in one home from its first start: the welcome walked through, dictations kept in the voice
// library and the day's notes, the insights of that day, a meeting, a reply composed from the
// clipboard, a few settings, and a second start that finds it all again. Each step builds on the
// one before.
class TestFirstDay : public QObject, public UserSteps
{
    Q_OBJECT

public:
    explicit TestFirstDay(DictationRig &rig)
        : UserSteps(rig, Scope::lastActiveWindow)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!m_speech.isEmpty(), "no speech to play (pocketsphinx-testdata missing)");
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        // The address murmela starts with; the account step signs in to the other one, which
        // then serves the whole day.
        QVERIFY2(m_default.start(), qPrintable(m_default.errorString()));
        m_default.addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(200, "ok"));
        routeAccount();
        routeDictation();
        routeInsights();
        routeMeeting(m_service, {kMeetingID, kStoragePath, kMeetingTitle, kSummary, {}, {}, {}});
        routeCompose(m_service, kDraft);
        m_service.setHandler("PUT", kNotifyDomain,
            [](const RecordedRequest &request) { return FakeResponse::json(200, request.jsonBody()); });
        QVERIFY2(m_tree.isConnected(), "no accessibility bus");

        // The hub is the fake too: the welcome's video is asked of it, never of the internet.
        const QJsonObject config {{QStringLiteral("engine_mode"), QStringLiteral("cloud")},
            {QStringLiteral("hub_url"), m_service.baseUrl(QString()).toString()}};
        // The week's standing the fake's team serves, told once (counted in insightsShowTheDay).
        m_rig.expectNotice(QStringLiteral("Your week on the leaderboard"));
        // A first run, signed out: the account step signs in.
        const QString launched
            = m_rig.launch(m_default.baseUrl(QStringLiteral("/v1")).toString(), config, std::nullopt, true);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
    }

    void cleanupTestCase() { m_rig.quit(); }

    // The welcome at the first start, walked through as a person does: the wizard (its welcome
    // and the permissions in either order, the tutorial skipped), then the seven setup steps; the
    // microphone step hears the virtual microphone and the account step signs in against the
    // fake. Finishing closes it and opens Mind.
    void theFirstStartWalksThroughTheWelcome()
    {
        // Brought forward from behind the field, as from the task bar.
        X11Workspace workspace;
        bool raised = false;
        for (const RunningApplication &window : workspace.runningApplications(QStringLiteral("Murmela"))) {
            if (window.pid == m_rig.processId() && window.name == kWelcome)
                raised = workspace.activate(window);
        }
        QVERIFY2(raised,
            qPrintable(QStringLiteral("no welcome at the first start; murmela's windows: ")
                + m_rig.windowTitles().join(u',')));
        QVERIFY(waitForActiveWindow(kWelcome));
        // One of three people meets the permissions first; back from them is the text welcome.
        const auto pageShows = [&] {
            return find([](const Element &e) {
                return e.name == QStringLiteral("Your voice, everywhere you type")
                    || e.name == QStringLiteral("What Murmela needs");
            });
        };
        QVERIFY2(QTest::qWaitFor([&] { return bool(pageShows()); }, kTreeMs),
            "the wizard shows neither the welcome nor the permissions");
        if (find([](const Element &e) { return e.name == QStringLiteral("Your voice, everywhere you type"); })) {
            QVERIFY2(waitForNamed(QStringLiteral("Dictate into any application with one key")),
                "the welcome does not say what Murmela does");
            QCOMPARE(countNamed(QStringLiteral("Get Started")), 1);
            QVERIFY(everyControlIsNamed(QStringLiteral("the welcome")));
            QVERIFY(pressNamed(QStringLiteral("Get Started")));
        }
        QVERIFY2(waitForNamed(QStringLiteral("What Murmela needs")), "no permissions page");
        // The rig's microphone works and assistive technologies are on: both granted, Next free.
        QVERIFY2(QTest::qWaitFor([&] { return countNamed(QStringLiteral("granted")) >= 2; }, kTreeMs),
            "the microphone and accessibility do not show granted");
        QVERIFY(everyControlIsNamed(QStringLiteral("the permissions")));
        QVERIFY(pressNamed(QStringLiteral("Next")));
        QVERIFY2(waitForNamed(QStringLiteral("Your first dictation")), "no tutorial page");
        QVERIFY2(waitForNamed(QStringLiteral("Test Dictation")), "the tutorial has no test");
        QVERIFY(everyControlIsNamed(QStringLiteral("the tutorial")));
        // Its test would be the fake's first dictation; the day's three come in the next step.
        QVERIFY(pressNamed(QStringLiteral("Skip to Setup")));

        QVERIFY2(waitForNamed(QStringLiteral("Choose your microphone")), "no microphone step");
        QVERIFY2(waitForNamed(QStringLiteral("Setup 1 of 7")), "the setup's progress is not shown");
        // The meter hears the virtual microphone while someone speaks into it.
        const QString hearing = QStringLiteral("✓ Hearing you");
        QVERIFY(!find([&](const Element &e) { return e.name == hearing; }));
        m_rig.startSpeaking(m_speech);
        const bool heard = QTest::qWaitFor(
            [&] {
                if (m_rig.spoken())
                    m_rig.startSpeaking(m_speech);
                return bool(find([&](const Element &e) { return e.name == hearing; }));
            },
            kTreeMs);
        QVERIFY2(heard, "the microphone step did not hear the virtual microphone");
        QVERIFY(everyControlIsNamed(QStringLiteral("the microphone step")));
        QVERIFY(pressNamed(QStringLiteral("Next")));
        QVERIFY2(waitForNamed(QStringLiteral("Your dictation key")), "no dictation key step");
        QVERIFY(everyControlIsNamed(QStringLiteral("the dictation key step")));
        QVERIFY(theHotkeyStepRefusesPasteLastsChord());
        QVERIFY(pressNamed(QStringLiteral("Next")));
        QVERIFY2(waitForNamed(QStringLiteral("Languages")), "no languages step");
        QVERIFY(everyControlIsNamed(QStringLiteral("the languages step")));
        QVERIFY(pressNamed(QStringLiteral("Next")));

        QVERIFY2(waitForNamed(QStringLiteral("Privacy")), "no privacy step");
        // Next waits for the consent.
        QVERIFY2(waitFor([](const Element &e) { return e.name == QStringLiteral("Next") && !e.enabled; }),
            "the privacy step goes on without the consent");
        QVERIFY(pressNamed(QStringLiteral("I have read the privacy policy and agree to it")));
        QVERIFY(everyControlIsNamed(QStringLiteral("the privacy step")));
        QVERIFY(pressNamed(QStringLiteral("Next")));

        QVERIFY2(waitForNamed(QStringLiteral("Account (optional)")), "no account step");
        QVERIFY(everyControlIsNamed(QStringLiteral("the account step")));
        QVERIFY(signIn(m_default, m_service, kEmail));
        QVERIFY2(waitForNamed(QStringLiteral("✓ Signed in")), "the account step does not say the user is signed in");
        m_defaultAskedBeforeSignIn = m_default.requests().size();
        QVERIFY(pressNamed(QStringLiteral("Next")));
        QVERIFY2(waitForNamed(QStringLiteral("Try a dictation")), "no demo step");
        QVERIFY(everyControlIsNamed(QStringLiteral("the demo step")));
        QVERIFY(pressNamed(QStringLiteral("Next")));
        QVERIFY2(waitForNamed(QStringLiteral("You're all set")), "no finish step");
        QVERIFY(everyControlIsNamed(QStringLiteral("the finish step")));
        QVERIFY(pressNamed(QStringLiteral("Get Started")));

        lookInAllWindows();
        if (!QTest::qWaitFor([&] { return !m_rig.windowTitles().contains(kWelcome); }, kWindowMs))
            QFAIL(qPrintable(QStringLiteral("the welcome stayed open: ") + m_rig.windowTitles().join(u',')));
        QVERIFY(waitForActiveWindow(QStringLiteral("Mind")));
        lookInAllWindows();
    }

    // Three dictations into the GTK field: listed under Today with their waveforms, one played,
    // transcribed again and kept as a note found in the notes window, two merged into one that
    // plays; each dictation is also a note of the day in the Inbox.
    void dictationsLandInTheVoiceLibraryAndTheDaysNotes()
    {
        const QString focused = m_rig.focus(DictationRig::Target::GtkEntry);
        QVERIFY2(focused.isEmpty(), qPrintable(focused));
        for (int i = 1; i <= 3; ++i) {
            const QString dictated = m_rig.dictate(m_speech);
            QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
            const QString outcome = m_rig.waitForOutcome();
            QVERIFY2(outcome.startsWith(QLatin1String("Text delivered to ")), qPrintable(outcome));
            if (!QTest::qWaitFor([&] { return readyItems() == i; }, kTreeMs))
                QFAIL(qPrintable(QStringLiteral("no voice item %1; log:\n").arg(i) + m_rig.log().right(4000)));
        }
        const QString typed = m_rig.fieldText();
        for (int i = 0; i < 3; ++i)
            QVERIFY2(typed.contains(kHeard[i]), qPrintable(QStringLiteral("the GTK field reads: ") + typed));
        // Each dictation became a note of the day in the Inbox, once.
        for (int i = 0; i < 3; ++i) {
            if (!QTest::qWaitFor([&] { return inboxNotesWithBody(kHeard[i]) == 1; }, kTreeMs))
                QFAIL(qPrintable(QStringLiteral("the Inbox has %1 notes of \"%2\", not one")
                                     .arg(inboxNotesWithBody(kHeard[i]))
                                     .arg(kHeard[i])));
        }
        // The rows' waveforms are drawn from the peaks each item keeps.
        const QString peaks = dbValue(QStringLiteral("SELECT count(*) FROM voice_items WHERE status = 'ready' AND "
                                                     "waveform_json NOT IN ('', '[]') AND duration_ms > 0"));
        QVERIFY2(peaks == QStringLiteral("3"), qPrintable(QStringLiteral("%1 of 3 items have a waveform").arg(peaks)));

        QVERIFY(openFromTray(QStringLiteral("Voice library")));
        QVERIFY(waitForActiveWindow(QStringLiteral("Voice library")));
        for (int i = 0; i < 3; ++i)
            QVERIFY2(waitForNamed(kHeard[i]), "a dictation is not listed");
        // The filter's Today and the group's over the rows.
        QVERIFY2(QTest::qWaitFor([&] { return countNamed(QStringLiteral("Today")) >= 2; }, kTreeMs),
            "no Today group over the rows");

        // Played.
        QVERIFY(clickRow(kHeard[0]));
        QVERIFY(pressNamed(QStringLiteral("Play")));
        QVERIFY2(waitForNamed(QStringLiteral("Pause")), "the first dictation does not play");
        QVERIFY(pressNamed(QStringLiteral("Pause")));
        QVERIFY(waitForNamed(QStringLiteral("Play")));

        // Transcribed again by the service, then kept as a note.
        QVERIFY(pressNamed(QStringLiteral("Transcribe again")));
        QVERIFY2(waitForNamed(QStringLiteral("Transcribed again")), "the re-transcription did not finish");
        QVERIFY2(waitForNamed(kHeard[3]), "the service's new text is not shown");
        QCOMPARE(m_uploads, 4);
        QVERIFY(pressNamed(QStringLiteral("Save as note")));
        QVERIFY2(waitForNamed(QStringLiteral("Saved as a note")), "the item was not saved as a note");
        QCOMPARE(dbValue(QStringLiteral("SELECT count(*) FROM notes WHERE deleted_at IS NULL AND body = %1")
                             .arg(sqlText(kHeard[3]))),
            QStringLiteral("1"));

        // The other two merged into one item that plays.
        QVERIFY(clickNamed(QStringLiteral("Select")));
        QVERIFY(waitForNamed(QStringLiteral("Merge")));
        for (const QString &text : {kHeard[1], kHeard[2]}) {
            const std::optional<Element> row = leftmostNamed(text);
            QVERIFY2(row, qPrintable(text + QStringLiteral(" has no row to tick")));
            // The tick box is the row's first 22 points.
            QVERIFY(m_rig.click(QRect(row->frame.left() + 8, row->frame.top() + 4, 14, 14)));
        }
        QVERIFY(pressNamed(QStringLiteral("Merge")));
        QVERIFY2(waitForNamed(QStringLiteral("Recordings merged")), "the two were not merged");
        const QString joined = kHeard[1] + QStringLiteral("\n\n") + kHeard[2];
        QVERIFY(waitForNamed(joined));
        QVERIFY(waitUntilGone(kHeard[1]));
        QVERIFY(clickRow(joined));
        QVERIFY(pressNamed(QStringLiteral("Play")));
        QVERIFY2(waitForNamed(QStringLiteral("Pause")), "the merged item does not play");
        QVERIFY(pressNamed(QStringLiteral("Pause")));
        m_itemIDs = listedItemIDs();
        QCOMPARE(m_itemIDs.size(), 2);

        // The note is in the notes window.
        QVERIFY(openFromTray(QStringLiteral("Notes")));
        QVERIFY(waitForActiveWindow(QStringLiteral("Notes")));
        QVERIFY2(waitFor([](const Element &e) {
            return e.name.contains(kHeard[3]) || (e.hasText && e.text.contains(kHeard[3]));
        }),
            "the saved note is not in the notes window");
        m_dayNotes = inboxNotes();
    }

    // The Insights window shows the day's words, speed, a streak of one with one day in the
    // heatmap, and the team's leaderboard; the week's notice reached the desktop once.
    void insightsShowTheDay()
    {
        QVERIFY(openFromTray(QStringLiteral("Insights")));
        QVERIFY(waitForActiveWindow(QStringLiteral("Insights")));
        const int words = wordsIn(kHeard[0]) + wordsIn(kHeard[1]) + wordsIn(kHeard[2]);
        QVERIFY2(waitForNamed(QStringLiteral("%1 on this computer").arg(words)), "the day's words are not shown");
        QVERIFY2(waitForNamed(QStringLiteral("Current streak: 1 day")), "no streak of one day");
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const std::optional<Element> heatmap
            = waitFor([&](const Element &e) { return e.name.startsWith(today + QStringLiteral(": ")); });
        QVERIFY2(heatmap, "the heatmap has no cell for today");
        QVERIFY2(!heatmap->name.contains(QStringLiteral("; ")), qPrintable(heatmap->name));
        QVERIFY2(
            heatmap->name.startsWith(QStringLiteral("%1: %2 words").arg(today).arg(words)), qPrintable(heatmap->name));
        // The speed is the number before its unit.
        const QList<Element> shown = elements();
        int speed = 0;
        for (qsizetype i = 1; i < shown.size(); ++i) {
            if (shown[i].name == QStringLiteral("wpm"))
                speed = shown[i - 1].name.toInt();
        }
        if (speed <= 0 && !QTest::qWaitFor([&] { return speedShown() > 0; }, kTreeMs))
            QFAIL(qPrintable(QStringLiteral("no speed shown; the day's events (words, ms): ")
                + dbValue(QStringLiteral(
                    "SELECT group_concat(word_count || ' ' || duration_ms, ', ') FROM insights_events"))));

        QVERIFY(pressNamed(QStringLiteral("Leaderboard")));
        QVERIFY2(waitForNamed(QStringLiteral("Ana Lima")), "the fake's leaderboard is not shown");
        QVERIFY2(waitForNamed(QStringLiteral("E2E")), "the user's own row is not on the leaderboard");

        const auto weekly = [&] {
            int count = 0;
            for (const FakeNotificationService::Notification &notice : m_rig.notices())
                count += notice.summary == QStringLiteral("Your week on the leaderboard");
            return count;
        };
        if (!QTest::qWaitFor([&] { return weekly() >= 1; }, kTreeMs))
            QFAIL(qPrintable(
                QStringLiteral("the week's notice did not reach the desktop; log:\n") + m_rig.log().right(3000)));
        QCOMPARE(weekly(), 1);
        QVERIFY(m_service.count("GET", QStringLiteral("/v1/team/insights/leaderboard")) >= 2);
    }

    // Ctrl+Shift+R records the microphone; paused, marked, saved and uploaded, the meeting opens
    // with the fake's summary.
    void aMeetingIsRecordedUploadedAndOpened()
    {
        QVERIFY(openFromTray(QStringLiteral("Meetings")));
        QVERIFY(waitForActiveWindow(QStringLiteral("Meetings")));
        const std::optional<Element> title
            = waitFor([](const Element &e) { return e.editable && !e.multiLine && e.enabled; });
        QVERIFY2(title, "the Meetings window has no title field");
        QVERIFY(focus(*title));
        QVERIFY(typeInto(*title, kMeetingTitle));

        QVERIFY(m_rig.tapChord({XK_Control_L, XK_Shift_L, XK_r}));
        // The first recording asks, in a sheet of its own, to confirm that the others know.
        lookInAllWindows();
        QVERIFY(pressNamed(QStringLiteral("I have consent")));
        QVERIFY(waitForActiveWindow(QStringLiteral("Meetings")));
        QVERIFY2(waitForNamed(QStringLiteral("Pause")), "the recording did not start");
        QString spoken = m_rig.speak(m_speech);
        QVERIFY2(spoken.isEmpty(), qPrintable(spoken));
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_h}));
        QVERIFY2(waitForNamed(QStringLiteral("Markers: 1")), "the marker key set no marker");
        QVERIFY(pressNamed(QStringLiteral("Pause")));
        QVERIFY2(waitForNamed(QStringLiteral("Paused")), "the recording did not pause");
        QVERIFY(pressNamed(QStringLiteral("Resume")));
        QVERIFY(waitForNamed(QStringLiteral("Pause")));
        spoken = m_rig.speak(m_speech);
        QVERIFY2(spoken.isEmpty(), qPrintable(spoken));
        QVERIFY(waitForActiveWindow(QStringLiteral("Meetings")));
        QVERIFY(m_rig.tapChord({XK_Control_L, XK_Return}));
        QVERIFY2(waitForNamed(QStringLiteral("Saved on this computer.")), "the meeting was not saved");
        const QStringList wavs = QDir(m_rig.homePath(QStringLiteral(".murmela/meetings")))
                                     .entryList({QStringLiteral("*.wav")}, QDir::Files);
        QVERIFY2(wavs.size() == 1, qPrintable(wavs.join(u',')));
        QFile saved(m_rig.homePath(QStringLiteral(".murmela/meetings/") + wavs.first()));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray wav = saved.readAll();
        QVERIFY2(wav.size() > m_speech.size() * 2, qPrintable(QString::number(wav.size())));

        QVERIFY(pressNamed(QStringLiteral("Upload")));
        if (!QTest::qWaitFor([&] { return m_service.count("PUT", kStoragePath) == 1; }, kTreeMs))
            QFAIL(qPrintable(QStringLiteral("no audio reached the storage; asked:\n") + asked(m_service)));
        const RecordedRequest put = m_service.requests("PUT", kStoragePath).first();
        QVERIFY2(!put.headers.contains("authorization"), "the presigned upload carried the account's token");
        QVERIFY2(put.body == wav, "the storage received other bytes than the saved file");
        if (!QTest::qWaitFor(
                [&] { return m_service.count("PUT", QStringLiteral("/v1/meetings/mt1/transcript")) == 1; }, kTreeMs))
            QFAIL(qPrintable(QStringLiteral("no marker reached the service; asked:\n") + asked(m_service)));
        const QJsonArray segments = m_service.requests("PUT", QStringLiteral("/v1/meetings/mt1/transcript"))
                                        .first()
                                        .jsonBody()
                                        .value(QStringLiteral("segments"))
                                        .toArray();
        QCOMPARE(segments.size(), 1);
        QCOMPARE(
            segments.first().toObject().value(QStringLiteral("speaker_id")).toString(), QStringLiteral("highlights"));

        QVERIFY(pressNamed(QStringLiteral("Details")));
        // The details are a window of their own.
        lookInAllWindows();
        if (!waitFor([](const Element &e) { return e.hasText && e.text == kSummary; }))
            QFAIL(
                qPrintable(QStringLiteral("the details did not show the fake's summary; asked:\n") + asked(m_service)));
    }

    // Compose from the clipboard: the fake's reply, copied, and handed to the mail opener.
    void aReplyIsComposedFromTheClipboard()
    {
        QVERIFY(registerMailOpener());
        const QString focused = m_rig.focus(DictationRig::Target::GtkEntry);
        QVERIFY2(focused.isEmpty(), qPrintable(focused));
        QVERIFY(m_rig.copyInTarget(kThread));
        QVERIFY(openFromTray(QStringLiteral("Compose from Clipboard")));
        QVERIFY(waitForActiveWindow(QStringLiteral("Compose")));
        QVERIFY2(waitFor([](const Element &e) { return e.editable && e.text == kThread; }),
            "the clipboard's thread is not in the form");
        QVERIFY(pressNamed(QStringLiteral("Generate")));
        if (!QTest::qWaitFor([&] { return m_service.count("POST", QStringLiteral("/v1/self/compose")) == 1; }, kTreeMs))
            QFAIL(qPrintable(QStringLiteral("no draft was asked of the service; asked:\n") + asked(m_service)));
        QCOMPARE(m_service.requests("POST", QStringLiteral("/v1/self/compose"))
                     .first()
                     .jsonBody()
                     .value(QStringLiteral("intent"))
                     .toString(),
            QStringLiteral("reply"));
        QVERIFY2(waitFor([](const Element &e) { return e.name == kDraft || e.text == kDraft; }),
            "the fake's draft is not shown");
        QVERIFY(pressNamed(QStringLiteral("Copy")));
        QVERIFY2(waitForNamed(QStringLiteral("Copied to the clipboard.")), "the draft was not copied");
        QVERIFY(pressNamed(QStringLiteral("Open in Mail")));
        QFile opened(m_rig.homePath(QStringLiteral("mailto.txt")));
        if (!QTest::qWaitFor([&] { return opened.exists() && opened.size() > 0; }, kTreeMs))
            QFAIL("the mail opener was handed no address");
        QVERIFY(opened.open(QIODevice::ReadOnly));
        QVERIFY2(opened.readAll().startsWith("mailto:ana@example.org?"), "the mail opener got another address");
    }

    // From the tray's Settings: a shorter voice retention strips an old item's audio, quiet hours
    // reach the notify domain, and once signed out a change sends nothing.
    void settingsApplyAndStopSendingWhenSignedOut()
    {
        const QString oldAudio = seedOldVoiceItem();
        QVERIFY2(!oldAudio.isEmpty(), "the old voice item could not be seeded");
        QVERIFY(QFile::exists(oldAudio));
        m_itemIDs = listedItemIDs();

        QVERIFY(openFromTray(QStringLiteral("Settings…")));
        QVERIFY(waitForActiveWindow(QStringLiteral("Settings")));
        // Every tab, as a screen reader meets it: each control named, each choice of one a radio button.
        for (const QString &tab : {QStringLiteral("General"), QStringLiteral("Appearance"), QStringLiteral("Shortcuts"),
                 QStringLiteral("Style"), QStringLiteral("Dictionary"), QStringLiteral("Snippets"),
                 QStringLiteral("Privacy"), QStringLiteral("Notifications"), QStringLiteral("Account"),
                 QStringLiteral("Microphone & HUD"), QStringLiteral("Advanced")}) {
            QVERIFY(clickNamed(tab));
            QVERIFY2(waitFor([&](const Element &e) { return e.name == tab && e.role == QStringLiteral("label"); }),
                qPrintable(tab + QStringLiteral(" has no heading")));
            QVERIFY(everyControlIsNamed(QStringLiteral("Settings, ") + tab));
            if (tab == QStringLiteral("Appearance"))
                QVERIFY2(waitFor([](const Element &e) {
                    return e.name == QStringLiteral("Light") && e.role == QStringLiteral("radio button");
                }),
                    "the theme cards are not radio buttons");
        }
        QVERIFY(clickNamed(QStringLiteral("Privacy")));
        const std::optional<Element> label = waitForNamed(QStringLiteral("Keep recordings' audio"));
        QVERIFY2(label, "the Privacy tab has no audio retention");
        // The box on the label's row, named by its choice.
        std::optional<Element> retention;
        for (const Element &e : elements()) {
            if (e.frame.left() > label->frame.right() && std::abs(e.frame.center().y() - label->frame.center().y()) < 8
                && !e.name.isEmpty() && !retention)
                retention = e;
        }
        QVERIFY2(retention && retention->name == QStringLiteral("30 days"),
            qPrintable(QStringLiteral("the audio is not kept 30 days to begin with: ")
                + (retention ? retention->name : QString())));
        // 30 days (the default) up to 7 days with the box's keys: the long page runs past the
        // bottom of the rig's screen, where the pointer cannot reach the box, and the box takes no
        // focus over AT-SPI. The size field after it does, and Shift+Tab goes back to the box.
        const std::optional<Element> size = waitFor(
            [](const Element &e) { return e.editable && e.name == QStringLiteral("Largest size of kept audio (GB)"); });
        QVERIFY2(size && focus(*size), "the audio size field takes no focus");
        QVERIFY(m_rig.tapChord({XK_Shift_L, XK_Tab}));
        QVERIFY(m_rig.tapChord({XK_Up}));
        if (!QTest::qWaitFor([&] { return !QFile::exists(oldAudio); }, kTreeMs))
            QFAIL(qPrintable(QStringLiteral("the old item's audio is still kept; log:\n") + m_rig.log().right(3000)));
        QTRY_COMPARE_WITH_TIMEOUT(dbValue(QStringLiteral("SELECT audio_missing FROM voice_items WHERE id = 'e2e-old'")),
            QStringLiteral("1"), kTreeMs);
        // Today's items keep theirs.
        QCOMPARE(
            dbValue(QStringLiteral("SELECT count(*) FROM voice_items WHERE audio_missing = 1")), QStringLiteral("1"));

        QVERIFY(clickNamed(QStringLiteral("Notifications")));
        QVERIFY(setQuietHours(QStringLiteral("22:00"), QStringLiteral("7:00")));
        const auto bothSent = [&] {
            for (const RecordedRequest &put : m_service.requests("PUT", kNotifyDomain)) {
                const QJsonObject patch = put.jsonBody();
                if (patch.value(QStringLiteral("notify_quiet_start")).toString() == QStringLiteral("22:00")
                    && patch.value(QStringLiteral("notify_quiet_end")).toString() == QStringLiteral("07:00"))
                    return true;
            }
            return false;
        };
        if (!QTest::qWaitFor(bothSent, kTreeMs))
            QFAIL(qPrintable(
                QStringLiteral("the quiet hours did not reach the notify domain; asked:\n") + asked(m_service)));

        QVERIFY(clickNamed(QStringLiteral("Account")));
        QVERIFY(pressNamed(QStringLiteral("Sign Out")));
        QVERIFY2(waitFor([](const Element &e) { return e.name.startsWith(QStringLiteral("You are not signed in.")); }),
            "the Account tab does not say the user is signed out");
        const int sent = m_service.count("PUT", kNotifyDomain);
        QVERIFY(clickNamed(QStringLiteral("Notifications")));
        // The field shows the time as stored once the change is made, and the push is decided then.
        QVERIFY(setQuietHours(QStringLiteral("23:00"), QStringLiteral("6:30")));
        QCOMPARE(m_service.count("PUT", kNotifyDomain), sent);
        // Escape closes it, as it closes a dialog.
        QVERIFY(m_rig.tapChord({XK_Escape}));
        QVERIFY2(QTest::qWaitFor([&] { return !m_rig.windowTitles().contains(QStringLiteral("Settings")); }, kWindowMs),
            "Escape left the settings window open");
    }

    // Quit and start again: no welcome, and the voice items, the meeting and the compose draft are there.
    void aSecondStartFindsTheDay()
    {
        const QString again = m_rig.relaunch();
        QVERIFY2(again.isEmpty(), qPrintable(again));
        QVERIFY2(!m_rig.windowTitles().contains(kWelcome), "the welcome showed again");
        QCOMPARE(listedItemIDs(), m_itemIDs);
        QCOMPARE(inboxNotes(), m_dayNotes);

        QVERIFY(openFromTray(QStringLiteral("Voice library")));
        QVERIFY(waitForActiveWindow(QStringLiteral("Voice library")));
        QVERIFY2(waitForNamed(kHeard[3]), "the voice library lost an item");
        QVERIFY2(waitForNamed(kHeard[1] + QStringLiteral("\n\n") + kHeard[2]), "the voice library lost the merge");

        QVERIFY(openFromTray(QStringLiteral("Meetings")));
        QVERIFY(waitForActiveWindow(QStringLiteral("Meetings")));
        QVERIFY2(waitForNamed(kMeetingTitle), "the meeting is not listed after the second start");

        // The form as it was left: the clipboard's thread to answer.
        QVERIFY(openFromTray(QStringLiteral("Compose")));
        QVERIFY(waitForActiveWindow(QStringLiteral("Compose")));
        QVERIFY2(waitFor([](const Element &e) { return e.editable && e.text == kThread; }),
            "the compose form did not outlive the second start");
        QVERIFY2(!m_rig.windowTitles().contains(kWelcome), "the welcome showed later");
    }

    // The service signed in to is the account's: stored, and asked everything after the sign-in,
    // the second start included; the address murmela started with heard nothing more, and never a token.
    void theServiceSignedInToServesTheWholeSession()
    {
        QFile file(m_rig.homePath(QStringLiteral(".murmela/config.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("api_base_url")).toString(),
            serviceBase());
        QStringList late;
        const QList<RecordedRequest> heard = m_default.requests();
        for (qsizetype i = 0; i < heard.size(); ++i) {
            if (i >= m_defaultAskedBeforeSignIn || !heard[i].header("authorization").isEmpty())
                late << QString::fromLatin1(heard[i].method) + u' ' + heard[i].path;
        }
        QVERIFY2(late.isEmpty(), qPrintable(late.join(u'\n')));
        QVERIFY(m_service.count("GET", QStringLiteral("/v1/auth/me")) >= 1);
    }

private:
    QString serviceBase() const { return m_service.baseUrl(QStringLiteral("/v1")).toString(); }

    // Recording paste-last's Ctrl+Super+V as the dictation key is refused with the reason, and the
    // recorder shows its old key again.
    bool theHotkeyStepRefusesPasteLastsChord()
    {
        const QString key = QStringLiteral("Right Ctrl");
        const qint64 before = m_rig.logSize();
        // Paste-last's chord, then the voice note's: both refused, and neither acts.
        for (const QList<unsigned long> &chord : {QList<unsigned long> {XK_Control_L, XK_Super_L, XK_v},
                 QList<unsigned long> {XK_Control_L, XK_Alt_L, XK_n}}) {
            if (!pressNamed(key))
                return false;
            if (!waitForNamed(QStringLiteral("Press keys…"))) {
                sayWhatShows(QStringLiteral("the recorder does not record"));
                return false;
            }
            const qint64 tried = m_rig.logSize();
            if (!m_rig.tapChord(chord))
                return false;
            const bool refused = bool(waitFor([](const Element &e) {
                return e.name.endsWith(QLatin1String(" is already used by another shortcut."));
            }));
            if (!refused || !waitForNamed(key) || !waitUntilGone(QStringLiteral("Press keys…"))) {
                sayWhatShows(QStringLiteral("a taken chord was not refused with the reason"));
                return false;
            }
            // The shortcuts listen again once the chord is let go; what it did shows before that.
            if (!QTest::qWaitFor(
                    [&] { return m_rig.log(tried).contains(QLatin1String("Global shortcuts act again")); }, kTreeMs)) {
                qWarning() << "the global shortcuts did not listen again after the recorder";
                return false;
            }
        }
        const QString heard = m_rig.log(before);
        for (const QLatin1String acted : {QLatin1String("Paste last"), QLatin1String("Voice note capture started"),
                 QLatin1String("Recording started")}) {
            if (heard.contains(acted)) {
                qWarning() << "a chord tried in the recorder acted:" << acted;
                return false;
            }
        }
        QFile file(m_rig.homePath(QStringLiteral(".murmela/config.json")));
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
            if (stored.contains(QStringLiteral("dictation_hotkey"))
                && stored.value(QStringLiteral("dictation_hotkey"))
                    == stored.value(QStringLiteral("paste_last_hotkey"))) {
                qWarning() << "the dictation key was stored as paste-last's";
                return false;
            }
        }
        return true;
    }

    void routeAccount()
    {
        routeSignedInAccount(m_service, kEmail);
        m_service.addRoute("POST", QStringLiteral("/v1/auth/login"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("access_token"), fakeAccessToken(3600)},
                    {QStringLiteral("refresh_token"), QStringLiteral("refresh-e2e")}}));
    }

    void routeDictation()
    {
        m_service.setHandler("POST", QStringLiteral("/v1/dictation/transcribe"), [this](const RecordedRequest &) {
            const QString heard = kHeard.value(m_uploads++, kHeard.last());
            return FakeResponse::json(200,
                QJsonObject {{QStringLiteral("raw_text"), heard.toLower()}, {QStringLiteral("polished_text"), heard}});
        });
    }

    void routeInsights()
    {
        const auto entry = [](int rank, const QString &name, const QString &email, int words, bool you) {
            return QJsonObject {{QStringLiteral("rank"), rank}, {QStringLiteral("user_id"), email},
                {QStringLiteral("email"), email}, {QStringLiteral("name"), name},
                {QStringLiteral("total_words"), words}, {QStringLiteral("wpm"), 120},
                {QStringLiteral("current_streak"), 1}, {QStringLiteral("fixes_total"), 0},
                {QStringLiteral("is_you"), you}};
        };
        m_service.addRoute("GET", QStringLiteral("/v1/team/insights/leaderboard"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("hidden"), false},
                    {QStringLiteral("entries"),
                        QJsonArray {entry(1, QStringLiteral("Ana Lima"), QStringLiteral("ana@example.org"), 900, false),
                            entry(2, QStringLiteral("E2E"), kEmail, 15, true)}}}));
    }

    QString database() const { return m_rig.homePath(QStringLiteral(".murmela/murmela.sqlite")); }

    QString dbValue(const QString &sql) const { return SQLiteFiles::value(database(), sql.toUtf8()); }

    int readyItems() const
    {
        return dbValue(QStringLiteral("SELECT count(*) FROM voice_items WHERE status = 'ready'")).toInt();
    }

    // The items the library lists: neither deleted nor merged into another (those are 'merged').
    QStringList listedItemIDs() const
    {
        SQLiteConnection db(QStringLiteral("rig voice items"));
        QStringList ids;
        if (!db.open(database(), SQLiteConnection::Mode::ReadOnly))
            return ids;
        db.query("SELECT id FROM voice_items WHERE IFNULL(deleted_at, '') = '' AND status = 'ready' ORDER BY id", {},
            [&](const SQLiteRow &row) { ids.append(row.text(0)); });
        return ids;
    }

    QStringList inboxNotes() const
    {
        SQLiteConnection db(QStringLiteral("rig notes"));
        QStringList bodies;
        if (!db.open(database(), SQLiteConnection::Mode::ReadOnly))
            return bodies;
        db.query("SELECT body FROM notes WHERE deleted_at IS NULL AND folder_id = ? ORDER BY body", {kInboxID},
            [&](const SQLiteRow &row) { bodies.append(row.text(0)); });
        return bodies;
    }

    int inboxNotesWithBody(const QString &body) const { return int(inboxNotes().count(body)); }

    // An item of three weeks ago with a copy of a dictation's audio; its audio file.
    QString seedOldVoiceItem() const
    {
        const QString relpath = dbValue(QStringLiteral(
            "SELECT audio_relpath FROM voice_items WHERE audio_relpath != '' AND audio_missing = 0 LIMIT 1"));
        const QString folder = m_rig.homePath(QStringLiteral(".murmela/voice"));
        const QString copy = QStringLiteral("e2e-old.wav");
        if (relpath.isEmpty() || !QFile::copy(folder + u'/' + relpath, folder + u'/' + copy))
            return {};
        const QString then = Dates::toIso8601(QDateTime::currentDateTime().addDays(-21));
        const QByteArray insert = QStringLiteral(
            "INSERT INTO voice_items (id, created_at, updated_at, duration_ms, audio_relpath, raw_text, "
            "polished_text) VALUES ('e2e-old', %1, %1, 1000, %2, 'an old one', 'An old one.')")
                                      .arg(sqlText(then), sqlText(copy))
                                      .toUtf8();
        // The running application may hold the file's write lock a moment.
        const bool inserted = QTest::qWaitFor([&] { return SQLiteFiles::exec(database(), insert); }, kTreeMs);
        return inserted ? folder + u'/' + copy : QString();
    }

    // Types the two quiet-hours bounds, saves them with Return and waits until both fields show
    // them as stored.
    bool setQuietHours(const QString &start, const QString &end)
    {
        const auto normalized = [](const QString &time) { return time.size() == 4 ? u'0' + time : time; };
        QList<Element> fields;
        if (!QTest::qWaitFor(
                [&] {
                    fields.clear();
                    for (const Element &e : elements()) {
                        if (e.editable && !e.multiLine && e.enabled
                            && (e.name == QStringLiteral("Starts at") || e.name == QStringLiteral("Ends at")))
                            fields.append(e);
                    }
                    return fields.size() == 2;
                },
                kTreeMs)) {
            sayWhatShows(QStringLiteral("no quiet-hours fields"));
            return false;
        }
        for (const auto &[field, time] : {std::pair {fields[0], start}, std::pair {fields[1], end}}) {
            if (!focus(field) || !m_rig.tapChord({XK_Control_L, XK_a}) || !m_rig.tapChord({XK_BackSpace}))
                return false;
            for (const QChar c : time) {
                if (!m_rig.tapChord(
                        {c == u':' ? QList<unsigned long> {XK_Shift_L, XK_colon} : QList<unsigned long> {c.unicode()}}))
                    return false;
            }
            if (!QTest::qWaitFor([&] { return m_tree.text(field) == time; }, kTreeMs)) {
                qWarning().noquote() << "a quiet-hours field reads" << m_tree.text(field) << "instead of" << time;
                return false;
            }
        }
        // One Return saves both bounds.
        if (!m_rig.tapChord({XK_Return}))
            return false;
        if (QTest::qWaitFor(
                [&] {
                    return m_tree.text(fields[0]) == normalized(start) && m_tree.text(fields[1]) == normalized(end);
                },
                kTreeMs))
            return true;
        qWarning().noquote() << "the quiet hours read" << m_tree.text(fields[0]) << m_tree.text(fields[1]);
        return false;
    }

    int speedShown()
    {
        const QList<Element> shown = elements();
        for (qsizetype i = 1; i < shown.size(); ++i) {
            if (shown[i].name == QStringLiteral("wpm"))
                return shown[i - 1].name.toInt();
        }
        return 0;
    }

    const QByteArray m_speech = Speech::amiable().samples();
    FakeService m_service;
    FakeService m_default;
    qsizetype m_defaultAskedBeforeSignIn = 0;
    int m_uploads = 0;
    QStringList m_itemIDs;
    QStringList m_dayNotes;
};

MURMELA_DICTATION_RIG_MAIN(TestFirstDay)
#include "tst_firstday.moc"
