#pragma once

#include <QList>
#include <QtGlobal>

#include "dictation/hotkeys/TapShortcutMonitor.h"

namespace murmela {

class DictationCoordinator;

// The recording life cycle around the coordinator's core: preparing and starting the recorder,
// closing a recording and transcribing it. The coordinator owns its
// state; the steps report back through its recordingStarted(), recordingStartFailed() and
// processingEnded(), each with the session number they were given. Main thread.
class DictationSessionSteps
{
public:
    virtual ~DictationSessionSteps();

    /// Session `session` has started (phase awaitingMic): check the microphone and start the
    /// recorder, then report either way.
    virtual void prepareRecording(DictationCoordinator &coordinator, quint64 session) = 0;
    /// The recording of `session` was closed: transcribe and deliver it, then report
    /// processingEnded(). False when there is nothing to process (the session ends at once).
    virtual bool finishRecording(DictationCoordinator &coordinator, quint64 session) = 0;
    /// The start or the recording of `session` was abandoned: drop what is on its way.
    virtual void abandon(quint64 session) = 0;
};

// The steps where none were handed in (a coordinator made without a recorder): every start fails
// with a notice that says so.
class UnavailableSessionSteps final : public DictationSessionSteps
{
public:
    void prepareRecording(DictationCoordinator &coordinator, quint64 session) override;
    bool finishRecording(DictationCoordinator &coordinator, quint64 session) override;
    void abandon(quint64 session) override;
};

} // namespace murmela
