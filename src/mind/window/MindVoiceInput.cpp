// Dictating into the chat input of the Mind window.
#include <QPointer>

#include "base/Error.h"
#include "base/MurmelaLog.h"
#include "dictation/audio/AudioError.h"
#include "dictation/audio/AudioPlatform.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "mind/chat/MindChatVoiceCapture.h"
#include "mind/window/MindFailureText.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

namespace {

// A recorder without a device to open reports an unusable audio format: said as what it is.
QString voiceFailureText(const std::exception &error)
{
    const auto *audio = dynamic_cast<const AudioError *>(&error);
    const auto *input = dynamic_cast<const MicrophoneInputError *>(&error);
    if (audio || input) {
        const std::shared_ptr<AudioInputDevices> devices = AudioPlatform::devices();
        const bool noDevice = input ? input->kind() != MicrophoneInputError::Kind::coreAudio
                                    : audio->kind() == AudioError::Kind::formatUnavailable;
        if (noDevice && (!devices || devices->inputs().isEmpty())) {
            MurmelaLog::error(QStringLiteral("Mind voice input: no microphone: ") + QString::fromUtf8(error.what()));
            return AppLanguageStore::shared().t(u"mind.chat.voiceNoMicrophone");
        }
        // The recorder's own errors are sentences in the UI language already.
        return describe(error);
    }
    return mindFailureText(error, QStringLiteral("Mind voice input"));
}

} // namespace

void MindWindowModel::setVoiceCapture(MindChatVoiceCapture *capture)
{
    m_voice = capture;
    // A window shows what the microphone really does, whoever started it.
    m_chatState.recordingVoice = capture->isRecording();
    Q_EMIT changed();
}

QCoro::Task<void> MindWindowModel::toggleVoiceInput()
{
    if (m_busy)
        co_return;
    setBusy(true);
    QPointer guard(this);
    MindChatVoiceCapture *voice = m_voice;
    const MindHost *host = MindHost::installed();
    const std::optional<QString> device = host ? host->microphoneDeviceID() : std::nullopt;
    std::optional<QString> text;
    QString failure;
    bool failed = false;
    try {
        auto pendingToggleTranscribedText = voice->toggleTranscribedText(device);
        text = co_await std::move(pendingToggleTranscribedText);
    } catch (const std::exception &e) {
        failure = voiceFailureText(e);
        failed = true;
    }
    if (failed) {
        voice->cancel();
        if (!guard)
            co_return;
        m_chatState.recordingVoice = false;
        m_errorMessage = failure;
        setBusy(false);
        co_return;
    }
    if (!guard)
        co_return;
    if (text)
        setChatInput(MindChatVoiceCapture::appendTranscript(m_chatInput, *text));
    m_chatState.recordingVoice = voice->isRecording();
    setBusy(false);
}

} // namespace murmela
