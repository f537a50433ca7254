#include <QtTest>

#include "app/AppDelegate.h"
#include "base/UserDefaults.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/ModelManager.h"
#include "support/DBusSession.h"
#include "LaunchSteps.h"
#include "support/FakeSpeechBackend.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"

using murmela::AppDelegate;
using murmela::WindowSlot;

class TestNoTrayFallback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mainWindowOpensAndClosingItDoesNotQuit()
    {
        // A private bus with no panel on it, and Xvfb has no tray of its own.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        murmela::test::TempHome home;
        AppDelegate delegate({});
        const QStringList keep {
            QStringLiteral("activation policy"), QStringLiteral("status item"), QStringLiteral("status item checks")};
        QVERIFY(murmela::test::launchOnly(delegate, keep));
        QWidget *main = delegate.windows().window(WindowSlot::Main);
        QVERIFY(main);
        QTRY_VERIFY(main->isVisible());

        QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
        main->close();
        QTRY_VERIFY(!main->isVisible());
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());
        QCoreApplication::processEvents();
        QCOMPARE(quitting.count(), 0);
        QCOMPARE(delegate.windows().window(WindowSlot::Main), main);
    }

    // After onboarding, where no tray is, a start shows the dashboard, not the Mind page that
    // only says it comes later.
    void theStartAfterOnboardingShowsTheDashboard()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        murmela::test::TempHome home;
        murmela::UserDefaults::shared().setValue(QStringLiteral("murmela.onboarding.completed"), true);
        AppDelegate delegate({});
        delegate.configStore().config().engineMode = murmela::EngineMode::Cloud;
        QVERIFY(murmela::test::launchOnly(delegate,
            {QStringLiteral("shared delegate"), QStringLiteral("activation policy"), QStringLiteral("first window")}));
        // The first window is built at the event loop's first turn.
        QTRY_VERIFY(delegate.windows().window(WindowSlot::Main));
        QWidget *main = delegate.windows().window(WindowSlot::Main);
        QTRY_VERIFY(main->isVisible());
        QVERIFY(!delegate.windows().window(WindowSlot::Mind));
        main->close();
    }

    // The first window is made on the event loop's first turn and shown on a later one: a call
    // queued while it is made, as a hotkey press reaches the main thread, is served before the
    // window's layout, drawing and show.
    void aCallQueuedWhileTheFirstWindowIsMadeIsServedBeforeItShows()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        murmela::test::TempHome home;
        murmela::UserDefaults::shared().setValue(QStringLiteral("murmela.onboarding.completed"), true);
        AppDelegate delegate({});
        std::optional<bool> shownWhenServed;
        connect(&delegate.windows(), &murmela::WindowSlots::windowCreated, this, [&](WindowSlot slot) {
            QMetaObject::invokeMethod(
                this,
                [&delegate, &shownWhenServed, slot] { shownWhenServed = delegate.windows().window(slot)->isVisible(); },
                Qt::QueuedConnection);
        });
        QVERIFY(murmela::test::launchOnly(delegate,
            {QStringLiteral("shared delegate"), QStringLiteral("activation policy"), QStringLiteral("first window")}));
        QTRY_VERIFY(
            delegate.windows().window(WindowSlot::Main) && delegate.windows().window(WindowSlot::Main)->isVisible());
        QCOMPARE(shownWhenServed, std::optional<bool>(false));
        delegate.windows().window(WindowSlot::Main)->close();
    }

    // The dashboard opens before the dictation service exists; the model it loads is the one the
    // dictation then transcribes with.
    void theDashboardLoadsTheEngineThatDictates()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        murmela::test::TempHome home;
        murmela::AppServices services;
        std::shared_ptr<murmela::test::FakeSpeechBackend> backend
            = std::make_shared<murmela::test::FakeSpeechBackend>();
        services.makeSpeechBackend = [backend] { return backend; };
        AppDelegate delegate(std::move(services));
        const QStringList keep {QStringLiteral("shared delegate"), QStringLiteral("activation policy"),
            QStringLiteral("status item"), QStringLiteral("status item checks"),
            QStringLiteral("dictation coordinator")};
        QVERIFY(murmela::test::launchOnly(delegate, keep));
        QTRY_VERIFY(
            delegate.windows().window(WindowSlot::Main) && delegate.windows().window(WindowSlot::Main)->isVisible());

        murmela::test::runTask(murmela::ModelManager::shared().downloadOfflineModel());
        QVERIFY(murmela::ModelManager::shared().state().isReady());
        QCOMPARE(backend->loadCount(), 1);
        QVERIFY(murmela::LocalEngine::shared().state().isReady());
    }
};

int main(int argc, char *argv[])
{
    murmela::test::DBusSession bus;
    QApplication application(argc, argv);
    TestNoTrayFallback test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notrayfallback.moc"
