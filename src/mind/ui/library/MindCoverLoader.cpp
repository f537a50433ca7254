/*
 * Serves cover images on demand, looking in memory first, then on disk, then on the network. A
 * caller asks image(), gets a null image while nothing is ready, and asks again once loaded()
 * names the address. Disk copies and network answers both pass through take(), which decodes,
 * shrinks and stores them, so bytes that do not decode stay in neither cache. An address whose
 * load fails is remembered and not requested again.
 */
#include "mind/ui/library/MindCoverLoader.h"

#include <QDir>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QPointer>

#include <memory>

#include "account/AccountHttp.h"
#include "base/Coro.h"
#include "base/Paths.h"

namespace murmela {

namespace {

// Far above any cover; a larger answer is no image to draw.
constexpr qint64 kMaxCoverBytes = 16 * 1024 * 1024;
constexpr int kCoverTimeoutMs = 30000;

} // namespace

MindCoverLoader::MindCoverLoader(const QString &cacheFolder, QObject *parent)
    : QObject(parent)
    , m_disk(new QNetworkDiskCache(this))
    // About 64 MB of decoded covers; the cost is in kilobytes.
    , m_images(64 * 1024)
{
    Paths::ensureDir(cacheFolder);
    m_disk->setCacheDirectory(cacheFolder);
    m_disk->setMaximumCacheSize(100LL * 1024 * 1024);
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
    // Painting asks for the same address again and again, so one on its way or failed returns
    // before the disk is touched.
    if ((scheme != u"http" && scheme != u"https") || m_inFlight.contains(url) || m_failed.contains(url))
        return {};
    // A cover once fetched is kept: the disk copy is used whatever its age.
    if (const std::unique_ptr<QIODevice> kept(m_disk->data(url)); kept) {
        if (take(url, kept->readAll()))
            return *m_images.object(url);
        // A disk entry that does not decode is dropped, and the address is fetched anew.
        m_disk->remove(url);
    }
    m_inFlight.insert(url);
    detach(load(url), QStringLiteral("Mind cover"));
    return {};
}

QCoro::Task<void> MindCoverLoader::load(QUrl url)
{
    // The loader may be destroyed while the transfer is awaited; members are used again only after
    // this guard is checked.
    QPointer guard(this);
    AccountHttp::Transfer x;
    x.url = url;
    x.idleMs = kCoverTimeoutMs;
    x.totalMs = kCoverTimeoutMs;
    x.maxReplyBytes = kMaxCoverBytes;
    // Only to the same or a safer scheme.
    x.redirects = AccountHttp::Redirects::NoLessSafe;
    QByteArray bytes;
    try {
        auto fetching = AccountHttp::transfer(std::move(x));
        const AccountHttp::Reply reply = co_await fetching;
        if (reply.isSuccess())
            bytes = reply.body;
    } catch (const std::exception &) {
    }
    if (!guard)
        co_return;
    m_inFlight.remove(url);
    // An exception or an unsuccessful reply leaves `bytes` empty, which does not decode, so those
    // cases end here too, without loaded().
    if (!take(url, bytes)) {
        m_failed.insert(url);
        co_return;
    }
    QNetworkCacheMetaData meta;
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    if (QIODevice *entry = m_disk->prepare(meta)) {
        // The disk keeps the bytes as received; scaling is repeated when they are decoded again.
        entry->write(bytes);
        m_disk->insert(entry);
    }
    Q_EMIT loaded(url);
}

bool MindCoverLoader::take(const QUrl &url, const QByteArray &bytes)
{
    QImage image;
    image.loadFromData(bytes);
    if (image.isNull())
        return false;
    if (image.width() > kMaxWidth)
        image = image.scaledToWidth(kMaxWidth, Qt::SmoothTransformation);
    // A 640 by 360 image at 4 bytes a pixel is 921600 bytes and costs 900; one below a kilobyte
    // still costs 1.
    const int cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    m_images.insert(url, new QImage(std::move(image)), cost);
    return true;
}

} // namespace murmela

#include "moc_MindCoverLoader.cpp"
