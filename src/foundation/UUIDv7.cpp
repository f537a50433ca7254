#include "foundation/UUIDv7.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

#include <QRandomGenerator>

namespace murmela::UUIDv7 {

namespace {

using Bytes = std::array<std::uint8_t, 16>;

QString format(const Bytes &bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += QLatin1Char(digits[bytes[i] >> 4]);
        text += QLatin1Char(digits[bytes[i] & 0x0F]);
        if (i == 3 || i == 5 || i == 7 || i == 9)
            text += QLatin1Char('-');
    }
    return text;
}

void setVersionAndVariant(Bytes &bytes)
{
    bytes[6] = std::uint8_t((bytes[6] & 0x0F) | 0x70);
    bytes[8] = std::uint8_t((bytes[8] & 0x3F) | 0x80);
}

// Adds `amount` to the 74 free bits (bytes 6 to 15 without the version and variant bits), treated
// as one number. False when that overflows.
bool addToFreeBits(Bytes &bytes, std::uint32_t amount)
{
    std::uint64_t carry = amount;
    for (int i = 15; i >= 6 && carry != 0; --i) {
        // Byte 8 holds six free bits, byte 6 four; byte 7 and 9 to 15 eight each.
        const int width = i == 8 ? 6 : i == 6 ? 4 : 8;
        const std::uint64_t mask = (1u << width) - 1;
        const std::uint64_t sum = (bytes[std::size_t(i)] & mask) + carry;
        bytes[std::size_t(i)] = std::uint8_t((bytes[std::size_t(i)] & ~mask) | (sum & mask));
        carry = sum >> width;
    }
    return carry == 0;
}

constexpr std::uint64_t kContinueWindowMs = 1000;

std::mutex lastMutex;
std::uint64_t lastMillis = 0;
Bytes lastBytes {};
bool hasLast = false;

} // namespace

QString generate(const QDateTime &date)
{
    // Outside the 48-bit range the time is clamped rather than wrapped, so the order still holds.
    constexpr qint64 maxMillis = 0xFFFF'FFFF'FFFFll;
    const qint64 since1970 = date.isValid() ? date.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    std::uint64_t millis = std::uint64_t(std::clamp<qint64>(since1970, 0, maxMillis));

    Bytes bytes {};
    for (int i = 0; i < 6; ++i)
        bytes[std::size_t(i)] = std::uint8_t(millis >> (8 * (5 - i)));
    QRandomGenerator *random = QRandomGenerator::system();
    // Two draws for the ten random bytes: each draw of the system generator is a hardware or
    // kernel call of its own.
    std::array<quint64, 2> drawn {};
    random->fillRange(drawn.data(), qsizetype(drawn.size()));
    for (std::size_t i = 6; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(drawn[(i - 6) / 8] >> (8 * ((i - 6) % 8)));
    setVersionAndVariant(bytes);

    std::lock_guard lock(lastMutex);
    // The same millisecond as the last identifier, or a little before it (another thread read the
    // clock first but got here later, or the clock stepped back): continue from the last one by a
    // random step, so the order holds and the next identifier is still hard to guess. The 74-bit
    // space does not run out in practice; should it, the fresh value is used.
    if (hasLast && millis <= lastMillis && lastMillis - millis <= kContinueWindowMs) {
        Bytes next = lastBytes;
        const std::uint32_t step = 1 + std::uint32_t(random->bounded(1u << 24));
        if (addToFreeBits(next, step)) {
            bytes = next;
            millis = lastMillis;
        }
    }
    lastMillis = millis;
    lastBytes = bytes;
    hasLast = true;
    return format(bytes);
}

} // namespace murmela::UUIDv7
