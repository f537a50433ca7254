#include "mind/ui/artifacts/MindAudioBytes.h"

#include <atomic>

#include <QFutureWatcher>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace murmela {

namespace {

std::atomic<int> g_decodes {0};

// One decode at a time: each lets its text go before the next one's bytes are made, so that
// overviews played one after the other never hold their texts and their audio all at once.
bool g_decoding = false;
QList<QPointer<MindAudioBytes>> &waiting()
{
    static QList<QPointer<MindAudioBytes>> queue;
    return queue;
}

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
    // Another copy of the record's audio (an earlier player of the same overview) decoded it.
    if (std::optional<QByteArray> kept = m_text.decodedBytes()) {
        m_bytes = std::move(kept);
        m_text = {};
        QTimer::singleShot(0, this, &MindAudioBytes::ready);
        return;
    }
    m_decoding = true;
    if (g_decoding) {
        waiting().append(this);
        return;
    }
    decode();
}

void MindAudioBytes::decode()
{
    g_decoding = true;
    ++g_decodes;
    auto *watcher = new QFutureWatcher<std::optional<QByteArray>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        m_decoding = false;
        m_bytes = watcher->result();
        m_invalid = !m_bytes;
        // The text is not needed again: the record it came from (the studio's list) holds the
        // bytes in its place from now on, so its megabytes go now and a later player finds them.
        if (m_bytes)
            m_text.keepDecoded(*m_bytes);
        m_text = {};
        watcher->deleteLater();
        startNext();
        Q_EMIT ready();
    });
    watcher->setFuture(QtConcurrent::run(&MindClient::Base64Audio::decodeNow, m_text.base64Text()));
}

void MindAudioBytes::startNext()
{
    g_decoding = false;
    while (!waiting().isEmpty()) {
        QPointer<MindAudioBytes> next = waiting().takeFirst();
        if (!next)
            continue;
        next->m_decoding = false;
        next->request();
        if (g_decoding)
            return;
    }
}

MindAudioBytes::~MindAudioBytes()
{
    // A decode in flight ends with its watcher, a child of this: the next one starts now.
    if (m_decoding && !waiting().contains(this))
        startNext();
}

} // namespace murmela

#include "moc_MindAudioBytes.cpp"
