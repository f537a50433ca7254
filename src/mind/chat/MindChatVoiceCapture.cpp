#include "mind/chat/MindChatVoiceCapture.h"

#include <QCoreApplication>
#include <QFile>

#include "dictation/audio/AudioError.h"
#include "dictation/audio/InputLostNotice.h"
#include "dictation/engines/LocalEngine.h"

namespace murmela {

MindChatVoiceCapture::MindChatVoiceCapture(QObject *parent)
    : QObject(parent)
{
    // Nothing else is recorded in the microphone's place: the next toggle transcribes what came
    // before, and the user knows now why nothing more is heard.
    connect(&m_recorder, &AudioRecorder::inputLost, this, [](qint64 atMs) { InputLostNotice::post(atMs); });
}

MindChatVoiceCapture &MindChatVoiceCapture::shared()
{
    // Goes with the application, so its recorder never outlives the event loop.
    static MindChatVoiceCapture *capture = new MindChatVoiceCapture(QCoreApplication::instance());
    return *capture;
}

void MindChatVoiceCapture::cancel()
{
    m_recorder.stop(true);
}

QString MindChatVoiceCapture::appendTranscript(const QString &input, const QString &transcript)
{
    if (input.isEmpty())
        return transcript;
    // Only a space counts: after a line break a space still goes in.
    return input + (input.endsWith(QLatin1Char(' ')) ? QString() : QStringLiteral(" ")) + transcript;
}

QCoro::Task<std::optional<QString>> MindChatVoiceCapture::toggleTranscribedText(std::optional<QString> deviceID)
{
    if (!isRecording()) {
        m_recorder.start(deviceID);
        co_return std::nullopt;
    }
    const std::optional<QString> path = m_recorder.stop(false);
    if (!path)
        co_return std::nullopt;
    struct RemoveAfterUse
    {
        QString path;
        ~RemoveAfterUse() { QFile::remove(path); }
    } remove {*path};

    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Murmela"), 3, file.errorString());
    const qint64 size = file.size();
    file.close();
    if (size <= kHeaderBytes)
        throw AudioError(AudioError::Kind::tooShort);
    if (size - kHeaderBytes <= kMinAudioBytes)
        co_return std::nullopt;
    auto pendingTranscribeWithSegments = LocalEngine::shared().transcribeWithSegments(*path, std::nullopt);
    const LocalTranscription transcription = co_await std::move(pendingTranscribeWithSegments);
    co_return transcription.text;
}

} // namespace murmela

#include "moc_MindChatVoiceCapture.cpp"
