#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

#include "account/APIHealth.h"
#include "account/AuthStore.h"
#include "app/menus/MenuBarDynamicMenus.h"
#include "app/shell/Dashboard.h"
#include "app/shell/MainWindowView.h"
#include "base/NotificationCenter.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/ModelManager.h"
#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/ConfigStore.h"
#include "storage/LocalDatabase.h"
#include "support/FakeDesktopShortcuts.h"
#include "support/FakeService.h"
#include "support/FakeSpeechBackend.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"

using murmela::APIHealth;
using murmela::MainWindowState;
using murmela::test::FakeResponse;
using murmela::test::runTask;

namespace {

using murmela::test::t;

// Readings the test turns on and off.
struct FakePermissions
{
    bool microphone = false;
    bool accessibility = false;
    int recorded = 0;
    murmela::DashboardPermissions readings()
    {
        return {[this] { return microphone; }, [this] { return accessibility; }, [this] { ++recorded; }, {}};
    }
};

// A configuration, a health store and a model of their own for each test.
struct Rig
{
    Rig()
    {
        APIHealth::setShared(&health);
        murmela::ModelManager::setShared(&models);
    }
    ~Rig()
    {
        // A probe still on its way would end in a later test, into a health store gone with this.
        QTest::qWaitFor([this] { return !health.isRefreshing(); }, 15000);
        murmela::ModelManager::setShared(nullptr);
        APIHealth::setShared(nullptr);
    }
    murmela::test::TempHome home;
    murmela::ConfigStore config;
    APIHealth health;
    murmela::LocalEngine engine {std::make_shared<murmela::test::FakeSpeechBackend>()};
    murmela::ModelManager models {engine};
    FakePermissions permissions;
};

// A signed-out account over a database in the rig's home, for the views.
struct SignedOut
{
    explicit SignedOut(Rig &rig)
    {
        murmela::LocalDatabase::replaceShared(
            std::make_unique<murmela::LocalDatabase>(rig.home.filePath(QStringLiteral(".murmela"))));
        auth.emplace(murmela::AuthTokenStorage(murmela::AuthTokenStorage::Backend::File));
        runTask(auth->restored());
    }
    ~SignedOut()
    {
        auth.reset();
        murmela::LocalDatabase::replaceShared(nullptr);
    }
    std::optional<murmela::AuthStore> auth;
};

QLabel *labelNamed(QWidget &view, const QString &name)
{
    return view.findChild<QLabel *>(name);
}

} // namespace

class TestDashboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The window names the dictation key the desktop bound, and where it binds none, no key at
    // all but the way to dictate there (the HUD, or the desktop's own shortcut for the command).
    void theHotkeyIsNamedAsTheDesktopBoundIt_data()
    {
        QTest::addColumn<QString>("desktopTrigger");
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<QString>("desktopShortcut"); // a GNOME shortcut of ours; empty: none
        QTest::newRow("bound as asked") << QString() << false << QString();
        QTest::newRow("bound as the desktop holds it") << QStringLiteral("Ctrl") << false << QString();
        QTest::newRow("nothing bound") << QString() << true << QString();
        QTest::newRow("nothing bound, a GNOME shortcut made") << QString() << true << QStringLiteral("Ctrl+Alt+Space");
    }
    void theHotkeyIsNamedAsTheDesktopBoundIt()
    {
        QFETCH(QString, desktopTrigger);
        QFETCH(bool, unavailable);
        QFETCH(QString, desktopShortcut);
        Rig rig;
        SignedOut signedOut(rig);
        murmela::HotkeyHealthStore store;
        murmela::HotkeyHealthStore::replaceShared(&store);
        auto shortcuts = std::make_shared<murmela::test::FakeDesktopShortcuts>();
        murmela::DesktopShortcutOffer::shared().setShortcuts(shortcuts);
        const auto restore = qScopeGuard([] {
            murmela::DesktopShortcutOffer::shared().setShortcuts(nullptr);
            murmela::HotkeyHealthStore::replaceShared(nullptr);
        });
        rig.config.config().apiBaseURL = QStringLiteral("http://127.0.0.1:1/v1");
        MainWindowState state(rig.config, rig.models, rig.permissions.readings());
        murmela::MainWindowView view(*signedOut.auth, rig.config, rig.models, state, {});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Told after the window was built, as the desktop's answer comes.
        store.setDesktopTrigger(desktopTrigger);
        store.setShortcutsUnavailable(unavailable);
        const QString configured = murmela::effectiveDictationHotkey(rig.config.config()).displayName();
        const QString named = desktopTrigger.isEmpty() ? configured : desktopTrigger;
        QTRY_COMPARE(
            labelNamed(view, QStringLiteral("hotkeyLabel"))->text(), unavailable ? t(u"main.hotkeyUnbound") : named);
        // The offer stands where nothing is bound; made from there, its key is the one named.
        const auto offerButton
            = [&view] { return view.findChild<QPushButton *>(QStringLiteral("desktopShortcutButton")); };
        QCOMPARE(offerButton() && offerButton()->isVisible(), unavailable);
        if (!desktopShortcut.isEmpty()) {
            shortcuts->offeredKey = desktopShortcut;
            offerButton()->click();
            QTRY_COMPARE(labelNamed(view, QStringLiteral("hotkeyLabel"))->text(), desktopShortcut);
            // The offer names the GNOME key; the hint the HUD and the command, and asks nothing.
            const QString hint = labelNamed(view, QStringLiteral("hotkeyHint"))->text();
            QVERIFY2(hint.contains(QLatin1String("Murmela HUD")) && hint.contains(QLatin1String("--toggle-dictation"))
                    && !hint.contains(desktopShortcut) && !hint.contains(QLatin1String("add a")),
                qPrintable(hint));
            QCOMPARE(offerButton()->text(), t(u"shortcuts.gnome.remove"));
            return;
        }
        const QString hint = labelNamed(view, QStringLiteral("hotkeyHint"))->text();
        const QString notes = labelNamed(view, QStringLiteral("notesHotkeysHint"))->text();
        if (unavailable) {
            QVERIFY2(hint.contains(QLatin1String("murmela --toggle-dictation")), qPrintable(hint));
            QVERIFY2(!hint.contains(configured), qPrintable(hint));
            QCOMPARE(notes, t(u"notes.hotkeysUnbound"));
        } else {
            QVERIFY2(hint.contains(QStringLiteral("**hold %1**").arg(named)), qPrintable(hint));
            QVERIFY2(notes.contains(murmela::AppConfig::defaultVoiceNoteHotkey().displayName()), qPrintable(notes));
        }
        QTRY_VERIFY_WITH_TIMEOUT(state.apiStatus().endsWith(t(u"main.offline")), 15000);
    }

    // The service line: host label, then the version, "online" or "offline".
    void serviceLine_data()
    {
        QTest::addColumn<QList<FakeResponse>>("answers");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("baseSuffix");
        QTest::newRow("version") << QList {FakeResponse::json(
            200, QJsonObject {{QStringLiteral("version"), QStringLiteral("1.2.3")}})}
                                 << QStringLiteral(" · v1.2.3") << QStringLiteral("/v1");
        QTest::newRow("empty object, slashes at the end")
            << QList {FakeResponse::json(200, QJsonObject {})} << QStringLiteral(" · ") + t(u"main.ok")
            << QStringLiteral("/v1///");
        QTest::newRow("version not a text")
            << QList {FakeResponse::json(200, QJsonObject {{QStringLiteral("version"), 3}})}
            << QStringLiteral(" · ") + t(u"main.ok") << QStringLiteral("/v1");
        QTest::newRow("reachable, then a failing check")
            << QList {FakeResponse::json(200, QJsonObject {}), FakeResponse::json(503, QJsonObject {})}
            << QStringLiteral(" · ") + t(u"main.offline") << QStringLiteral("/v1");
        QTest::newRow("unreachable") << QList {FakeResponse::json(500, QJsonObject {})}
                                     << QStringLiteral(" · ") + t(u"main.offline") << QStringLiteral("/v1");
    }

    void serviceLine()
    {
        QFETCH(QList<FakeResponse>, answers);
        QFETCH(QString, suffix);
        QFETCH(QString, baseSuffix);
        Rig rig;
        murmela::test::FakeService service;
        QVERIFY(service.start());
        for (const FakeResponse &answer : answers)
            service.addRoute("GET", QStringLiteral("/v1/health"), answer);
        rig.config.config().apiBaseURL = service.baseUrl().toString() + baseSuffix;
        MainWindowState state(rig.config, rig.models, rig.permissions.readings());
        QCOMPARE(state.apiStatus(), QStringLiteral("…"));
        state.resetLocalizedDefaults();
        QCOMPARE(state.apiStatus(), t(u"main.checking"));

        runTask(state.checkAPI());
        // The port tells one service on this computer from another.
        QCOMPARE(state.apiStatus(), QStringLiteral("127.0.0.1:%1").arg(service.port()) + suffix);
        // No doubled slash, whatever the configured base ends with.
        QVERIFY(service.count("GET", QStringLiteral("/v1/health")) >= 1);
        QCOMPARE(service.requests().size(), service.count("GET", QStringLiteral("/v1/health")));
        // A later reset keeps the result.
        state.resetLocalizedDefaults();
        // The port tells one service on this computer from another.
        QCOMPARE(state.apiStatus(), QStringLiteral("127.0.0.1:%1").arg(service.port()) + suffix);
    }

    void hostLabel_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("label");
        QTest::newRow("address") << QStringLiteral("https://api.murmela.app/v1") << QStringLiteral("api.murmela.app");
        QTest::newRow("with its port") << QStringLiteral("http://127.0.0.1:8080/v1")
                                       << QStringLiteral("127.0.0.1:8080");
        QTest::newRow("no address") << QStringLiteral("not an address") << QStringLiteral("not an address");
        QTest::newRow("no host") << QStringLiteral("file:///v1") << QStringLiteral("file:///v1");
    }

    void hostLabel()
    {
        QFETCH(QString, base);
        QFETCH(QString, label);
        QCOMPARE(MainWindowState::hostLabel(base), label);
    }

    // A test's outcome by what arrived: a transcript is shown whatever its words; errors come as
    // error values and are classified.
    void testOutcome_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("shown");
        using Text = std::optional<QString>;
        QTest::newRow("transcript") << false << Text(QStringLiteral("Hello there")) << t(u"main.testDone") << true;
        QTest::newRow("transcript that says unauthorized")
            << false << Text(QStringLiteral("The guard said the visit was unauthorized, session expired."))
            << t(u"main.testDone") << true;
        QTest::newRow("mock service") << false << Text(QStringLiteral("MOCK Transcription ok"))
                                      << QStringLiteral("MOCK") << true;
        QTest::newRow("nothing recognised") << false << Text() << t(u"main.testNoResult") << false;
        QTest::newRow("auth error") << true << Text(QStringLiteral("HTTP 401 Unauthorized"))
                                    << t(u"main.sessionExpired") << false;
        QTest::newRow("auth first, then timeout")
            << true << Text(QStringLiteral("unauthorized after a timeout")) << t(u"main.sessionExpired") << false;
        QTest::newRow("error key in a body")
            << true << Text(QStringLiteral("{\"error\":\"x\"}")) << t(u"main.sessionExpired") << false;
        QTest::newRow("timeout") << true << Text(QStringLiteral("The request Timed Out"))
                                 << t(u"notify.transcriptionTimeout.body") << false;
        QTest::newRow("other error") << true << Text(QStringLiteral("Microphone busy"))
                                     << QStringLiteral("Microphone busy") << false;
        QTest::newRow("empty error") << true << Text(QString()) << t(u"main.testNoResult") << false;
    }

    void testOutcome()
    {
        QFETCH(bool, failed);
        QFETCH(std::optional<QString>, value);
        QFETCH(QString, status);
        QFETCH(bool, shown);
        Rig rig;
        rig.config.config().apiBaseURL = QStringLiteral("https://api.example.org:9443/v1");
        MainWindowState state(rig.config, rig.models, rig.permissions.readings());
        state.testStarted();
        QVERIFY(state.isTestRecording());
        if (failed) {
            state.testFailed(value.value_or(QString()));
        } else {
            state.testStopped();
            state.testFinished(value);
        }
        QVERIFY(!state.isTestRecording());
        QCOMPARE(state.testResult().has_value(), shown);
        if (shown)
            QCOMPARE(*state.testResult(), *value);
        if (status == QLatin1String("MOCK"))
            QCOMPARE(state.testStatus(),
                murmela::AppLanguageStore::fillPlaceholders(
                    t(u"main.testMockBackend"), {QStringLiteral("api.example.org:9443")}));
        else
            QCOMPARE(state.testStatus(), status);
    }

    // Appearing and every check read the grants and the texts again; only a reading or a text
    // that changed lays the dashboard out again.
    void aRefreshAnnouncesOnlyNews()
    {
        Rig rig;
        bool retoggle = false;
        murmela::DashboardPermissions readings = rig.permissions.readings();
        readings.retoggle = [&retoggle] { return retoggle; };
        MainWindowState state(rig.config, rig.models, readings);
        QSignalSpy changed(&state, &MainWindowState::changed);
        state.resetLocalizedDefaults();
        QCOMPARE(changed.size(), 1);
        state.resetLocalizedDefaults();
        state.refreshPermissions();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(rig.permissions.recorded, 1);

        rig.permissions.microphone = true;
        state.refreshPermissions();
        QCOMPARE(changed.size(), 2);
        QVERIFY(state.micOK());
        // A grant to give again shows in the guide, which is there while a grant is missing.
        retoggle = true;
        state.refreshPermissions();
        QCOMPARE(changed.size(), 3);
        QVERIFY(state.needsRetoggle());
        rig.permissions.accessibility = true;
        state.refreshPermissions();
        QCOMPARE(changed.size(), 4);
        QVERIFY(!state.needsRetoggle());
        state.refreshPermissions();
        QCOMPARE(changed.size(), 4);

        state.setTestStatus(QStringLiteral("done"));
        QCOMPARE(changed.size(), 5);
        state.resetLocalizedDefaults();
        QCOMPARE(changed.size(), 6);
        QCOMPARE(state.testStatus(), t(u"main.testDefault"));
    }

    // The window's first frame draws the shell alone; the rows, laid out already, come with the
    // next turn of the event loop, and a window shown again shows them at once.
    void theRowsComeAfterTheFirstFrame()
    {
        Rig rig;
        SignedOut signedOut(rig);
        rig.config.config().apiBaseURL = QStringLiteral("http://127.0.0.1:1/v1");
        MainWindowState state(rig.config, rig.models, rig.permissions.readings());
        murmela::MainWindowView view(*signedOut.auth, rig.config, rig.models, state, {});
        view.resize(600, 720);
        view.show();
        QWidget *content = view.findChild<QScrollArea *>()->widget();
        QVERIFY(!content->isVisible());
        QVERIFY(content->height() > 720);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(content->isVisible());
        QVERIFY(view.findChild<QPushButton *>(QStringLiteral("recordNote"))->isVisible());
        view.hide();
        view.show();
        QVERIFY(content->isVisible());
        // The service checks of appearing end before the rig goes.
        QTRY_VERIFY_WITH_TIMEOUT(state.apiStatus().endsWith(t(u"main.offline")), 15000);
    }

    // A label's height for a width follows its font: a larger one wraps into more or taller lines.
    void aLabelsHeightFollowsItsFont()
    {
        Rig rig;
        SignedOut signedOut(rig);
        MainWindowState state(rig.config, rig.models, rig.permissions.readings());
        murmela::MainWindowView view(*signedOut.auth, rig.config, rig.models, state, {});
        QLabel *status = labelNamed(view, QStringLiteral("statusMessage"));
        QVERIFY(status->wordWrap());
        const int before = status->heightForWidth(120);
        QCOMPARE(status->heightForWidth(120), before);
        QFont larger = status->font();
        larger.setPointSizeF(larger.pointSizeF() * 2);
        status->setFont(larger);
        QVERIFY2(status->heightForWidth(120) > before, qPrintable(QString::number(before)));
    }

    // The dashboard shows the permission readings, the service line and the model state, and
    // follows them.
    void viewFollowsTheState()
    {
        Rig rig;
        {
            SignedOut signedOut(rig);
            murmela::AuthStore &auth = *signedOut.auth;
            murmela::test::FakeService service;
            QVERIFY(service.start());
            service.addRoute("GET", QStringLiteral("/v1/health"),
                FakeResponse::json(200, QJsonObject {{QStringLiteral("version"), QStringLiteral("9.1")}}));
            service.addRoute("GET", QStringLiteral("/v1/auth/me"), FakeResponse::json(401, QJsonObject {}));
            rig.config.config().apiBaseURL = service.baseUrl(QStringLiteral("/v1")).toString();
            rig.config.config().engineMode = murmela::EngineMode::Auto;
            rig.permissions.microphone = true;
            MainWindowState state(rig.config, rig.models, rig.permissions.readings());
            int runtimeRefreshes = 0;
            murmela::MainWindowCallbacks callbacks;
            callbacks.onRefreshRuntime = [&runtimeRefreshes] { ++runtimeRefreshes; };
            callbacks.onOpenAccessibility = [] {};
            murmela::MainWindowView view(auth, rig.config, rig.models, state, callbacks);
            view.resize(600, 720);
            view.show();
            QCOMPARE(runtimeRefreshes, 1);
            QTRY_COMPARE(labelNamed(view, QStringLiteral("apiStatus"))->text(),
                QStringLiteral("127.0.0.1:%1 · v9.1").arg(service.port()));
            QCOMPARE(labelNamed(view, QStringLiteral("statusMessage"))->text(), t(u"main.axOnly"));
            QVERIFY(view.findChild<QWidget *>(QStringLiteral("accessibilityGuide")));
            // Symbols are drawn as icons, not as characters a desktop's fonts may lack.
            const QLabel *statusSymbol = labelNamed(view, QStringLiteral("statusSymbol"));
            QVERIFY(statusSymbol->text().isEmpty());
            QVERIFY(!statusSymbol->pixmap().isNull());
            for (const QLabel *shown : view.findChildren<QLabel *>()) {
                for (const QChar c : shown->text())
                    QVERIFY2(c.category() != QChar::Symbol_Other, qPrintable(shown->text()));
            }
            QCOMPARE(labelNamed(view, QStringLiteral("modelStatus"))->text(), t(u"offline.notDownloaded"));
            QCOMPARE(labelNamed(view, QStringLiteral("testHint"))->text().endsWith(t(u"main.testOfflineHint")), true);
            QVERIFY(rig.permissions.recorded >= 1);
            // Voice notes are not wired here: their button cannot be pressed.
            QVERIFY(!view.findChild<QPushButton *>(QStringLiteral("recordNote"))->isEnabled());

            rig.permissions.accessibility = true;
            state.refreshPermissions();
            QTRY_COMPARE(labelNamed(view, QStringLiteral("statusMessage"))->text(), t(u"main.ready"));
            QVERIFY(!view.findChild<QWidget *>(QStringLiteral("accessibilityGuide")));

            runTask(rig.models.downloadOfflineModel());
            QTRY_COMPARE(labelNamed(view, QStringLiteral("modelStatus"))->text(), t(u"offline.ready"));

            rig.config.config().engineMode = murmela::EngineMode::Cloud;
            view.rebuildNow();
            QVERIFY(!labelNamed(view, QStringLiteral("modelStatus")));
            QVERIFY(labelNamed(view, QStringLiteral("testHint"))->text().endsWith(t(u"main.testSignInRequired")));
        }
    }

    // A change replaces only the rows it touches; a rebuild with nothing changed keeps every row
    // on screen, and one that adds a row builds the content anew.
    void aRebuildReplacesOnlyTheRowsThatChanged()
    {
        Rig rig;
        SignedOut signedOut(rig);
        rig.permissions.microphone = true;
        MainWindowState state(rig.config, rig.models, rig.permissions.readings());
        murmela::MainWindowCallbacks callbacks;
        callbacks.onRecordNoteStart = [] {};
        callbacks.onOpenAccessibility = [] {};
        murmela::MainWindowView view(*signedOut.auth, rig.config, rig.models, state, callbacks);
        view.resize(600, 720);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto rows = [&view] {
            QList<QWidget *> widgets;
            QLayout *column = view.findChild<QScrollArea *>()->widget()->layout();
            for (int i = 0; i < column->count(); ++i) {
                if (QWidget *row = column->itemAt(i)->widget())
                    widgets.append(row);
            }
            return widgets;
        };
        QPushButton *record = view.findChild<QPushButton *>(QStringLiteral("recordNote"));
        const QList<QWidget *> before = rows();
        QWidget *guide = view.findChild<QWidget *>(QStringLiteral("accessibilityGuide"));
        QVERIFY(before.contains(guide));
        view.rebuildNow();
        QCOMPARE(rows(), before);
        QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("recordNote")), record);

        state.setNoteRecording(true);
        view.rebuildNow();
        const QList<QWidget *> after = rows();
        QCOMPARE(after.size(), before.size());
        int replaced = 0;
        for (int i = 0; i < after.size(); ++i)
            replaced += after.at(i) != before.at(i) ? 1 : 0;
        QCOMPARE(replaced, 1);
        record = view.findChild<QPushButton *>(QStringLiteral("recordNote"));
        QCOMPARE(record->text(), t(u"notes.recordStop"));
        QTRY_VERIFY(record->isVisible());

        // The accessibility guide goes: one row fewer, and the rows that did not change stay.
        rig.permissions.accessibility = true;
        state.refreshPermissions();
        view.rebuildNow();
        QVERIFY(!view.findChild<QWidget *>(QStringLiteral("accessibilityGuide")));
        const QList<QWidget *> withoutGuide = rows();
        QCOMPARE(withoutGuide.size(), before.size() - 1);
        QVERIFY(withoutGuide.contains(record->parentWidget()));
        QCOMPARE(withoutGuide.last(), before.last());
        // And it comes back in its place.
        rig.permissions.accessibility = false;
        state.refreshPermissions();
        view.rebuildNow();
        QCOMPARE(rows().size(), before.size());
        QCOMPARE(
            rows().indexOf(view.findChild<QWidget *>(QStringLiteral("accessibilityGuide"))), before.indexOf(guide));
        rig.permissions.accessibility = true;
        state.refreshPermissions();
        view.rebuildNow();
        QCOMPARE(labelNamed(view, QStringLiteral("statusMessage"))->text(), t(u"main.ready"));
    }

    // The voice-note button flips with each press; a saved note turns it back without a stop.
    // Copy puts exactly the transcript on the clipboard. A refresh checks the service, then updates.
    void buttonsAndNotifications()
    {
        Rig rig;
        {
            SignedOut signedOut(rig);
            murmela::AuthStore &auth = *signedOut.auth;
            rig.config.config().apiBaseURL = QStringLiteral("http://127.0.0.1:1/v1");
            MainWindowState state(rig.config, rig.models, rig.permissions.readings());
            QStringList calls;
            murmela::MainWindowCallbacks callbacks;
            callbacks.onRecordNoteStart = [&calls] { calls.append(QStringLiteral("start")); };
            callbacks.onRecordNoteStop = [&calls] { calls.append(QStringLiteral("stop")); };
            callbacks.onCheckForUpdates
                = [&calls, &state] { calls.append(QStringLiteral("updates ") + state.apiStatus()); };
            murmela::MainWindowView view(auth, rig.config, rig.models, state, callbacks);
            const auto record = [&view] { return view.findChild<QPushButton *>(QStringLiteral("recordNote")); };

            record()->click();
            QTRY_COMPARE(record()->text(), t(u"notes.recordStop"));
            record()->click();
            QTRY_COMPARE(record()->text(), t(u"notes.recordStart"));
            record()->click();
            QTRY_COMPARE(record()->text(), t(u"notes.recordStop"));
            murmela::NotificationCenter::shared().post(QStringLiteral("murmela.notesDidChange"));
            QTRY_COMPARE(record()->text(), t(u"notes.recordStart"));
            QCOMPARE(calls, (QStringList {QStringLiteral("start"), QStringLiteral("stop"), QStringLiteral("start")}));

            state.testFinished(QStringLiteral("exactly this"));
            QTRY_VERIFY(view.findChild<QPushButton *>(QStringLiteral("copyResult")));
            view.findChild<QPushButton *>(QStringLiteral("copyResult"))->click();
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("exactly this"));
            QCOMPARE(state.testStatus(), t(u"main.copied"));

            calls.clear();
            murmela::NotificationCenter::shared().post(QStringLiteral("murmela.mainWindow.refresh"));
            QTRY_COMPARE_WITH_TIMEOUT(
                calls, QStringList {QStringLiteral("updates 127.0.0.1:1 · ") + t(u"main.offline")}, 15000);
        }
    }
};

MURMELA_TEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
