#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

#include "voice/player/VoiceAudioPlayer.h"

namespace murmela {

// The voice library's player of one item's recording: playing state, position, length, speed
// and the last load error. The position is read every 50 ms while it plays, and only then.
// Main thread.
class VoicePlayerModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VoicePlayerModel)

public:
    static constexpr int kTickMs = 50;

    explicit VoicePlayerModel(QObject *parent = nullptr);
    ~VoicePlayerModel() override;

    bool isPlaying() const { return m_playing; }
    double currentTime() const { return m_currentTime; }
    double duration() const { return m_duration; }
    double rate() const { return m_rate; }
    std::optional<QString> errorMessage() const { return m_error; }
    // The file asked for is not there: found at the load, or when playing it failed or was asked for.
    bool isAudioMissing() const { return m_missing; }
    bool isLoaded() const { return m_player != nullptr; }
    // The loaded file; empty when none is.
    QString loadedPath() const { return m_player ? m_path : QString(); }

    /// Stops what plays and loads `path` when given and present (a given path that is not a file
    /// counts as missing); the length comes from the audio store at once. Playback does not start.
    void load(const std::optional<QString> &path);
    /// Plays or pauses; nothing without a loaded file. A loaded file that is gone stops the player
    /// and counts as missing.
    void toggle();
    /// Moves the position by `delta` seconds, kept within the file; nothing without one.
    void seekBy(double delta);
    /// Moves the position to `seconds`, kept within the file; nothing without one.
    void seekTo(double seconds);
    /// The speed of every start; applied at once to a loaded file.
    void setRate(double rate);
    /// Stops and unloads.
    void stop();

Q_SIGNALS:
    void changed();

private:
    void startTick();
    void onTick();
    void onFailed();

    std::unique_ptr<VoiceAudioPlayer> m_player;
    QTimer m_tick;
    bool m_playing = false;
    double m_currentTime = 0;
    double m_duration = 0;
    double m_rate = 1.0;
    std::optional<QString> m_error;
    QString m_path;
    bool m_missing = false;
};

} // namespace murmela
