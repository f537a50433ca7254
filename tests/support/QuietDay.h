#pragma once

#include <functional>

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/FakeNotificationService.h"

namespace murmela::test {

// A normal day with murmela is a quiet one: no notice the test did not ask for, no [ERROR] line in
// its log the test did not expect, and a quit that exits 0. Each finding is warned of at once,
// under the test function and row it came in, and fails the program at its end (judged()): a
// failure in the middle of a test would cut short every wait of the test after it.
class QuietDay final
{
public:
    // A notice whose summary matches `summary` (a regular expression, matched whole) may come
    // during the running test function and data row; declared in initTestCase, during any.
    void expectNotice(const QString &summary);
    // An [ERROR] line of the log containing `text` may come, for as long as expectNotice's.
    void expectError(const QString &text);

    // Judges a notice as the notification server takes it.
    void noticed(const FakeNotificationService::Notification &notice);
    // Judges the lines the log at `path` gained since the last call; a log that shrank or is
    // another file than before (a new home) is read from its start.
    void readLog(const QString &path);
    // Judges how `process`, ended by the test as a session ends it, went out: normally, status 0.
    void ended(const QProcess &process);
    // For a test that runs murmela itself, at its end: ends `process` as a session does, then
    // judges its quit and the log at `logPath`. What was found meanwhile, one finding a line (and
    // taken), or empty on a quiet day.
    QString quit(QProcess &process, const QString &logPath);

    // The findings not taken yet, each with the test function and row it came in; taking them
    // empties the list.
    QStringList takeFindings();
    // A test program's exit status `status`, failed when anything was found: each finding is
    // printed as a failure.
    int judged(int status);

private:
    struct Expected
    {
        QString pattern;
        QString during;
    };

    static QString now();
    bool allows(const QList<Expected> &expected, const std::function<bool(const QString &)> &matches) const;
    void found(const QString &finding);

    QList<Expected> m_notices;
    QList<Expected> m_errors;
    QString m_logPath;
    qint64 m_logRead = 0;
    QByteArray m_partialLine;
    QStringList m_findings;
};

} // namespace murmela::test
