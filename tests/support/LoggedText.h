#pragma once

#include <QFile>
#include <QString>

#include "base/MurmelaLog.h"

namespace murmela::test {

// Everything written to the application's log file so far (for tests that link the base library).
inline QString loggedText()
{
    MurmelaLog::flush();
    QFile file(MurmelaLog::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace murmela::test
