#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QTextStream>
#include <QWidget>
#include <QtTest>

#include "ClipboardTestSupport.h"
#include "base/NotificationCenter.h"
#include "clipboard/ClipboardHistoryMonitor.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/WriteFailureReason.h"
#include "platform/UserNotificationCenter.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/X11Display.h"
#include "support/DesktopSession.h"

// X headers last: their macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <unistd.h>

using namespace murmela;
using test::ClipboardFixture;

namespace {

class NoticeCenter final : public UserNotificationCenter
{
public:
    QList<UserNotificationRequest> requests;
    void add(const UserNotificationRequest &request) override { requests.append(request); }
};

constexpr char kCopierVariable[] = "MURMELA_TEST_CLIPBOARD_COPIER";

// The second process: owns the clipboard with what each line of its input asks for
// ("copy TEXT", "secret TEXT" with the password-manager hint, or "files PATH": a file's address
// alone, as a file manager copies it) and answers "ok". Its windows'
// WM_CLASS is the class the variable names.
int runCopier(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(qEnvironmentVariable(kCopierVariable));
    // A selection owner's claim carries the time of its last event: a fresh one comes back from a
    // property change of its own window, as a user's keypress would bring one.
    QWidget window;
    window.winId();
    QTextStream in(stdin);
    QTextStream out(stdout);
    QObject::connect(new QSocketNotifier(0, QSocketNotifier::Read, &app), &QSocketNotifier::activated, &app, [&] {
        const QString line = in.readLine();
        if (line.isNull()) {
            app.quit();
            return;
        }
        window.setWindowTitle(QString::number(QDateTime::currentMSecsSinceEpoch()));
        QEventLoop settle;
        QTimer::singleShot(100, &settle, &QEventLoop::quit);
        settle.exec();
        auto *data = new QMimeData;
        const QString payload = line.mid(line.indexOf(u' ') + 1).replace(QLatin1String("\\n"), QLatin1String("\n"));
        if (line.startsWith(QLatin1String("files ")))
            data->setUrls({QUrl::fromLocalFile(payload)});
        else
            data->setText(payload);
        if (line.startsWith(QLatin1String("secret ")))
            data->setData(ClipboardHistoryMonitor::kPasswordHintFormat, "secret");
        QGuiApplication::clipboard()->setMimeData(data);
        out << "ok\n";
        out.flush();
    });
    return app.exec();
}

} // namespace

// Copies of another process on a display of the test's own, through the real clipboard.
class TestClipboardMonitor : public QObject
{
    Q_OBJECT

private:
    QProcess m_copier;
    QString m_copierClass;
    std::unique_ptr<QtPasteboard> m_pasteboard;
    std::unique_ptr<ClipboardFixture> m_store;
    AppConfig m_config;
    std::unique_ptr<ClipboardHistoryMonitor> m_monitor;

    // The copier of windows of `appClass`, started afresh when it is another one.
    bool useCopier(const QString &appClass)
    {
        if (m_copierClass == appClass && m_copier.state() == QProcess::Running)
            return true;
        stopCopier();
        m_copierClass = appClass;
        m_copier.setProgram(QCoreApplication::applicationFilePath());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kCopierVariable), appClass);
        m_copier.setProcessEnvironment(env);
        m_copier.start();
        return m_copier.waitForStarted();
    }
    void stopCopier()
    {
        if (m_copier.state() == QProcess::NotRunning)
            return;
        m_copier.closeWriteChannel();
        m_copier.waitForFinished(5000);
    }
    // The copier takes the clipboard; returns once this process has seen the change.
    bool copy(const QString &line)
    {
        const qint64 before = m_pasteboard->changeCount();
        m_copier.write((line + u'\n').toUtf8());
        if (!m_copier.waitForReadyRead(5000) || m_copier.readLine().trimmed() != "ok")
            return false;
        return QTest::qWaitFor([&] { return m_pasteboard->changeCount() > before; }, 5000);
    }
    // One tick, and the capture it may have started, stored or refused.
    void tick()
    {
        m_monitor->poll();
        QVERIFY(QTest::qWaitFor([&] { return m_monitor->capturesInFlight() == 0; }));
    }
    // Oldest first; copy times have whole seconds, so the order of insertion decides a tie.
    QStringList texts()
    {
        return m_store->raw.column(
            QStringLiteral("SELECT text FROM clipboard_entries WHERE is_sensitive = 0 ORDER BY copied_at, rowid"));
    }

