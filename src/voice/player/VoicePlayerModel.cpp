/*
 * Plays one recording at a time through a VoiceAudioPlayer and mirrors its state for listeners of
 * changed(). load() drops the previous player, creates a new one and takes it over only once it
 * accepts the file; toggle(), the seeks and setRate() then act on that player. While it plays, a
 * timer copies the player's position into m_currentTime and notices the end. A failure after
 * loading drops the player and leaves the error and the missing flag for the listeners.
 */
#include "voice/player/VoicePlayerModel.h"

#include <algorithm>

#include <QFileInfo>

#include "voice/audio/VoiceAudioStore.h"

namespace murmela {

VoicePlayerModel::VoicePlayerModel(QObject *parent)
    : QObject(parent)
{
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &VoicePlayerModel::onTick);
}

VoicePlayerModel::~VoicePlayerModel() = default;

void VoicePlayerModel::load(const std::optional<QString> &path)
{
    // Cleared before stop(), because stop() emits changed() and its listeners would still read the
    // previous file's missing flag.
    m_missing = false;
    stop();
    m_error.reset();
    m_missing = path && !path->isEmpty() && !QFileInfo(*path).isFile();
    if (!path || path->isEmpty() || m_missing) {
        Q_EMIT changed();
        return;
    }
    auto player = VoiceAudioPlayer::create();
    if (!player->load(*path)) {
        m_error = player->errorText();
        Q_EMIT changed();
        return;
    }
    // Reached only by a player that accepted the file; a refused one is destroyed with the local
    // pointer, after its error text was copied.
    connect(player.get(), &VoiceAudioPlayer::failed, this, &VoicePlayerModel::onFailed);
    m_player = std::move(player);
    m_path = *path;
    // Qt's player tells the length only once it has loaded; the header tells it now.
    m_duration = double(VoiceAudioStore::durationMilliseconds(*path)) / 1000.0;
    m_currentTime = 0;
    Q_EMIT changed();
}

void VoicePlayerModel::toggle()
{
    if (!m_player) {
        // Said again: a press on an item whose audio is gone shows why nothing plays.
        if (m_missing)
            Q_EMIT changed();
        return;
    }
    // Checked only on the way to playing: a pause goes through even if the file has gone since.
    if (!m_playing && !QFileInfo(m_path).isFile()) {
        stop();
        m_missing = true;
        Q_EMIT changed();
        return;
    }
    if (m_playing) {
        m_player->pause();
        m_playing = false;
        m_tick.stop();
    } else {
        m_player->play(m_rate);
        m_playing = true;
        startTick();
    }
    Q_EMIT changed();
}

void VoicePlayerModel::seekBy(double delta)
{
    seekTo(m_currentTime + delta);
}

void VoicePlayerModel::seekTo(double seconds)
{
    if (!m_player)
        return;
    // With a length of 12.5 s and the position at 3 s, seekBy(-10) asks for -7 and lands on 0, and
    // seekBy(20) asks for 23 and lands on 12.5.
    const double target = std::max(0.0, std::min(m_duration, seconds));
    m_player->setPosition(target);
    m_currentTime = m_player->position();
    Q_EMIT changed();
}

void VoicePlayerModel::setRate(double rate)
{
    m_rate = rate;
    if (m_player)
        m_player->setRate(rate);
    Q_EMIT changed();
}

void VoicePlayerModel::stop()
{
    m_tick.stop();
    if (m_player) {
        m_player->pause();
        m_player.reset();
    }
    m_playing = false;
    m_currentTime = 0;
    m_duration = 0;
    Q_EMIT changed();
}

void VoicePlayerModel::startTick()
{
    m_tick.start();
}

void VoicePlayerModel::onTick()
{
    if (!m_player) {
        m_tick.stop();
        return;
    }
    // Read before the end is tested, so the last position stays shown after playback ends.
    m_currentTime = m_player->position();
    if (!m_player->isPlaying()) {
        m_playing = false;
        m_tick.stop();
    }
    Q_EMIT changed();
}

void VoicePlayerModel::onFailed()
{
    // Copied first, since the text belongs to the player that is moved out of m_player next.
    const QString error = m_player ? m_player->errorText() : QString();
    // Dropped later, not inside the player's own signal.
    std::unique_ptr<VoiceAudioPlayer> failed = std::move(m_player);
    if (failed)
        failed.release()->deleteLater();
    m_tick.stop();
    m_playing = false;
    m_currentTime = 0;
    m_duration = 0;
    m_error = error;
    m_missing = !QFileInfo(m_path).isFile();
    Q_EMIT changed();
}

} // namespace murmela

#include "moc_VoicePlayerModel.cpp"
