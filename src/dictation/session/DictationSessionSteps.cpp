/*
 * Ends a session at its start where there is no recorder: prepareRecording() logs the lack and
 * reports the failure under the session number it was given, which leaves finishRecording() and
 * abandon() nothing to process or drop.
 */
#include "dictation/session/DictationSessionSteps.h"

#include "base/MurmelaLog.h"
#include "dictation/session/DictationCoordinator.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

DictationSessionSteps::~DictationSessionSteps() = default;

void UnavailableSessionSteps::prepareRecording(DictationCoordinator &coordinator, quint64 session)
{
    MurmelaLog::error(QStringLiteral("Recording start failed: no recorder is connected"));
    coordinator.recordingStartFailed(session, AppLanguageStore::shared().t(u"notify.recordingUnavailable.body"));
}

bool UnavailableSessionSteps::finishRecording(DictationCoordinator &, quint64)
{
    return false;
}

void UnavailableSessionSteps::abandon(quint64) { }

} // namespace murmela
