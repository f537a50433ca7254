#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/linux/QtPasteboard.h"
#include "platform/linux/WaylandClipboard.h"
#include "support/TestMain.h"

using namespace murmela;

// The clipboard of a Wayland session reaches native Wayland applications through wl-copy, here
// a stand-in that writes down what it was asked (its arguments, then what came on its input).
class TestWaylandClipboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_bin.isValid());
        m_record = m_bin.filePath(QStringLiteral("asked"));
        QFile script(m_bin.filePath(QStringLiteral("wl-copy")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" > \"$WL_COPY_RECORD\"\ncat >> \"$WL_COPY_RECORD\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + m_path);
        qputenv("WL_COPY_RECORD", QFile::encodeName(m_record));
        qputenv("WAYLAND_DISPLAY", "wayland-test");
        // Not GNOME's session, whose compositor shares XWayland's clipboard (a row of its own).
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    void cleanupTestCase()
    {
        qputenv("PATH", m_path);
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("WL_COPY_RECORD");
    }

    void textGoesToTheWaylandClipboardToo_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("asked");
        QTest::newRow("set text") << QStringLiteral("text")
                                  << QByteArray("--type text/plain;charset=utf-8\nDear Ann, 😀");
        QTest::newRow("restore text") << QStringLiteral("restore")
                                      << QByteArray("--type text/plain;charset=utf-8\nold");
        QTest::newRow("restore nothing") << QStringLiteral("clear") << QByteArray("--clear\n");
    }
    void textGoesToTheWaylandClipboardToo()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, asked);
        QFile::remove(m_record);
        QtPasteboard pasteboard;
        if (action == u"text")
            pasteboard.setText(QStringLiteral("Dear Ann, 😀"));
        else if (action == u"restore")
            pasteboard.setContents({{{QStringLiteral("text/plain"), QByteArray("old")}}});
        else
            pasteboard.setContents({});
        QFile record(m_record);
        QVERIFY(record.open(QIODevice::ReadOnly));
        // The words on standard input, never on the command line.
        QCOMPARE(record.readAll(), asked);
        if (action == u"text")
            QCOMPARE(pasteboard.text(), QStringLiteral("Dear Ann, 😀"));
    }

    // On GNOME the compositor takes what an X client puts on the clipboard for its own: nothing is
    // written apart (wl-copy's window would take the focus), and the text reaches Wayland
    // applications all the same.
    void gnomeSharesXwaylandsClipboard()
    {
        QFile::remove(m_record);
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        const auto restore = qScopeGuard([] { qunsetenv("XDG_CURRENT_DESKTOP"); });
        QtPasteboard pasteboard;
        pasteboard.setText(QStringLiteral("Dear Ann"));
        QCOMPARE(pasteboard.text(), QStringLiteral("Dear Ann"));
        QVERIFY(!QFile::exists(m_record));
        QVERIFY(WaylandClipboard::reachesWaylandApplications());
        QVERIFY(!WaylandClipboard::available());
    }

private:
    QTemporaryDir m_bin;
    QString m_record;
    QByteArray m_path;
};

MURMELA_TEST_MAIN(TestWaylandClipboard)
#include "tst_waylandclipboard.moc"
