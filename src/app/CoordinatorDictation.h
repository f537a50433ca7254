#pragma once

#include <functional>
#include <memory>

#include "app/DictationService.h"

namespace murmela {

class AuthStore;
class ConfigStore;
class DictationCoordinator;
class KeyEventSource;
class RecordingHUD;
class SoundPlayer;
class SpeechSynthesizer;

// The dictation coordinator as the application's dictation service: it owns the key source the
// coordinator listens on and installs the feedback outputs for as long as it lives.
class CoordinatorDictation final : public DictationService
{
public:
    CoordinatorDictation(ConfigStore &configStore, AuthStore &authStore, std::unique_ptr<KeyEventSource> keySource,
        std::shared_ptr<SpeechSynthesizer> speech, std::shared_ptr<SoundPlayer> sounds,
        std::unique_ptr<RecordingHUD> hud = nullptr);
    ~CoordinatorDictation() override;

    void start() override;
    void stop() override;
    void setOnDictationActiveChange(std::function<void(bool active)> callback) override;

    DictationCoordinator &coordinator() { return *m_coordinator; }

private:
    std::unique_ptr<KeyEventSource> m_keySource;
    std::unique_ptr<DictationCoordinator> m_coordinator;
};

} // namespace murmela
