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

// Starts this program again as another copy that asks for the instance with `arguments`.
void startCopy(QProcess &copy, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SINGLE_INSTANCE_COPY"), QStringLiteral("1"));
    copy.setProcessEnvironment(environment);
    copy.start(QCoreApplication::applicationFilePath(), arguments);
}

// Runs another copy to its end; its exit code, or -1.
int runCopy(const QStringList &arguments)
{
    QProcess copy;
    startCopy(copy, arguments);
    if (!copy.waitForFinished(20000) || copy.exitStatus() != QProcess::NormalExit)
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

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SingleInstance::release(); }

    void secondCopyHandsOverItsLinksAndQuits()
    {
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
        QCOMPARE(runCopy({QStringLiteral("murmela://notes/abc"), QStringLiteral("--flag"),
                     QStringLiteral("https://example.org/")}),
            kChildHandedOver);
        QTRY_VERIFY(posted);
        QCOMPARE(received, QStringList {QStringLiteral("murmela://notes/abc")});
        QVERIFY(readLog().contains(QStringLiteral("Murmela already running (pid=%1) — activating existing instance")
                                       .arg(QCoreApplication::applicationPid())));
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
        const bool continues = SingleInstance::activateExistingOrClaim(application.arguments());
        murmela::MurmelaLog::flush();
        return continues ? kChildContinues : kChildHandedOver;
    }
    QCoreApplication application(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
