#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include "platform/FeedbackOutput.h"
#include "self/personas/SelfPersona.h"

namespace murmela {

namespace PersonaVoices {

// The id of the installed voice a persona's style speaks with; none where the style leaves it
// to the language's voice or nothing installed matches. Default: none; warm: the UI language's
// voice; professional: the first named "Samantha" or "Daniel"; energetic: the first of enhanced
// quality, which speech-dispatcher never reports; calm: the first with "whisper" in its name,
// else the "en-GB" voice.
std::optional<QString> speechVoiceIdentifier(
    PersonaVoice style, const QList<SpeechSynthesizer::Voice> &voices, const QString &uiLanguageCode);
// The first voice of the language `code` names ("en", "pt-BR", "zh-Hans"); one of its region
// when the code names a region.
std::optional<QString> voiceForLanguage(const QList<SpeechSynthesizer::Voice> &voices, const QString &code);

} // namespace PersonaVoices

// Reads a persona's text aloud as a preview of its voice. Main thread.
class PersonaTTSPlayer final : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype kMaxCharacters = 280;
    static constexpr double kPreviewRate = 0.48;

    // `uiLanguageCode` gives the code of the UI language at each preview.
    PersonaTTSPlayer(std::shared_ptr<SpeechSynthesizer> synthesizer, std::function<QString()> uiLanguageCode,
        QObject *parent = nullptr);

    bool speaking() const { return m_speaking; }
    // Stops what is said; speaks the first 280 characters of the trimmed text (nothing when
    // blank) with the style's voice, else the UI language's, else the engine's default.
    void preview(const QString &text, PersonaVoice voice, double rate = kPreviewRate);

Q_SIGNALS:
    void speakingChanged(bool speaking);

private:
    void setSpeaking(bool speaking);

    std::shared_ptr<SpeechSynthesizer> m_synthesizer;
    std::function<QString()> m_languageCode;
    bool m_speaking = false;
};

} // namespace murmela
