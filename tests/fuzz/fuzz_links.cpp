// murmela:// links as the command line and the running copy read them, and the single-instance
// message that carries them. The first byte chooses which.
#include <cstdint>

#include <QByteArray>
#include <QUrl>

#include "app/links/DeepLinks.h"
#include "foundation/SingleInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        const QString text = QString::fromUtf8(bytes);
        murmela::DeepLinks::parse(QUrl(text));
        murmela::DeepLinks::parse(QUrl(text, QUrl::StrictMode));
        murmela::DeepLinks::logged(QUrl(text));
        return 0;
    }
    const auto message = murmela::SingleInstance::decodeMessage(bytes);
    if (!message)
        return 0;
    if (message->service.size() > 32)
        __builtin_trap();
    for (const QString &link : message->urls) {
        // What the running copy passes on reads back strictly, as the same link.
        const QUrl url(link, QUrl::StrictMode);
        if (!url.isValid() || url.toString(QUrl::FullyEncoded) != link)
            __builtin_trap();
        murmela::DeepLinks::parse(url);
    }
    return 0;
}
