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
#include "dictation/insertion/ClipboardMonitor.h"
#include "platform/FrontmostApplication.h"
#include "support/DesktopSession.h"

using namespace murmela;
using test::ClipboardFixture;

namespace {

constexpr char kCopierVariable[] = "MURMELA_TEST_CLIPBOARD_COPIER";

// The second process: owns the clipboard with what each line of its input asks for
// ("copy TEXT", or "secret TEXT" with the password-manager hint) and answers "ok".
int runCopier(int argc, char **argv)
{
    QApplication app(argc, argv);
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
        data->setText(line.mid(line.indexOf(u' ') + 1).replace(QLatin1String("\\n"), QLatin1String("\n")));
        if (line.startsWith(QLatin1String("secret ")))
            data->setData(ClipboardHistoryMonitor::kPasswordHintFormat, "secret");
        QGuiApplication::clipboard()->setMimeData(data);
        out << "ok\n";
        out.flush();
    });
    return app.exec();
}

class FakeFrontmost final : public FrontmostApplication
{
public:
    std::optional<SourceApplication> front;
    std::optional<SourceApplication> current() override { return front; }
};

} // namespace

// Copies of another process on a display of the test's own, through the real clipboard.
class TestClipboardMonitor : public QObject
{
    Q_OBJECT

private:
    QProcess m_copier;
    ClipboardMonitor m_flag;
    std::unique_ptr<QtPasteboard> m_pasteboard;
    std::unique_ptr<ClipboardFixture> m_store;
    FakeFrontmost m_frontmost;
    AppConfig m_config;
    std::unique_ptr<ClipboardHistoryMonitor> m_monitor;

    // The copier takes the clipboard; returns once this process has seen the change.
    bool copy(const QString &line)
    {
        const qint64 before = m_pasteboard->changeCount();
        m_copier.write((line + u'\n').toUtf8());
        if (!m_copier.waitForReadyRead(5000) || m_copier.readLine().trimmed() != "ok")
            return false;
        return QTest::qWaitFor([&] { return m_pasteboard->changeCount() > before; }, 5000);
    }
    // One tick, and the capture it may have started.
    void tick()
    {
        QSignalSpy captured(m_monitor.get(), &ClipboardHistoryMonitor::captured);
        m_monitor->poll();
        captured.wait(300);
    }
    QStringList texts()
    {
        QStringList result;
        for (const ClipboardEntry &entry : m_store->db->recent(50))
            result.prepend(entry.text);
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_copier.setProgram(QCoreApplication::applicationFilePath());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kCopierVariable), QStringLiteral("1"));
        m_copier.setProcessEnvironment(env);
        m_copier.start();
        QVERIFY(m_copier.waitForStarted());
    }
    void cleanupTestCase()
    {
        m_copier.closeWriteChannel();
        m_copier.waitForFinished(5000);
    }
    void init()
    {
        m_pasteboard = std::make_unique<QtPasteboard>(m_flag);
        m_store = std::make_unique<ClipboardFixture>();
        m_frontmost.front = SourceApplication {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")};
        m_config = AppConfig();
        m_monitor = std::make_unique<ClipboardHistoryMonitor>(*m_pasteboard, &m_frontmost, *m_store->db);
        m_monitor->setConfigProvider([this] { return m_config; });
    }
    void cleanup()
    {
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
        // The timer's own tick takes this one.
        QTRY_COMPARE_WITH_TIMEOUT(posted, 2, 3000);
        QCOMPARE(texts(), QStringList({u" first copy "_qs, u"second"_qs}));
        const ClipboardEntry newest = m_store->db->recent(1).first();
        QCOMPARE(newest.sourceAppBundle, std::optional<QString>(u"org.gnome.TextEditor"_qs));
        QCOMPARE(newest.sourceAppName, std::optional<QString>(u"Text Editor"_qs));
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
        m_frontmost.front = SourceApplication {appClass, appClass};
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
