#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <QCoro/QCoroTask>

namespace murmela {

class LocalEngine;

// What the self-tests drive of the dictation service. Main thread.
class SelfTestDictation
{
public:
    virtual ~SelfTestDictation() = default;

    // Hotkey capture off for the rest of the run (the test owns the recordings).
    virtual void suspendHotkeyCapture() = 0;
    virtual bool isRecording() const = 0;
    virtual void startDictationFromHUD() = 0;
    virtual void cancelRecording() = 0;
    // Delivers `text` through the ordinary insertion path, into `forcedTarget` when given.
    virtual QCoro::Task<void> deliverSelfTestPaste(
        QString text, std::optional<QString> forcedTarget, bool replaceSelection)
        = 0;
};

// The switches that drive the real dictation machinery and then quit: "--self-test-hud",
// "--self-test-paste" (with "--self-test-paste-bundle=<window class>" and
// "--self-test-replace-selection") and "--self-test-transcribe-wav". Each reports through the
// application log, every line starting with its marker, and ends with a FAIL line when it fails.
// A transcript goes to standard output, never to the log.
// The speech sample is "--self-test-speech=<file>" when given, else murmela-test-speech.wav in
// the temporary folder; it is converted to 16 kHz mono 16-bit into a private temporary file first.
class SelfTests final : public QObject
{
    Q_OBJECT

public:
    // Timings of the waits; tests of the runner shorten them.
    struct Timing
    {
        int pollMs = 250;
        int recordingPolls = 120;
        int recordingHoldMs = 1500;
        int settleMs = 300;
        int judgePollMs = 500;
        int judgePolls = 120;
    };

    // `finished` receives the exit status once every requested test has ended: 0 when all passed.
    SelfTests(QStringList arguments, SelfTestDictation *dictation, LocalEngine *engine,
        std::function<void(int status)> finished, QObject *parent = nullptr);

    static bool anyRequested(const QStringList &arguments);
    void setTiming(Timing timing) { m_timing = timing; }
    // Where transcripts are written, one line each; standard output unless set.
    void setTranscriptOutput(std::function<void(const QString &line)> output) { m_output = std::move(output); }

    // Starts the requested tests (they run alongside each other); false when none was requested.
    bool start();

    static QString sourceSamplePath(const QStringList &arguments);
    // `source` converted into a private temporary file, removed when the file object goes; none
    // when `source` is missing or cannot be converted (it is then transcribed as it is).
    static std::unique_ptr<QTemporaryFile> convertedSample(const QString &source);
    // Converts a WAV (any PCM or float format at 8-384 kHz, up to 32 channels) or a raw 16 kHz
    // mono s16le file; false when unreadable.
    static bool convertSample(const QString &source, const QString &target);

    // The verdict of the insertion path's log lines after the paste test's marker; none while
    // the log says nothing conclusive yet.
    static std::optional<bool> judgePasteLog(const QString &textAfterMarker);

private:
    QCoro::Task<void> runHUD();
    QCoro::Task<void> runPaste();
    QCoro::Task<void> runTranscribeWAV();
    QCoro::Task<bool> sleep(int ms);
    void done(bool passed);
    void printTranscript(const QString &marker, const QString &text);

    QStringList m_arguments;
    SelfTestDictation *m_dictation;
    LocalEngine *m_engine;
    std::function<void(int)> m_finished;
    std::function<void(const QString &)> m_output;
    Timing m_timing;
    int m_running = 0;
    bool m_failed = false;
};

} // namespace murmela
