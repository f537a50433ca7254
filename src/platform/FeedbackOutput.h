#pragma once

#include <QObject>
#include <QList>
#include <QString>

namespace murmela {

// The desktop's speech synthesis.
class SpeechSynthesizer : public QObject
{
    Q_OBJECT

public:
    struct Utterance
    {
        QString text;
        QString languageCode; // BCP 47, e.g. "ru-RU"; the "en-US" voice when none speaks it
        double rate = 0.5; // 0 slowest, 0.5 normal, 1 fastest
        double pitchMultiplier = 1.0;
        double volume = 0.9; // 0…1
        QString voiceID {}; // one of voices()' ids; empty: the language's voice
    };

    // An installed voice: `id` unique among them, `locale` BCP 47.
    struct Voice
    {
        QString id;
        QString name;
        QString locale;

        bool operator==(const Voice &) const = default;
    };

    virtual ~SpeechSynthesizer();

    /// Stops what is being said at once. Main thread.
    virtual void stopSpeaking() = 0;
    /// Says `utterance`. Main thread; never waits and never throws.
    virtual void speak(const Utterance &utterance) = 0;
    /// Whether a speech engine is installed that can say anything. Main thread.
    virtual bool isAvailable() const { return true; }
    /// The installed voices in the engine's order; none where the engine lists none, or has not
    /// listed them yet (voicesChanged() follows). Main thread; never waits.
    virtual QList<Voice> voices() const { return {}; }

Q_SIGNALS:
    /// The last utterance ended: said to its end, stopped or failed.
    void finishedSpeaking();
    /// voices() has a new list.
    void voicesChanged();
};

// Short feedback sounds by name ("Pop", "Tink").
class SoundPlayer
{
public:
    virtual ~SoundPlayer();

    /// Plays the named sound once; an unknown name plays nothing. Main thread.
    virtual void play(const QString &name) = 0;
};

} // namespace murmela
