#include "base/MurmelaLog.h"

#include <syslog.h>

#include <atomic>

#include <QDateTime>
#include <QFile>

#include "base/Paths.h"
#include "base/SerialQueue.h"

namespace murmela {

namespace {

SerialQueue &logQueue()
{
    static SerialQueue queue(QStringLiteral("app.murmela.log"));
    return queue;
}

void openSystemLog()
{
    static const bool opened = [] {
        openlog("murmela", LOG_PID, LOG_USER);
        return true;
    }();
    Q_UNUSED(opened);
}

void append(const QString &message, const char *level)
{
    // Stamped when said, to the millisecond, so that the steps of one dictation can be timed.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    logQueue().async([message, level, stamp] {
        const QString line
            = stamp + QStringLiteral(" [") + QLatin1String(level) + QStringLiteral("] ") + message + QLatin1Char('\n');
        QFile file(MurmelaLog::logFilePath());
        // Append only: an existing file that cannot be opened keeps its lines and this one is lost.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return;
        file.write(line.toUtf8());
    });
}

std::atomic<MurmelaLog::SystemLogWriter> g_systemLogWriter = nullptr;

void toSystemLog(int priority, const QString &message)
{
    const QByteArray line = QByteArrayLiteral("[app] ") + message.toUtf8();
    if (const MurmelaLog::SystemLogWriter writer = g_systemLogWriter.load()) {
        writer(priority, line);
        return;
    }
    openSystemLog();
    if (!(setlogmask(0) & LOG_MASK(priority)))
        return;
    syslog(priority, "%s", line.constData());
}

} // namespace

void MurmelaLog::info(const QString &message)
{
    // Information lines stay in the private file: they name what the user is doing.
    append(message, "INFO");
}

void MurmelaLog::error(const QString &message)
{
    toSystemLog(LOG_ERR, message);
    append(message, "ERROR");
}

QString MurmelaLog::logDirectory()
{
    const QString directory = Paths::logDir();
    Paths::ensureDir(directory);
    return directory;
}

QString MurmelaLog::logFilePath()
{
    return logDirectory() + QStringLiteral("/murmela.log");
}

void MurmelaLog::flush()
{
    logQueue().sync([] {});
}

void MurmelaLog::setSystemLogWriter(SystemLogWriter writer)
{
    g_systemLogWriter = writer;
}

} // namespace murmela
