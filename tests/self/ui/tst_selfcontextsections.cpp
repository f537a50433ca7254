/*
 * Shows the permissions view, the context panel and the co-pilot view as live widgets, works them
 * by clicks and key presses, and checks what they display, store and send. init() sets the
 * services up anew before each test and points the account, Slack and GitHub at one loopback
 * server. A test sets route answers and stored values before making a view, since first display
 * already loads. Answers arrive through the event loop, so tests wait on a signal or poll with the
 * QTRY_ macros; a spy is created before the step whose signal it must catch.
 */
#include <QtTest>

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "base/UserDefaults.h"
#include "mind/FakeSecretBackend.h"
#include "platform/MailUnreadSource.h"
#include "self/actions/CoPilotController.h"
#include "self/context/SelfCalendarService.h"
#include "self/context/SelfContextKeychain.h"
#include "self/context/SelfGitHubService.h"
#include "self/context/SelfMailService.h"
#include "self/context/SelfSlackService.h"
#include "self/ui/sections/SelfCoPilotView.h"
#include "self/ui/sections/SelfContextPanel.h"
#include "self/ui/sections/SelfPermissionsView.h"
#include "support/FakeCalendarEventSource.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"

using namespace murmela;
using namespace murmela::test;

namespace {

using Row = SelfPermissionsView::Row;

// Unread mail as a test lists it.
class SectionsMail final : public MailUnreadSource
{
public:
    QList<MailUnreadMessage> messages;
    bool isAvailable() const override { return true; }
    // mid() stops at the end of the list, so a limit above the count gives all messages. Nothing
    // is awaited, so the answer is ready when the call returns.
    QCoro::Task<QList<MailUnreadMessage>> unread(int limit) override { co_return messages.mid(0, limit); }
};

// isVisibleTo(root) asks whether a label would show if root were shown, so labels in a hidden row
// are left out even though they exist and hold text. Duplicates are kept, in the order of the
// widget tree.
QStringList labelTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

} // namespace

