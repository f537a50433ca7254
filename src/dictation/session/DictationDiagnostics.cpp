/*
 * Formats a dictation event, logs it on the calling thread and queues the health store update to
 * the application's thread.
 */
#include "dictation/session/DictationDiagnostics.h"

#include <QCoreApplication>

#include "base/MurmelaLog.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"

namespace murmela::DictationDiagnostics {

QString message(DictationDiagnosticEvent event, const std::optional<QString> &detail)
{
    const QString name = QStringLiteral("[") + toRaw(event) + QStringLiteral("]");
    return detail && !detail->isEmpty() ? name + QLatin1Char(' ') + *detail : name;
}

void log(DictationDiagnosticEvent event, const std::optional<QString> &detail)
{
    MurmelaLog::info(message(event, detail));
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no thread to queue to, so only the log line is
    // written.
    if (!app)
        return;
    const QString name = toRaw(event);
    // Copies are captured because the update runs later.
    QMetaObject::invokeMethod(
        app, [name, detail] { HotkeyHealthStore::shared().setLastDiagnostic(name, detail); }, Qt::QueuedConnection);
}

} // namespace murmela::DictationDiagnostics
