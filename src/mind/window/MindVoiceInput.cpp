// Dictating into the chat input of the Mind window.
#include <QPointer>

#include "base/Error.h"
#include "mind/MindHost.h"
#include "mind/chat/MindChatVoiceCapture.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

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
        failure = describe(e);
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
