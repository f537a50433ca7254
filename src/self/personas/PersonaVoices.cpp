/*
 * Picks an installed voice for a persona's style and speaks a short preview with it. preview()
 * fetches the voice list once, asks speechVoiceIdentifier() for the style's voice, falls back to
 * voiceForLanguage() and hands one utterance to the synthesizer. The speaking flag changes only
 * through setSpeaking(), which both preview() and the synthesizer's finished signal call.
 */
#include "self/personas/PersonaVoices.h"

#include <QLocale>

#include "base/Graphemes.h"

namespace murmela {

namespace PersonaVoices {

namespace {

using Voices = QList<SpeechSynthesizer::Voice>;

// Ties go to the earliest entry, so the order in which the engine lists its voices matters.
std::optional<QString> firstWhere(
    const Voices &voices, const std::function<bool(const SpeechSynthesizer::Voice &)> &test)
{
    for (const SpeechSynthesizer::Voice &voice : voices) {
        if (test(voice))
            return voice.id;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> voiceForLanguage(const Voices &voices, const QString &code)
{
    if (code.isEmpty())
        return std::nullopt;
    // Both sides are brought to hyphens, so "en_US" and "en-us" count as equal. An exact match
    // wins over a merely related voice listed earlier.
    const QString wanted = QString(code).replace(u'_', u'-');
    if (std::optional<QString> exact = firstWhere(voices, [&wanted](const SpeechSynthesizer::Voice &voice) {
            return QString(voice.locale).replace(u'_', u'-').compare(wanted, Qt::CaseInsensitive) == 0;
        })) {
        return exact;
    }
    const QLocale locale(wanted);
    // QLocale turns a code it does not know into the C locale; going on would match voices whose
    // own locale is just as unknown.
    if (locale.language() == QLocale::C)
        return std::nullopt;
    // A region in the code must match; a script ("zh-Hans") is not listed by the engines.
    const bool regional = wanted.split(u'-').size() > 1 && locale.territory() != QLocale::AnyTerritory
        && !wanted.contains(QStringLiteral("Hans")) && !wanted.contains(QStringLiteral("Hant"));
    // QLocale fills in a territory even for a bare "en", which is why the number of parts decides
    // whether regions are compared. "en" accepts an "en-GB" voice, while "pt-BR" refuses a "pt-PT"
    // one.
    return firstWhere(voices, [&](const SpeechSynthesizer::Voice &voice) {
        const QLocale their(voice.locale);
        return their.language() == locale.language() && (!regional || their.territory() == locale.territory());
    });
}

std::optional<QString> speechVoiceIdentifier(PersonaVoice style, const Voices &voices, const QString &uiLanguageCode)
{
    switch (style) {
    case PersonaVoice::defaultVoice:
        return std::nullopt;
    case PersonaVoice::warm:
        return voiceForLanguage(voices, uiLanguageCode);
    case PersonaVoice::professional:
        return firstWhere(voices, [](const SpeechSynthesizer::Voice &voice) {
            return voice.name.contains(QStringLiteral("Samantha")) || voice.name.contains(QStringLiteral("Daniel"));
        });
    case PersonaVoice::energetic:
        // No engine here reports a voice's quality.
        return std::nullopt;
    case PersonaVoice::calm:
        if (std::optional<QString> whisper = firstWhere(voices, [](const SpeechSynthesizer::Voice &voice) {
                return voice.name.contains(QStringLiteral("whisper"), Qt::CaseInsensitive);
            })) {
            return whisper;
        }
        // This language is fixed, whatever the UI speaks. Without a British voice the result is
        // none, and preview() turns to the UI language.
        return voiceForLanguage(voices, QStringLiteral("en-GB"));
    }
    return std::nullopt;
}

} // namespace PersonaVoices

PersonaTTSPlayer::PersonaTTSPlayer(
    std::shared_ptr<SpeechSynthesizer> synthesizer, std::function<QString()> uiLanguageCode, QObject *parent)
    : QObject(parent)
    , m_synthesizer(std::move(synthesizer))
    , m_languageCode(std::move(uiLanguageCode))
{
    // With this object as context the connection ends when the player is destroyed, even if the
    // shared synthesizer lives on.
    if (m_synthesizer)
        connect(m_synthesizer.get(), &SpeechSynthesizer::finishedSpeaking, this, [this] { setSpeaking(false); });
}

void PersonaTTSPlayer::preview(const QString &text, PersonaVoice voice, double rate)
{
    if (!m_synthesizer)
        return;
    if (m_speaking)
        m_synthesizer->stopSpeaking();
    // Comes before the blank check, so a preview of blank text acts as a plain stop.
    setSpeaking(false);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    const QString language = m_languageCode ? m_languageCode() : QString();
    const QList<SpeechSynthesizer::Voice> voices = m_synthesizer->voices();
    SpeechSynthesizer::Utterance utterance;
    utterance.text = leadingGraphemes(trimmed, kMaxCharacters);
    utterance.rate = rate;
    utterance.languageCode = language;
    const std::optional<QString> styled = PersonaVoices::speechVoiceIdentifier(voice, voices, language);
    const bool installed = styled
        && std::any_of(voices.cbegin(), voices.cend(),
            [&styled](const SpeechSynthesizer::Voice &candidate) { return candidate.id == *styled; });
    // The ID stays empty when neither the style nor the language yields a voice.
    utterance.voiceID = installed ? *styled : PersonaVoices::voiceForLanguage(voices, language).value_or(QString());
    // Set before speaking starts, so a finished signal that arrives during speak() still has the
    // last word and the flag does not stick at true.
    setSpeaking(true);
    m_synthesizer->speak(utterance);
}

// Signals real changes only. The flag is stored first, so a slot that calls speaking() reads the
// new value.
void PersonaTTSPlayer::setSpeaking(bool speaking)
{
    if (m_speaking == speaking)
        return;
    m_speaking = speaking;
    Q_EMIT speakingChanged(speaking);
}

} // namespace murmela
