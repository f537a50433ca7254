#pragma once

#include <optional>

#include <QByteArray>
#include <QObject>

#include "mind/records/Base64Audio.h"

namespace murmela {

// The audio of one artifact as it arrived (Base64 text), decoded into bytes the first time it is
// asked for, on a worker thread, and kept; a text with any character outside the alphabet is
// not audio.
class MindAudioBytes final : public QObject
{
    Q_OBJECT

public:
    explicit MindAudioBytes(MindClient::Base64Audio text, QObject *parent = nullptr);
    ~MindAudioBytes() override;
    // Bytes already at hand (a test, a spoken answer decoded elsewhere).
    static MindAudioBytes *fromBytes(QByteArray bytes, QObject *parent = nullptr);

    // No audio was given (an empty text or no bytes); still so after decoding.
    bool isEmpty() const { return m_empty; }
    // Starts the one decode; `ready` follows (at once when it is done already).
    void request();
    bool isReady() const { return m_bytes.has_value() || m_invalid; }
    // The decoded bytes; none before `ready` or when the text is not Base64.
    const std::optional<QByteArray> &bytes() const { return m_bytes; }
    bool isInvalid() const { return m_invalid; }

    // Decodes started in this process, for the benchmark.
    static int decodeCount();

Q_SIGNALS:
    void ready();

private:
    void decode();
    static void startNext();

    MindClient::Base64Audio m_text;
    std::optional<QByteArray> m_bytes;
    bool m_invalid = false;
    bool m_empty = false;
    bool m_decoding = false;
};

} // namespace murmela
