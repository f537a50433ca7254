#pragma once

#include <memory>

#include <QString>

#include "platform/FeedbackOutput.h"

class QObject;
class QTextToSpeech;

namespace murmela {

// Spoken feedback through Qt TextToSpeech (speech-dispatcher on Linux). The engine is made on
// the first utterance, so that a session that never speaks never starts one. Main thread.
class QtSpeechSynthesizer final : public SpeechSynthesizer
{
public:
    QtSpeechSynthesizer();
    ~QtSpeechSynthesizer() override;

    void stopSpeaking() override;
    void speak(const Utterance &utterance) override;
    /// False where Qt finds no speech engine (no speech-dispatcher plugin).
    bool isAvailable() const override;
    /// Each locale's voices, as speech-dispatcher lists them; the id is "<locale>/<name>".
    QList<Voice> voices() const override;

private:
    QTextToSpeech &engine() const;

    // Made on first use, by a listing of the voices too.
    mutable std::unique_ptr<QTextToSpeech> m_engine;
    bool m_saying = false;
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
