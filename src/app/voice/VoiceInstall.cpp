/*
 * Wires the voice library into the application. installVoiceStore() only registers functions and
 * the workflow store; the start-up migration later calls openVoiceStore(), which opens the shared
 * database and then publishes the service objects that forward to it. The launch passes come after
 * that and run on a worker thread. The service objects are function-local statics handed out as
 * plain pointers, so the receivers do not own them.
 */
#include "app/voice/VoiceInstall.h"

#include <QtConcurrent/QtConcurrentRun>

#include "app/AppDelegate.h"
#include "app/dictation/CoordinatorDictation.h"
#include "app/voice/VoiceLibraryHooks.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "base/UserDefaults.h"
#include "dictation/session/DictationCoordinator.h"
#include "notes/database/NotesDatabase.h"
#include "startup/StartupMigration.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "voice/library/VoiceLibrary.h"
#include "voice/store/VoiceLibraryDatabase.h"
#include "voice/today/VoiceTodayIngest.h"
#include "voice/workflows/VoiceWorkflowDefaultsStore.h"

namespace murmela {

namespace {

InstalledVoiceLibraryServices &services()
{
    static InstalledVoiceLibraryServices instance;
    return instance;
}

InstalledVoiceSyncStore &syncStore()
{
    static InstalledVoiceSyncStore instance;
    return instance;
}

VoiceWorkflowDefaultsStore &workflowStore()
{
    static VoiceWorkflowDefaultsStore instance;
    return instance;
}

// The latest run of the launch passes. A default-made future counts as finished, so waiting before
// any run was started returns at once.
QFuture<void> &launchPasses()
{
    static QFuture<void> passes;
    return passes;
}

// Only on stores that are open: none is made here.
void runLaunchPasses(const QDateTime &runStarted)
{
    LocalDatabase *history = LocalDatabase::sharedIfOpen();
    // One store that is not open skips all the passes of this run.
    if (!history || !NotesDatabase::hasShared() || !VoiceLibraryDatabase::hasShared())
        return;
    VoiceTodayIngest(NotesDatabase::shared(), *history).backfillTodayFromHistoryIfNeeded();
    VoiceLibrary::backfillFromHistoryIfNeeded();
    VoiceLibrary::sweepOrphanedAudio(runStarted);
    VoiceLibrary::applyRetentionOnLaunch();
}

} // namespace

void openVoiceStore()
{
    // A launch in another home (a test's) opens that home's file.
    if (!VoiceLibraryDatabase::hasShared()
        || VoiceLibraryDatabase::shared().databasePath() != MurmelaSQLiteBackup::databasePath(Paths::dataDir()))
        VoiceLibraryDatabase::replaceShared(std::make_unique<VoiceLibraryDatabase>());
    // Keys an earlier version kept in the user defaults move into the store once.
    const QHash<QString, QString> earlier = VoiceCloudAudioKeys::storedInDefaults();
    // The entry in the user defaults goes only after the store has reported the keys adopted;
    // otherwise it stays, and the next opening tries again.
    if (!earlier.isEmpty() && VoiceLibraryDatabase::shared().adoptCloudAudioKeys(earlier))
        UserDefaults::shared().remove(QLatin1String(VoiceCloudAudioKeys::kKey));
    // Installed last: both objects forward to the shared database, which has to be this home's by
    // now.
    VoiceLibraryServices::setShared(&services());
    VoiceSyncStore::install(&syncStore());
}

void installVoiceStore()
{
    MurmelaSQLiteBackup::setLayoutCheck(QStringLiteral("voice"), &VoiceLibraryDatabase::layoutWouldChange);
    StartupMigration::setStoreOpener(QStringLiteral("voice"), &openVoiceStore);
    VoiceWorkflowStore::install(&workflowStore());
}

void startVoiceLibraryLaunchPasses()
{
    // The history backfill and the retention pass each write one transaction; the launch does not
    // wait for them. One run at a time.
    waitForVoiceLibraryLaunchPasses();
    // The time is taken here on the calling thread, so the sweep gets the moment of the launch,
    // not the later one at which the worker reaches it. The future is replaced without a lock, so
    // starting and waiting belong on one thread.
    launchPasses() = QtConcurrent::run(&runLaunchPasses, QDateTime::currentDateTime());
}

void waitForVoiceLibraryLaunchPasses()
{
    launchPasses().waitForFinished();
}

QList<VoiceWorkflow> enabledVoiceWorkflows()
{
    VoiceWorkflowStore *store = VoiceWorkflowStore::installed();
    return store ? store->enabledItems() : QList<VoiceWorkflow>();
}

void connectVoiceWorkflows(AppDelegate &app)
{
    DictationCoordinator *session = CoordinatorDictation::sessionOf(app.coordinator());
    if (!session)
        return;
    // The store is asked anew at each call, so a workflow enabled or edited later is seen without
    // connecting again.
    session->enabledWorkflows = [] {
        QList<DictationCoordinator::VoiceWorkflow> workflows;
        // Two types share the name VoiceWorkflow, the store's and the coordinator's. The braces
        // fill the coordinator's by position, so their order must match its fields.
        for (const VoiceWorkflow &workflow : enabledVoiceWorkflows())
            workflows.append(
                {workflow.id, workflow.name, workflow.prompt, workflow.useLifeContext, workflow.appendToLife});
        return workflows;
    };
}

} // namespace murmela
