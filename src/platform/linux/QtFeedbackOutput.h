#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QString>

#include "platform/FeedbackOutput.h"

class QObject;
class QThread;

namespace murmela {

// Spoken feedback through Qt TextToSpeech (speech-dispatcher on Linux). The engine lives on a
// thread of its own: speech-dispatcher answers its first connection and each listing of voices
// only after seconds, and the window must not freeze meanwhile. The engine is made on the first
// utterance or listing, so that a session that never speaks never starts one. Main thread.
class QtSpeechSynthesizer final : public SpeechSynthesizer
{
public:
    // Lists the installed voices; runs on the speech thread, may take long.
    using VoiceLister = std::function<QList<Voice>()>;

    // How long the destructor waits for the speech thread to end.
    static constexpr std::chrono::milliseconds kEndBound {2000};

    // `listVoices` stands in for the engine's listing (tests); none: the engine lists them.
    explicit QtSpeechSynthesizer(VoiceLister listVoices = {}, std::chrono::milliseconds endBound = kEndBound);
    /// Waits for the speech thread at most the end bound; a thread still held by its engine then
    /// is left to end by itself, and nothing it does later reaches this object.
    ~QtSpeechSynthesizer() override;

    void stopSpeaking() override;
    void speak(const Utterance &utterance) override;
    /// False where Qt finds no speech engine (no speech-dispatcher plugin).
    bool isAvailable() const override;
    /// Each locale's voices, as speech-dispatcher lists them; the id is "<locale>/<name>". The
    /// first call starts the listing on the speech thread and returns none; voicesChanged()
    /// tells when the list is in.
    QList<Voice> voices() const override;

private:
    class Worker;
    struct Link;

    std::shared_ptr<Link> m_link; // shared with the worker, which may outlive this object
    std::chrono::milliseconds m_endBound;
    std::unique_ptr<QThread> m_thread;
    Worker *m_worker = nullptr; // lives on m_thread, deleted there
    QList<Voice> m_voices;
    mutable bool m_listing = false;
};

// The feedback sounds shipped with the application (":/sounds/<name>.wav") through QSoundEffect.
// Each sound gets an effect of its own that goes once it has played: an effect holds its
// playback stream open for as long as it lives, and an open stream keeps the sound card awake.
// Main thread.
class QtSoundPlayer final : public SoundPlayer
{
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;

    void play(const QString &name) override;
    /// The effects alive now: one for each sound not yet done, each owning a playback output.
    int effectCount() const;

private:
    std::unique_ptr<QObject> m_playing;
};

} // namespace murmela
