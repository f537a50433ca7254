#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include <QAnyStringView>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QUtf8StringView>

namespace murmela {

template <typename E> struct RawEntry
{
    E value;
    const char *raw; // UTF-8 text as stored in files and sent on the wire
};

// The raw texts of an enumeration, both ways.
template <typename E, std::size_t N> class RawValueTable
{
public:
    constexpr explicit RawValueTable(const RawEntry<E> (&entries)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            m_entries[i] = entries[i];
    }

    // The raw text of `value`; empty when the table lacks it.
    QString raw(E value) const
    {
        for (const auto &entry : m_entries)
            if (entry.value == value)
                return QString::fromUtf8(entry.raw);
        return {};
    }

    std::optional<E> value(QStringView raw) const
    {
        for (const auto &entry : m_entries)
            if (QAnyStringView::equal(raw, QUtf8StringView(entry.raw)))
                return entry.value;
        return std::nullopt;
    }

    // The same from UTF-8 bytes, as a column holds them.
    std::optional<E> valueOfUtf8(QUtf8StringView raw) const
    {
        const std::string_view bytes(raw.data(), std::size_t(raw.size()));
        for (const auto &entry : m_entries)
            if (bytes == entry.raw)
                return entry.value;
        return std::nullopt;
    }

    std::optional<E> value(const QJsonValue &json) const
    {
        return json.isString() ? value(QStringView(json.toString())) : std::nullopt;
    }

    E valueOr(QStringView raw, E fallback) const { return value(raw).value_or(fallback); }

    // Every value, in table order.
    std::array<E, N> all() const
    {
        std::array<E, N> result {};
        for (std::size_t i = 0; i < N; ++i)
            result[i] = m_entries[i].value;
        return result;
    }

private:
    std::array<RawEntry<E>, N> m_entries {};
};

template <typename E, std::size_t N> constexpr RawValueTable<E, N> rawValues(const RawEntry<E> (&entries)[N])
{
    return RawValueTable<E, N>(entries);
}

// Declares the raw texts of an enumeration next to it, found by toRaw/fromRaw and the JSON codec:
//   MURMELA_RAW_VALUES(EngineMode, {EngineMode::Local, "local"}, {EngineMode::Cloud, "cloud"})
#define MURMELA_RAW_VALUES(Enum, ...)                                                                                  \
    inline constexpr auto Enum##RawValues = ::murmela::rawValues<Enum>({__VA_ARGS__});                                 \
    [[maybe_unused]] constexpr const auto &rawValueTable(Enum)                                                         \
    {                                                                                                                  \
        return Enum##RawValues;                                                                                        \
    }

template <typename E>
concept RawEnum = std::is_enum_v<E> && requires(E e)
{
    rawValueTable(e);
};

template <RawEnum E> QString toRaw(E value)
{
    return rawValueTable(value).raw(value);
}

template <RawEnum E> std::optional<E> fromRaw(QStringView raw)
{
    return rawValueTable(E {}).value(raw);
}

template <RawEnum E> std::optional<E> fromRaw(QUtf8StringView raw)
{
    return rawValueTable(E {}).valueOfUtf8(raw);
}

template <RawEnum E> E fromRaw(QStringView raw, E fallback)
{
    return rawValueTable(E {}).valueOr(raw, fallback);
}

} // namespace murmela
