/*
 * Runs the actions of a reply through a SelfActionExecutor whose outside calls land in a Desk,
 * then compares the returned status with the calls the Desk recorded. The Desk plays both parts:
 * its lists keep what was asked, and its flags decide the answer. Table-driven tests take their
 * rows from the _data slot of the same name, which Qt Test runs first. The co-pilot tests talk to
 * a loopback FakeService instead and wait for requestEnded, because the controller sends its
 * request later than the call that schedules it. Each test builds its own Desk or service, so
 * recorded calls do not carry over.
 */
#include <QtTest>

#include "self/actions/CoPilotController.h"
#include "self/actions/SelfActionExecutor.h"
#include "self/actions/SelfMailDraftBridge.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/OptionalTextMetaType.h"
#include "support/UiText.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// The executor's clock stands still here, so default times can be compared exactly: an hour on is
// 10:30 UTC and two hours on is 11:30 UTC.
const QDateTime kExecutedAt(QDate(2030, 3, 4), QTime(9, 30), Qt::UTC);

// What the executor asked of the desktop, and what the desktop answers.
struct Desk
{
    // One reminder or event that was created. Both kinds share the list, and kind tells them
    // apart.
    struct Made
    {
        QString kind;
        QString reminderID;
        QString title;
        QDateTime when;
    };
    QList<Made> made;
    QList<MindCaptureRequest> saves;
    QList<QUrl> opened;
    // Makes both createReminder and createEvent answer with no identifier.
    bool refuse = false;
    MindCaptureIngest::Outcome saveOutcome = MindCaptureIngest::Outcome::Saved;
    // What openUrl returns. The address is recorded in either case.
    bool opens = true;

    // The callbacks keep a pointer to this Desk, so it must stay in place and outlive the
    // executor; the tests declare it first. They read the flags on each call, so a test can change
    // an answer after the executor is built.
    SelfActionExecutor::Environment environment()
    {
        SelfActionExecutor::Environment e;
        e.createReminder
            = [this](QString id, QString title, QDateTime due) { return make(u"reminder", id, title, due); };
        e.createEvent = [this](QString id, QString title, QDateTime start) { return make(u"event", id, title, start); };
        e.saveToMind = [this](MindCaptureRequest request) { return save(std::move(request)); };
        e.openUrl = [this](const QUrl &url) {
            opened.append(url);
            return opens;
        };
        e.now = [] { return kExecutedAt; };
        return e;
    }

    // A coroutine copies its parameters into its frame, so taking the texts by value keeps them
    // valid across a suspension. kind is only a view, which is fine for the literals passed here
    // because they last as long as the program.
    QCoro::Task<std::optional<QString>> make(QStringView kind, QString id, QString title, QDateTime when)
    {
        // Comes before the append, so a refused creation leaves made empty.
        if (refuse)
            co_return std::nullopt;
        made.append({kind.toString(), id, title, when});
        co_return QStringLiteral("eventkit:1");
    }
    QCoro::Task<MindCaptureIngest::SaveResult> save(MindCaptureRequest request)
    {
        // Recorded whatever saveOutcome says, so a failed save can still be checked for what it
        // asked.
        saves.append(request);
        co_return MindCaptureIngest::SaveResult {saveOutcome, QString()};
    }
};

// Leaves text and at absent by default, not empty, because the executor treats the two
// differently: a schedule without text takes the label, while one with an empty text keeps it
// empty.
SelfAction action(
    const QString &type, std::optional<QString> text = std::nullopt, std::optional<QString> at = std::nullopt)
{
    SelfAction a;
    a.id = QStringLiteral("act-1");
    a.label = QStringLiteral("The label");
    a.icon = QStringLiteral("bell");
    a.type = type;
    a.text = std::move(text);
    a.at = std::move(at);
    return a;
}

} // namespace

// Lets QTest::addColumn and QFETCH carry a SelfAction in a QVariant. The macro has to stand
// outside all namespaces.
Q_DECLARE_METATYPE(murmela::SelfAction)

// The actions of a reply over a desktop in memory, the mailto: drafts, and the co-pilot's draft
// requests against a loopback assistant.
class TestSelfActions : public QObject
{
    Q_OBJECT

