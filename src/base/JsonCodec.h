#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "base/Dates.h"
#include "base/Error.h"
#include "base/RawValues.h"

// JSON coding of value records from one list of fields per record:
//
//   struct Item {
//       QString id;                       // required: decoding fails when absent or mistyped
//       std::optional<QString> note;      // optional: omitted when empty, null or absent reads empty
//       int count = 3;                    // defaulted: absent or mistyped keeps 3, always written
//       QDateTime createdAt;
//       static auto jsonFields() {
//           using namespace murmela::json;
//           return std::tuple{field("id", &Item::id), field("note", &Item::note),
//                             fieldOr("count", &Item::count),
//                             field("created_at", &Item::createdAt, DateCoding::ReferenceSeconds)};
//       }
//   };
//   std::optional<Item> item = json::decode<Item>(object);  QJsonObject o = json::encode(item);
namespace murmela::json {

enum class DateCoding {
    Iso8601, // "yyyy-MM-ddTHH:mm:ssZ" (fractions accepted when reading)
    ReferenceSeconds, // seconds since 2001-01-01 00:00:00 UTC, the default of Apple-side coders
};

template <typename T>
concept Record = requires
{
    T::jsonFields();
};

template <typename T> struct Codec;

template <typename T> std::optional<T> decodeValue(const QJsonValue &value, DateCoding dates = DateCoding::Iso8601)
{
    return Codec<T>::decode(value, dates);
}

template <typename T> QJsonValue encodeValue(const T &value, DateCoding dates = DateCoding::Iso8601)
{
    return Codec<T>::encode(value, dates);
}

template <> struct Codec<bool>
{
    static std::optional<bool> decode(const QJsonValue &v, DateCoding)
    {
        return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
    }
    static QJsonValue encode(bool v, DateCoding) { return v; }
};

template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct Codec<T>
{
    static std::optional<T> decode(const QJsonValue &v, DateCoding)
    {
        if (!v.isDouble())
            return std::nullopt;
        // Whole numbers within range only; 3.5 is not an integer field's value. toInteger() keeps
        // every 64-bit integer exact (toDouble() is exact only to 2^53) and gives 0 for a fraction
        // or a number beyond 64 bits, which then differs from the number itself.
        const qint64 whole = v.toInteger();
        if (double(whole) != v.toDouble())
            return std::nullopt;
        if constexpr (sizeof(T) < sizeof(qint64) || std::is_unsigned_v<T>) {
            if (whole < qint64(std::numeric_limits<T>::lowest())
                || (std::is_unsigned_v<T> ? quint64(whole) > quint64(std::numeric_limits<T>::max())
                                          : whole > qint64(std::numeric_limits<T>::max())))
                return std::nullopt;
        }
        return T(whole);
    }
    static QJsonValue encode(T v, DateCoding) { return qint64(v); }
};

template <typename T>
requires std::is_floating_point_v<T>
struct Codec<T>
{
    static std::optional<T> decode(const QJsonValue &v, DateCoding)
    {
        return v.isDouble() ? std::optional(T(v.toDouble())) : std::nullopt;
    }
    static QJsonValue encode(T v, DateCoding) { return double(v); }
};

template <> struct Codec<QString>
{
    static std::optional<QString> decode(const QJsonValue &v, DateCoding)
    {
        return v.isString() ? std::optional(v.toString()) : std::nullopt;
    }
    static QJsonValue encode(const QString &v, DateCoding) { return v; }
};

template <> struct Codec<QJsonValue>
{
    static std::optional<QJsonValue> decode(const QJsonValue &v, DateCoding)
    {
        return v.isUndefined() ? std::nullopt : std::optional(v);
    }
    static QJsonValue encode(const QJsonValue &v, DateCoding) { return v; }
};

template <> struct Codec<QJsonObject>
{
    static std::optional<QJsonObject> decode(const QJsonValue &v, DateCoding)
    {
        return v.isObject() ? std::optional(v.toObject()) : std::nullopt;
    }
    static QJsonValue encode(const QJsonObject &v, DateCoding) { return v; }
};

template <> struct Codec<QJsonArray>
{
    static std::optional<QJsonArray> decode(const QJsonValue &v, DateCoding)
    {
        return v.isArray() ? std::optional(v.toArray()) : std::nullopt;
    }
    static QJsonValue encode(const QJsonArray &v, DateCoding) { return v; }
};

template <> struct Codec<QDateTime>
{
    static std::optional<QDateTime> decode(const QJsonValue &v, DateCoding dates)
    {
        if (dates == DateCoding::ReferenceSeconds)
            return v.isDouble() ? std::optional(Dates::fromReferenceSeconds(v.toDouble())) : std::nullopt;
        return v.isString() ? Dates::fromIso8601(v.toString()) : std::nullopt;
    }
    static QJsonValue encode(const QDateTime &v, DateCoding dates)
    {
        if (dates == DateCoding::ReferenceSeconds)
            return Dates::toReferenceSeconds(v);
        return Dates::toIso8601(v);
    }
};

template <RawEnum E> struct Codec<E>
{
    static std::optional<E> decode(const QJsonValue &v, DateCoding) { return rawValueTable(E {}).value(v); }
    static QJsonValue encode(E v, DateCoding) { return toRaw(v); }
};

// Lists: every element must decode, or the list does not.
template <typename List, typename Element> struct ListCodec
{
    static std::optional<List> decode(const QJsonValue &v, DateCoding dates)
    {
        if (!v.isArray())
            return std::nullopt;
        List result;
        for (const QJsonValue &item : v.toArray()) {
            auto element = Codec<Element>::decode(item, dates);
            if (!element)
                return std::nullopt;
            result.push_back(std::move(*element));
        }
        return result;
    }
    static QJsonValue encode(const List &list, DateCoding dates)
    {
        QJsonArray array;
        for (const auto &element : list)
            array.append(Codec<Element>::encode(element, dates));
        return array;
    }
};

template <typename T> struct Codec<QList<T>> : ListCodec<QList<T>, T>
{
};
template <typename T> struct Codec<std::vector<T>> : ListCodec<std::vector<T>, T>
{
};

template <typename T> struct Codec<QMap<QString, T>>
{
    static std::optional<QMap<QString, T>> decode(const QJsonValue &v, DateCoding dates)
    {
        if (!v.isObject())
            return std::nullopt;
        QMap<QString, T> result;
        const QJsonObject object = v.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            auto element = Codec<T>::decode(it.value(), dates);
            if (!element)
                return std::nullopt;
            result.insert(it.key(), std::move(*element));
        }
        return result;
    }
    static QJsonValue encode(const QMap<QString, T> &map, DateCoding dates)
    {
        QJsonObject object;
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), Codec<T>::encode(it.value(), dates));
        return object;
    }
};

