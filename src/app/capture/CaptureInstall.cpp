#include "app/capture/CaptureInstall.h"

#include "app/AppDelegate.h"
#include "dictation/audio/PermissionsStore.h"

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
    AppDelegate::standIn(QStringLiteral("search indexers"));
    PermissionsStore::recordCurrentState();
}

} // namespace murmela
