/*
 * Answers each recording at once with a localized failure, so `done` has already run when
 * `transcribe` returns and neither `abandon` nor `cancel` has work to stop.
 */
#include "dictation/session/RecordingTranscription.h"

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

RecordingTranscription::~RecordingTranscription() = default;

void UnavailableTranscription::transcribe(DictationCoordinator &, const RecordingToTranscribe &, Completion done)
{
    done(TranscriptionOutcome::failure(AppLanguageStore::shared().t(u"notify.transcriptionUnavailable.body")));
}

void UnavailableTranscription::abandon(quint64) { }
void UnavailableTranscription::cancel(quint64) { }

} // namespace murmela
