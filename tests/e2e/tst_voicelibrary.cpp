#include <algorithm>
#include <functional>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "base/UserDefaults.h"
#include "storage/SQLiteConnection.h"
#include "support/AccessibleTree.h"
#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "support/FakeServiceRoutes.h"
#include "support/UserSteps.h"
#include "sync/WholeListSync.h"
#include "voice/workflows/VoiceWorkflowDefaultsStore.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

using namespace murmela;
using namespace murmela::test;

namespace {

// Bounds of the waits on the window manager, the tree and the service; reached only when
// something broke.
constexpr int kTreeMs = 30000;

// What the service hears in each upload, in turn: two dictations, the re-transcription, then
// nothing at all for the merged item's.
const QStringList kHeard {QStringLiteral("Buy oat milk on Friday."), QStringLiteral("Call Anna about the offer."),
    QStringLiteral("Buy oat milk and bread on Friday."), QString()};
const QString kSpokenReminder = QStringLiteral("Remind me to call the dentist tomorrow at 9.");
// A command to the assistant as a person says it.
const Speech kSpokenCommand {QStringLiteral(MURMELA_SPEECH_DIR "/remind-me-to-call-the-dentist-tomorrow.raw"),
    QStringLiteral("remind me to call the dentist tomorrow")};
// The account's one workflow and what the service answers for it.
const VoiceWorkflow kListWorkflow {QStringLiteral("wf-list"), QStringLiteral("Make a list"),
    QStringLiteral("Turn this into a bulleted list."), true, false, false, QStringLiteral("2026-01-01T00:00:00Z")};
const QString kWorkflowAnswer = QStringLiteral("Shopping: oat milk (Friday)");

} // namespace

