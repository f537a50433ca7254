/*
 * Runs a helper program as an X11 client inside a GNOME session, waits for its one-line report,
 * then compares the text a Wayland reader gets with the text passed to the helper. The helper has
 * to outlive that comparison, so its input is closed last.
 */
#include <QtTest>

#include "support/GnomeDesktop.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::test::GnomeDesktop;

// On GNOME 43's headless shell (no data-control protocol), what the application puts on the
// clipboard from its XWayland window is read by a native Wayland application.
class TestGnomeWaylandClipboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aNativeWaylandApplicationReadsTheText()
    {
        murmela::test::TempHome home;
        GnomeDesktop gnome;
        QVERIFY2(gnome.errorString().isEmpty(), qPrintable(gnome.errorString()));
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QMap<QString, QString> desktop = gnome.environment();
        for (auto it = desktop.cbegin(); it != desktop.cend(); ++it)
            environment.insert(it.key(), it.value());
        // Inserted after the desktop's variables, so it replaces any platform they set.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        writer.setProcessEnvironment(environment);
        // Standard output is compared exactly below; merged diagnostics would break that.
        writer.setProcessChannelMode(QProcess::SeparateChannels);
        const QString text = QStringLiteral("Dear Ann, the draft is ready 😀");
        writer.start(QStringLiteral(MURMELA_CLIPBOARD_WRITER), {text});
        QVERIFY(writer.waitForStarted());
        // An early exit also ends the wait; the empty line then fails the next comparison.
        QTRY_VERIFY2_WITH_TIMEOUT(writer.canReadLine() || writer.state() == QProcess::NotRunning,
            qPrintable(QString::fromUtf8(writer.readAllStandardError())), 30000);
        QCOMPARE(writer.readLine().trimmed(), QByteArray("reaches=1"));
        const QByteArray said = writer.readAllStandardError();
        QVERIFY2(!said.contains("Wayland clipboard: not written"), said.constData());

        QCOMPARE(gnome.waylandClipboard(), text);
        // An X11 selection is served by its owner, so the writer may end only now.
        writer.closeWriteChannel();
        QVERIFY(writer.waitForFinished(10000));
    }
};

MURMELA_TEST_MAIN(TestGnomeWaylandClipboard)
#include "tst_gnomewaylandclipboard.moc"
