#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include <QList>
#include <QString>
#include <QStringList>

#include "dictation/engines/SpeechRecognizer.h"

namespace murmela::test {

// A scripted stand-in for an on-device recogniser. Each load and each decode takes the next step
// of its script: succeed after a delay, fail, or hang until stopped or released. With its script
// used up, a load succeeds at once and a decode gives "fake words". Decodes run on the engine's background threads;
// `release()` ends every hung decode, and the destructor releases them so no thread is left waiting.
class FakeSpeechBackend final : public SpeechRecognizerBackend
{
public:
    struct Step
    {
        enum class Kind { Succeed, Fail, Hang };
        Kind kind = Kind::Succeed;
        std::chrono::milliseconds delay {0};
        QList<RecognitionResult> results; // what a decode returns
        QString error; // the message of a failure
        bool honoursStop = true; // whether a stop ends the wait early (with an error)
        bool releasable = true; // whether `release()` ends a hang
    };

    // A decode giving `text` (one result) with `segments`, after `delay`.
    static Step text(QString text, QList<RecognizedSegment> segments = {}, std::chrono::milliseconds delay = {});
    static Step results(QList<RecognitionResult> results);
    // A load that succeeds after `delay`, stopping early when asked.
    static Step after(std::chrono::milliseconds delay);
    static Step failure(QString message, std::chrono::milliseconds delay = {});
    // Waits until stopped (when it honours stops) or released; a released decode returns `text`.
    static Step hang(bool honoursStop, QString text = {});
    // Waits until stopped; `release()` does not end it.
    static Step untilStopped();

    // `modelFolder` is what resolveModelFolder reports (empty: no model on disk).
    explicit FakeSpeechBackend(QString modelFolder = QStringLiteral("/fake/models"));
    ~FakeSpeechBackend() override;

    void addLoad(Step step);
    void addDecode(Step step);
    // Ends every hung decode (and every later one that hangs).
    void release();

    int loadCount() const { return m_state->loadsStarted.load(); }
    int decodeCount() const { return m_state->decodesStarted.load(); }
    int finishedDecodeCount() const { return m_state->decodesFinished.load(); }
    // The options of every decode so far, in order.
    QList<WhisperDecodingOptions> decodeOptions() const;
    /// How long each decoded file's sound was (16 kHz mono 16-bit after a 44-byte header), in order.
    QList<qint64> heardMs() const;

    QString resolveModelFolder(const QString &model) const override;
    QString missingModelMessage(const QString &model) const override;
    QString engineFor(const QString &model) const override;
    QCoro::Task<std::shared_ptr<SpeechRecognizer>> create(SpeechRecognizerConfig config, std::stop_token stop) override;
    // Takes the next load step at once (its delay is not waited for).
    std::shared_ptr<SpeechRecognizer> loadNow(const QString &model) override;
    // The name its recognisers give (default: "Fake speech").
    void setEngineName(QString name);
    // The languages its recognisers say they transcribe (default: English).
    void setLanguages(QStringList languages);

    // Shared with the recognisers, which may outlive the backend on a background thread.
    struct State
    {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::deque<Step> loadScript;
        std::deque<Step> decodeScript;
        QList<WhisperDecodingOptions> options;
        QList<qint64> heardMs; // each decode's file, its samples' length
        QStringList languages {QStringLiteral("en")};
        QString engineName {QStringLiteral("Fake speech")};
        bool released = false;
        std::atomic<int> loadsStarted {0};
        std::atomic<int> decodesStarted {0};
        std::atomic<int> decodesFinished {0};
    };

private:
    QString m_modelFolder;
    std::shared_ptr<State> m_state;
};

} // namespace murmela::test
