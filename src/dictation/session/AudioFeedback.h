#pragma once

#include <memory>
#include <mutex>

#include <QString>

#include "foundation/config/AppLanguage.h"

namespace murmela {

class SoundPlayer;
class SpeechSynthesizer;

// The session's sounds and spoken messages, each switched by its own user setting and read when
// it plays. Callable from any thread: the work runs on the main thread (at once when called
// there, otherwise queued to it). Without installed outputs nothing plays. The desktop has no
// haptic feedback, so there are no haptic taps.
class AudioFeedback final
{
public:
    static constexpr const char *kVoiceFeedbackKey = "voiceFeedback";
    static constexpr const char *kSoundFeedbackKey = "soundFeedback";
    static constexpr const char *kHapticFeedbackKey = "hapticFeedback";

    static AudioFeedback &shared();

    /// The speech and sound outputs; either may be empty. The application installs the desktop's.
    void setOutputs(std::shared_ptr<SpeechSynthesizer> speech, std::shared_ptr<SoundPlayer> sounds);

    /// Says `text` in the UI language's voice, cutting off what is being said; only with
    /// "voiceFeedback" on and a non-empty text.
    void speak(const QString &text);
    /// Plays the named sound ("Pop", "Tink") once, with "soundFeedback" on.
    void playSound(const QString &name);

    /// Spoken messages are off until "voiceFeedback" holds true.
    static bool voiceEnabled();
    /// Sounds are on unless "soundFeedback" holds the boolean false.
    static bool soundEnabled();
    /// The haptic switch, kept for other devices: on unless "hapticFeedback" holds false. Nothing
    /// here taps.
    static bool hapticEnabled();
    /// The voice language for a UI language ("ru-RU" for Russian).
    static QString speechLanguageCode(AppLanguage language);
    /// The installed speech output, for a feature that reads aloud on its own; may be empty.
    std::shared_ptr<SpeechSynthesizer> speech() const;

private:
    AudioFeedback() = default;

    std::shared_ptr<SoundPlayer> sounds() const;

    mutable std::mutex m_mutex;
    std::shared_ptr<SpeechSynthesizer> m_speech;
    std::shared_ptr<SoundPlayer> m_sounds;
};

} // namespace murmela
