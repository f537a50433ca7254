#include "base/MurmelaLog.h"

#include <syslog.h>

#include <atomic>

#include <QDateTime>
#include <QFile>

#include "base/Paths.h"
#include "base/SerialQueue.h"

namespace murmela {

namespace {

// Set once the queue is gone at exit; trivially destroyed, so readable to the very end.
std::atomic<bool> g_queueGone = false;

// Null once the queue is gone: what a later static's destructor says (~UserDefaults after a
// failed write) is written in place.
SerialQueue *logQueue()
{
    struct Holder
    {
        SerialQueue queue {QStringLiteral("app.murmela.log")};
        ~Holder()
        {
            queue.sync([] {});
            g_queueGone = true;
        }
    };
    if (g_queueGone.load())
        return nullptr;
    static Holder holder;
    return &holder.queue;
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
    const auto write = [message, level, stamp] {
        const QString line
            = stamp + QStringLiteral(" [") + QLatin1String(level) + QStringLiteral("] ") + message + QLatin1Char('\n');
        QFile file(MurmelaLog::logFilePath());
        // Append only: an existing file that cannot be opened keeps its lines and this one is lost.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return;
        file.write(line.toUtf8());
    };
    if (SerialQueue *queue = logQueue())
        queue->async(write);
    else
        write();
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
    if (SerialQueue *queue = logQueue())
        queue->sync([] {});
}

void MurmelaLog::setSystemLogWriter(SystemLogWriter writer)
{
    g_systemLogWriter = writer;
}

} // namespace murmela
