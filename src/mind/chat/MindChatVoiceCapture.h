#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "dictation/audio/AudioRecorder.h"

namespace murmela {

// Dictating a chat question: the first toggle starts recording the microphone, the next stops,
// transcribes the recording with the on-device engine and gives the text back. It owns one
// recorder; its recordings are private files, removed once read. Main thread only.
class MindChatVoiceCapture final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kHeaderBytes = AudioRecorder::kHeaderSize;
    // A quarter of a second of 16 kHz 16-bit mono: this much audio or less is not worth a transcription.
    static constexpr qint64 kMinAudioBytes = 8000;

    explicit MindChatVoiceCapture(QObject *parent = nullptr);

    // The one capture all chat windows of the process share.
    static MindChatVoiceCapture &shared();

    bool isRecording() const { return m_recorder.outputURL().has_value(); }
    std::optional<QString> recordingPath() const { return m_recorder.outputURL(); }
    // Not recording: starts on `deviceID` (none: the default input) and gives none; a start
    // failure is thrown. Recording: stops and gives the transcript, or none when the recording
    // held too little audio; a header-only file throws AudioError tooShort, and read and engine
    // failures are thrown. The file is gone whatever the outcome.
    QCoro::Task<std::optional<QString>> toggleTranscribedText(std::optional<QString> deviceID);
    // Stops recording, removing the file.
    void cancel();
    // A chat input with a transcript put at its end: after one space unless it ends in one.
    static QString appendTranscript(const QString &input, const QString &transcript);

private:
    AudioRecorder m_recorder;
};

} // namespace murmela
