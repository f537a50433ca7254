// defaults.json as the next start reads it: every entry through the typed readers.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/Paths.h"
#include "base/UserDefaults.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // A configuration folder of the run's own; the defaults file is written there for each input.
    static QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path()));
    QDir().mkpath(QFileInfo(murmela::Paths::userDefaultsFile()).absolutePath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(murmela::Paths::userDefaultsFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const murmela::UserDefaults defaults;
    for (const QString &key : defaults.keys()) {
        defaults.value(key);
        defaults.stringValue(key);
        defaults.boolValue(key);
        defaults.intValue(key);
        defaults.doubleValue(key);
    }
    return 0;
}
