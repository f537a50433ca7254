#include "support/TempHome.h"

#include <optional>

#include <QDir>

#include "base/MurmelaLog.h"
#include "base/UserDefaults.h"

namespace murmela::test {

namespace {
const char *const kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"};
}

TempHome::TempHome()
{
    // The log's lines find their file when written, on the log's own thread: lines said under the
    // home before this one must reach it before the paths change.
    MurmelaLog::flush();
    for (const char *name : kVariables) {
        const QByteArray key(name);
        m_saved.insert(key, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    if (!m_dir.isValid())
        return;
    const QString home = m_dir.path();
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
}

TempHome::~TempHome()
{
    MurmelaLog::flush();
    // The settings are written on a thread of their own: what this home's tests changed lands in
    // it before the folder goes, not in the middle of its removal.
    UserDefaults::shared().flush();
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        if (it.value())
            qputenv(it.key().constData(), *it.value());
        else
            qunsetenv(it.key().constData());
    }
}

} // namespace murmela::test
