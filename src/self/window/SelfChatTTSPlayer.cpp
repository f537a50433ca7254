/*
 * Reads a chat reply aloud through a speech synthesizer, one at a time. The speaking flag decides
 * whether a request starts speech or stops it, and the synthesizer's finish signal clears it.
 */
#include "self/window/SelfChatTTSPlayer.h"

#include "base/Graphemes.h"
#include "dictation/session/AudioFeedback.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "platform/FeedbackOutput.h"

namespace murmela {

SelfChatTTSPlayer::SelfChatTTSPlayer(std::shared_ptr<SpeechSynthesizer> synthesizer, QObject *parent)
    : QObject(parent)
    , m_synthesizer(std::move(synthesizer))
{
    if (m_synthesizer) {
        connect(m_synthesizer.get(), &SpeechSynthesizer::finishedSpeaking, this, [this] { setSpeaking(false); });
    }
}

SelfChatTTSPlayer::~SelfChatTTSPlayer()
{
    // The synthesizer is shared and may outlive this player, so speech started here is ended here.
    if (m_speaking && m_synthesizer)
        m_synthesizer->stopSpeaking();
}

bool SelfChatTTSPlayer::available() const
{
    return m_synthesizer && m_synthesizer->isAvailable();
}

QString SelfChatTTSPlayer::languageCode()
{
    return AudioFeedback::speechLanguageCode(AppLanguageStore::shared().current());
}

void SelfChatTTSPlayer::speakReply(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !m_synthesizer)
        return;
    // A request during speech only stops it; its own text is not read, even if it differs.
    if (m_speaking) {
        m_synthesizer->stopSpeaking();
        setSpeaking(false);
        return;
    }
    SpeechSynthesizer::Utterance utterance;
    utterance.text = leadingGraphemes(trimmed, kMaxGraphemes);
    utterance.rate = kRate;
    utterance.languageCode = languageCode();
    // Set before speaking starts, so that a finish signalled from within the call still clears it.
    setSpeaking(true);
    m_synthesizer->speak(utterance);
}

void SelfChatTTSPlayer::setSpeaking(bool speaking)
{
    if (m_speaking == speaking)
        return;
    m_speaking = speaking;
    Q_EMIT speakingChanged(speaking);
}

} // namespace murmela

#include "moc_SelfChatTTSPlayer.cpp"