enum class FieldKind {
    Required, // absent or mistyped fails the record
    Optional, // a std::optional member: omitted when empty; absent or null reads empty,
              // a mistyped value fails the record
    Defaulted, // absent, null or mistyped keeps the member's default; always written
    Preset, // absent or null keeps the member's default, a mistyped value fails the record;
            // always written (an empty std::optional member is omitted)
};

template <typename T, typename M> struct Field
{
    const char *key;
    M T::*member;
    FieldKind kind;
    DateCoding dates;
};

template <typename T> struct IsOptional : std::false_type
{
};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type
{
};

// A field: required, or optional when the member is a std::optional.
template <typename T, typename M>
constexpr Field<T, M> field(const char *key, M T::*member, DateCoding dates = DateCoding::Iso8601)
{
    return {key, member, IsOptional<M>::value ? FieldKind::Optional : FieldKind::Required, dates};
}

// A field that keeps the member's default when absent or unreadable.
template <typename T, typename M>
constexpr Field<T, M> fieldOr(const char *key, M T::*member, DateCoding dates = DateCoding::Iso8601)
{
    return {key, member, FieldKind::Defaulted, dates};
}

// A field that keeps the member's default when absent or null, and fails the record when present
// with a value it cannot read.
template <typename T, typename M>
constexpr Field<T, M> fieldDefault(const char *key, M T::*member, DateCoding dates = DateCoding::Iso8601)
{
    return {key, member, FieldKind::Preset, dates};
}

template <Record T> std::optional<T> decode(const QJsonObject &object, QString *error = nullptr);
template <Record T> QJsonObject encode(const T &record);

template <Record T> struct Codec<T>
{
    static std::optional<T> decode(const QJsonValue &v, DateCoding)
    {
        return v.isObject() ? json::decode<T>(v.toObject()) : std::nullopt;
    }
    static QJsonValue encode(const T &v, DateCoding) { return json::encode(v); }
};

