// The account service's JSON records as its clients decode them. A record that decodes encodes
// to what decodes to the same record again.
#include <cstdint>

#include <QByteArray>

#include "account/AccountSecurityClient.h"
#include "account/TeamNotesService.h"
#include "account/UserPreferencesClient.h"
#include "base/JsonCodec.h"

namespace {

template <typename T> void roundTrip(const QJsonObject &object)
{
    const std::optional<T> record = murmela::json::decode<T>(object);
    if (!record)
        return;
    const std::optional<T> again = murmela::json::decode<T>(murmela::json::encode(*record));
    if (!again || !(*again == *record))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto object
        = murmela::json::parseObject(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!object)
        return 0;
    roundTrip<murmela::TeamNoteItem>(*object);
    roundTrip<murmela::TeamNoteFolderItem>(*object);
    roundTrip<murmela::TeamNotesService::Snapshot>(*object);
    roundTrip<murmela::AccountSecuritySummary>(*object);
    roundTrip<murmela::AccountDeviceCard>(*object);
    roundTrip<murmela::UserPreferencesClient::Preferences>(*object);
    return 0;
}
