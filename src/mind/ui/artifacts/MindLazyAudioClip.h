#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>

#include "mind/ui/artifacts/AudioClipPlayer.h"

namespace murmela {

class MindAudioBytes;

// The player of an artifact's audio, made on first use: the audio is decoded then (once), and
// what was asked for runs when the player exists.
class MindLazyAudioClip final : public QObject
{
    Q_OBJECT

public:
    explicit MindLazyAudioClip(MindAudioBytes *audio, QObject *parent = nullptr);
    ~MindLazyAudioClip() override;

    // Runs `then` with the player, at once or after the decode; a use asked for while the audio
    // decodes replaces the one before. Emits `failed` instead when the audio cannot be played.
    void use(std::function<void(AudioClipPlayer &)> then);
    AudioClipPlayer *player() const { return m_player.get(); }
    void stop();

Q_SIGNALS:
    void failed(const QString &error);

private:
    void make();

    QPointer<MindAudioBytes> m_audio;
    std::unique_ptr<AudioClipPlayer> m_player;
    std::function<void(AudioClipPlayer &)> m_pending;
    bool m_waiting = false;
};

} // namespace murmela
