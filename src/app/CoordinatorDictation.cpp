/*
 * Wraps a DictationCoordinator as a dictation service: builds it with the given stores, keyboard
 * source and HUD, then forwards start, stop and the activity callback to it. Speech and sounds go
 * to the shared AudioFeedback instead, which gets them before the coordinator is made and loses
 * them on destruction.
 */
#include "app/CoordinatorDictation.h"

#include "base/MurmelaLog.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/session/AudioFeedback.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/RecordingSessionSteps.h"
#include "platform/KeyEventSource.h"

namespace murmela {

CoordinatorDictation::CoordinatorDictation(ConfigStore &configStore, AuthStore &authStore,
    std::unique_ptr<KeyEventSource> keySource, std::shared_ptr<SpeechSynthesizer> speech,
    std::shared_ptr<SoundPlayer> sounds, std::unique_ptr<RecordingHUD> hud)
    : m_keySource(std::move(keySource))
{
    HotkeyHealthStore::shared();
    AudioFeedback::shared().setOutputs(std::move(speech), std::move(sounds));
    // Not fatal: the coordinator is still built and receives a null key source.
    if (!m_keySource)
        MurmelaLog::error(QStringLiteral("Hotkey: no keyboard source for this session"));
    // Recordings are real; until the engines are routed each one ends with a notice that keeps
    // its WAV and says where it is.
    DictationCoordinator::Collaborators collaborators;
    collaborators.hud = std::move(hud);
    collaborators.steps = std::make_unique<RecordingSessionSteps>(std::make_unique<UnavailableTranscription>());
    m_coordinator
        = std::make_unique<DictationCoordinator>(configStore, authStore, m_keySource.get(), std::move(collaborators));
}

CoordinatorDictation::~CoordinatorDictation()
{
    // The coordinator goes while m_keySource, which it was given as a raw pointer, still exists,
    // and before the audio outputs are cleared.
    m_coordinator.reset();
    AudioFeedback::shared().setOutputs(nullptr, nullptr);
}

void CoordinatorDictation::start()
{
    m_coordinator->start();
}

void CoordinatorDictation::stop()
{
    m_coordinator->stop();
}

void CoordinatorDictation::setOnDictationActiveChange(std::function<void(bool active)> callback)
{
    // Holds a single callback; a later call replaces the earlier one.
    m_coordinator->onDictationActiveChange = std::move(callback);
}

} // namespace murmela