// The voice library of the real murmela, opened from the tray after two dictations: one found by
// a word, played, transcribed again and sent to a notebook; the two merged; the merge deleted
// once the question is answered.
class TestVoiceLibrary : public QObject, public UserSteps
{
    Q_OBJECT

public:
    explicit TestVoiceLibrary(DictationRig &rig)
        : UserSteps(rig, Scope::activeWindow)
    {
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!m_samples.isEmpty(), "no speech to play (pocketsphinx-testdata missing)");
        QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
        routeSignedInAccount(m_service);
        m_service.setHandler("POST", QStringLiteral("/v1/dictation/transcribe"), [this](const RecordedRequest &) {
            const QString heard = m_heard.value(m_uploads++, m_heard.last());
            return FakeResponse::json(200,
                QJsonObject {{QStringLiteral("raw_text"), heard.toLower()}, {QStringLiteral("polished_text"), heard}});
        });
        m_service.addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("items"),
                    QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("n1")},
                        {QStringLiteral("title"), QStringLiteral("Groceries")},
                        {QStringLiteral("created_at"), QStringLiteral("t")},
                        {QStringLiteral("updated_at"), QStringLiteral("t")}}}}}));
        m_service.addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/highlights"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("id"), QStringLiteral("h1")},
                    {QStringLiteral("notebook_id"), QStringLiteral("n1")},
                    {QStringLiteral("kind"), QStringLiteral("manual")}, {QStringLiteral("quote"), QStringLiteral("q")},
                    {QStringLiteral("color"), QStringLiteral("blue")},
                    {QStringLiteral("created_from"), QStringLiteral("dictate")},
                    {QStringLiteral("created_at"), QStringLiteral("t")},
                    {QStringLiteral("updated_at"), QStringLiteral("t")}}));
        QVERIFY2(m_tree.isConnected(), "no accessibility bus");
    }

    void cleanup() { m_rig.quit(); }

    void dictationsAreFoundPlayedReworkedMergedAndDeleted()
    {
        const QJsonObject config {{QStringLiteral("engine_mode"), QStringLiteral("cloud")}};
        const QString launched = launchSignedIn(m_service, config);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        for (int i = 1; i <= 2; ++i) {
            const QString dictated = m_rig.dictate(m_samples);
            QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
            // The next press comes once this dictation has been delivered, as a person waits for it.
            const QString outcome = m_rig.waitForOutcome();
            QVERIFY2(outcome.startsWith(QLatin1String("Text delivered to ")), qPrintable(outcome));
            if (!QTest::qWaitFor([&] { return items() == i; }, kTreeMs))
                QFAIL(qPrintable(QStringLiteral("no voice item %1; log:\n").arg(i) + m_rig.log().right(4000)));
        }

        const QString opened = m_rig.openFromTray(QStringLiteral("Voice library"));
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QVERIFY(waitForActiveWindow(QStringLiteral("Voice library")));
        QVERIFY(waitForNamed(kHeard[1]));
        // Found by a word.
        const std::optional<Element> search
            = waitFor([](const Element &e) { return e.editable && !e.multiLine && e.enabled; });
        QVERIFY2(search, qPrintable(describe(elements())));
        QVERIFY(focus(*search));
        QVERIFY(typeInto(*search, QStringLiteral("oat")));
        QVERIFY(waitUntilGone(kHeard[1]));
        QVERIFY(waitForNamed(kHeard[0]));

        // Played.
        QVERIFY(pressNamed(QStringLiteral("Play")));
        QVERIFY(waitForNamed(QStringLiteral("Pause")));

        // Transcribed again by the service.
        QVERIFY(pressNamed(QStringLiteral("Transcribe again")));
        QVERIFY(waitForNamed(QStringLiteral("Transcribed again")));
        QVERIFY(waitForNamed(kHeard[2]));
        QCOMPARE(m_uploads, 3);

        // Sent to a notebook as a highlight.
        QVERIFY(pressNamed(QStringLiteral("Send to Mind")));
        QVERIFY(pressNamed(QStringLiteral("Save as highlight")));
        QVERIFY(waitForNamed(QStringLiteral("Saved as a highlight in Mind.")));
        QCOMPARE(m_service.requests("POST", QStringLiteral("/v1/mind/notebooks/n1/highlights"))
                     .value(0)
                     .jsonBody()
                     .value(QStringLiteral("quote"))
                     .toString(),
            kHeard[2]);

        // The two merged: the search cleared, selection mode on, both rows ticked.
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_rig.tapChord({XK_BackSpace}));
        QVERIFY(waitForNamed(kHeard[1]));
        QVERIFY(clickNamed(QStringLiteral("Select")));
        QVERIFY(waitForNamed(QStringLiteral("Merge")));
        for (const QString &text : {kHeard[2], kHeard[1]}) {
            // The row, not the detail pane's text of the selected item: the leftmost of that name.
            std::optional<Element> row;
            for (const Element &e : elements()) {
                if (e.name == text && (!row || e.frame.left() < row->frame.left()))
                    row = e;
            }
            QVERIFY(row);
            // The tick box is the row's first 22 points.
            QVERIFY(m_rig.click(QRect(row->frame.left() + 8, row->frame.top() + 4, 14, 14)));
        }
        QVERIFY(pressNamed(QStringLiteral("Merge")));
        QVERIFY(waitForNamed(QStringLiteral("Recordings merged")));
        const QString joined = kHeard[2] + QStringLiteral("\n\n") + kHeard[1];
        QVERIFY(waitForNamed(joined));
        QVERIFY(waitUntilGone(kHeard[1]));

        // A re-transcription that hears nothing keeps the joined text, and says so.
        QVERIFY(pressNamed(QStringLiteral("Transcribe again")));
        QVERIFY(waitForNamed(QStringLiteral("The new transcription came back empty, so the item keeps its text")));
        QCOMPARE(m_uploads, 4);
        QVERIFY(waitForNamed(joined));

        // Deleted once the question is answered.
        const std::optional<Element> remove
            = waitFor([](const Element &e) { return e.name == QStringLiteral("Delete") && e.enabled; });
        QVERIFY(remove);
        QVERIFY(m_tree.press(*remove) || m_rig.click(remove->frame));
        const std::optional<Element> confirm = waitFor([&](const Element &e) {
            return e.name == QStringLiteral("Delete") && e.enabled && e.frame != remove->frame;
        });
        QVERIFY2(confirm, "no question before the deletion");
        // The question is the window in front; the item stands behind it.
        QVERIFY(m_tree.find(m_rig.processId(), [&](const Element &e) { return e.name == joined; }));
        QVERIFY(m_tree.press(*confirm) || m_rig.click(confirm->frame));
        QVERIFY(waitForNamed(QStringLiteral("No recordings yet")));
        QCOMPARE(items(), 0);
    }

    // A dictation that asks for a reminder makes its note and schedules the reminder; one without
    // a time makes a note that says no reminder was set.
    void aSpokenReminderIsScheduled()
    {
        m_heard = {kSpokenReminder, QStringLiteral("Remind me to water the plants.")};
        m_uploads = 0;
        m_rig.expectNotice(QStringLiteral("Reminder created"));
        // The second dictation's note, and that it has no time for its reminder.
        m_rig.expectNotice(QStringLiteral("Note saved"));
        m_rig.expectNotice(QStringLiteral("Add a reminder"));
        const QJsonObject config {{QStringLiteral("engine_mode"), QStringLiteral("cloud")}};
        const QString launched = launchSignedIn(m_service, config);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString dictated = m_rig.dictate(m_samples);
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        const auto reminders = [this] { return stored("SELECT group_concat(remind_text, '|') FROM note_reminders"); };
        if (!QTest::qWaitFor([&] { return !reminders().isEmpty(); }, kTreeMs))
            QFAIL(qPrintable(QStringLiteral("no reminder was scheduled; log:\n") + m_rig.log().right(4000)));
        QVERIFY2(reminders().contains(QStringLiteral("dentist"), Qt::CaseInsensitive), qPrintable(reminders()));

        // Its note and reminder are stored: that dictation has ended.
        const QString again = m_rig.dictate(m_samples);
        QVERIFY2(again.isEmpty(), qPrintable(again));
        const auto unset = [this] { return stored("SELECT body FROM notes WHERE body LIKE '%water the plants%'"); };
        if (!QTest::qWaitFor([&] { return !unset().isEmpty(); }, kTreeMs))
            QFAIL(qPrintable(
                QStringLiteral("no note for the reminder without a time; log:\n") + m_rig.log().right(4000)));
        QVERIFY2(unset().contains(QStringLiteral("No reminder was set")), qPrintable(unset()));
        QVERIFY2(!reminders().contains(QStringLiteral("plants")), qPrintable(reminders()));
        // Told within this test, not in the next one's.
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(m_rig.notices().cbegin(), m_rig.notices().cend(),
                [](const auto &notice) { return notice.summary == QStringLiteral("Add a reminder"); }),
            kTreeMs);
    }

    // A command spoken into the assistant's chat from the microphone is carried out when sent:
    // the window says the reminder was made.
    void aSpokenCommandIsCarriedOut()
    {
        m_heard = {kSpokenReminder};
        m_uploads = 0;
        // The Self window asks the fake for what it does not serve.
        m_rig.expectError(QStringLiteral("SelfClient status 404"));
        const QJsonObject config {{QStringLiteral("engine_mode"), QStringLiteral("cloud")}};
        const QString launched = launchSignedIn(m_service, config);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString opened = m_rig.openFromTray(QStringLiteral("Self"));
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QVERIFY(pressNamed(QStringLiteral("Dictate the question")));
        QVERIFY(waitForNamed(QStringLiteral("Stop dictating")));
        const QByteArray command = kSpokenCommand.samples();
        QVERIFY(!command.isEmpty());
        const QString spoken = m_rig.speak(command);
        QVERIFY2(spoken.isEmpty(), qPrintable(spoken));
        QVERIFY(pressNamed(QStringLiteral("Stop dictating")));
        // Where the recording's first block falls moves the on-device engine's guess at the later
        // words ("the dentist"); the command's opening words it hears alike every time.
        const auto heard = [](const Element &e) {
            return e.editable && !e.multiLine && e.name == QStringLiteral("Message Self…")
                && e.text.startsWith(QStringLiteral("Remind me to call"), Qt::CaseInsensitive);
        };
        if (!waitFor(heard)) {
            const std::optional<Element> field
                = find([](const Element &e) { return e.editable && e.name == QStringLiteral("Message Self…"); });
            sayWhatShows(QStringLiteral("the command is not in the chat's field"));
            QFAIL(qPrintable(QStringLiteral("the chat's field reads: ") + (field ? field->text : QString())));
        }
        QVERIFY(pressNamed(QStringLiteral("Send")));
        QVERIFY(waitForNamed(QStringLiteral("Reminder created")));
        // With no reminder store on the desktop, murmela's own notification is kept for its time.
        const auto pending = [this] {
            QFile file(m_rig.homePath(QStringLiteral(".murmela/pending-notifications.json")));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(pending().contains(QStringLiteral("murmela-self-reminder-")), kTreeMs);
        QVERIFY2(pending().contains(QStringLiteral("call"), Qt::CaseInsensitive), qPrintable(pending()));
    }

    // A dictation selected in the field it went to, and the workflow chosen in the tray's
    // Workflows menu: the service's answer takes the dictation's place, and the history keeps it.
    void aWorkflowRunsOnADictation()
    {
        m_heard = {kHeard[0]};
        m_uploads = 0;
        m_service.addRoute("POST", QStringLiteral("/v1/dictation/transform"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("transformed_text"), kWorkflowAnswer}}));
        const QJsonObject config {{QStringLiteral("engine_mode"), QStringLiteral("cloud")}};
        const QString launched = launchSignedIn(m_service, config);
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        // The workflows come from the account; here they are already in this home's defaults.
        m_rig.quit();
        VoiceWorkflowDefaultsStore().save({kListWorkflow}, 1);
        UserDefaults::shared().sync();
        const QString relaunched = m_rig.relaunch();
        QVERIFY2(relaunched.isEmpty(), qPrintable(relaunched));

        const QString dictated = m_rig.dictate(m_samples);
        QVERIFY2(dictated.isEmpty(), qPrintable(dictated));
        const QString outcome = m_rig.waitForOutcome();
        QVERIFY2(outcome.startsWith(QLatin1String("Text delivered to ")), qPrintable(outcome));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.fieldText(), kHeard[0], kTreeMs);
        // The dictation has ended once its voice item is kept: a workflow before then is refused as
        // busy.
        QTRY_COMPARE_WITH_TIMEOUT(items(), 1, kTreeMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.keptRecordings().isEmpty(), kTreeMs);

        QVERIFY(m_rig.tapChord({XK_Control_L, XK_a}));
        const QString chosen = chooseInTray(kListWorkflow.name);
        QVERIFY2(chosen.isEmpty(), qPrintable(chosen));
        if (!QTest::qWaitFor([&] { return m_rig.fieldText() == kWorkflowAnswer; }, kTreeMs))
            QFAIL(qPrintable(
                QStringLiteral("the field reads %1; log:\n").arg(m_rig.fieldText()) + m_rig.log().right(4000)));
        const QList<RecordedRequest> sent = m_service.requests("POST", QStringLiteral("/v1/dictation/transform"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().jsonBody().value(QStringLiteral("selected_text")).toString(), kHeard[0]);
        QCOMPARE(sent.first().jsonBody().value(QStringLiteral("command")).toString(), kListWorkflow.prompt);
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_rig.history().isEmpty() && m_rig.history().first().engine == QStringLiteral("cloud-workflow"), kTreeMs);
        QCOMPARE(m_rig.history().first().polishedText, kWorkflowAnswer);
    }

private:
    // The first column of the first row of `sql` over the launch's database; empty for none.
    QString stored(const char *sql)
    {
        SQLiteConnection database(QStringLiteral("rig store"));
        if (!database.open(m_rig.homePath(QStringLiteral(".murmela/murmela.sqlite")), SQLiteConnection::Mode::ReadOnly))
            return {};
        return database.queryText(sql, {}).value_or(QString());
    }

    // The listed voice items of the launch's home.
    int items()
    {
        const QString count = stored("SELECT count(*) FROM voice_items WHERE status = 'ready'");
        return count.isEmpty() ? -1 : count.toInt();
    }

    const QByteArray m_samples = Speech::amiable().samples();
    FakeService m_service;
    QStringList m_heard = kHeard;
    int m_uploads = 0;
};

MURMELA_DICTATION_RIG_MAIN(TestVoiceLibrary)
#include "tst_voicelibrary.moc"
