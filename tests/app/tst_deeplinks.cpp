#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "app/mind/MindInstall.h"
#include "app/runtime/ShellRuntime.h"
#include "app/self/SelfDeliveryInstall.h"
#include "app/shell/SelfCaptureOutboxBadgeStore.h"
#include "self/delivery/SelfCaptureIngest.h"
#include "self/delivery/SelfOutbox.h"
#include "mind/capture/MindCaptureIngest.h"
#include "mind/ingest/MindRSSMonitor.h"
#include "mind/stores/MindOutbox.h"

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/links/DeepLinkConfirmation.h"
#include "app/links/DeepLinkRouter.h"
#include "app/links/DeepLinks.h"
#include "app/links/DesktopRegistration.h"
#include "app/links/AppLinks.h"
#include "app/links/ServiceEntries.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/SingleInstance.h"
#include "platform/UserNotificationCenter.h"
#include "account/AuthTokenStorage.h"
#include "foundation/config/ConfigStore.h"
#include "support/FakeService.h"
#include "support/FakeTokens.h"
#include "support/LoggedText.h"
#include "support/TestCoro.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "LaunchSteps.h"

using murmela::DeepLinkAction;
using murmela::DeepLinkRouter;
using murmela::DeepLinkTargets;
using murmela::LinkOrigin;
using murmela::NotificationCenter;
using Kind = DeepLinkAction::Kind;

Q_DECLARE_METATYPE(std::optional<DeepLinkAction>)

namespace {

DeepLinkAction make(Kind kind, const QString &text = {}, std::optional<QString> mode = std::nullopt,
    std::optional<QString> notebook = std::nullopt, const QString &noteID = {})
{
    DeepLinkAction action;
    action.kind = kind;
    action.text = text;
    action.mode = mode;
    action.notebookTitle = notebook;
    action.noteID = noteID;
    return action;
}

// Every notification posted while it lives, by name.
struct Posted
{
    Posted()
    {
        QObject::connect(&NotificationCenter::shared(), &NotificationCenter::posted, &context,
            [this](const QString &name, const QVariantMap &info) {
                names.append({name, info});
            });
    }
    QStringList named(const QString &prefix) const
    {
        QStringList result;
        for (const auto &[name, info] : names) {
            if (name.startsWith(prefix))
                result.append(name);
        }
        return result;
    }
    QObject context;
    QList<QPair<QString, QVariantMap>> names;
};

class RecordingCenter final : public murmela::UserNotificationCenter
{
public:
    QList<murmela::UserNotificationRequest> requests;
    void add(const murmela::UserNotificationRequest &request) override { requests.append(request); }
};

QMessageBox *openConfirmation()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("deepLinkConfirmation") && widget->isVisible())
            return qobject_cast<QMessageBox *>(widget);
    }
    return nullptr;
}

} // namespace

class TestDeepLinks : public QObject
{
    Q_OBJECT

    // One log for the table's rows, which count its lines.
    murmela::test::TempHome m_home;

private Q_SLOTS:
    void table_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<std::optional<DeepLinkAction>>("expected");
        const QString id128 = QStringLiteral("a") + QString(127, u'b');
        const std::optional<DeepLinkAction> refused;