    TempHome m_home;

private Q_SLOTS:
    void titlesAndTimes_data()
    {
        QTest::addColumn<SelfAction>("given");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QDateTime>("when");
        // Without a usable time a reminder falls due after one hour and an event starts after two.
        const QDateTime inAnHour = kExecutedAt.addSecs(3600);
        const QDateTime inTwoHours = kExecutedAt.addSecs(7200);
        QTest::newRow("reminder: blank text takes the label")
            << action(QStringLiteral("remind_me"), QStringLiteral(" \n ")) << "reminder"
            << "The label" << inAnHour;
        QTest::newRow("reminder: no text takes the label") << action(QStringLiteral("remind_me")) << "reminder"
                                                           << "The label" << inAnHour;
        // Spaces count only when deciding whether the text is blank; a text with content is passed
        // on with its spaces.
        QTest::newRow("reminder: the text untrimmed")
            << action(QStringLiteral("remind_me"), QStringLiteral(" Call Ana ")) << "reminder"
            << " Call Ana " << inAnHour;
        // 14:00 at two hours ahead of UTC is 12:00 UTC, so an offset that was ignored would show
        // as a two-hour difference.
        QTest::newRow("reminder at an offset")
            << action(QStringLiteral("remind_me"), QStringLiteral("x"), QStringLiteral("2030-05-06T14:00:00+02:00"))
            << "reminder"
            << "x" << QDateTime(QDate(2030, 5, 6), QTime(12, 0), Qt::UTC);
        QTest::newRow("reminder at Z") << action(
            QStringLiteral("remind_me"), QStringLiteral("x"), QStringLiteral("2030-05-06T14:00:00Z"))
                                       << "reminder"
                                       << "x" << QDateTime(QDate(2030, 5, 6), QTime(14, 0), Qt::UTC);
        // Unlike a reminder, an event does not replace an empty text with the label.
        QTest::newRow("schedule: an empty text stays empty")
            << action(QStringLiteral("schedule"), QStringLiteral("")) << "event"
            << "" << inTwoHours;
        QTest::newRow("schedule: no text takes the label") << action(QStringLiteral("schedule")) << "event"
                                                           << "The label" << inTwoHours;
        // Times the executor does not accept: a space in place of the T, no zone, fractional
        // seconds, a date alone, a word, and month 13. Each falls back to the default start
        // instead of failing the action.
        for (const char *form : {"2030-05-06 14:00:00", "2030-05-06T14:00:00", "2030-05-06T14:00:00.5Z", "2030-05-06",
                 "tomorrow", "2030-13-06T14:00:00Z"}) {
            QTest::addRow("schedule at \"%s\": two hours on", form)
                << action(QStringLiteral("schedule"), QStringLiteral("x"), QString::fromLatin1(form)) << "event"
                << "x" << inTwoHours;
        }
    }

