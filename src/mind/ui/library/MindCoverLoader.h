#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QUrl>

#include <QCoro/QCoroTask>

class QNetworkDiskCache;

namespace murmela {

// The one loader of the library's cover images: http and https only, answers kept in a disk
// cache under the cache folder and decoded images in a bounded memory cache.
class MindCoverLoader final : public QObject
{
    Q_OBJECT

public:
    // Covers are drawn at most this wide; larger images are scaled down once when they arrive.
    static constexpr int kMaxWidth = 640;

    explicit MindCoverLoader(const QString &cacheFolder, QObject *parent = nullptr);
    static MindCoverLoader &shared();

    // The image when it is in memory; otherwise starts its load (once) and returns a null image.
    QImage image(const QUrl &url);
    bool failed(const QUrl &url) const { return m_failed.contains(url); }

Q_SIGNALS:
    void loaded(const QUrl &url);

private:
    QCoro::Task<void> load(QUrl url);
    // Whether `bytes` decoded to an image, now in the memory cache.
    bool take(const QUrl &url, const QByteArray &bytes);

    QNetworkDiskCache *m_disk;
    QCache<QUrl, QImage> m_images;
    QSet<QUrl> m_inFlight;
    QSet<QUrl> m_failed;
};

} // namespace murmela
