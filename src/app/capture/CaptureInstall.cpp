#include "app/capture/CaptureInstall.h"

#include "app/AppDelegate.h"
#include "dictation/audio/PermissionsStore.h"
#include "notes/NotesSpotlightIndexer.h"
#include "platform/SearchIndex.h"

namespace murmela {

void installCaptureObservers(AppDelegate &app)
{
    app.setupNotesCaptureObservers();
    app.setupSelfCaptureObservers();
    app.setupMindCaptureObservers();
}

void installNotesHotkeys(AppDelegate &app)
{
    app.setupNotesHotkeys();
    static NoopSearchIndex searchIndex;
    NotesSpotlightIndexer::install(searchIndex);
    PermissionsStore::recordCurrentState();
}

} // namespace murmela
