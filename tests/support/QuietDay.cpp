/*
 * Compares what the program under test does with what the test announced beforehand. Notices, log
 * lines and process exits come in by separate methods, and whatever is not covered by an
 * expectation ends in found(), which labels it with the running test. Findings then wait in one
 * list until quit() or judged() takes them, so each is handed out once.
 */
#include "support/QuietDay.h"

#include <cstdio>

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace murmela::test {

namespace {

// Equals what now() gives inside initTestCase, which is how an expectation declared there comes to
// cover the whole program.
const QString kWholeProgram = QStringLiteral("initTestCase()");

} // namespace

// Builds the key that ties expectations to a test: "saves(empty)" for a row, "saves()" without
// one, an empty string when no test function runs.
QString QuietDay::now()
{
    const char *function = QTest::currentTestFunction();
    if (!function)
        return {};
    const char *row = QTest::currentDataTag();
    return QString::fromUtf8(function) + u'(' + QString::fromUtf8(row ? row : "") + u')';
}

void QuietDay::expectNotice(const QString &summary)
{
    m_notices.append({summary, now()});
}

void QuietDay::expectError(const QString &text)
{
    m_errors.append({text, now()});
}

// The test running at this call decides, not the one that ran when a log line was written, so read
// the log before its test ends.
bool QuietDay::allows(const QList<Expected> &expected, const std::function<bool(const QString &)> &matches) const
{
    const QString during = now();
    for (const Expected &one : expected) {
        if ((one.during == during || one.during == kWholeProgram) && matches(one.pattern))
            return true;
    }
    return false;
}

void QuietDay::noticed(const FakeNotificationService::Notification &notice)
{
    const bool asked = allows(m_notices, [&](const QString &pattern) {
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(notice.summary).hasMatch();
    });
    if (!asked)
        found(QStringLiteral("a notice the test did not ask for: \"%1\" — \"%2\"").arg(notice.summary, notice.body));
}

void QuietDay::readLog(const QString &path)
{
    QFile file(path);
    // The kept half line goes too, or it would be glued to the first line of the new log.
    if (path != m_logPath || file.size() < m_logRead) {
        m_logPath = path;
        m_logRead = 0;
        m_partialLine.clear();
    }
    if (!file.open(QIODevice::ReadOnly) || !file.seek(m_logRead))
        return;
    QByteArray text = m_partialLine + file.readAll();
    m_logRead = file.pos();
    // A line the writer has not ended yet is judged with the rest of it.
    const qsizetype lastEnd = text.lastIndexOf('\n');
    // Without any newline lastEnd is -1: the whole text is kept for the next call and nothing is
    // judged now.
    m_partialLine = text.mid(lastEnd + 1);
    text.truncate(lastEnd + 1);
    for (const QByteArray &bytes : text.split('\n')) {
        const QString line = QString::fromUtf8(bytes);
        const qsizetype level = line.indexOf(QLatin1String(" [ERROR] "));
        if (level < 0)
            continue;
        // 9 is the length of " [ERROR] " with both spaces.
        const QString message = line.mid(level + 9);
        if (!allows(m_errors, [&](const QString &expected) { return message.contains(expected); }))
            found(QStringLiteral("an [ERROR] line the test did not expect: ") + message);
    }
}

void QuietDay::ended(const QProcess &process)
{
    if (process.exitStatus() != QProcess::NormalExit)
        found(QStringLiteral("murmela crashed at its quit"));
    else if (process.exitCode() != 0)
        found(QStringLiteral("murmela quit with status %1, not 0").arg(process.exitCode()));
}

QString QuietDay::quit(QProcess &process, const QString &logPath)
{
    process.terminate();
    if (!process.waitForFinished(30000))
        found(QStringLiteral("murmela did not end in 30 s"));
    else
        ended(process);
    // Read after the wait, so that errors logged during shutdown count.
    readLog(logPath);
    return takeFindings().join(u'\n');
}

void QuietDay::found(const QString &finding)
{
    const QString during = now();
    qWarning("quiet day: %s", qPrintable(finding));
    m_findings.append(
        (during.isEmpty() ? QStringLiteral("after the last test") : during) + QStringLiteral(": ") + finding);
}

QStringList QuietDay::takeFindings()
{
    return std::exchange(m_findings, {});
}

int QuietDay::judged(int status)
{
    const QStringList findings = takeFindings();
    for (const QString &finding : findings)
        std::fprintf(stderr, "FAIL!  : quiet day: %s\n", qPrintable(finding));
    // A status that already tells of failure is kept: with findings, 0 becomes 1 but 3 stays 3.
    return findings.isEmpty() || status != 0 ? status : 1;
}

} // namespace murmela::test
