#include "mind/ui/artifacts/MindAudioBytes.h"

#include <atomic>

#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace murmela {

namespace {

std::atomic<int> g_decodes {0};

} // namespace

MindAudioBytes::MindAudioBytes(MindClient::Base64Audio text, QObject *parent)
    : QObject(parent)
    , m_text(std::move(text))
    , m_empty(m_text.isEmpty())
{
}

MindAudioBytes *MindAudioBytes::fromBytes(QByteArray bytes, QObject *parent)
{
    auto *audio = new MindAudioBytes({}, parent);
    audio->m_empty = bytes.isEmpty();
    audio->m_bytes = std::move(bytes);
    return audio;
}

int MindAudioBytes::decodeCount()
{
    return g_decodes.load();
}

void MindAudioBytes::request()
{
    if (isReady()) {
        QTimer::singleShot(0, this, &MindAudioBytes::ready);
        return;
    }
    if (m_decoding)
        return;
    m_decoding = true;
    ++g_decodes;
    auto *watcher = new QFutureWatcher<std::optional<QByteArray>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        m_decoding = false;
        m_bytes = watcher->result();
        m_invalid = !m_bytes;
        // The text is not needed again; its megabytes go now.
        m_text = {};
        watcher->deleteLater();
        Q_EMIT ready();
    });
    watcher->setFuture(QtConcurrent::run(&MindClient::Base64Audio::decodeNow, m_text.base64Text()));
}

} // namespace murmela

#include "moc_MindAudioBytes.cpp"
