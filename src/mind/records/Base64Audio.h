#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include "base/JsonCodec.h"

namespace murmela::MindClient {

// Audio that a record carries as standard Base64 text. The text is kept as received (a few
// megabytes in an overview) and turned into audio bytes only when it is played, off the main
// thread, so that decoding and caching a record never pays for it. Copies share one state: once
// one of them is decoded, all of them hold the audio bytes in place of the text (a list's record
// and its player do not keep the audio twice), and the text is made again only when asked for.
class Base64Audio
{
public:
    Base64Audio() = default;
    explicit Base64Audio(QByteArray base64Text);

    // The Base64 text; made from the audio bytes once those took its place.
    QByteArray base64Text() const;
    bool isEmpty() const;

    // The audio bytes when a copy was decoded already.
    std::optional<QByteArray> decodedBytes() const;
    // Every copy holds `bytes`, decoded from the text, and lets the text go.
    void keepDecoded(const QByteArray &bytes) const;

    // The audio bytes, decoded on a worker thread; throws murmela::Error (domain "audio") when the
    // text is not valid Base64.
    QCoro::Task<QByteArray> decoded() const;

    // The bytes of a received text, exact for any text (Base64 is ASCII, for which this is a copy).
    static QByteArray textBytes(const QString &text);

    // The text of those bytes again.
    static QString text(const QByteArray &bytes);

    // The audio bytes decoded on the calling thread; no value when the text is not valid Base64.
    static std::optional<QByteArray> decodeNow(const QByteArray &base64Text);

private:
    struct State
    {
        mutable std::mutex lock;
        QByteArray text;
        std::optional<QByteArray> bytes;
    };
    std::shared_ptr<State> m_state;
};

} // namespace murmela::MindClient

namespace murmela::json {

template <> struct Codec<MindClient::Base64Audio>
{
    static std::optional<MindClient::Base64Audio> decode(const QJsonValue &v, DateCoding)
    {
        if (!v.isString())
            return std::nullopt;
        return MindClient::Base64Audio(MindClient::Base64Audio::textBytes(v.toString()));
    }
    static QJsonValue encode(const MindClient::Base64Audio &v, DateCoding)
    {
        return MindClient::Base64Audio::text(v.base64Text());
    }
};

} // namespace murmela::json
