#include "mind/ui/library/MindCoverLoader.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "base/Paths.h"

namespace murmela {

MindCoverLoader::MindCoverLoader(const QString &cacheFolder, QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    // About 64 MB of decoded covers; the cost is in kilobytes.
    , m_images(64 * 1024)
{
    Paths::ensureDir(cacheFolder);
    auto *disk = new QNetworkDiskCache(m_network);
    disk->setCacheDirectory(cacheFolder);
    disk->setMaximumCacheSize(100LL * 1024 * 1024);
    m_network->setCache(disk);
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

MindCoverLoader &MindCoverLoader::shared()
{
    static MindCoverLoader loader(Paths::cacheDir() + QStringLiteral("/mind-covers"));
    return loader;
}

QImage MindCoverLoader::image(const QUrl &url)
{
    if (const QImage *cached = m_images.object(url))
        return *cached;
    const QString scheme = url.scheme().toLower();
    if ((scheme != u"http" && scheme != u"https") || m_inFlight.contains(url) || m_failed.contains(url))
        return {};
    m_inFlight.insert(url);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        m_inFlight.remove(url);
        QImage image;
        // A redirect to anything but http or https is not followed by the policy above.
        if (reply->error() == QNetworkReply::NoError)
            image.loadFromData(reply->readAll());
        if (image.isNull()) {
            m_failed.insert(url);
            return;
        }
        if (image.width() > kMaxWidth)
            image = image.scaledToWidth(kMaxWidth, Qt::SmoothTransformation);
        const int cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
        m_images.insert(url, new QImage(std::move(image)), cost);
        Q_EMIT loaded(url);
    });
    return {};
}

} // namespace murmela

#include "moc_MindCoverLoader.cpp"
