#pragma once

#include <optional>
#include <type_traits>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include "base/Error.h"
#include "base/JsonCodec.h"

// Coding of the knowledge-base service's records: keys exactly as declared, strict types (`true`
// is not 1, "5" is not 5), an optional member absent or null reads as no value and is left out
// when written, a required one must be there and not null. A failure anywhere fails the whole
// value; the error names the key path and what was wrong with it.
namespace murmela::MindClient {

class DecodingError : public Error
{
public:
    enum class Kind { MalformedJSON, MissingKey, NullValue, WrongType };

    DecodingError(Kind kind, QString path, QString message);

    Kind kind() const noexcept { return m_kind; }
    // The failing key as "outer.inner[2].key"; empty for the text or the top value itself.
    const QString &path() const noexcept { return m_path; }

private:
    Kind m_kind;
    QString m_path;
};

namespace detail {

DecodingError decodingError(DecodingError::Kind kind, const QString &path);

template <typename T> struct ListElement
{
    using type = void;
};
template <typename E> struct ListElement<QList<E>>
{
    using type = E;
};
template <typename E> struct MapValue
{
    using type = void;
};
template <typename E> struct MapValue<QMap<QString, E>>
{
    using type = E;
};

inline QString joined(const QString &path, const QString &key)
{
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

template <json::Record T> std::optional<DecodingError> diagnose(const QJsonValue &value, const QString &path);

// Why `value` does not decode as M, found by walking into records, lists and maps; the codec
// itself only says that it does not.
template <typename M> std::optional<DecodingError> diagnoseValue(const QJsonValue &value, const QString &path)
{
    using Kind = DecodingError::Kind;
    if (value.isNull())
        return decodingError(Kind::NullValue, path);
    if (json::Codec<M>::decode(value, json::DateCoding::Iso8601))
        return std::nullopt;
    if constexpr (json::Record<M>) {
        return diagnose<M>(value, path);
    } else if constexpr (!std::is_void_v<typename ListElement<M>::type>) {
        if (value.isArray()) {
            const QJsonArray array = value.toArray();
            for (qsizetype i = 0; i < array.size(); ++i) {
                if (auto error
                    = diagnoseValue<typename ListElement<M>::type>(array.at(i), path + QStringLiteral("[%1]").arg(i)))
                    return error;
            }
        }
    } else if constexpr (!std::is_void_v<typename MapValue<M>::type>) {
        if (value.isObject()) {
            const QJsonObject object = value.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (auto error = diagnoseValue<typename MapValue<M>::type>(it.value(), joined(path, it.key())))
                    return error;
            }
        }
    }
    return decodingError(Kind::WrongType, path);
}

template <typename T, typename M>
std::optional<DecodingError> diagnoseField(const QJsonObject &object, const json::Field<T, M> &f, const QString &path)
{
    const QString key = joined(path, QLatin1String(f.key));
    const QJsonValue value = object.value(QLatin1String(f.key));
    const bool required = f.kind == json::FieldKind::Required;
    if (value.isUndefined())
        return required ? std::optional(decodingError(DecodingError::Kind::MissingKey, key)) : std::nullopt;
    if (value.isNull())
        return required ? std::optional(decodingError(DecodingError::Kind::NullValue, key)) : std::nullopt;
    if (f.kind == json::FieldKind::Defaulted)
        return std::nullopt;
    return diagnoseValue<typename json::detail::Plain<M>::type>(value, key);
}

template <json::Record T> std::optional<DecodingError> diagnose(const QJsonValue &value, const QString &path)
{
    if (!value.isObject())
        return decodingError(value.isNull() ? DecodingError::Kind::NullValue : DecodingError::Kind::WrongType, path);
    const QJsonObject object = value.toObject();
    std::optional<DecodingError> found;
    std::apply([&](const auto &...fields) { ((found = diagnoseField(object, fields, path), !found) && ...); },
        T::jsonFields());
    return found;
}

QJsonValue parsedText(const QByteArray &text);

} // namespace detail

// The record in `value`; throws DecodingError.
template <json::Record T> T decodeRecord(const QJsonValue &value)
{
    if (value.isObject()) {
        if (auto record = json::decode<T>(value.toObject()))
            return std::move(*record);
    }
    if (auto error = detail::diagnose<T>(value, QString()))
        throw std::move(*error);
    // The walk and the codec disagree only for a rule the walk does not know; say so plainly.
    throw detail::decodingError(DecodingError::Kind::WrongType, QString());
}

// The record in a JSON text; throws DecodingError (MalformedJSON for text that is not JSON).
template <json::Record T> T decodeRecord(const QByteArray &text)
{
    return decodeRecord<T>(detail::parsedText(text));
}

// The record in `value`, or no value (with the reason in `error` when given).
template <json::Record T> std::optional<T> tryDecodeRecord(const QJsonValue &value, QString *error = nullptr)
{
    try {
        return decodeRecord<T>(value);
    } catch (const DecodingError &e) {
        if (error)
            *error = e.message();
        return std::nullopt;
    }
}

template <json::Record T> QJsonObject encodeRecord(const T &record)
{
    return json::encode(record);
}

// The compact JSON text of a record, as a request body is sent.
template <json::Record T> QByteArray encodeRecordText(const T &record)
{
    return QJsonDocument(json::encode(record)).toJson(QJsonDocument::Compact);
}

} // namespace murmela::MindClient

// The coding of a record, instantiated once in the program (MindRecordCoding.cpp) rather than in
// every source that decodes or encodes it: each record's header declares it with
// MURMELA_MIND_EXTERN_CODING, after the record; the source defines it with MURMELA_MIND_CODING.
// Both go outside any namespace.
#define MURMELA_MIND_CODING_INSTANCES(PREFIX, T)                                                                       \
    PREFIX template std::optional<T> murmela::json::decode<T>(const QJsonObject &, QString *);                         \
    PREFIX template QJsonObject murmela::json::encode<T>(const T &);                                                   \
    PREFIX template std::optional<murmela::MindClient::DecodingError> murmela::MindClient::detail::diagnose<T>(        \
        const QJsonValue &, const QString &);                                                                          \
    PREFIX template T murmela::MindClient::decodeRecord<T>(const QJsonValue &);                                        \
    PREFIX template T murmela::MindClient::decodeRecord<T>(const QByteArray &);
#define MURMELA_MIND_EXTERN_CODING(T) MURMELA_MIND_CODING_INSTANCES(extern, T)
#define MURMELA_MIND_CODING(T) MURMELA_MIND_CODING_INSTANCES(, T)
