/*
 * Wires the captures into the launch, handing the delegate or a shared object to the code that
 * does the work. The recovery step wraps the notes start-up already registered in a bootstrap and
 * registers that in its place. A handler on the model's state shares the same bootstrap, so
 * whichever gets there later finds the same recovery store.
 */
#include "app/capture/CaptureInstall.h"

#include "app/AppDelegate.h"
#include "app/voice/VoiceInstall.h"
#include "dictation/audio/PermissionsStore.h"
#include "notes/services/NotesSpotlightIndexer.h"
#include "platform/SearchIndex.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/ModelManager.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "notes/capture/NotesReliabilityBootstrap.h"
#include "startup/StartupMigration.h"

namespace murmela {

void installCaptureObservers(AppDelegate &app)
{
    app.setupNotesCaptureObservers();
    app.setupSelfCaptureObservers();
    app.setupMindCaptureObservers();
}

void installCaptureRecovery(AppDelegate &app)
{
    auto bootstrap = std::make_shared<NotesReliabilityBootstrap>(
        StartupMigration::notesStartup(), []() -> LocalEngine & { return LocalEngine::shared(); });
    bootstrap->onRecordingsKept = [](int count, const QString &folder) {
        const AppLanguageStore &language = AppLanguageStore::shared();
        MurmelaNotifier::post(MurmelaNotificationCategory::Notes, language.t(u"notify.voiceNotesKept.title"),
            AppLanguageStore::fillPlaceholders(
                language.t(u"notify.voiceNotesKept.body"), {QString::number(count), folder}));
    };
    bootstrap->voiceLibraryPasses = &startVoiceLibraryLaunchPasses;
    // Registered once both callbacks are set, so the migration gets a complete bootstrap.
    StartupMigration::setNotesStartup(bootstrap);
    // The model loads after the migration: the recordings it left waiting are recovered then.
    QObject::connect(&ModelManager::shared(), &ModelManager::stateChanged, &app, [bootstrap] {
        const NotesCaptureRecoveryStore *recovery = bootstrap->recovery();
        // A change can come while there is no recovery store yet or the engine is not ready; it is
        // passed over, and the next change tests again.
        if (recovery && recovery->isWaitingForEngine() && LocalEngine::shared().state().isReady())
            bootstrap->startRecovery();
    });
}

void installNotesHotkeys(AppDelegate &app)
{
    app.setupNotesHotkeys();
    // Static, so the reference given to the indexer stays valid after this function returns.
    static NoopSearchIndex searchIndex;
    NotesSpotlightIndexer::install(searchIndex);
    PermissionsStore::recordCurrentState();
}

} // namespace murmela
