/*
 * Speaks messages and plays sounds through two outputs that are installed at run time and shared
 * by the whole process. A request first moves to the main thread and only then checks its user
 * setting, so a switch turned off while the request was queued still silences it. It then copies
 * the output pointer under the mutex and calls the output after the lock is released. A missing
 * output makes the request do nothing.
 */
#include "dictation/session/AudioFeedback.h"

#include <QCoreApplication>
#include <QThread>

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "platform/FeedbackOutput.h"

namespace murmela {

namespace {

// Runs `work` on the main thread: at once when already there, else on the main loop's next turn.
template <typename Work> void onMainThread(Work work)
{
    // Without an application object there is no main loop to queue on, so the work is dropped.
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    if (QThread::currentThread() == application->thread())
        work();
    else
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

} // namespace

AudioFeedback &AudioFeedback::shared()
{
    static AudioFeedback instance;
    return instance;
}

void AudioFeedback::setOutputs(std::shared_ptr<SpeechSynthesizer> speech, std::shared_ptr<SoundPlayer> sounds)
{
    // The getters copy under this same lock, so an output replaced during a call lives on until
    // that call drops its copy.
    std::lock_guard lock(m_mutex);
    m_speech = std::move(speech);
    m_sounds = std::move(sounds);
}

std::shared_ptr<SpeechSynthesizer> AudioFeedback::speech() const
{
    std::lock_guard lock(m_mutex);
    return m_speech;
}

std::shared_ptr<SoundPlayer> AudioFeedback::sounds() const
{
    std::lock_guard lock(m_mutex);
    return m_sounds;
}

void AudioFeedback::speak(const QString &text)
{
    // The text is captured by value because a queued call runs after the caller's string may be
    // gone.
    onMainThread([this, text] {
        if (!voiceEnabled() || text.isEmpty())
            return;
        const std::shared_ptr<SpeechSynthesizer> synthesizer = speech();
        if (!synthesizer)
            return;
        synthesizer->stopSpeaking();
        synthesizer->speak({text, speechLanguageCode(AppLanguageStore::shared().current())});
    });
}

void AudioFeedback::playSound(const QString &name)
{
    onMainThread([this, name] {
        if (!soundEnabled())
            return;
        if (const std::shared_ptr<SoundPlayer> player = sounds())
            player->play(name);
    });
}

bool AudioFeedback::hapticEnabled()
{
    const QVariant stored = UserDefaults::shared().value(QString::fromLatin1(kHapticFeedbackKey));
    // Only a stored boolean false turns this off. A missing value or one of another type, such as
    // the string "false", counts as on.
    return stored.typeId() != QMetaType::Bool || stored.toBool();
}

bool AudioFeedback::voiceEnabled()
{
    return UserDefaults::shared().boolValue(QString::fromLatin1(kVoiceFeedbackKey), false);
}

bool AudioFeedback::soundEnabled()
{
    const QVariant stored = UserDefaults::shared().value(QString::fromLatin1(kSoundFeedbackKey));
    return !(stored.typeId() == QMetaType::Bool && !stored.toBool());
}

QString AudioFeedback::speechLanguageCode(AppLanguage language)
{
    // With no default case a compiler can warn about a language added without a code; the last
    // return covers values outside the list.
    switch (language) {
    case AppLanguage::En:
        return QStringLiteral("en-US");
    case AppLanguage::Ru:
        return QStringLiteral("ru-RU");
    case AppLanguage::ZhHans:
        return QStringLiteral("zh-CN");
    case AppLanguage::Es:
        return QStringLiteral("es-ES");
    case AppLanguage::De:
        return QStringLiteral("de-DE");
    case AppLanguage::Fr:
        return QStringLiteral("fr-FR");
    case AppLanguage::Ja:
        return QStringLiteral("ja-JP");
    case AppLanguage::PtBR:
        return QStringLiteral("pt-BR");
    case AppLanguage::Ko:
        return QStringLiteral("ko-KR");
    case AppLanguage::It:
        return QStringLiteral("it-IT");
    }
    return QStringLiteral("en-US");
}

} // namespace murmela