private Q_SLOTS:
    void cleanupTestCase() { stopCopier(); }
    void init()
    {
        QVERIFY(useCopier(QStringLiteral("Copier")));
        m_pasteboard = std::make_unique<QtPasteboard>();
        m_store = std::make_unique<ClipboardFixture>();
        m_config = AppConfig();
        m_monitor = std::make_unique<ClipboardHistoryMonitor>(*m_pasteboard, *m_store->db);
        m_monitor->setConfigProvider([this] { return m_config; });
    }
    void cleanup()
    {
        qunsetenv("MURMELA_WRITE_FAILS");
        MurmelaNotifier::setCenter(nullptr);
        m_monitor.reset();
        m_store.reset();
        m_pasteboard.reset();
    }

    // What was there at start stays out; each later copy is one entry, with its source and its blanks.
    void oneEntryPerCopy()
    {
        QVERIFY(copy(QStringLiteral("copy before start")));
        m_monitor->start();
        m_monitor->start();
        tick();
        QVERIFY(texts().isEmpty());

        int posted = 0;
        QObject context;
        NotificationCenter::shared().observe(u"murmela.clipboardDidChange"_qs, &context, [&](auto &) { ++posted; });
        QVERIFY(copy(QStringLiteral("copy  first copy ")));
        tick();
        QVERIFY(copy(QStringLiteral("copy \\n \\n")));
        tick();
        QVERIFY(copy(QStringLiteral("copy second")));
        // The change's own notice takes this one.
        QTRY_COMPARE_WITH_TIMEOUT(posted, 2, 3000);
        QCOMPARE(texts(), QStringList({u" first copy "_qs, u"second"_qs}));
        // The copy is the owner's, whichever window has the focus.
        const ClipboardEntry newest = m_store->db->recent(1).first();
        QCOMPARE(newest.sourceAppBundle, std::optional<QString>(u"Copier"_qs));
        QCOMPARE(newest.sourceAppName, std::optional<QString>(u"Copier"_qs));
    }

    // A copy the disk refuses is not in the history, and the user hears so once, until a copy is
    // stored again; what the history held stays.
    void aCopyTheDiskRefusesIsToldOnce()
    {
        const auto center = std::make_shared<NoticeCenter>();
        MurmelaNotifier::setCenter(center);
        m_monitor->start();
        QVERIFY(copy(QStringLiteral("copy apples and pears")));
        tick();
        qputenv("MURMELA_WRITE_FAILS", QFileInfo(m_store->db->databasePath()).fileName().toUtf8());
        QVERIFY(copy(QStringLiteral("copy bicycle wheel")));
        tick();
        QVERIFY(copy(QStringLiteral("copy crimson sunset")));
        tick();
        QCOMPARE(center->requests.size(), 1);
        QCOMPARE(center->requests.first().title, AppLanguageStore::shared().t(u"notify.clipboardNotSaved.title"));
        QVERIFY2(center->requests.first().body.contains(WriteFailureReason::ofErrno(ENOSPC)),
            qPrintable(center->requests.first().body));
        qunsetenv("MURMELA_WRITE_FAILS");
        QVERIFY(copy(QStringLiteral("copy deep ocean blue")));
        tick();
        QCOMPARE(texts(), QStringList({u"apples and pears"_qs, u"deep ocean blue"_qs}));
        qputenv("MURMELA_WRITE_FAILS", QFileInfo(m_store->db->databasePath()).fileName().toUtf8());
        QVERIFY(copy(QStringLiteral("copy elephant march")));
        tick();
        qunsetenv("MURMELA_WRITE_FAILS");
        QCOMPARE(center->requests.size(), 2);
        MurmelaNotifier::setCenter(nullptr);
    }

    // Copies in quick succession are each taken: every change the X server reports, not the
    // last one of an interval.
    void copiesInQuickSuccessionAreEachKept()
    {
        m_monitor->start();
        int posted = 0;
        QObject context;
        NotificationCenter::shared().observe(u"murmela.clipboardDidChange"_qs, &context, [&](auto &) { ++posted; });
        QVERIFY(copy(QStringLiteral("copy one of three")));
        QVERIFY(copy(QStringLiteral("copy two of three")));
        QVERIFY(copy(QStringLiteral("copy three of three")));
        QTRY_COMPARE_WITH_TIMEOUT(posted, 3, 5000);
        QCOMPARE(texts(), QStringList({u"one of three"_qs, u"two of three"_qs, u"three of three"_qs}));
    }

    // A copy of files offers their addresses (text/uri-list), and Qt's owner serves them as text
    // too: not plain text, not recorded. The plain copy after it is the sign that the monitor has
    // looked past it.
    void aCopyOfFilesIsNotRecorded()
    {
        m_monitor->start();
        QVERIFY(copy(QStringLiteral("files /tmp/holiday-photos.tar")));
        QVERIFY(copy(QStringLiteral("copy after the files")));
        QTRY_COMPARE_WITH_TIMEOUT(texts(), QStringList {u"after the files"_qs}, 5000);
    }

    void whatIsACopyOfFiles_data()
    {
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("files");
        const QString list = u"text/uri-list"_qs;
        const QString plain = u"text/plain"_qs;
        QTest::newRow("addresses alone") << QStringList {list} << u"file:///tmp/a\nfile:///tmp/b"_qs << true;
        QTest::newRow("addresses as text") << QStringList {list, plain} << u"file:///tmp/a\r\n"_qs << true;
        QTest::newRow("a web link") << QStringList {list, plain} << u"https://example.org/"_qs << false;
        QTest::newRow("plain text") << QStringList {plain} << u"file:///tmp/a"_qs << false;
    }
    void whatIsACopyOfFiles()
    {
        QFETCH(QStringList, formats);
        QFETCH(QString, text);
        QFETCH(bool, files);
        QCOMPARE(ClipboardHistoryMonitor::isCopyOfFiles(formats, text), files);
    }

    // The owner is read from the window that owns the selection: its WM_CLASS, else its
    // process; a window that tells neither (xclip's) has no source application.
    void theOwnerComesFromTheSelectionOwnersWindow_data()
    {
        QTest::addColumn<QString>("wmClass");
        QTest::addColumn<bool>("withPid");
        QTest::addColumn<QString>("expected");
        QTest::newRow("class") << u"Kate"_qs << true << u"Kate"_qs;
        QTest::newRow("process only") << QString() << true << u"process"_qs;
        QTest::newRow("neither") << QString() << false << QString();
    }
    void theOwnerComesFromTheSelectionOwnersWindow()
    {
        QFETCH(QString, wmClass);
        QFETCH(bool, withPid);
        QFETCH(QString, expected);
        X11Display::Pointer display(X11Display::open());
        QVERIFY(display);
        Display *x = display.get();
        const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 4, 4, 0, 0, 0);
        if (!wmClass.isEmpty()) {
            QByteArray name = wmClass.toLower().toLatin1();
            QByteArray klass = wmClass.toLatin1();
            XClassHint hint {name.data(), klass.data()};
            XSetClassHint(x, window, &hint);
        }
        if (withPid) {
            const long pid = long(getpid());
            XChangeProperty(x, window, XInternAtom(x, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                reinterpret_cast<const unsigned char *>(&pid), 1);
        }
        XSetSelectionOwner(x, XInternAtom(x, "CLIPBOARD", False), window, CurrentTime);
        XSync(x, False);
        const std::optional<SourceApplication> owner = m_pasteboard->owner();
        XDestroyWindow(x, window);
        XSync(x, False);
        if (expected.isEmpty()) {
            QVERIFY(!owner);
            return;
        }
        QVERIFY(owner);
        QFile comm(u"/proc/self/comm"_qs);
        QVERIFY(comm.open(QIODevice::ReadOnly));
        const QString process = QString::fromLocal8Bit(comm.readAll()).trimmed();
        QCOMPARE(owner->bundle, std::optional<QString>(expected == u"process"_qs ? process : expected));
    }

    // Our own writes are known by their change: the user's copy after one in the same tick is taken.
    void ownWritesAreSkipped()
    {
        m_monitor->start();
        m_pasteboard->setText(QStringLiteral("ours"));
        tick();
        QVERIFY(texts().isEmpty());
        QCOMPARE(m_monitor->lastChangeCount(), m_pasteboard->changeCount());

        m_pasteboard->setText(QStringLiteral("ours again"));
        QVERIFY(copy(QStringLiteral("copy theirs")));
        tick();
        QCOMPARE(texts(), QStringList {u"theirs"_qs});
    }

    // Capture off and private mode leave the change where it was; the first tick after takes the
    // clipboard as it is then, and an own write made meanwhile eats nothing.
    void suspendedCaptureKeepsTheChangeCount_data()
    {
        QTest::addColumn<bool>("privateMode");
        QTest::newRow("capture off") << false;
        QTest::newRow("private mode") << true;
    }
    void suspendedCaptureKeepsTheChangeCount()
    {
        QFETCH(bool, privateMode);
        m_monitor->start();
        const qint64 start = m_monitor->lastChangeCount();
        m_config.privacyMode = privateMode ? PrivacyMode::Private : PrivacyMode::Standard;
        m_config.clipboardEnabled = privateMode;
        m_pasteboard->setText(QStringLiteral("ours while off"));
        QVERIFY(copy(QStringLiteral("copy lost while off")));
        QVERIFY(copy(QStringLiteral("copy kept from while off")));
        tick();
        QCOMPARE(m_monitor->lastChangeCount(), start);
        QVERIFY(texts().isEmpty());

        m_config = AppConfig();
        tick();
        QCOMPARE(texts(), QStringList {u"kept from while off"_qs});
    }

    // A password manager's copy is not kept: by the clipboard's hint or by the application.
    void passwordManagerCopiesAreNotKept_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("appClass");
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<bool>("kept");
        QTest::newRow("hint") << "secret hunter2"
                              << "org.gnome.TextEditor" << true << false;
        QTest::newRow("hint, exclusion off") << "secret hunter2"
                                             << "org.gnome.TextEditor" << false << false;
        QTest::newRow("KeePassXC") << "copy hunter2"
                                   << "KeePassXC" << true << false;
        QTest::newRow("Bitwarden") << "copy hunter2"
                                   << "Bitwarden" << true << false;
        QTest::newRow("ordinary") << "copy hunter2"
                                  << "org.gnome.TextEditor" << true << true;
    }
    void passwordManagerCopiesAreNotKept()
    {
        QFETCH(QString, line);
        QFETCH(QString, appClass);
        QFETCH(bool, exclude);
        QFETCH(bool, kept);
        m_config.clipboardExcludePasswordManagers = exclude;
        QVERIFY(useCopier(appClass));
        m_monitor->start();
        int posted = 0;
        QObject context;
        NotificationCenter::shared().observe(u"murmela.clipboardDidChange"_qs, &context, [&](auto &) { ++posted; });
        QVERIFY(copy(line));
        tick();
        QCOMPARE(texts(), kept ? QStringList {u"hunter2"_qs} : QStringList());
        QCOMPARE(posted, kept ? 1 : 0);
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kCopierVariable))
        return runCopier(argc, argv);
    // A bare display: no window manager, the frontmost application is the test's own.
    murmela::test::DesktopSession desktop(murmela::test::DesktopSession::Parts::displayOnly);
    if (!desktop.isValid()) {
        qCritical("FAIL: the test desktop did not start: %s", qPrintable(desktop.errorString()));
        return 1;
    }
    QApplication app(argc, argv);
    TestClipboardMonitor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clipboardmonitor.moc"
