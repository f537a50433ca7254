/*
 * Plays a clip from memory through Qt's media player, or hands out whatever player an installed
 * factory makes. open() chains the bytes, a buffer and the media player, and loading then goes on
 * asynchronously. Until it ends, play() and setPosition() only record the wish in m_wantsPlay and
 * m_pendingPosition, and the status handler carries it out. Failures after open() has returned
 * true go through failPlayback(), which reports the first one and blocks later play() calls.
 */
#include "mind/ui/artifacts/AudioClipPlayer.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QTimer>

#include "mind/ui/artifacts/MindArtifactStyle.h"

namespace murmela {

namespace {

AudioClipPlayer::Factory &factory()
{
    // Built on first use, so a factory can be installed at any time, even during static
    // initialisation.
    static AudioClipPlayer::Factory installed;
    return installed;
}

} // namespace

std::unique_ptr<AudioClipPlayer> AudioClipPlayer::create()
{
    if (factory())
        return factory()();
    return std::make_unique<QtAudioClipPlayer>();
}

void AudioClipPlayer::setFactory(Factory installed)
{
    factory() = std::move(installed);
}

void AudioClipPlayer::preferMemoryBackend()
{
    // GStreamer reads a buffer only with its base and good plugins, which many systems lack;
    // FFmpeg plays a file from memory as it is.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

void AudioClipPlayer::fail(const QString &error)
{
    m_error = error;
    Q_EMIT failed();
}

QtAudioClipPlayer::QtAudioClipPlayer() = default;

QtAudioClipPlayer::~QtAudioClipPlayer()
{
    // Playback ends while the output, buffer and bytes still exist; members are destroyed only
    // after this body.
    if (m_player)
        m_player->stop();
}

bool QtAudioClipPlayer::open(const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        setErrorText(MindArtifactStyle::t(u"mind.audio.cannotPlay"));
        return false;
    }
    m_player = std::make_unique<QMediaPlayer>();
    if (!m_player->isAvailable()) {
        // Without a player the other methods do nothing or return 0 or false.
        m_player.reset();
        setErrorText(MindArtifactStyle::t(u"mind.audio.noBackend"));
        return false;
    }
    m_output = std::make_unique<QAudioOutput>();
    m_player->setAudioOutput(m_output.get());
    m_bytes = bytes;
    // The buffer refers to m_bytes and does not copy it, so the array must be a member that stays
    // unchanged during playback.
    m_buffer = std::make_unique<QBuffer>(&m_bytes);
    m_buffer->open(QIODevice::ReadOnly);
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia) {
            failPlayback();
            return;
        }
        // Only the first loaded or buffered status counts. Later ones would otherwise start a
        // paused clip or seek again.
        if (m_loaded || (status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::BufferedMedia))
            return;
        m_loaded = true;
        // Seconds become milliseconds, 12.5 to 12500; a negative value means that no position was
        // asked for.
        if (m_pendingPosition >= 0)
            m_player->setPosition(qint64(m_pendingPosition * 1000));
        m_pendingPosition = -1;
        if (m_wantsPlay)
            m_player->play();
    });
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &) {
        if (error != QMediaPlayer::NoError)
            failPlayback();
    });
    // Set after both connections, so that a status or error reported at once is not missed.
    m_player->setSourceDevice(m_buffer.get());
    // A backend that cannot read from memory (GStreamer without its plugins) never loads the
    // file and never says so; after this long it counts as missing.
    QTimer::singleShot(kLoadTimeoutMs, this, [this] {
        // If the clip has already failed, m_loaded is still false, but failPlayback() returns
        // early.
        if (!m_loaded)
            failPlayback(u"mind.audio.noBackend");
    });
    return true;
}

void QtAudioClipPlayer::failPlayback(QStringView key)
{
    m_wantsPlay = false;
    // One bad file can raise both an invalid status and an error; failed() is still emitted once.
    if (m_failed)
        return;
    m_failed = true;
    m_player->stop();
    fail(MindArtifactStyle::t(key));
}

void QtAudioClipPlayer::play()
{
    if (!m_player || m_failed)
        return;
    m_wantsPlay = true;
    if (m_loaded)
        m_player->play();
}

void QtAudioClipPlayer::pause()
{
    m_wantsPlay = false;
    if (m_player)
        m_player->pause();
}

void QtAudioClipPlayer::stop()
{
    m_wantsPlay = false;
    if (m_player)
        m_player->stop();
}

void QtAudioClipPlayer::setPosition(double seconds)
{
    if (!m_player)
        return;
    if (!m_loaded) {
        // The last position asked for wins. Negative values become 0, as they would otherwise read
        // as none.
        m_pendingPosition = std::max(seconds, 0.0);
        return;
    }
    m_player->setPosition(qint64(std::max(seconds, 0.0) * 1000));
}

double QtAudioClipPlayer::position() const
{
    // Reports the position asked for while loading, so that a caller reads back what it set.
    if (m_player && !m_loaded && m_pendingPosition >= 0)
        return m_pendingPosition;
    return m_player ? double(m_player->position()) / 1000 : 0;
}

double QtAudioClipPlayer::duration() const
{
    return m_player ? double(m_player->duration()) / 1000 : 0;
}

bool QtAudioClipPlayer::playing() const
{
    if (!m_player || m_failed)
        return false;
    // While the file loads a play asked for counts as playing.
    if (!m_loaded)
        return m_wantsPlay;
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

} // namespace murmela

#include "moc_AudioClipPlayer.cpp"
