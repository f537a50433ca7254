#pragma once

#include <memory>

#include <QHash>
#include <QString>

#include "platform/FeedbackOutput.h"

class QSoundEffect;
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

private:
    std::unique_ptr<QTextToSpeech> m_engine;
};

// The feedback sounds shipped with the application (":/sounds/<name>.wav") through QSoundEffect.
// Main thread.
class QtSoundPlayer final : public SoundPlayer
{
public:
    QtSoundPlayer();
    ~QtSoundPlayer() override;

    void play(const QString &name) override;

private:
    QHash<QString, QSoundEffect *> m_effects;
};

} // namespace murmela
