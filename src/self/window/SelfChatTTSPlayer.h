#pragma once

#include <memory>

#include <QObject>
#include <QString>

namespace murmela {

class SpeechSynthesizer;

// Reads the assistant's latest reply aloud in the UI language's voice. One button toggles it:
// a press while speaking always stops. Main thread.
class SelfChatTTSPlayer final : public QObject
{
    Q_OBJECT

public:
    static constexpr double kRate = 0.48;
    static constexpr qsizetype kMaxGraphemes = 4000;

    // None (or one without a speech engine) reads nothing.
    explicit SelfChatTTSPlayer(std::shared_ptr<SpeechSynthesizer> synthesizer, QObject *parent = nullptr);
    // A reply still being read stops with its window.
    ~SelfChatTTSPlayer() override;

    // Whether replies can be heard at all: without a speech engine the button is hidden.
    bool available() const;
    bool speaking() const { return m_speaking; }
    // Blank text: nothing. Speaking: stops. Else speaks its first 4,000 characters, trimmed.
    void speakReply(const QString &text);
    // The speech language for the current UI language ("ru-RU", "en-US"…).
    static QString languageCode();

Q_SIGNALS:
    void speakingChanged(bool speaking);

private:
    void setSpeaking(bool speaking);

    std::shared_ptr<SpeechSynthesizer> m_synthesizer;
    bool m_speaking = false;
};

} // namespace murmela