        QTest::newRow("login, any path and query")
            << QStringLiteral("murmela://login/callback?code=1") << std::optional(make(Kind::ShowLogin));
        QTest::newRow("self graph") << QStringLiteral("murmela://self/graph") << std::optional(make(Kind::ShowGraph));
        QTest::newRow("self life") << QStringLiteral("murmela://self/life") << std::optional(make(Kind::FocusSelfLife));
        QTest::newRow("self ask, first text, trimmed mode")
            << QStringLiteral("murmela://self/ask?text=%20hello%20&text=second&mode=%20Coach%0A")
            << std::optional(make(Kind::AskSelf, QStringLiteral("hello"), QStringLiteral("Coach")));
        QTest::newRow("self save without mode") << QStringLiteral("murmela://self/save?text=note")
                                                << std::optional(make(Kind::AskSelf, QStringLiteral("note")));
        QTest::newRow("self ask, empty text")
            << QStringLiteral("murmela://self/ask?text=") << std::optional(make(Kind::OpenSelf));
        QTest::newRow("self brief") << QStringLiteral("murmela://self/brief/daily")
                                    << std::optional(make(Kind::OpenSelf));
        QTest::newRow("self, no path") << QStringLiteral("murmela://self") << std::optional(make(Kind::OpenSelf));
        QTest::newRow("capitals: scheme and host only") << QStringLiteral(
            "MURMELA://NOTES/abc-1") << std::optional(make(Kind::OpenNote, {}, {}, {}, QStringLiteral("abc-1")));
        QTest::newRow("notes Save is an id") << QStringLiteral("murmela://notes/Save?text=x")
                                             << std::optional(make(Kind::OpenNote, {}, {}, {}, QStringLiteral("Save")));
        QTest::newRow("notes save with text") << QStringLiteral("murmela://notes/save?text=%20Buy%20milk%0A")
                                              << std::optional(make(Kind::SaveNote, QStringLiteral("Buy milk")));
        QTest::newRow("notes add, white space only")
            << QStringLiteral("murmela://notes/add?text=%20%20") << std::optional(make(Kind::SaveNote, QString()));
        QTest::newRow("notes save, no query")
            << QStringLiteral("murmela://notes/save") << std::optional(make(Kind::OpenNotes));
        QTest::newRow("notes add, empty text")
            << QStringLiteral("murmela://notes/add?text=") << std::optional(make(Kind::OpenNotes));
        QTest::newRow("notes voice") << QStringLiteral("murmela://notes/voice")
                                     << std::optional(make(Kind::RecordVoiceNote));
        QTest::newRow("notes record ignores text")
            << QStringLiteral("murmela://notes/record?text=hi") << std::optional(make(Kind::RecordVoiceNote));
        QTest::newRow("notes a/b") << QStringLiteral("murmela://notes/a/b") << std::optional(make(Kind::OpenNotes));
        QTest::newRow("notes -abc") << QStringLiteral("murmela://notes/-abc") << std::optional(make(Kind::OpenNotes));
        QTest::newRow("notes id of 128") << QStringLiteral("murmela://notes/") + id128
                                         << std::optional(make(Kind::OpenNote, {}, {}, {}, id128));
        QTest::newRow("notes id of 129") << QStringLiteral("murmela://notes/") + id128 + u'c'
                                         << std::optional(make(Kind::OpenNotes));
        QTest::newRow("notes, no path") << QStringLiteral("murmela://notes") << std::optional(make(Kind::OpenNotes));
        QTest::newRow("mind add: url wins over text")
            << QStringLiteral("murmela://mind/add?url=%20https://a.example/x%20&text=t&notebook=%20Reading%20")
            << std::optional(
                   make(Kind::SaveToMind, QStringLiteral("https://a.example/x"), {}, QStringLiteral("Reading")));
        QTest::newRow("mind save text") << QStringLiteral("murmela://mind/save?text=idea")
                                        << std::optional(make(Kind::SaveToMind, QStringLiteral("idea")));
        QTest::newRow("mind save, only notebook")
            << QStringLiteral("murmela://mind/save?notebook=Reading") << std::optional(make(Kind::OpenMind));
        QTest::newRow("mind other path") << QStringLiteral("murmela://mind/library")
                                         << std::optional(make(Kind::OpenMind));
        DeepLinkAction notebook = make(Kind::OpenMind);
        notebook.notebookID = QStringLiteral("nb/1 x");
        QTest::newRow("mind notebook") << QStringLiteral("murmela://mind/notebook/nb%2F1%20x/")
                                       << std::optional(notebook);
        QTest::newRow("mind notebook, extra segment")
            << QStringLiteral("murmela://mind/notebook/a/b") << std::optional(make(Kind::OpenMind));
        QTest::newRow("graph") << QStringLiteral("murmela://graph/anything") << std::optional(make(Kind::ShowGraph));
        QTest::newRow("life") << QStringLiteral("murmela://life") << std::optional(make(Kind::FocusSelfLife));
        QTest::newRow("unknown host") << QStringLiteral("murmela://settings/general?text=private") << refused;
        QTest::newRow("unknown host with user-info")
            << QStringLiteral("murmela://user:hunter2@evil/secretpath?text=private") << refused;
        QTest::newRow("no host") << QStringLiteral("murmela:notes") << refused;
        QTest::newRow("foreign scheme") << QStringLiteral("https://notes/abc") << refused;
    }

    void table()
    {
        QFETCH(QString, link);
        QFETCH(std::optional<DeepLinkAction>, expected);
        const qsizetype refusedBefore = murmela::test::loggedText().count(QLatin1String("[ERROR] Deep link refused"));
        const std::optional<DeepLinkAction> parsed = murmela::DeepLinks::parse(QUrl(link));
        QCOMPARE(parsed.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(int(parsed->kind), int(expected->kind));
            QCOMPARE(parsed->text, expected->text);
            QCOMPARE(parsed->mode, expected->mode);
            QCOMPARE(parsed->notebookTitle, expected->notebookTitle);
            QCOMPARE(parsed->noteID, expected->noteID);
            return;
        }
        // Refused with a line that names the scheme and host only: the path, query and user-info
        // may carry the user's text or a password.
        const QString log = murmela::test::loggedText();
        QCOMPARE(log.count(QLatin1String("[ERROR] Deep link refused")), refusedBefore + 1);
        for (const char *secret : {"private", "hunter2", "secretpath"})
            QVERIFY2(!log.contains(QLatin1String(secret)), secret);
    }

    // A link from outside that records or sends waits for the user's yes; the same link from
    // Murmela's own windows acts at once; links that only open something never ask.
    void recordingLinkIsConfirmedFirst()
    {
        murmela::test::TempHome home;
        Posted posted;
        DeepLinkTargets targets;
        targets.confirm = [](const DeepLinkAction &action, std::function<void(bool)> answered) {
            murmela::confirmDeepLink(action, std::move(answered));
        };
        DeepLinkRouter router(targets);

        router.open({QUrl(QStringLiteral("murmela://notes/voice"))}, LinkOrigin::Outside);
        QTRY_VERIFY(openConfirmation());
        QVERIFY(posted.named(QStringLiteral("murmela.notes")).isEmpty());
        openConfirmation()->findChild<QPushButton *>(QStringLiteral("cancel"))->click();
        QTRY_VERIFY(!openConfirmation());
        QCoreApplication::processEvents();
        QVERIFY(posted.named(QStringLiteral("murmela.notes")).isEmpty());

        router.open({QUrl(QStringLiteral("murmela://notes/record"))}, LinkOrigin::Outside);
        QTRY_VERIFY(openConfirmation());
        QVERIFY(openConfirmation()->text().contains(
            murmela::AppLanguageStore::shared().t(u"deeplink.confirm.recordVoiceNote")));
        openConfirmation()->findChild<QPushButton *>(QStringLiteral("allow"))->click();
        QTRY_COMPARE(
            posted.named(QStringLiteral("murmela.notes")), QStringList {QStringLiteral("murmela.notesQuickCapture")});

        posted.names.clear();
        router.open({QUrl(QStringLiteral("murmela://notes/voice"))}, LinkOrigin::OwnWindow);
        QTRY_COMPARE(
            posted.named(QStringLiteral("murmela.notes")), QStringList {QStringLiteral("murmela.notesQuickCapture")});
        QVERIFY(!openConfirmation());

        // Two links in one request, in order; opening ones act without a question.
        posted.names.clear();
        router.open({QUrl(QStringLiteral("murmela://notes/abc-1")), QUrl(QStringLiteral("murmela://notes"))},
            LinkOrigin::Outside);
        QTRY_COMPARE(posted.names.size(), 2);
        QCOMPARE(posted.names.at(0).second.value(QStringLiteral("noteID")).toString(), QStringLiteral("abc-1"));
        QVERIFY(posted.names.at(1).second.isEmpty());
        QVERIFY(!openConfirmation());
    }

    // The question names the text that would be sent; sending happens only after the yes.
    void sendingLinkNamesItsText()
    {
        murmela::test::TempHome home;
        QList<murmela::SelfCaptureRequest> sent;
        DeepLinkTargets targets;
        targets.dispatchSelf = [&sent](const murmela::SelfCaptureRequest &request) { sent.append(request); };
        targets.confirm = [](const DeepLinkAction &action, std::function<void(bool)> answered) {
            murmela::confirmDeepLink(action, std::move(answered));
        };
        DeepLinkRouter router(targets);
        router.open(
            {QUrl(QStringLiteral("murmela://self/ask?text=Transfer%20my%20notes&mode=plan"))}, LinkOrigin::Outside);
        QTRY_VERIFY(openConfirmation());
        QVERIFY(openConfirmation()->text().contains(QStringLiteral("Transfer my notes")));
        QVERIFY(sent.isEmpty());
        openConfirmation()->findChild<QPushButton *>(QStringLiteral("allow"))->click();
        QTRY_COMPARE(sent.size(), 1);
        QCOMPARE(sent.first().source, murmela::SelfCaptureRequest::Source::deepLink);
        QCOMPARE(sent.first().action, murmela::SelfCaptureRequest::Action::askText);
        QCOMPARE(sent.first().text, std::optional<QString>(QStringLiteral("Transfer my notes")));
        QCOMPARE(sent.first().mode, std::optional<QString>(QStringLiteral("plan")));
    }

    // A flood of links that need a yes: one question at a time, twenty waiting, the rest dropped
    // with one log line.
    void questionsComeOneAtATime()
    {
        murmela::test::TempHome home;
        QList<std::function<void(bool)>> asked;
        DeepLinkTargets targets;
        targets.confirm = [&asked](const DeepLinkAction &, std::function<void(bool)> answered) {
            asked.append(std::move(answered));
        };
        DeepLinkRouter router(targets);
        Posted posted;
        for (int i = 0; i < 30; ++i)
            router.open({QUrl(QStringLiteral("murmela://notes/voice"))}, LinkOrigin::Outside);
        QTRY_COMPARE(asked.size(), 1);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(asked.size(), 1);
        asked.takeFirst()(true);
        QCOMPARE(asked.size(), 1);
        while (!asked.isEmpty())
            asked.takeFirst()(false);
        QCOMPARE(posted.named(QStringLiteral("murmela.notesQuickCapture")).size(), 1);
        const QString log = murmela::test::loggedText();
        QCOMPARE(log.count(QLatin1String("Deep link: asking before voice note")), 1 + 20);
        QCOMPARE(log.count(QLatin1String("further links that need one are dropped")), 1);
    }

    // One message of many links: a bounded number is handled, in turns, the rest dropped.
    void manyLinksAtOnceAreBounded()
    {
        murmela::test::TempHome home;
        int shown = 0;
        DeepLinkTargets targets;
        targets.showGraph = [&shown] { ++shown; };
        DeepLinkRouter router(targets);
        QList<QUrl> links;
        for (int i = 0; i < 100; ++i)
            links.append(QUrl(QStringLiteral("murmela://graph")));
        router.open(links, LinkOrigin::Outside);
        QCOMPARE(shown, 0);
        QTRY_COMPARE(shown, int(DeepLinkRouter::kMaxWaitingLinks));
        QVERIFY(murmela::test::loggedText().contains(QLatin1String("Deep links: 36 dropped, too many at once")));
    }

    void shownTextWritesOutDirectionControls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("pay Anna 10") << QStringLiteral("pay Anna 10");
        QTest::newRow("right-to-left override")
            << QStringLiteral("invoice\u202Efdp.exe") << QStringLiteral("invoice[U+202E]fdp.exe");
        QTest::newRow("isolates and marks")
            << QStringLiteral("\u2067a\u2069\u200F\u061C") << QStringLiteral("[U+2067]a[U+2069][U+200F][U+061C]");
        QTest::newRow("Hebrew letters stay") << QStringLiteral("שלום") << QStringLiteral("שלום");
    }

    void shownTextWritesOutDirectionControls()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(murmela::shownLinkText(text), shown);
    }

    // Asking Self and saving into Mind without their pipelines (the stores still opening): a link
    // for either says so at once instead of asking first and then dropping the text.
    void linksThatCannotBeDoneSaySoWithoutAsking()
    {
        murmela::test::TempHome home;
        int asked = 0;
        QList<int> told;
        DeepLinkTargets targets;
        targets.confirm = [&asked](const DeepLinkAction &, std::function<void(bool)> answered) {
            ++asked;
            answered(true);
        };
        targets.tellUnavailable = [&told](Kind kind) { told.append(int(kind)); };
        DeepLinkRouter router(targets);
        router.open({QUrl(QStringLiteral("murmela://self/ask?text=Plan%20my%20week")),
                        QUrl(QStringLiteral("murmela://mind/add?text=idea"))},
            LinkOrigin::Outside);
        QTRY_COMPARE(told, (QList {int(Kind::AskSelf), int(Kind::SaveToMind)}));
        QCOMPARE(asked, 0);
        QVERIFY(!murmela::test::loggedText().contains(QLatin1String("Plan my week")));
    }

    // The same for the service entries, and in the application the words reach the user as a
    // notice in their language.
    void serviceEntriesAndTheApplicationTellTheUser()
    {
        murmela::test::TempHome home;
        auto center = std::make_shared<RecordingCenter>();
        murmela::MurmelaNotifier::setCenter(center);
        murmela::AppDelegate delegate({});
        const murmela::ServiceTargets &services = delegate.links().serviceTargets();
        murmela::ServiceEntries::askSelfFromServices(QStringLiteral(" selected words "), services);
        murmela::ServiceEntries::saveToMindFromServices(QStringLiteral("selected words"), services);
        QTRY_COMPARE(center->requests.size(), 2);
        delegate.links().router().open({QUrl(QStringLiteral("murmela://mind/save?text=idea"))}, LinkOrigin::Outside);
        QTRY_COMPARE(center->requests.size(), 3);
        QVERIFY(!openConfirmation());
        murmela::MurmelaNotifier::setCenter(nullptr);
        const murmela::AppLanguageStore &language = murmela::AppLanguageStore::shared();
        QStringList titles;
        for (const auto &request : center->requests) {
            titles.append(request.title);
            QVERIFY(!request.body.contains(QLatin1String("selected words")));
        }
        QCOMPARE(titles,
            (QStringList {language.t(u"deeplink.unavailable.askSelf.title"),
                language.t(u"deeplink.unavailable.saveToMind.title"),
                language.t(u"deeplink.unavailable.saveToMind.title")}));
        QCOMPARE(center->requests.last().body, language.t(u"deeplink.unavailable.saveToMind.body"));
    }

    // Once the application has its Mind capture, the service entry and the link save into Mind
    // (queued while signed out) and the notice that they cannot goes away.
    void theApplicationSavesIntoMind()
    {
        murmela::test::TempHome home;
        auto center = std::make_shared<RecordingCenter>();
        murmela::MurmelaNotifier::setCenter(center);
        murmela::AppDelegate delegate({});
        murmela::installMindCapture(delegate);
        murmela::ServiceEntries::saveToMindFromServices(
            QStringLiteral("selected words"), delegate.links().serviceTargets());
        delegate.links().router().open({QUrl(QStringLiteral("murmela://mind/save?text=idea"))}, LinkOrigin::OwnWindow);
        QTRY_COMPARE(center->requests.size(), 2);
        murmela::MurmelaNotifier::setCenter(nullptr);
        murmela::MindCaptureIngest::install({});
        const QString queued = murmela::AppLanguageStore::shared().t(u"mind.saveToMindQueued");
        QCOMPARE(center->requests.at(0).title, queued);
        QCOMPARE(center->requests.at(1).title, queued);
        QList<QString> texts;
        for (const auto &entry : murmela::MindOutbox(murmela::MindOutbox::defaultPath()).load())
            texts.append(entry.text);
        QCOMPARE(texts, (QList<QString> {QStringLiteral("selected words"), QStringLiteral("idea")}));
    }

    // Once the application has its Self delivery, the service entry and the link ask Self. With the
    // chat failing both wait in the outbox, with the notice and the Self tab's dot; the drain an
    // activation runs sends each once, and the dot goes out.
    void theApplicationAsksSelf()
    {
        murmela::test::TempHome home;
        murmela::test::FakeService service;
        QVERIFY(service.start());
        int chatStatus = 503;
        service.setHandler("POST", QStringLiteral("/v1/self/chat"), [&chatStatus](const auto &) {
            return murmela::test::FakeResponse::raw(chatStatus,
                chatStatus == 200 ? R"({"answer":"a","mode":"plan","message_id":"m"})" : "down", "application/json");
        });
        murmela::AuthTokenStorage::saveToFile(
            {murmela::test::fakeAccessToken(3600), QStringLiteral("refresh"), QStringLiteral("a@example.com")});
        auto center = std::make_shared<RecordingCenter>();
        murmela::MurmelaNotifier::setCenter(center);
        murmela::AppDelegate delegate({});
        delegate.configStore().config().apiBaseURL = service.baseUrl(QStringLiteral("/v1")).toString();
        murmela::test::runTask(delegate.authStore().restored());
        QVERIFY(delegate.authStore().isLoggedIn());
        murmela::installSelfDelivery(delegate);
        murmela::ServiceEntries::askSelfFromServices(
            QStringLiteral(" selected words "), delegate.links().serviceTargets());
        delegate.links().router().open(
            {QUrl(QStringLiteral("murmela://self/ask?text=idea&mode=PLAN"))}, LinkOrigin::OwnWindow);
        QTRY_COMPARE(center->requests.size(), 2);
        const murmela::AppLanguageStore &language = murmela::AppLanguageStore::shared();
        QCOMPARE(center->requests.at(0).title, language.t(u"self.askQueued"));
        QCOMPARE(center->requests.at(1).title, language.t(u"self.askQueued"));
        murmela::SelfOutbox &outbox = murmela::SelfOutbox::shared();
        QStringList waiting;
        for (const auto &entry : outbox.load())
            waiting.append(entry.text + QLatin1Char('/') + entry.mode);
        // Each ask goes on a connection of its own: the refusals, and so the queue, come in either order.
        waiting.sort();
        QCOMPARE(waiting, (QStringList {QStringLiteral("idea/plan"), QStringLiteral("selected words/reflect")}));
        // The dot counts both outboxes (an earlier case of this program may have left Mind's some).
        const int mindWaiting = murmela::MindOutbox::shared().count();
        QCOMPARE(murmela::SelfCaptureOutboxBadgeStore::shared().pendingCount(), 2 + mindWaiting);

        chatStatus = 200;
        service.clearRequests();
        delegate.shellHooks().drainCaptureOutboxes(false);
        QTRY_VERIFY(outbox.load().isEmpty());
        QCOMPARE(murmela::SelfCaptureOutboxBadgeStore::shared().pendingCount(), mindWaiting);
        QStringList sent;
        for (const auto &request : service.requests("POST", QStringLiteral("/v1/self/chat")))
            sent.append(request.jsonBody().value(QStringLiteral("message")).toString());
        sent.sort();
        QCOMPARE(sent, (QStringList {QStringLiteral("idea"), QStringLiteral("selected words")}));
        QTRY_COMPARE(center->requests.size(), 3);
        QCOMPARE(center->requests.last().title, language.t(u"self.messageSent"));
        murmela::MurmelaNotifier::setCenter(nullptr);
        murmela::SelfCaptureIngest::install({});
    }

    // The feed pollers belong to the signed-in account: signing out ends every one of them.
    void signingOutStopsTheFeedPollers()
    {
        murmela::test::TempHome home;
        murmela::AppDelegate delegate({});
        murmela::installMindCapture(delegate);
        murmela::MindRSSMonitor &monitor = murmela::MindRSSMonitor::shared();
        monitor.subscribe(QStringLiteral("f1"), std::chrono::seconds(3600));
        monitor.subscribe(QStringLiteral("f2"), std::chrono::seconds(3600));
        QCOMPARE(monitor.pollerCount(), 2);
        Q_EMIT delegate.authStore().isLoggedInChanged(true);
        QCOMPARE(monitor.pollerCount(), 2);
        Q_EMIT delegate.authStore().isLoggedInChanged(false);
        QCOMPARE(monitor.pollerCount(), 0);
        murmela::MindCaptureIngest::install({});
    }

    // The handler's Exec lines point at the running executable, quoted only where they must be.
    void desktopEntry_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain path") << QStringLiteral("/usr/bin/murmela") << QStringLiteral("/usr/bin/murmela");
        QTest::newRow("space") << QStringLiteral("/opt/My Apps/murmela") << QStringLiteral("\"/opt/My Apps/murmela\"");
        QTest::newRow("dollar and percent")
            << QStringLiteral("/opt/100%/mur$mela") << QStringLiteral("\"/opt/100%%/mur\\\\$mela\"");
    }

    void desktopEntry()
    {
        QFETCH(QString, executable);
        QFETCH(QString, exec);
        const QString entry = murmela::DesktopRegistration::desktopEntry(executable);
        QVERIFY(entry.contains(QStringLiteral("\nExec=") + exec + QStringLiteral(" %u\n")));
        QVERIFY(entry.contains(QStringLiteral("\nMimeType=x-scheme-handler/murmela;\n")));
        for (const char *service : {"ask-self", "compose", "save-to-mind"})
            QVERIFY(entry.contains(
                QStringLiteral("\nExec=") + exec + QStringLiteral(" --service ") + QLatin1String(service)));
    }

    // What a second copy hands over reaches the links; a plain second start still shows a window.
    void handOverOpensLinks()
    {
        murmela::test::TempHome home;
        Posted posted;
        murmela::AppDelegate delegate({});
        QVERIFY(murmela::test::launchOnly(
            delegate, {QStringLiteral("shared delegate"), QStringLiteral("hand-over observers")}));
        NotificationCenter::shared().post(murmela::SingleInstance::showPrimaryWindowName,
            {{QStringLiteral("urls"), QStringList {QStringLiteral("murmela://notes/abc-1")}}});
        QTRY_VERIFY(posted.named(QStringLiteral("murmela.openNotes")).size() == 1);
        QVERIFY(!delegate.windows().isVisible(murmela::WindowSlot::Onboarding));

        // A link opened from one of Murmela's own windows acts without asking.
        QVERIFY(QDesktopServices::openUrl(QUrl(QStringLiteral("murmela://notes/voice"))));
        QTRY_COMPARE(posted.named(QStringLiteral("murmela.notesQuick")).size(), 1);
        QVERIFY(!openConfirmation());
    }

    // A second copy's link too long to hand over: the user hears how long its text was and about
    // how much fits.
    void aHandOverTooLongIsTold()
    {
        murmela::test::TempHome home;
        auto center = std::make_shared<RecordingCenter>();
        murmela::MurmelaNotifier::setCenter(center);
        murmela::AppDelegate delegate({});
        QVERIFY(murmela::test::launchOnly(
            delegate, {QStringLiteral("shared delegate"), QStringLiteral("hand-over observers")}));
        NotificationCenter::shared().post(murmela::SingleInstance::tooLongName,
            {{QStringLiteral("characters"), qint64(80000)}, {QStringLiteral("fitting"), qint64(65400)}});
        QTRY_COMPARE(center->requests.size(), 1);
        murmela::MurmelaNotifier::setCenter(nullptr);
        const murmela::UserNotificationRequest &notice = center->requests.first();
        QCOMPARE(notice.title, murmela::AppLanguageStore::shared().t(u"deeplink.tooLong.title"));
        QVERIFY2(notice.body.contains(QStringLiteral("80,000")) && notice.body.contains(QStringLiteral("65,400")),
            qPrintable(notice.body));
    }
};

MURMELA_TEST_MAIN(TestDeepLinks)
#include "tst_deeplinks.moc"
