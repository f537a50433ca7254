#include "dictation/engines/OnnxRuntime.h"

#include <mutex>

#include <dlfcn.h>

#include <QFile>

#include "base/Error.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"

namespace murmela::OnnxRuntime {

namespace {

std::mutex g_mutex;
QString g_version; // set once a library is open; never closed
Ort::Env *g_environment = nullptr;

// Its telemetry (a device identifier in the home folder and uploads to its maker, the host looked
// up every few seconds) starts with the environment whatever DisableTelemetryEvents() says
// afterwards; this switch, read as the environment is made, keeps it from starting.
void setTelemetrySwitch()
{
    if (qgetenv("ORT_DISABLE_TELEMETRY") != "1")
        qputenv("ORT_DISABLE_TELEMETRY", "1");
}

void ORT_API_CALL logRuntimeMessage(void * /*param*/, OrtLoggingLevel /*severity*/, const char * /*category*/,
    const char * /*logid*/, const char * /*codeLocation*/, const char *message)
{
    logMessage(message);
}

} // namespace

void logMessage(const char *message)
{
    // A run ended by its terminate flag is a decode we stopped because speech went on (about one a
    // second of speech), not a failure. A run that fails is told by the exception its caller
    // handles; the message only explains it. Neither holds what was said.
    const QString text = QString::fromUtf8(message);
    if (text.contains(QLatin1String("terminate flag")))
        return;
    MurmelaLog::info(QStringLiteral("ONNX Runtime: ") + text);
}

void prepareEnvironment()
{
    setTelemetrySwitch();
    // open() points TMPDIR elsewhere for a moment; /tmp is what every reader takes when it is unset.
    if (!qEnvironmentVariableIsSet("TMPDIR"))
        qputenv("TMPDIR", "/tmp");
}

QString open(const QStringList &candidates)
{
    std::lock_guard lock(g_mutex);
    if (!g_version.isEmpty())
        return g_version;
    // Set already where prepareEnvironment() ran (each program of ours that decodes).
    setTelemetrySwitch();
    QStringList tried;
    for (const QString &candidate : candidates) {
        void *handle = dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            tried.append(QString::fromLocal8Bit(dlerror()));
            continue;
        }
        using GetApiBase = const OrtApiBase *(*)();
        const auto getApiBase = reinterpret_cast<GetApiBase>(dlsym(handle, "OrtGetApiBase"));
        const OrtApiBase *base = getApiBase ? getApiBase() : nullptr;
        const OrtApi *api = base ? base->GetApi(ORT_API_VERSION) : nullptr;
        if (!api) {
            tried.append(candidate + QStringLiteral(": does not serve ONNX Runtime interface version ")
                + QString::number(ORT_API_VERSION));
            dlclose(handle);
            continue;
        }
        Ort::InitApi(api);
        // Should its telemetry start all the same, its session file goes to a folder of our own
        // instead of the temporary folder every user shares. Qt's readers of the variable take
        // the same lock as qputenv.
        const QByteArray sharedTemporary = qgetenv("TMPDIR");
        const bool hadTemporary = qEnvironmentVariableIsSet("TMPDIR");
        const QString own = Paths::cacheDir() + QStringLiteral("/onnxruntime");
        const bool moved = Paths::ensureDir(own) && qputenv("TMPDIR", QFile::encodeName(own));
        g_environment = new Ort::Env(ORT_LOGGING_LEVEL_ERROR, "murmela", logRuntimeMessage, nullptr);
        // No usage events and so no device identifier of its own kept in the home folder.
        g_environment->DisableTelemetryEvents();
        if (moved && hadTemporary)
            qputenv("TMPDIR", sharedTemporary);
        else if (moved)
            qunsetenv("TMPDIR");
        g_version = QString::fromUtf8(base->GetVersionString());
        return g_version;
    }
    throw Error(QStringLiteral("OnnxRuntime"), 1,
        QStringLiteral("ONNX Runtime could not be opened (") + tried.join(QStringLiteral("; ")) + QLatin1Char(')'));
}

Ort::Env &environment()
{
    std::lock_guard lock(g_mutex);
    return *g_environment;
}

} // namespace murmela::OnnxRuntime
