#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "mind/client/MindClient.h"
#include "mind/MindHost.h"

namespace murmela {

class UserDefaults;

// The folder of each watch, kept in the user defaults by path under
// "mind.folderWatch.bookmark." followed by the watch id.
namespace FolderWatchBookmarkStore {

QString key(const QString &watchID);
void store(const QString &watchID, const QString &folderPath, UserDefaults *defaults = nullptr);
// The stored folder's cleaned absolute path; none when nothing usable is stored.
std::optional<QString> resolve(const QString &watchID, UserDefaults *defaults = nullptr);

} // namespace FolderWatchBookmarkStore

namespace FolderWatchManifestBuilder {

// One entry per supported file of the folder at any depth, in the scan's order; symbolic links,
// empty files and files above 200 MiB are left out. Runs on a worker thread; throws what the
// scan throws (the folder is gone or not a folder, more than 20,000 supported files).
QCoro::Task<QList<MindClient::FolderManifestEntry>> build(QString folder);

} // namespace FolderWatchManifestBuilder

// The watched folders of one notebook while their view is shown: lists the notebook's folder
// watches, registers a new folder, runs the sync of a watch (the folder's manifest goes to the
// service, the files it asks for are uploaded one after another, only from inside the folder)
// and repeats the sync of every enabled watch on a timer. Main thread.
class MindFolderWatchController final : public QObject
{
    Q_OBJECT

public:
    // Asks the user for a folder; none on cancel.
    using FolderChooser = std::function<QCoro::Task<std::optional<QString>>()>;
    using SessionSource = std::function<QCoro::Task<std::optional<MindHostSession>>()>;

    static constexpr int kMinimumIntervalSeconds = 120;
    static constexpr int kViewIntervalSeconds = 300;

    explicit MindFolderWatchController(QObject *parent = nullptr);
    ~MindFolderWatchController() override;

    void setFolderChooser(FolderChooser chooser) { m_chooser = std::move(chooser); }
    void setSessionSource(SessionSource source) { m_session = std::move(source); }
    void setDefaults(UserDefaults *defaults) { m_defaults = defaults; }

    QList<MindClient::SourceWatch> folderWatches() const { return m_folderWatches; }
    std::optional<QString> lastSyncMessage() const { return m_lastSyncMessage; }
    std::optional<QString> syncingWatchID() const { return m_syncingWatchID; }
    std::optional<QString> notebookID() const { return m_notebookID; }
    QTimer *syncTimer() const { return m_timer; }
    // Stops and forgets the timer.
    void stopBackgroundSync();

    QCoro::Task<void> load(QString notebookID);
    QCoro::Task<bool> registerFolder(QString notebookID);
    QCoro::Task<void> syncWatch(MindClient::SourceWatch watch, QString notebookID);
    // (Re)starts the repeating sync of the enabled watches, every max(interval, 120) seconds.
    void startBackgroundSync(QString notebookID, int intervalSeconds);
    // What a timer tick does: every enabled watch synced in list order.
    QCoro::Task<void> syncEnabled();

Q_SIGNALS:
    void changed();

private:
    void publish(std::optional<QString> message);

    QList<MindClient::SourceWatch> m_folderWatches;
    std::optional<QString> m_lastSyncMessage;
    std::optional<QString> m_syncingWatchID;
    std::optional<QString> m_notebookID;
    QPointer<QTimer> m_timer;
    FolderChooser m_chooser;
    SessionSource m_session;
    UserDefaults *m_defaults = nullptr;
};

} // namespace murmela