namespace detail {

template <typename T, typename M>
bool decodeField(const QJsonObject &object, T &record, const Field<T, M> &f, QString *error)
{
    const QJsonValue value = object.value(QLatin1String(f.key));
    if (f.kind != FieldKind::Required && f.kind != FieldKind::Optional && (value.isUndefined() || value.isNull()))
        return true;
    if constexpr (IsOptional<M>::value) {
        if (value.isUndefined() || value.isNull()) {
            record.*(f.member) = std::nullopt;
            return true;
        }
        if (auto decoded = Codec<typename M::value_type>::decode(value, f.dates)) {
            record.*(f.member) = std::move(*decoded);
            return true;
        }
    } else {
        if (auto decoded = Codec<M>::decode(value, f.dates)) {
            record.*(f.member) = std::move(*decoded);
            return true;
        }
    }
    if (f.kind == FieldKind::Defaulted)
        return true;
    if (error) {
        *error = (value.isUndefined() ? QStringLiteral("missing key \"%1\"")
                                      : QStringLiteral("key \"%1\" has the wrong type"))
                     .arg(QLatin1String(f.key));
    }
    return false;
}

template <typename T, typename M> void encodeField(QJsonObject &object, const T &record, const Field<T, M> &f)
{
    const M &value = record.*(f.member);
    if constexpr (IsOptional<M>::value) {
        if (value)
            object.insert(QLatin1String(f.key), Codec<typename M::value_type>::encode(*value, f.dates));
    } else {
        object.insert(QLatin1String(f.key), Codec<M>::encode(value, f.dates));
    }
}

template <typename M> struct Plain
{
    using type = M;
};
template <typename M> struct Plain<std::optional<M>>
{
    using type = M;
};

template <Record T>
void findFallbacks(const QJsonObject &object, const QString &prefix, QStringList *missing, QStringList *unreadable);

template <typename T, typename M>
void findFieldFallback(const QJsonObject &object, const Field<T, M> &f, const QString &prefix, QStringList *missing,
    QStringList *unreadable)
{
    using Value = typename Plain<M>::type;
    const QString key = prefix + QLatin1String(f.key);
    const QJsonValue value = object.value(QLatin1String(f.key));
    if (value.isUndefined() || value.isNull()) {
        if (missing)
            missing->append(key);
    } else if constexpr (Record<Value>) {
        if (value.isObject())
            findFallbacks<Value>(value.toObject(), key + QLatin1Char('.'), missing, unreadable);
        else if (unreadable)
            unreadable->append(key);
    } else if (!Codec<Value>::decode(value, f.dates) && unreadable) {
        unreadable->append(key);
    }
}

template <Record T>
void findFallbacks(const QJsonObject &object, const QString &prefix, QStringList *missing, QStringList *unreadable)
{
    std::apply([&](const auto &...fields) { (findFieldFallback(object, fields, prefix, missing, unreadable), ...); },
        T::jsonFields());
}

} // namespace detail

// The keys of `T` that decoding `object` cannot take from it: absent or null ones in `missing`,
// present but unreadable ones in `unreadable`. Nested records are examined key by key and named
// "outer.inner". Lets a lenient reader say which of its fields fell back to defaults.
template <Record T> void findFallbacks(const QJsonObject &object, QStringList *missing, QStringList *unreadable)
{
    detail::findFallbacks<T>(object, QString(), missing, unreadable);
}

// Reads `fields` (a tuple of field()/fieldOr()/fieldDefault()) from `object` into `record`, for a
// record whose other keys follow rules of their own. False (with the reason in `error`) when a
// field fails; `record` is then partly written.
template <typename T, typename Fields>
bool decodeFields(const QJsonObject &object, T &record, const Fields &fields, QString *error = nullptr)
{
    return std::apply(
        [&](const auto &...each) { return (detail::decodeField(object, record, each, error) && ...); }, fields);
}

// Writes `fields` of `record` into `object`.
template <typename T, typename Fields> void encodeFields(QJsonObject &object, const T &record, const Fields &fields)
{
    std::apply([&](const auto &...each) { (detail::encodeField(object, record, each), ...); }, fields);
}

// Decodes a record; empty (with the reason in `error`) when a required field fails.
template <Record T> std::optional<T> decode(const QJsonObject &object, QString *error)
{
    T record {};
    if (!decodeFields(object, record, T::jsonFields(), error))
        return std::nullopt;
    return record;
}

template <Record T> QJsonObject encode(const T &record)
{
    QJsonObject object;
    encodeFields(object, record, T::jsonFields());
    return object;
}

// Decodes or throws murmela::Error (domain "json") naming the failing key.
template <Record T> T decodeOrThrow(const QJsonObject &object)
{
    QString error;
    if (auto record = decode<T>(object, &error))
        return std::move(*record);
    throw Error(QStringLiteral("json"), 0, error);
}

// A JSON object from bytes; empty when the bytes are not a JSON object.
std::optional<QJsonObject> parseObject(const QByteArray &bytes, QString *error = nullptr);
std::optional<QJsonArray> parseArray(const QByteArray &bytes, QString *error = nullptr);

// The top-level parts of a JSON object's or array's text (an object's "key": value members, an
// array's elements), as far as its structure can be followed: a file cut short or overwritten in
// one place still gives every part before the damage, and those after it when the damage leaves
// strings and brackets balanced. Empty when the text does not begin with `{` or `[`.
QList<QByteArray> topLevelParts(const QByteArray &bytes);

} // namespace murmela::json
