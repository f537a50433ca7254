/*
 * Drives the log through its static calls against a throwaway home folder, then checks what
 * reached the disk: line format and order, permissions, recovery from a deleted folder, and which
 * lines go on to the system log. Each test sets up its own TempHome before its first log call, so
 * the log path lies inside that home and line counts start from zero. Tests read the text back
 * through readLog, which flushes before it opens the file.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <QtTest>

#include "base/MurmelaLog.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::MurmelaLog;

class TestMurmelaLog : public QObject
{
    Q_OBJECT

private:
    static QString readLog()
    {
        // The flush comes first so that lines logged just before are on disk when the file is
        // read. A file that cannot be opened reads as an empty string, which callers see as zero
        // lines.
        MurmelaLog::flush();
        QFile file(MurmelaLog::logFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private Q_SLOTS:
    void writesLinesInOrderWithTheirLevels()
    {
        murmela::test::TempHome home;
        MurmelaLog::info(QStringLiteral("first"));
        MurmelaLog::error(QStringLiteral("second\ncontinued"));
        MurmelaLog::info(QString());
        const QString text = readLog();
        // A newline inside a message is kept without a second timestamp, and a null message still
        // gives a line, ending in the space after its level.
        static const QRegularExpression format(
            QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z \[INFO\] first\n)"
                           R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z \[ERROR\] second\ncontinued\n)"
                           R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z \[INFO\] \n$)"));
        QVERIFY2(format.match(text).hasMatch(), qPrintable(text));
        QCOMPARE(MurmelaLog::logDirectory(), home.path() + QStringLiteral("/.local/state/Murmela"));
    }

    void recreatesADeletedFolderAndKeepsOldLines()
    {
        murmela::test::TempHome home;
        MurmelaLog::info(QStringLiteral("one"));
        QCOMPARE(readLog().count(QLatin1Char('\n')), 1);
        MurmelaLog::info(QStringLiteral("two"));
        QCOMPARE(readLog().count(QLatin1Char('\n')), 2);
        QVERIFY(QDir(MurmelaLog::logDirectory()).removeRecursively());
        MurmelaLog::info(QStringLiteral("three"));
        const QString text = readLog();
        // Removing the folder took the two earlier lines along, so exactly one line now shows that
        // a new folder and file were made.
        QCOMPARE(text.count(QLatin1Char('\n')), 1);
        QVERIFY(text.endsWith(QStringLiteral("[INFO] three\n")));
    }

    void logIsPrivate()
    {
        // Under mask 022 a plain create gives 0644, so a private file cannot be the session's
        // doing. The flush below runs before the mask is put back.
        const mode_t previous = ::umask(022);
        murmela::test::TempHome home;
        MurmelaLog::info(QStringLiteral("dictated text"));
        MurmelaLog::flush();
        ::umask(previous);
        // Qt reports the owner's bits a second time as the User bits when the owner is the current
        // user, so 0600 reads as four flags.
        QCOMPARE(QFileInfo(MurmelaLog::logFilePath()).permissions(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(QFileInfo(MurmelaLog::logDirectory()).permissions()
                & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
            QFile::Permissions());
    }

    // The system log (which the journal keeps, readable beyond this user) gets errors only.
    void onlyErrorsGoToTheSystemLog()
    {
        murmela::test::TempHome home;
        static QList<QPair<int, QByteArray>> sent;
        sent.clear();
        MurmelaLog::setSystemLogWriter([](int priority, const QByteArray &line) { sent.append({priority, line}); });
        MurmelaLog::info(QStringLiteral("Text delivered to x (5 chars)"));
        MurmelaLog::error(QStringLiteral("Cloud failed"));
        // Reset before the comparison, because a failing QCOMPARE returns at once and would leave
        // the writer in place for later tests.
        MurmelaLog::setSystemLogWriter(nullptr);
        QCOMPARE(sent, (QList<QPair<int, QByteArray>> {{LOG_ERR, QByteArray("[app] Cloud failed")}}));
        QCOMPARE(readLog().count(QLatin1Char('\n')), 2);
    }

    void aLogThatCannotBeOpenedIsNeverReplaced()
    {
        murmela::test::TempHome home;
        MurmelaLog::info(QStringLiteral("one"));
        MurmelaLog::flush();
        // No descriptor left for the next open (root too is bound by this limit).
        rlimit saved {};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        // dup returns the lowest free descriptor, the one the next open would get. A soft limit
        // equal to it shuts that number out: if 7 is the lowest free, a limit of 7 allows only 0
        // to 6.
        const int lowestFree = ::dup(0);
        QVERIFY(lowestFree >= 0);
        ::close(lowestFree);
        rlimit tight = saved;
        tight.rlim_cur = rlim_t(lowestFree);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &tight) == 0);
        MurmelaLog::info(QStringLiteral("two"));
        MurmelaLog::flush();
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &saved) == 0);
        MurmelaLog::info(QStringLiteral("three"));
        const QString text = readLog();
        // The line logged while nothing could be opened is lost, but the one before it must
        // survive and later ones must be appended.
        QCOMPARE(text.count(QLatin1Char('\n')), 2);
        QVERIFY(text.contains(QStringLiteral("[INFO] one\n")));
        QVERIFY(!text.contains(QStringLiteral("two")));
        QVERIFY(text.endsWith(QStringLiteral("[INFO] three\n")));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMurmelaLog)
#include "tst_murmelalog.moc"
