// config.json as the start reads it; what decodes survives its own encode and decode unchanged.
#include <cstdint>

#include <QByteArray>

#include "foundation/config/ConfigMigration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto config = murmela::ConfigMigration::decode(bytes);
    if (!config)
        return 0;
    const QByteArray encoded = murmela::ConfigMigration::encode(*config);
    const auto again = murmela::ConfigMigration::decode(encoded);
    if (!again || murmela::ConfigMigration::encode(*again) != encoded)
        __builtin_trap();
    return 0;
}
