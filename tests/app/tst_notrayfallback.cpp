#include <QtTest>

#include "app/AppDelegate.h"
#include "support/DBusSession.h"
#include "LaunchSteps.h"
#include "support/TempHome.h"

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
};

int main(int argc, char *argv[])
{
    murmela::test::DBusSession bus;
    QApplication application(argc, argv);
    TestNoTrayFallback test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notrayfallback.moc"
