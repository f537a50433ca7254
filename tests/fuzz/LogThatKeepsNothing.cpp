// The log of the fuzz targets: every line is dropped, none reaches a file or the system log.
#include "base/MurmelaLog.h"

#include <QDir>

namespace murmela {

void MurmelaLog::info(const QString &) { }
void MurmelaLog::error(const QString &) { }

QString MurmelaLog::logDirectory()
{
    return QDir::tempPath();
}

QString MurmelaLog::logFilePath()
{
    return QDir::tempPath() + QStringLiteral("/murmela-fuzz.log");
}

void MurmelaLog::flush() { }
void MurmelaLog::setSystemLogWriter(SystemLogWriter) { }

} // namespace murmela
