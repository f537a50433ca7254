#pragma once

#include <optional>

#include <QList>
#include <QString>

namespace murmela {

// The decoding options of every on-device transcription, with the values the engine always uses.
// They are written for Whisper-class recognisers; a backend uses what it understands and ignores
// the rest (PocketSphinx reads only `language`).
struct WhisperDecodingOptions
{
    enum class Task { Transcribe, Translate };

    Task task = Task::Transcribe;
    // Unset unless a code other than "" and "en" was asked for.
    std::optional<QString> language;
    std::optional<bool> detectLanguage;
    bool verbose = false;
    float temperature = 0.0f;
    float temperatureIncrementOnFallback = 0.2f;
    int temperatureFallbackCount = 5;
    int sampleLength = 224;
    int topK = 5;
    bool usePrefillPrompt = true;
    bool usePrefillCache = true;
    bool skipSpecialTokens = false;
    bool withoutTimestamps = false;
    bool wordTimestamps = false;
    std::optional<float> maxInitialTimestamp;
    std::optional<int> maxWindowSeek;
    QList<float> clipTimestamps;
    float windowClipTime = 1.0f;
    QList<int> promptTokens;
    QList<int> prefixTokens;
    QList<int> suppressTokens;
    bool suppressBlank = false;
    float compressionRatioThreshold = 2.4f;
    float logProbThreshold = -1.0f;
    float firstTokenLogProbThreshold = -1.5f;
    float noSpeechThreshold = 0.6f;
    std::optional<int> concurrentWorkerCount;
    bool chunking = false;
    // The file is one stretch of a longer recording, cut where the decode of that recording cuts
    // it: read as that decode reads the stretch (Moonshine: no closing silence put after it,
    // nothing read ahead from earlier decodes), so that the two give the same text.
    bool stretchOfRecording = false;

    // The options for one transcription in `language` (none, "" and "en" leave it unset).
    static WhisperDecodingOptions forLanguage(const std::optional<QString> &language)
    {
        WhisperDecodingOptions options;
        if (language && !language->isEmpty() && *language != QLatin1String("en"))
            options.language = *language;
        return options;
    }
};

} // namespace murmela