// The permissions, context panel and co-pilot sections offscreen, over a calendar and mail the
// test fills, the keychain in memory and the account's services on one loopback fake.
class TestSelfContextSections : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    // A plain member that outlives a single test: init() empties it and gives its address to each
    // new keychain instead of making a new backend.
    FakeSecretBackend m_secrets;
    std::unique_ptr<SelfContextKeychain> m_keychain;
    // Shared with the fake calendar store, so a test can change the access answer or the events
    // after the store is built and can read how often access was asked for.
    std::shared_ptr<FakeCalendarEventSource::State> m_calendarState;
    std::unique_ptr<FakeCalendarEventSource> m_calendarStore;
    std::unique_ptr<SelfCalendarService> m_calendar;
    SectionsMail m_mailClient;
    std::unique_ptr<SelfMailService> m_mail;
    std::unique_ptr<SelfSlackService> m_slack;
    std::unique_ptr<SelfGitHubService> m_github;

    // The pointers are borrowed from the fixtures above. The views are locals of the test, so they
    // are gone before the next init() replaces what they point to.
    SelfContextSources sources() const { return {m_calendar.get(), m_mail.get(), m_slack.get(), m_github.get()}; }

    std::function<QCoro::Task<std::optional<SelfSession>>()> session() const
    {
        // Copied into the lambda, so the provider does not reach back into m_service. The service
        // must have been started before this is read.
        const QString base = m_service->baseUrl().toString();
        return [base]() -> QCoro::Task<std::optional<SelfSession>> {
            co_return SelfSession {base, QStringLiteral("tok")};
        };
    }

    // Every later request of the route gets `response`.
    void answerWith(const QByteArray &method, const QString &path, const FakeResponse &response)
    {
        // Captured by value: callers pass a temporary response, which is gone before a request
        // arrives. A later call for the same route takes over from the earlier one.
        m_service->setHandler(method, path, [response](const RecordedRequest &) { return response; });
    }

    QList<QJsonObject> pushes() const
    {
        QList<QJsonObject> bodies;
        for (const RecordedRequest &request : m_service->requests("PUT", QStringLiteral("/sync/preferences")))
            bodies.append(request.jsonBody());
        return bodies;
    }

    // A push carries all four switches whatever was changed, so tests compare the whole body: a
    // missing or extra key fails as well as a wrong value. App focus has no key here.
    static QJsonObject pushed(bool calendar, bool mail, bool slack, bool github)
    {
        return {{QStringLiteral("self_context_calendar"), calendar}, {QStringLiteral("self_context_mail"), mail},
            {QStringLiteral("self_context_slack"), slack}, {QStringLiteral("self_context_github"), github}};
    }

    // A permissions view shown and loaded.
    std::unique_ptr<SelfPermissionsView> shownPermissions()
    {
        auto view = std::make_unique<SelfPermissionsView>(session(), sources(), *m_keychain);
        QSignalSpy loaded(view.get(), &SelfPermissionsView::loaded);
        view->show();
        // loaded may already have come while show() was running. wait() returns only for a signal
        // emitted after it is called, so with one already recorded it would sit out its timeout.
        if (loaded.isEmpty())
            loaded.wait();
        return view;
    }

    // Returns at once when no push is under way, because no further pushesSettled is due then. A
    // QVERIFY that fails in here marks the test as failed but leaves only this function, so the
    // calling test goes on to its next line.
    static void settle(SelfPermissionsView &view)
    {
        QSignalSpy settled(&view, &SelfPermissionsView::pushesSettled);
        if (view.pushing())
            QVERIFY(settled.wait());
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        // An empty object means that the account has no stored preferences, which leaves the
        // switches off. Tests that need other values replace this answer before they show a view.
        answerWith("GET", QStringLiteral("/sync/preferences"), FakeResponse::json(200, QJsonObject {}));
        answerWith("PUT", QStringLiteral("/sync/preferences"), FakeResponse::json(200, QJsonObject {}));
        // These members live on from test to test, and tokensAtEachPush() leaves the backend not
        // answering, so both are put back here.
        m_secrets.items.clear();
        m_secrets.answering = true;
        m_keychain = std::make_unique<SelfContextKeychain>(&m_secrets);
        m_calendarState = std::make_shared<FakeCalendarEventSource::State>();
        m_calendarStore = std::make_unique<FakeCalendarEventSource>(m_calendarState);
        m_calendar = std::make_unique<SelfCalendarService>(*m_calendarStore);
        m_mailClient.messages.clear();
        m_mail = std::make_unique<SelfMailService>(m_mailClient);
        m_slack = std::make_unique<SelfSlackService>(*m_keychain);
        m_github = std::make_unique<SelfGitHubService>(*m_keychain);
        // Slack and GitHub take their host from user defaults, so their requests end up at the
        // same loopback server as the account's.
        const QString host = m_service->baseUrl().toString();
        UserDefaults::shared().setValue(QString::fromLatin1(SelfSlackService::kHostKey), host);
        UserDefaults::shared().setValue(QString::fromLatin1(SelfGitHubService::kHostKey), host);
    }

    void cleanup()
    {
        m_service.reset();
        m_home.reset();
    }

    void firstDisplayLoadsTheStoredTokenIntoItsHiddenField()
    {
        runTask(
            m_keychain->save(QStringLiteral("ghp_stored"), QString::fromLatin1(SelfContextKeychain::kGitHubAccount)));
        auto view = shownPermissions();
        for (Row row : {Row::calendar, Row::mail, Row::slack, Row::github, Row::appFocus})
            QVERIFY(!view->toggle(row)->isChecked());
        // The switch says what it does, so its title beside it is not heard twice.
        QCOMPARE(view->toggle(Row::calendar)->accessibleName(), QStringLiteral("Share Calendar with the assistant"));
        QVERIFY(!view->githubTokenField()->isVisible());
        QCOMPARE(view->githubTokenField()->text(), QStringLiteral("ghp_stored"));
        view->toggle(Row::github)->click();
        QVERIFY(view->githubTokenField()->isVisible());
        QVERIFY(view->firstRunAlert());
    }

    // A value of the service on first display acts as the user's change: the calendar asks for
    // access, mail shows the explanation and is pushed again.
    void aServiceValueActsAsAChange()
    {
        // Has to replace init()'s empty answer before the view loads. Calendar and mail come back
        // on; Slack and GitHub are absent and count as off.
        answerWith("GET", QStringLiteral("/sync/preferences"),
            FakeResponse::json(200,
                QJsonObject {
                    {QStringLiteral("self_context_calendar"), true}, {QStringLiteral("self_context_mail"), true}}));
        auto view = shownPermissions();
        QVERIFY(view->toggle(Row::mail)->isChecked());
        QVERIFY(UserDefaults::shared().boolValue(QStringLiteral("self.context.mail")));
        QVERIFY(view->firstRunAlert());
        QTRY_COMPARE(m_calendarState->accessRequests, 1);
        settle(*view);
        QTRY_COMPARE(pushes().last(), pushed(true, true, false, false));
    }

    void theExplanationShowsForWhatLeavesTheComputer_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("explained");
        QTest::newRow("calendar") << int(Row::calendar) << false;
        QTest::newRow("mail") << int(Row::mail) << true;
        QTest::newRow("slack") << int(Row::slack) << true;
        QTest::newRow("github") << int(Row::github) << true;
        QTest::newRow("app focus") << int(Row::appFocus) << true;
    }

    void theExplanationShowsForWhatLeavesTheComputer()
    {
        QFETCH(int, row);
        QFETCH(bool, explained);
        auto view = shownPermissions();
        view->toggle(Row(row))->click();
        QCOMPARE(bool(view->firstRunAlert()), explained);
        // Settled first, because an empty list straight after the click could also mean that a
        // push is still on its way.
        settle(*view);
        // App focus stays on this computer: its switch is never pushed.
        if (Row(row) == Row::appFocus)
            QVERIFY(pushes().isEmpty());
        else
            QTRY_COMPARE(pushes().size(), 1);
    }

    // App focus's box says what it gathers and where that goes, and offers a way back: turned
    // off from the box, the switch is off and stays so.
    void appFocusSaysWhatItSendsAndCanBeTurnedOffAgain()
    {
        auto view = shownPermissions();
        view->toggle(Row::appFocus)->click();
        QMessageBox *box = view->firstRunAlert();
        QVERIFY(box);
        QVERIFY(box->text().contains(QStringLiteral("Murmela account")));
        QVERIFY(!box->text().contains(QStringLiteral("Slack")));
        QStringList labels;
        QAbstractButton *off = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            labels.append(button->text());
            if (button->text() == QStringLiteral("Turn Off"))
                off = button;
        }
        labels.sort();
        // Sorted before comparing, so the platform's button order does not matter. If "Turn Off"
        // were missing, this comparison would end the test before the null pointer below is used.
        QCOMPARE(labels, (QStringList {QStringLiteral("Keep On"), QStringLiteral("Turn Off")}));
        off->click();
        QVERIFY(!view->toggle(Row::appFocus)->isChecked());
        QVERIFY(!UserDefaults::shared().boolValue(QStringLiteral("self.context.appFocus")));
    }

    void aRefusedCalendarTurnsOffAndPushesFalse()
    {
        // Set before the switch is clicked. The click turns the switch on, the access request is
        // refused, and the view then turns it off by itself, which is why the test polls instead
        // of checking at once.
        m_calendarState->access = CalendarEventSource::Access::refused;
        auto view = shownPermissions();
        view->toggle(Row::calendar)->click();
        QTRY_VERIFY(!view->toggle(Row::calendar)->isChecked());
        QVERIFY(!UserDefaults::shared().boolValue(QStringLiteral("self.context.calendar")));
        settle(*view);
        // One push in all, with calendar false: the short-lived on state must not reach the
        // service.
        QTRY_COMPARE(pushes().size(), 1);
        QCOMPARE(pushes().last(), pushed(false, false, false, false));
    }

    // Pushes go one at a time; changes while one is under way end on the last values.
    void fastSwitchingEndsOnTheLastValues()
    {
        auto view = shownPermissions();
        // Held answers keep the first push, with mail on, open while three more changes are made:
        // Slack on, mail off, GitHub on. They fold into one second push, which carries mail false
        // and the other two true.
        m_service->holdResponsesTo("PUT", QStringLiteral("/sync/preferences"));
        QSignalSpy held(m_service.get(), &FakeService::responseHeld);
        view->toggle(Row::mail)->click();
        QVERIFY(held.wait());
        view->toggle(Row::slack)->click();
        view->toggle(Row::mail)->click();
        view->toggle(Row::github)->click();
        // Nothing more is sent while the first push waits.
        QCOMPARE(m_service->count("PUT", QStringLiteral("/sync/preferences")), 1);
        QSignalSpy settled(view.get(), &SelfPermissionsView::pushesSettled);
        m_service->releaseHeld();
        QVERIFY(settled.wait());
        QCOMPARE(pushes().size(), 2);
        QCOMPARE(pushes().last(), pushed(false, false, true, true));
    }

    // Tokens are written over at each push and deleted only for a blank field; a keyring that does
    // not answer keeps nothing and the row says so.
    void tokensAtEachPush()
    {
        runTask(m_keychain->save(QStringLiteral("xoxb-old"), QString::fromLatin1(SelfContextKeychain::kSlackAccount)));
        runTask(m_keychain->save(QStringLiteral("ghp_old"), QString::fromLatin1(SelfContextKeychain::kGitHubAccount)));
        auto view = shownPermissions();
        view->toggle(Row::slack)->click();
        // Spaces around a token are cut off before it is stored, so this ends as "xoxb-new"; a
        // field of spaces counts as blank and removes the stored GitHub token.
        view->slackTokenField()->setText(QStringLiteral("  xoxb-new "));
        view->githubTokenField()->setText(QStringLiteral("   "));
        QTest::keyClick(view->slackTokenField(), Qt::Key_Return);
        settle(*view);
        // Turns Slack off again and pushes once more: the stored token has to survive the switch
        // being off.
        view->toggle(Row::slack)->click();
        settle(*view);
        QTRY_COMPARE(runTask(m_keychain->load(QString::fromLatin1(SelfContextKeychain::kSlackAccount))),
            std::optional(QStringLiteral("xoxb-new")));
        QCOMPARE(runTask(m_keychain->load(QString::fromLatin1(SelfContextKeychain::kGitHubAccount))), std::nullopt);

        // From here the backend gives no answer, so the token cannot be kept at the next push. The
        // note is looked at before that push too, to show that it was hidden until then.
        m_secrets.answering = false;
        QLabel *note = view->findChild<QLabel *>(QStringLiteral("self-context-slack-token-note"));
        QVERIFY(note);
        QVERIFY(!note->isVisibleTo(view.get()));
        view->toggle(Row::slack)->click();
        settle(*view);
        QTRY_VERIFY(note->isVisibleTo(view.get()));
        QCOMPARE(note->text(), t(u"self.context.tokenNotKept"));
    }

    void thePanelShowsCountsAndTheFirstRows()
    {
        for (const char *source : {"calendar", "mail"})
            UserDefaults::shared().setValue(QStringLiteral("self.context.") + QLatin1String(source), true);
        // Eight messages against five rows: the header counts all eight, while subject 5 is listed
        // and subject 6 is not.
        for (int i = 1; i <= 8; ++i)
            m_mailClient.messages.append({QStringLiteral("Subject %1").arg(i), QStringLiteral("s@x"), QString()});
        // Relative to now, so that both events lie ahead whenever the test runs: the timed one in
        // an hour, the all-day one a day later.
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(3600);
        CalendarEvent allDay;
        allDay.start = start.addDays(1);
        allDay.end = start.addDays(2);
        allDay.allDay = true;
        CalendarEvent timed;
        timed.start = start;
        timed.end = start.addSecs(1800);
        m_calendarState->events = {timed, allDay};
        answerWith("POST", QStringLiteral("/self/context/ingest"), FakeResponse::json(200, QJsonObject {}));
        SelfContextPanel panel(session(), sources());
        QSignalSpy reloaded(&panel, &SelfContextPanel::reloaded);
        panel.show();
        QVERIFY(reloaded.wait());
        QCOMPARE(panel.mailItems().size(), 8);
        const QStringList texts = labelTexts(&panel);
        QVERIFY2(texts.contains(t(u"self.context.mail") + QStringLiteral(" (8)")), qPrintable(texts.join(u'|')));
        QVERIFY(texts.contains(QStringLiteral("Subject 5")));
        QVERIFY(!texts.contains(QStringLiteral("Subject 6")));
        QCOMPARE(panel.findChildren<QLabel *>(QStringLiteral("self-context-slot-all-day")).size(), 1);
        // An all-day slot names its days, not the midnights around them.
        const QString allDayTag = QStringLiteral(" \u00B7 ") + t(u"self.context.allDay");
        // A time of day would bring a colon, so the test looks for a label that ends in the
        // all-day tag and has none.
        QVERIFY2(std::any_of(texts.cbegin(), texts.cend(),
                     [&](const QString &text) { return text.endsWith(allDayTag) && !text.contains(u':'); }),
            qPrintable(texts.join(u'|')));
        QCOMPARE(panel.findChildren<QLabel *>(QStringLiteral("self-context-slot-timed")).size(), 1);
        // The service was told "Busy" alone.
        const QJsonObject body = m_service->requests("POST", QStringLiteral("/self/context/ingest"))[0].jsonBody();
        QCOMPARE(body.value(QStringLiteral("calendar")).toArray().size(), 2);
        QCOMPARE(
            body.value(QStringLiteral("calendar")).toArray()[0].toObject().value(QStringLiteral("title")).toString(),
            QStringLiteral("Busy"));
    }

    void aFailedSyncKeepsTheListsUntilTheNextSuccess()
    {
        UserDefaults::shared().setValue(QStringLiteral("self.context.mail"), true);
        m_mailClient.messages = {{QStringLiteral("Kept"), QString(), QString()}};
        answerWith("POST", QStringLiteral("/self/context/ingest"), FakeResponse::json(200, QJsonObject {}));
        SelfContextPanel panel(session(), sources());
        QSignalSpy reloaded(&panel, &SelfContextPanel::reloaded);
        panel.show();
        QVERIFY(reloaded.wait());
        // The mail list is emptied along with the failure, so "Kept" can only come from what the
        // panel already had. reloaded is also emitted when a refresh fails.
        answerWith("POST", QStringLiteral("/self/context/ingest"), FakeResponse::raw(503, "context down"));
        m_mailClient.messages.clear();
        panel.findChild<QPushButton *>(QStringLiteral("self-context-refresh"))->click();
        QVERIFY(reloaded.wait());
        // A plain sentence; the service's body stays out of the panel.
        QCOMPARE(panel.errorMessage(), t(u"request.error.busy"));
        QVERIFY(labelTexts(&panel).contains(QStringLiteral("Kept")));
        QVERIFY(labelTexts(&panel).contains(t(u"request.error.busy")));
        QVERIFY(!labelTexts(&panel).join(u'\n').contains(QStringLiteral("context down")));
        answerWith("POST", QStringLiteral("/self/context/ingest"), FakeResponse::json(200, QJsonObject {}));
        // The earlier failure is gone while the next refresh runs.
        m_service->holdResponsesTo("POST", QStringLiteral("/self/context/ingest"));
        panel.findChild<QPushButton *>(QStringLiteral("self-context-refresh"))->click();
        QTRY_COMPARE(m_service->heldCount(), 1);
        QCOMPARE(panel.errorMessage(), std::nullopt);
        QVERIFY(!labelTexts(&panel).contains(t(u"request.error.busy")));
        m_service->releaseHeld();
        QVERIFY(reloaded.wait());
        QCOMPARE(panel.errorMessage(), std::nullopt);
        QVERIFY(!labelTexts(&panel).contains(QStringLiteral("Kept")));
    }

    // Typing sends one request after the pause; a whitespace draft cannot be opened; the draft
    // opens as a mailto: address.
    void coPilotDraftsAndOpens()
    {
        answerWith("POST", QStringLiteral("/self/copilot"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("draft"), QStringLiteral("  \n")}}));
        QList<QUrl> opened;
        // Takes the place of the desktop's URL opener: it notes the address and reports success,
        // so no mail program starts.
        SelfCoPilotView view(session(), [&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        view.show();
        QVERIFY(!view.insertButton()->isEnabled());
        view.toField()->setText(QStringLiteral("ana@example.org"));
        QSignalSpy ended(view.controller(), &CoPilotController::requestEnded);
        QTest::keyClicks(view.inputField(), QStringLiteral("thanks"));
        QVERIFY(ended.wait());
        QCOMPARE(m_service->count("POST", QStringLiteral("/self/copilot")), 1);
        // The answer was only whitespace, so the button must stay disabled even though a draft
        // came back.
        QVERIFY(!view.insertButton()->isEnabled());

        answerWith("POST", QStringLiteral("/self/copilot"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("draft"), QStringLiteral("Thank you, Ana.")}}));
        QTest::keyClicks(view.inputField(), QStringLiteral("!"));
        QVERIFY(ended.wait());
        QVERIFY(view.insertButton()->isEnabled());
        view.insertButton()->click();
        QCOMPARE(opened.size(), 1);
        // The empty subject is kept in the address, and the body is percent-encoded: the spaces
        // become %20 and the comma %2C.
        QVERIFY(opened[0].toEncoded().startsWith("mailto:ana@example.org?subject=&body=Thank%20you%2C%20Ana."));
        QVERIFY(labelTexts(&view).contains(t(u"self.companion.mailDraftOpened")));

        // A failed request leaves the last good draft on screen next to the failure message.
        answerWith("POST", QStringLiteral("/self/copilot"), FakeResponse::raw(500, "down"));
        QTest::keyClicks(view.inputField(), QStringLiteral("?"));
        QVERIFY(ended.wait());
        QVERIFY(labelTexts(&view).contains(QStringLiteral("Thank you, Ana.")));
        QVERIFY(labelTexts(&view).contains(t(u"self.companion.copilotFailed")));
    }
};

MURMELA_TEST_MAIN(TestSelfContextSections)
#include "tst_selfcontextsections.moc"
