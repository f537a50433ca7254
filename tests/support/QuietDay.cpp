#include "support/QuietDay.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace murmela::test {

namespace {

const QString kWholeProgram = QStringLiteral("initTestCase/");

} // namespace

QString QuietDay::now()
{
    const char *function = QTest::currentTestFunction();
    if (!function)
        return {};
    const char *row = QTest::currentDataTag();
    return QString::fromUtf8(function) + u'/' + QString::fromUtf8(row ? row : "");
}

void QuietDay::expectNotice(const QString &summary)
{
    m_notices.append({summary, now()});
}

void QuietDay::expectError(const QString &text)
{
    m_errors.append({text, now()});
}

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
    m_partialLine = text.mid(lastEnd + 1);
    text.truncate(lastEnd + 1);
    for (const QByteArray &bytes : text.split('\n')) {
        const QString line = QString::fromUtf8(bytes);
        const qsizetype level = line.indexOf(QLatin1String(" [ERROR] "));
        if (level < 0)
            continue;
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

bool QuietDay::quit(QProcess &process, const QString &logPath)
{
    process.terminate();
    if (!process.waitForFinished(30000))
        return false;
    ended(process);
    readLog(logPath);
    return true;
}

void QuietDay::found(const QString &finding)
{
    const QByteArray message = QByteArrayLiteral("quiet day: ") + finding.toUtf8();
    if (QTest::currentTestFunction())
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    else
        m_untold.append(QString::fromUtf8(message));
}

QStringList QuietDay::takeUntold()
{
    return std::exchange(m_untold, {});
}

} // namespace murmela::test
