/*
 * Interprets a watch's status text and builds the request for a folder.
 */
#include "mind/records/WatchRecords.h"

#include <QDir>
#include <QFileInfo>

namespace murmela::MindClient {

SourceWatch::RunState SourceWatch::runState() const
{
    // Only case is evened out: "OK" matches, " ok" with a blank doesn't.
    const QString status = last_status.toLower();
    if (status == QLatin1String("ok"))
        return RunState::Ok;
    if (status == QLatin1String("degraded"))
        return RunState::Degraded;
    if (status == QLatin1String("failed"))
        return RunState::Failed;
    return RunState::Pending;
}

CreateSourceWatchBody CreateSourceWatchBody::forFolder(const QString &folderPath)
{
    // Makes "notes/../docs/" under /home/u into "/home/u/docs"; symbolic links stay unresolved.
    const QString standardized = QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath());
    return {QStringLiteral("folder"), QStringLiteral("folder:local:") + standardized, QStringLiteral("daily")};
}

} // namespace murmela::MindClient
