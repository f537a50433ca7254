#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>

#include <QtTest>

#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include "base/NotificationCenter.h"
#include "base/MurmelaLog.h"
#include "foundation/SingleInstance.h"
#include "support/TempHome.h"

using murmela::SingleInstance;

namespace {

constexpr int kChildContinues = 11;
constexpr int kChildHandedOver = 10;
constexpr int kChildRefused = 12;

// Starts this program again as another copy that asks for the instance with `arguments`, its
// runtime folder `runtime` when given ("-": none).
void startCopy(QProcess &copy, const QStringList &arguments, const QString &runtime = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SINGLE_INSTANCE_COPY"), QStringLiteral("1"));
    if (runtime == QLatin1String("-"))
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else if (!runtime.isEmpty())
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    copy.setProcessEnvironment(environment);
    copy.start(QCoreApplication::applicationFilePath(), arguments);
}

// Runs another copy to its end, serving this thread's events meanwhile (the instance here
// answers the copy); its exit code, or -1.
int runCopy(const QStringList &arguments, const QString &runtime = {})
{
    QProcess copy;
    startCopy(copy, arguments, runtime);
    if (!QTest::qWaitFor([&] { return copy.state() == QProcess::NotRunning; }, 30000)
        || copy.exitStatus() != QProcess::NormalExit)
        return -1;
    return copy.exitCode();
}

QString readLog()
{
    murmela::MurmelaLog::flush();
    QFile file(murmela::MurmelaLog::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What a crashed copy leaves: a socket file nobody listens on.
bool leaveStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

// An exclusive lock on `path` as a running copy holds it; -1 when it cannot be had.
int holdLock(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SingleInstance::release(); }

    void secondCopyHandsOverItsLinksAndQuits_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("one link among other arguments") << QStringList {QStringLiteral("murmela://notes/abc"),
            QStringLiteral("--flag"), QStringLiteral("https://example.org/")}
                                                        << QStringList {QStringLiteral("murmela://notes/abc")};
        // Byte for byte: a decoded space would fail the running copy's strict parse.
        QTest::newRow("encoded space and ampersand")
            << QStringList {QStringLiteral("murmela://notes/save?text=hello%20world%26more")}
            << QStringList {QStringLiteral("murmela://notes/save?text=hello%20world%26more")};
        QTest::newRow("a space as typed") << QStringList {QStringLiteral("murmela://mind/add?text=two words")}
                                          << QStringList {QStringLiteral("murmela://mind/add?text=two%20words")};
    }

    void secondCopyHandsOverItsLinksAndQuits()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, links);
        murmela::test::TempHome home;
        QVERIFY(SingleInstance::activateExistingOrClaim({QStringLiteral("murmela")}));
        QStringList received;
        bool posted = false;
        QObject context;
        murmela::NotificationCenter::shared().observe(
            SingleInstance::showPrimaryWindowName, &context, [&](const QVariantMap &info) {
                posted = true;
                received = info.value(QStringLiteral("urls")).toStringList();
            });
        QCOMPARE(runCopy(arguments), kChildHandedOver);
        QTRY_VERIFY(posted);
        QCOMPARE(received, links);
        QVERIFY(readLog().contains(QStringLiteral("Murmela already running (pid=%1) — activating existing instance")
                                       .arg(QCoreApplication::applicationPid())));
    }

    // The command a desktop's own shortcut runs where it binds none for us.
    void secondCopyTogglesTheDictation()
    {
        murmela::test::TempHome home;
        QVERIFY(SingleInstance::activateExistingOrClaim({QStringLiteral("murmela")}));
        int toggles = 0;
        bool shown = false;
        QObject context;
        murmela::NotificationCenter::shared().observe(
            SingleInstance::toggleDictationName, &context, [&](const QVariantMap &) { ++toggles; });
        murmela::NotificationCenter::shared().observe(
            SingleInstance::showPrimaryWindowName, &context, [&](const QVariantMap &) { shown = true; });
        QCOMPARE(runCopy({QString::fromLatin1(SingleInstance::toggleDictationSwitch)}), kChildHandedOver);
        QTRY_COMPARE(toggles, 1);
        QVERIFY(!shown);
    }

    // The data folder decides, not the environment: a copy started with another runtime folder,
    // or none, finds the running one and hands over.
    void copyWithAnotherRuntimeFolderHandsOver_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::newRow("a runtime folder of its own") << QStringLiteral("own");
        QTest::newRow("no runtime folder") << QStringLiteral("-");
    }

    void copyWithAnotherRuntimeFolderHandsOver()
    {
        QFETCH(QString, runtime);
        murmela::test::TempHome home;
        QVERIFY(SingleInstance::activateExistingOrClaim({QStringLiteral("murmela")}));
        bool posted = false;
        QObject context;
        murmela::NotificationCenter::shared().observe(
            SingleInstance::showPrimaryWindowName, &context, [&](const QVariantMap &) { posted = true; });
        QTemporaryDir own;
        QCOMPARE(
            runCopy({QStringLiteral("murmela://notes/abc")}, runtime == QLatin1String("own") ? own.path() : runtime),
            kChildHandedOver);
        QTRY_VERIFY(posted);
    }

    // Too long for one message: the second copy ends with an error and tells the running copy
    // (which tells the user) how long the text was and how much fits, so that a text of that length
    // is handed over; a client that sends an endless line is refused.
    void requestOverTheLimitIsRefused()
    {
        murmela::test::TempHome home;
        QVERIFY(SingleInstance::activateExistingOrClaim({QStringLiteral("murmela")}));
        QVariantMap told;
        QStringList handed;
        QObject context;
        murmela::NotificationCenter &center = murmela::NotificationCenter::shared();
        center.observe(SingleInstance::tooLongName, &context, [&](const QVariantMap &info) { told = info; });
        center.observe(SingleInstance::showPrimaryWindowName, &context,
            [&](const QVariantMap &info) { handed = info.value(QStringLiteral("urls")).toStringList(); });
        const QString prefix = QStringLiteral("murmela://notes/save?text=");
        const QString link = prefix + QString(SingleInstance::kMaxMessageBytes, u'a');
        QCOMPARE(runCopy({link}), kChildRefused);
        QVERIFY(readLog().contains(QStringLiteral("the request is too long to hand over")));
        QTRY_VERIFY(!told.isEmpty());
        QVERIFY(handed.isEmpty());
        // The text's characters, not the link's address before it.
        QCOMPARE(told.value(QStringLiteral("characters")).toLongLong(), link.size() - prefix.size());
        const qint64 fitting = told.value(QStringLiteral("fitting")).toLongLong();
        QVERIFY2(fitting > SingleInstance::kMaxMessageBytes / 2 && fitting < link.size() - prefix.size(),
            qPrintable(QString::number(fitting)));
        const QString fits = prefix + link.mid(prefix.size()).left(fitting);
        QCOMPARE(runCopy({fits}), kChildHandedOver);
        QTRY_COMPARE(handed, QStringList {fits});

        QLocalSocket client;
        QByteArray reply;
        QObject::connect(&client, &QLocalSocket::readyRead, [&] { reply += client.readAll(); });
        client.connectToServer(SingleInstance::socketPath());
        client.write(QByteArray(SingleInstance::kMaxMessageBytes + 10, 'x'));
        QTRY_VERIFY(reply.contains('\n'));
        QCOMPARE(reply, QByteArray("{\"error\":\"too long\",\"ok\":false}\n"));
    }

    // A copy that holds the lock is alive even when its socket refuses (not listening yet, or a
    // full backlog): the socket stays and no second full copy starts.
    void refusedConnectionIsNoSignOfAnEnd()
    {
        murmela::test::TempHome home;
        const int lock = holdLock(SingleInstance::lockPath());
        QVERIFY(lock >= 0);
        QVERIFY(leaveStaleSocket(SingleInstance::socketPath()));
        QCOMPARE(runCopy({}), kChildRefused);
        QVERIFY(QFileInfo::exists(SingleInstance::socketPath()));
        QVERIFY(readLog().contains(QStringLiteral("a running copy holds the lock but does not answer")));
        ::close(lock);
        // Once that copy has ended, the next start takes over.
        QCOMPARE(runCopy({}), kChildContinues);
    }

    // Many copies started at the same instant: one runs, each of the others hands over to it.
    void concurrentStartsLeaveOneCopy()
    {
        murmela::test::TempHome home;
        constexpr int kCopies = 32;
        // The gate: every copy waits for a shared lock on it, which this test holds exclusively
        // until all of them are waiting.
        const QString gatePath = home.filePath(QStringLiteral("gate"));
        const int gate = holdLock(gatePath);
        QVERIFY(gate >= 0);
        std::vector<std::unique_ptr<QProcess>> copies;
        for (int i = 0; i < kCopies; ++i) {
            auto copy = std::make_unique<QProcess>();
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("SINGLE_INSTANCE_COPY"), QStringLiteral("1"));
            environment.insert(QStringLiteral("SINGLE_INSTANCE_GATE"), gatePath);
            copy->setProcessEnvironment(environment);
            copy->start(QCoreApplication::applicationFilePath(), {QStringLiteral("murmela://notes/n%1").arg(i)});
            copies.push_back(std::move(copy));
        }
        const auto allSaid = [&](const QByteArray &word) {
            return std::all_of(copies.begin(), copies.end(), [&](const std::unique_ptr<QProcess> &copy) {
                return copy->state() == QProcess::NotRunning || copy->peek(1024).contains(word);
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(allSaid("waiting"), 60000);
        ::close(gate);
        QTRY_VERIFY_WITH_TIMEOUT(allSaid("claimed"), 60000);

        int claimed = 0;
        int handedOver = 0;
        for (const auto &copy : copies) {
            if (copy->state() != QProcess::NotRunning && copy->peek(1024).contains("claimed"))
                ++claimed;
            else if (copy->exitStatus() == QProcess::NormalExit && copy->exitCode() == kChildHandedOver)
                ++handedOver;
        }
        QCOMPARE(claimed, 1);
        QCOMPARE(handedOver, kCopies - 1);
        QVERIFY(QFileInfo::exists(SingleInstance::socketPath()));
        for (const auto &copy : copies) {
            copy->kill();
            copy->waitForFinished(20000);
        }
    }

    void socketLeftByACrashDoesNotBlockTheNextStart()
    {
        murmela::test::TempHome home;
        QVERIFY(leaveStaleSocket(SingleInstance::socketPath()));
        QCOMPARE(runCopy({}), kChildContinues);
        // And this process, too, claims it after that copy has ended.
        QVERIFY(SingleInstance::activateExistingOrClaim({QStringLiteral("murmela")}));
        QCOMPARE(runCopy({}), kChildHandedOver);
    }

    void copiesWithOtherDataFoldersRunSideBySide()
    {
        QString first;
        {
            murmela::test::TempHome home;
            first = SingleInstance::socketPath();
            QVERIFY(SingleInstance::activateExistingOrClaim({QStringLiteral("murmela")}));
        }
        murmela::test::TempHome other;
        QVERIFY(SingleInstance::socketPath() != first);
        QCOMPARE(runCopy({}), kChildContinues);
    }

    void selfTestAsksTheRunningCopyToQuitAndTakesOver()
    {
        murmela::test::TempHome home;
        QVERIFY(SingleInstance::activateExistingOrClaim({QStringLiteral("murmela")}));
        QProcess copy;
        startCopy(copy, {QStringLiteral("--self-test-hud")});
        QTRY_VERIFY(readLog().contains(QStringLiteral("Single instance: quit requested by a self-test")));
        // Quitting closes the instance's connections, which tells the self-test copy it has gone.
        SingleInstance::release();
        QTRY_COMPARE_WITH_TIMEOUT(copy.state(), QProcess::NotRunning, 20000);
        QCOMPARE(copy.exitCode(), kChildContinues);
        QVERIFY(readLog().contains(
            QStringLiteral("Self-test terminating existing Murmela (pid=%1)").arg(QCoreApplication::applicationPid())));
    }

    void selfTestTakesOverOnlyOnceTheRunningCopyHasGone()
    {
        murmela::test::TempHome home;
        // A running copy that needs a while to quit, on a thread of its own because the self-test
        // blocks this one while it waits.
        std::atomic<bool> gone = false;
        int lock = holdLock(SingleInstance::lockPath());
        QVERIFY(lock >= 0);
        QThread running;
        QObject context;
        context.moveToThread(&running);
        running.start();
        QLocalServer *server = nullptr;
        QMetaObject::invokeMethod(
            &context,
            [&] {
                server = new QLocalServer;
                server->listen(SingleInstance::socketPath());
                QObject::connect(server, &QLocalServer::newConnection, server, [&] {
                    QLocalSocket *socket = server->nextPendingConnection();
                    QObject::connect(socket, &QLocalSocket::readyRead, server, [&, socket] {
                        if (!socket->readAll().contains("murmela.quit"))
                            return;
                        QTimer::singleShot(1500, server, [&] {
                            gone = true;
                            delete server;
                            ::close(lock);
                            QThread::currentThread()->quit();
                        });
                    });
                });
            },
            Qt::BlockingQueuedConnection);
        QVERIFY(
            SingleInstance::activateExistingOrClaim({QStringLiteral("murmela"), QStringLiteral("--self-test-hud")}));
        QVERIFY2(gone, "the self-test took the socket while the running copy was still quitting");
        running.wait();
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("SINGLE_INSTANCE_COPY")) {
        QCoreApplication application(argc, argv);
        const QByteArray gate = qgetenv("SINGLE_INSTANCE_GATE");
        if (!gate.isEmpty()) {
            const int fd = ::open(gate.constData(), O_RDONLY | O_CLOEXEC);
            fputs("waiting\n", stdout);
            fflush(stdout);
            ::flock(fd, LOCK_SH);
        }
        const bool continues = SingleInstance::activateExistingOrClaim(application.arguments());
        murmela::MurmelaLog::flush();
        if (!continues)
            return SingleInstance::exitStatus() == 0 ? kChildHandedOver : kChildRefused;
        if (!gate.isEmpty()) {
            // Runs as the one copy, serving the others, until the test ends it.
            fputs("claimed\n", stdout);
            fflush(stdout);
            application.exec();
        }
        return kChildContinues;
    }
    QCoreApplication application(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