    void titlesAndTimes()
    {
        QFETCH(SelfAction, given);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QDateTime, when);
        Desk desk;
        SelfActionExecutor executor(desk.environment());
        const std::optional<QString> status = runTask(executor.execute(given));
        QCOMPARE(
            status, kind == u"reminder" ? t(u"self.companion.reminderCreated") : t(u"self.companion.eventCreated"));
        QCOMPARE(desk.made.size(), 1);
        QCOMPARE(desk.made[0].kind, kind);
        // The action's own id is passed on for events as well as for reminders.
        QCOMPARE(desk.made[0].reminderID, QStringLiteral("act-1"));
        QCOMPARE(desk.made[0].title, title);
        // Brings the result to UTC like the expected values, so a mismatch prints two times that
        // can be compared directly.
        QCOMPARE(desk.made[0].when.toUTC(), when);
    }

    void refusedStoreFails()
    {
        Desk desk;
        desk.refuse = true;
        SelfActionExecutor executor(desk.environment());
        // Both kinds have to report the failure, since each goes through its own callback.
        for (const QString &type : {QStringLiteral("remind_me"), QStringLiteral("schedule")})
            QCOMPARE(runTask(executor.execute(action(type, QStringLiteral("x")))), t(u"self.companion.actionFailed"));
        QVERIFY(desk.made.isEmpty());
    }

    void saves_data()
    {
        QTest::addColumn<QString>("type");
        // The outcome travels as an int and is cast back in saves(), so the enum needs no metatype
        // declaration.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("status");
        using O = MindCaptureIngest::Outcome;
        QTest::newRow("mind saved") << "save_to_mind" << int(O::Saved) << t(u"mind.savedToMind");
        QTest::newRow("mind queued") << "save_to_mind" << int(O::Queued) << t(u"mind.saveToMindQueued");
        // NotQueued here and Skipped below both mean that the text was not kept, so the status has
        // to be the general failure.
        QTest::newRow("mind neither") << "save_to_mind" << int(O::NotQueued) << t(u"self.companion.actionFailed");
        QTest::newRow("life queued") << "save_to_life" << int(O::Queued) << t(u"self.life.saveQueued");
        QTest::newRow("life skipped") << "save_to_life" << int(O::Skipped) << t(u"self.companion.actionFailed");
    }

    // The status is what the capture answered: never "queued" for a text that is nowhere.
    void saves()
    {
        QFETCH(QString, type);
        QFETCH(int, outcome);
        QFETCH(QString, status);
        Desk desk;
        desk.saveOutcome = MindCaptureIngest::Outcome(outcome);
        SelfActionExecutor executor(desk.environment());
        // The spaces and the line break around the text have to be gone in the request, which then
        // reads "keep this". Reminder titles, by contrast, keep theirs.
        SelfAction given = action(type, QStringLiteral("  keep this \n"));
        given.notebook = QStringLiteral("  Reading  ");
        QCOMPARE(runTask(executor.execute(given)), status);
        QCOMPARE(desk.saves.size(), 1);
        const MindCaptureRequest &request = desk.saves[0];
        QCOMPARE(request.action, MindCaptureRequest::Action::SaveText);
        QCOMPARE(request.source, MindCaptureRequest::Source::InApp);
        QCOMPARE(request.text, QStringLiteral("keep this"));
        // Only save_to_mind passes the notebook on, trimmed from "  Reading  " to "Reading". For
        // save_to_life the title must be absent, even though the action carries one.
        QCOMPARE(request.notebookTitle,
            type == u"save_to_mind" ? std::optional(QStringLiteral("Reading")) : std::optional<QString>());
        QCOMPARE(request.notebookID, std::nullopt);
    }

    // Types are matched with their letter case, so "Remind_Me" is as unknown as "call".
    void unknownTypesDoNothing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("letter case") << "Remind_Me";
        QTest::newRow("upper") << "SEND_EMAIL";
        QTest::newRow("other") << "call";
    }

    void unknownTypesDoNothing()
    {
        QFETCH(QString, type);
        Desk desk;
        SelfActionExecutor executor(desk.environment());
        // An unknown type gives no status at all, which differs from the failure text that a known
        // action returns when it cannot be carried out.
        QCOMPARE(runTask(executor.execute(action(type, QStringLiteral("x")))), std::nullopt);
        QVERIFY(desk.made.isEmpty() && desk.saves.isEmpty() && desk.opened.isEmpty());
    }

    void mailDraft_data()
    {
        QTest::addColumn<std::optional<QString>>("to");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("address");
        // The line feed becomes %0D%0A, the line break that mailto addresses use. The quotes,
        // ampersand, question mark and backslash are encoded too; a bare & would end the body
        // after "Say "hi" ".
        QTest::newRow("quotes, ampersand, line breaks")
            << std::optional(QStringLiteral("ana@example.org")) << QStringLiteral("Say \"hi\" & bye?\nLine\\two")
            << QByteArray("mailto:ana@example.org?subject=Murmela%20Self%20draft&body=Say%20%22hi%22%20%26%20bye%3F%0D%"
                          "0ALine%5Ctwo");
        // The ?, = and & of the recipient are encoded, so the whole text stays in the address part
        // and adds neither a cc nor a second body.
        QTest::newRow("a recipient that tries to add one")
            << std::optional(QStringLiteral("a@x.org?cc=b@y.org&body=x")) << QString()
            << QByteArray("mailto:a@x.org%3Fcc%3Db@y.org%26body%3Dx?subject=Murmela%20Self%20draft&body=");
        // Nothing follows "mailto:" when the recipient is absent; the draft still opens and the
        // user can fill it in.
        QTest::newRow("no recipient") << std::optional<QString>() << QStringLiteral("x")
                                      << QByteArray("mailto:?subject=Murmela%20Self%20draft&body=x");
    }

    void mailDraft()
    {
        QFETCH(std::optional<QString>, to);
        QFETCH(QString, body);
        QFETCH(QByteArray, address);
        Desk desk;
        SelfActionExecutor executor(desk.environment());
        SelfAction given = action(QStringLiteral("send_email"), body);
        given.to = to;
        QCOMPARE(runTask(executor.execute(given)), t(u"self.companion.mailDraftOpened"));
        QCOMPARE(desk.opened.size(), 1);
        // Compares the encoded bytes, because a decoded form could hide a character that was left
        // bare.
        QCOMPARE(desk.opened[0].toEncoded(), address);
        // Read back as the mail client would.
        QCOMPARE(QUrlQuery(desk.opened[0]).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
            QString(body).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
        // The same executor sees this change, since the Desk reads opens on each call. A desktop
        // that does not open the address must not be reported as an opened draft.
        desk.opens = false;
        QCOMPARE(runTask(executor.execute(given)), t(u"self.companion.actionFailed"));
    }

    // Five changes in quick succession send one request, with the last instructions and the
    // draft of the moment of that change.
    void coPilotDebouncesToOneRequest()
    {
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("POST", QStringLiteral("/self/copilot"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("draft"), QStringLiteral("Dear Ana,")}}));
        CoPilotController controller(sessionOf(service));
        // Connected before the first change is scheduled, so the signal cannot be missed.
        QSignalSpy ended(&controller, &CoPilotController::requestEnded);
        // The loop never returns to the event loop, so no timer can fire between the changes and
        // all five fall within one delay.
        for (const char *typed : {"w", "wr", "wri", "writ", "write"})
            controller.scheduleUpdate(
                QStringLiteral("ana@x"), QStringLiteral("Hi"), QString::fromLatin1(typed), QStringLiteral("old"));
        QVERIFY(ended.wait());
        QCOMPARE(service.count("POST", QStringLiteral("/self/copilot")), 1);
        // The count above has shown that there is just one request, so index 0 is the one sent for
        // "write".
        const QJsonObject body = service.requests()[0].jsonBody();
        QCOMPARE(body.value(QStringLiteral("user_input")).toString(), QStringLiteral("write"));
        QCOMPARE(body.value(QStringLiteral("draft")).toString(), QStringLiteral("old"));
        QCOMPARE(body.value(QStringLiteral("to")).toString(), QStringLiteral("ana@x"));
        QCOMPARE(controller.draft(), QStringLiteral("Dear Ana,"));
        QVERIFY(!controller.failed());
    }

    // An answer that arrives after a newer change is dropped, whatever the order of arrival.
    void coPilotDropsSupersededAnswers()
    {
        FakeService service;
        QVERIFY(service.start());
        // Puts the instructions into the answer, so the draft shows which request it came from.
        service.setHandler("POST", QStringLiteral("/self/copilot"), [](const RecordedRequest &request) {
            return FakeResponse::json(200,
                QJsonObject {{QStringLiteral("draft"),
                    QStringLiteral("draft for ") + request.jsonBody().value(QStringLiteral("user_input")).toString()}});
        });
        service.holdResponses();
        CoPilotController controller(sessionOf(service));
        QSignalSpy held(&service, &FakeService::responseHeld);
        QSignalSpy ended(&controller, &CoPilotController::requestEnded);
        controller.scheduleUpdate({}, {}, QStringLiteral("first"), {});
        // Waits until the service holds the answer to the first request. Without this the second
        // change could replace the first before it was sent, and there would be no stale answer to
        // test.
        QVERIFY(held.wait());
        // The first is under way when the second change comes.
        controller.scheduleUpdate({}, {}, QStringLiteral("second"), {});
        QVERIFY(held.wait());
        // The second answers first, then the stale one.
        service.releaseHeldFrom(1);
        QVERIFY(ended.wait());
        QCOMPARE(controller.draft(), QStringLiteral("draft for second"));
        service.releaseHeld();
        // requestEnded comes for a dropped answer too, so the second signal shows that the stale
        // one has arrived. Comparing the draft without this wait would pass before there was
        // anything to drop.
        QTRY_COMPARE(ended.size(), 2);
        QCOMPARE(controller.draft(), QStringLiteral("draft for second"));
    }

    // A failure keeps the draft as it was and says so; the instructions never become the draft.
    void coPilotFailureKeepsTheDraft()
    {
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("POST", QStringLiteral("/self/copilot"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("draft"), QStringLiteral("Kept draft")}}));
        CoPilotController controller(sessionOf(service));
        QSignalSpy ended(&controller, &CoPilotController::requestEnded);
        // The first request succeeds, so there is a draft for the failure to leave alone.
        controller.scheduleUpdate({}, {}, QStringLiteral("one"), {});
        QVERIFY(ended.wait());
        // Answers the same path with a 500 from now on, in place of the route above.
        service.setHandler("POST", QStringLiteral("/self/copilot"),
            [](const RecordedRequest &) { return FakeResponse::raw(500, "down"); });
        controller.scheduleUpdate({}, {}, QStringLiteral("make it longer"), controller.draft());
        QVERIFY(ended.wait());
        // Neither the body "down" nor the instructions "make it longer" may show up here.
        QCOMPARE(controller.draft(), QStringLiteral("Kept draft"));
        QVERIFY(controller.failed());
    }

private:
    // Reads the service's address once and copies it, so the provider does not refer to the
    // service. Each test calls this after start().
    static CoPilotController::SessionProvider sessionOf(const FakeService &service)
    {
        const QString base = service.baseUrl().toString();
        // A coroutine lambda reaches its captures through the lambda object, not through its own
        // frame. base is read here before any suspension; with an await ahead of it, the provider
        // would have to stay alive until the coroutine resumed.
        return [base]() -> QCoro::Task<std::optional<SelfSession>> {
            co_return SelfSession {base, QStringLiteral("tok")};
        };
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfActions)
#include "tst_selfactions.moc"
