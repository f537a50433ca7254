/*
 * Builds an audio player on the first use and hands that same player to later callers at once.
 * use() runs the callback, reports failure, or parks the callback while the bytes are prepared.
 * make() then takes it, opens the player and runs it.
 */
#include "mind/ui/artifacts/MindLazyAudioClip.h"

#include "mind/ui/artifacts/MindArtifactStyle.h"
#include "mind/ui/artifacts/MindAudioBytes.h"

namespace murmela {

MindLazyAudioClip::MindLazyAudioClip(MindAudioBytes *audio, QObject *parent)
    : QObject(parent)
    , m_audio(audio)
{
    if (m_audio)
        connect(m_audio, &MindAudioBytes::ready, this, [this] {
            if (!m_waiting)
                return;
            m_waiting = false;
            make();
        });
}

MindLazyAudioClip::~MindLazyAudioClip()
{
    stop();
}

void MindLazyAudioClip::stop()
{
    if (m_player)
        m_player->stop();
}

void MindLazyAudioClip::use(std::function<void(AudioClipPlayer &)> then)
{
    if (m_player) {
        then(*m_player);
        return;
    }
    if (!m_audio || m_audio->isEmpty()) {
        Q_EMIT failed(MindArtifactStyle::t(u"mind.audio.cannotPlay"));
        return;
    }
    m_pending = std::move(then);
    if (m_audio->isReady()) {
        make();
        return;
    }
    if (m_waiting)
        return;
    // Set before the request, so that a ready signal sent from inside request() is not ignored.
    m_waiting = true;
    m_audio->request();
}

void MindLazyAudioClip::make()
{
    // Taken out first, so a failed attempt leaves no callback behind.
    std::function<void(AudioClipPlayer &)> then = std::exchange(m_pending, {});
    if (!m_audio || !m_audio->bytes() || m_audio->bytes()->isEmpty()) {
        Q_EMIT failed(MindArtifactStyle::t(u"mind.audio.cannotPlay"));
        return;
    }
    std::unique_ptr<AudioClipPlayer> player = AudioClipPlayer::create();
    // Opened while still a local: on failure m_player stays null and the next use() tries again.
    if (!player->open(*m_audio->bytes())) {
        Q_EMIT failed(player->errorText());
        return;
    }
    AudioClipPlayer *raw = player.get();
    connect(raw, &AudioClipPlayer::failed, this, [this, raw] { Q_EMIT failed(raw->errorText()); });
    m_player = std::move(player);
    if (then)
        then(*m_player);
}

} // namespace murmela

#include "moc_MindLazyAudioClip.cpp"
