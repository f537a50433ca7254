// Access tokens as the session reads their expiry: any text, at any time and leeway.
#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QString>

#include "account/JWTHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    double now = 1.7e9;
    double leeway = 300;
    if (size >= 16) {
        std::memcpy(&now, data, 8);
        std::memcpy(&leeway, data + 8, 8);
        data += 16;
        size -= 16;
    }
    const QString token = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    murmela::JWTHelper::isExpiredAt(token, leeway, now);
    murmela::JWTHelper::isExpiredAt(token, 300, 1.7e9);
    return 0;
}
