#include "dictation/engines/MoonshineBackend.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QThread>

#include "base/Error.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "dictation/audio/ClosingSilence.h"
#include "dictation/engines/OnnxModelEdit.h"
#include "dictation/engines/OnnxRuntime.h"
#include "dictation/engines/SpeechSegments.h"
#include "dictation/engines/TranscriptSeam.h"
#include "dictation/engines/WavPcm.h"

namespace murmela {

namespace {

const QString kDomain = QStringLiteral("Moonshine");
const QString kEncoderFile = QStringLiteral("encoder_model.onnx");
const QString kDecoderFile = QStringLiteral("decoder_model_merged.onnx");
const QString kVocabularyFile = QStringLiteral("tokens.txt");

constexpr int kSampleRate = 16000;
// Without quiet before it the model can miss a clip's first words, and after long quiet it stops
// early: every stretch starts this long before its first sound, its own quiet where it has it and
// silence for the rest (0.3 s decoded best of 0 to 0.8 s; see bench/README.md). The silence after
// the last word is the closing silence every decoder's input ends with (readDecoderInput), and a
// stretch cut at a pause gets what it lacks of it.
constexpr std::size_t kLeadInSamples = kSampleRate * 3 / 10;
// A stretch that begins on its first word (a key pressed as the speaker starts, or a piece cut
// inside speech) has none of its own quiet: there a lead of this much silence read better than
// 0.3 s (cut speech about a point better on drawn sentences, see bench/README.md).
constexpr std::size_t kBareLeadInSamples = kSampleRate * 4 / 10;
// Own quiet shorter than this before the first sound makes a stretch one that begins on its word.
constexpr std::size_t kBareStartSamples = kSampleRate / 10;
// The model is unsteady at a sentence's start: one it ends at once or hears a word of with that
// lead it often hears whole with a shorter one. A text that stops short is decoded again with
// these, in turn (measured against other leads and fades on 216 unseen sentences, bench/README.md).
constexpr std::size_t kRetryLeadInSamples[] = {kSampleRate * 2 / 10, kSampleRate / 10};
// Letters per second of sound (pauses left out) below which a text stopped short of its speech:
// read speech says 12 to 16, slow speech about 10.
constexpr double kMinLettersPerSecond = 9.0;
constexpr int kMaxSplits = 3;
// Past about half a minute the model's attention breaks down.
constexpr std::size_t kMaxSegmentSamples = kSampleRate * 25;
constexpr std::size_t kPauseWindowSamples = kSampleRate / 10;
constexpr std::size_t kLevelWindowSamples = kSampleRate * 3 / 100;
constexpr std::size_t kMarginSamples = kSampleRate / 4;
constexpr double kTokensPerSecond = 6.0;
constexpr std::size_t kMinTokens = 6;
// Decodes kept to read ahead from: a part is decoded again and again as the speech after it
// grows (the quiet after each word, the pause, the release), each time from the same samples.
constexpr std::size_t kHeardKept = 4;
// Runs in a row whose first guess the model did not say, after which a decode goes on alone.
constexpr int kMaxMisses = 3;
// An earlier decode shares at least this much sound with the new one to be read ahead from.
constexpr std::size_t kMinSharedSamples = kSampleRate;
// Tokens before where an earlier decode's sound holds this one's start, as its share of that
// sound puts it, that the decode looks for its own first words from: speech is not even.
constexpr std::size_t kDraftSlack = 8;
// Blocks this large or larger are mapped on their own and go back to the system when freed.
constexpr int kMmapThresholdBytes = 256 * 1024;

// MURMELA_DECODE_TRACE=1 logs what each decode cost: its runs of the encoder and the decoder.
bool tracingRuns()
{
    static const bool on = qEnvironmentVariableIntValue("MURMELA_DECODE_TRACE") != 0;
    return on;
}

std::vector<QByteArray> readVocabulary(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(kDomain, 3, QStringLiteral("Cannot read the vocabulary ") + path);
    std::vector<QByteArray> tokens;
    for (const QByteArray &line : file.readAll().split('\n'))
        tokens.push_back(line);
    return tokens;
}

qsizetype indexOf(const std::vector<QByteArray> &vocabulary, const char *token)
{
    const auto found = std::find(vocabulary.begin(), vocabulary.end(), QByteArray(token));
    return found == vocabulary.end() ? -1 : qsizetype(found - vocabulary.begin());
}

class MoonshineRecognizer final : public SpeechRecognizer
{
public:
    MoonshineRecognizer(const QString &folder, const MoonshineBackend::Options &settings, QString runtimeVersion)
        : m_readAhead(settings.readAhead)
        , m_readAheadTokens(std::max<std::size_t>(1, settings.readAheadTokens))
        , m_encoder(nullptr)
        , m_decoder(nullptr)
        , m_vocabulary(readVocabulary(QDir(folder).filePath(kVocabularyFile)))
        , m_name(QStringLiteral("Moonshine tiny (ONNX Runtime ") + runtimeVersion + QLatin1Char(')'))
    {
        m_start = indexOf(m_vocabulary, "<s>");
        m_end = indexOf(m_vocabulary, "</s>");
        if (m_start < 0 || m_end < 0)
            throw Error(kDomain, 3, QStringLiteral("The vocabulary in ") + folder + QStringLiteral(" is damaged"));

        const auto sessionOptions = [](int threads) {
            Ort::SessionOptions options;
            options.SetIntraOpNumThreads(std::clamp(threads, 1, std::max(1, QThread::idealThreadCount())));
            options.SetInterOpNumThreads(1);
            options.SetExecutionMode(ORT_SEQUENTIAL);
            options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
            // The runtime's pool would keep what the longest stretch decoded needed (the encoder's
            // activations and the decoder's cache grow with it) for as long as the process lives:
            // freed after each run instead, a long dictation costs no more than its longest decode
            // while it runs.
            options.DisableCpuMemArena();
            // Waiting threads sleep instead of spinning on a core.
            options.AddConfigEntry("session.intra_op.allow_spinning", "0");
            options.AddConfigEntry("session.inter_op.allow_spinning", "0");
            return options;
        };
        Ort::Env &environment = OnnxRuntime::environment();
        // The encoder's attention makes, in each layer, scores for every pair of frames: computed
        // in blocks of frames, one block's scores at a time, a long stretch costs a fraction of
        // the memory (see OnnxModelEdit).
        const int blocks = settings.attentionBlocks;
        m_encoder = loadEdited(environment, QDir(folder).filePath(kEncoderFile), QStringLiteral("encoder"),
            sessionOptions(settings.encoderThreads), [blocks](const QByteArray &model, QIODevice &to) {
                return OnnxModelEdit::writeComputingAttentionInBlocks(model, blocks, to).written;
            });
        // The decoder's output projection is stored quantized and would be dequantized whole on
        // every step (see OnnxModelEdit): read in 8-bit blocks, a step takes a little over half as
        // long. A runtime without that operator loads the model as it is.
        m_decoder = loadEdited(environment, QDir(folder).filePath(kDecoderFile), QStringLiteral("decoder"),
            sessionOptions(settings.threads), [](const QByteArray &model, QIODevice &to) {
                return OnnxModelEdit::writeReadingQuantizedWeightsInBlocks(model, to).written;
            });
        readDecoderInterface();
    }

    QString engineName() const override { return m_name; }
    QStringList languages() const override { return {QStringLiteral("en")}; }

    QList<RecognitionResult> transcribe(
        const QString &path, const WhisperDecodingOptions &options, std::stop_token stop) override
    {
        if (options.language && *options.language != QLatin1String("en"))
            throw Error(kDomain, 12, QStringLiteral("No on-device speech model for the language ") + *options.language);
        // Within a longer recording, a stretch ends in what follows it, not in silence put after it.
        const std::vector<std::int16_t> pcm
            = options.stretchOfRecording ? readWavPcm16(path, kDomain) : readDecoderInput(path, kDomain);
        std::vector<float> samples(pcm.size());
        std::transform(pcm.begin(), pcm.end(), samples.begin(), [](std::int16_t s) { return float(s) / 32768.0f; });

        // One decode at a time: the sessions' buffers are shared.
        std::lock_guard lock(m_mutex);
        m_trace = {};
        // That decode reads its stretches with nothing ahead: the runs that check a draft's words
        // quantize otherwise than steps of one token, and a near tie can fall the other way.
        m_readAheadNow = m_readAhead && !options.stretchOfRecording;
        QElapsedTimer decoding;
        decoding.start();
        const auto traced = qScopeGuard([&] {
            if (tracingRuns())
                MurmelaLog::info(QStringLiteral("LocalSTT trace: %1 ms of input, %2 encoder run(s) over %3 ms in "
                                                "%4 ms, %5 decoder run(s) for %6 token(s) in %7 ms, %8 ms in all")
                                     .arg(pcm.size() / 16)
                                     .arg(m_trace.encodes)
                                     .arg(m_trace.encodedSamples / 16)
                                     .arg(m_trace.encoderNs / 1000000)
                                     .arg(m_trace.decoderRuns)
                                     .arg(m_trace.tokens)
                                     .arg(m_trace.decoderNs / 1000000)
                                     .arg(decoding.elapsed()));
        });
        RecognitionResult result;
        for (const SampleRange &range :
            splitAtPauses(samples.data(), samples.size(), kMaxSegmentSamples, kPauseWindowSamples)) {
            const QString text = decodeHeard(samples, pcm, range, stop);
            if (text.isEmpty())
                continue;
            result.text = joinAtSeam(result.text, text);
            result.segments.append({float(range.begin) / kSampleRate, float(range.end) / kSampleRate, text});
        }
        if (result.text.isEmpty())
            return {};
        return {result};
    }

private:
    // The model at `path` as `edit` writes it, or as stored where the edit finds nothing to change,
    // cannot be written or the runtime refuses it.
    static Ort::Session loadEdited(Ort::Env &environment, const QString &path, const QString &role,
        const Ort::SessionOptions &options, const std::function<bool(const QByteArray &, QIODevice &)> &edit)
    {
        {
            QFile stored(path);
            if (!stored.open(QIODevice::ReadOnly))
                throw Error(kDomain, 3, QStringLiteral("Cannot read the %1 model ").arg(role) + path);
            // Written to a file of its own and loaded from there, so that the runtime's copy is the
            // only one while it loads; where that cannot be written, the model is loaded as stored.
            // The runtime reads it through its descriptor: the file then has no name (Qt's unnamed
            // temporary file), and a process killed while it loads leaves nothing behind.
            QTemporaryFile edited(QDir::temp().filePath(QStringLiteral("murmela-%1-XXXXXX.onnx").arg(role)));
            if (edited.open() && edit(stored.readAll(), edited) && edited.flush()) {
                const QByteArray descriptor = "/proc/self/fd/" + QByteArray::number(edited.handle());
                try {
                    return Ort::Session(environment, descriptor.constData(), options);
                } catch (const Ort::Exception &error) {
                    MurmelaLog::info(QStringLiteral("LocalSTT: the %1 is loaded as stored (").arg(role)
                        + QString::fromUtf8(error.what()) + QLatin1Char(')'));
                }
            }
        }
        return Ort::Session(environment, QFile::encodeName(path).constData(), options);
    }

    // The decoder's inputs and outputs by role, from the model itself.
    void readDecoderInterface()
    {
        Ort::AllocatorWithDefaultOptions allocator;
        for (size_t i = 0; i < m_decoder.GetInputCount(); ++i)
            m_inputNames.emplace_back(m_decoder.GetInputNameAllocated(i, allocator).get());
        for (size_t i = 0; i < m_decoder.GetOutputCount(); ++i)
            m_outputNames.emplace_back(m_decoder.GetOutputNameAllocated(i, allocator).get());
        m_encoderInput = m_encoder.GetInputNameAllocated(0, allocator).get();
        m_encoderOutput = m_encoder.GetOutputNameAllocated(0, allocator).get();

        const auto inputIndex = [&](const std::string &name) {
            const auto found = std::find(m_inputNames.begin(), m_inputNames.end(), name);
            return found == m_inputNames.end() ? -1 : int(found - m_inputNames.begin());
        };
        m_idsInput = inputIndex("input_ids");
        m_hiddenInput = inputIndex("encoder_hidden_states");
        m_cacheFlagInput = inputIndex("use_cache_branch");
        for (size_t out = 0; out < m_outputNames.size(); ++out) {
            const std::string &name = m_outputNames[out];
            if (name == "logits") {
                m_logitsOutput = int(out);
                continue;
            }
            const std::string prefix = "present.";
            if (name.rfind(prefix, 0) != 0)
                continue;
            const int in = inputIndex("past_key_values." + name.substr(prefix.size()));
            if (in < 0)
                continue;
            const bool encoderPart = name.find(".encoder.") != std::string::npos;
            m_cache.push_back({in, int(out), encoderPart});
        }
        if (m_idsInput < 0 || m_hiddenInput < 0 || m_cacheFlagInput < 0 || m_logitsOutput < 0 || m_cache.empty())
            throw Error(kDomain, 4, QStringLiteral("The decoder model is not a Moonshine decoder with a cache"));
        // Heads and head size of the cache: [batch, heads, length, size].
        const Ort::TypeInfo type = m_decoder.GetInputTypeInfo(size_t(m_cache.front().input));
        const std::vector<int64_t> shape = type.GetTensorTypeAndShapeInfo().GetShape();
        if (shape.size() != 4 || shape[1] <= 0 || shape[3] <= 0)
            throw Error(kDomain, 4, QStringLiteral("The decoder's cache has an unexpected shape"));
        m_heads = shape[1];
        m_headSize = shape[3];
    }

    // The text of the sound in `range`, kept whole (decodeWholly).
    QString decodeHeard(const std::vector<float> &samples, const std::vector<std::int16_t> &pcm, SampleRange range,
        const std::stop_token &stop)
    {
        return decodeWholly(samples.data(), range, kLevelWindowSamples, kMarginSamples, kMinLettersPerSecond,
            kMaxSplits, int(std::size(kRetryLeadInSamples)),
            [&](SampleRange stretch, const SoundLayout &layout, int attempt) {
                // Long silence before the words makes the model end at once, and none at all costs
                // it the first words: every stretch gets the same lead of quiet, its own where it
                // has it.
                const std::size_t first = layout.sound.begin < kBareStartSamples ? kBareLeadInSamples : kLeadInSamples;
                const std::size_t lead = attempt == 0 ? first : kRetryLeadInSamples[attempt - 1];
                const std::size_t soundBegin = stretch.begin + layout.sound.begin;
                const std::size_t begin = soundBegin - std::min(lead, layout.sound.begin);
                const std::size_t end = std::min(stretch.end, stretch.begin + layout.sound.end + kMarginSamples);
                return decodeSegment(samples.data() + begin, end - begin, lead - (soundBegin - begin),
                    ClosingSilence::missing(pcm.data() + begin, end - begin, kSampleRate), stop);
            });
    }

    QString decodeSegment(
        const float *audio, std::size_t count, std::size_t leadSamples, std::size_t tailSamples, std::stop_token stop)
    {
        std::vector<float> padded(leadSamples + count + tailSamples, 0.0f);
        std::copy(audio, audio + count, padded.begin() + std::ptrdiff_t(leadSamples));

        Ort::RunOptions run;
        std::stop_callback onStop(stop, [&run] { run.SetTerminate(); });
        const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        try {
            const int64_t audioShape[] = {1, int64_t(padded.size())};
            Ort::Value input = Ort::Value::CreateTensor<float>(memory, padded.data(), padded.size(), audioShape, 2);
            const char *encoderIn[] = {m_encoderInput.c_str()};
            const char *encoderOut[] = {m_encoderOutput.c_str()};
            QElapsedTimer timing;
            timing.start();
            std::vector<Ort::Value> encoded = m_encoder.Run(run, encoderIn, &input, 1, encoderOut, 1);
            ++m_trace.encodes;
            m_trace.encodedSamples += padded.size();
            m_trace.encoderNs += timing.nsecsElapsed();
            timing.restart();
            const auto decoded = qScopeGuard([&] { m_trace.decoderNs += timing.nsecsElapsed(); });

            Ort::AllocatorWithDefaultOptions allocator;
            std::vector<Ort::Value> inputs;
            inputs.reserve(m_inputNames.size());
            for (size_t i = 0; i < m_inputNames.size(); ++i)
                inputs.emplace_back(nullptr);
            inputs[size_t(m_hiddenInput)] = std::move(encoded.front());
            const int64_t emptyCache[] = {1, m_heads, 0, m_headSize};
            for (const CacheSlot &slot : m_cache)
                inputs[size_t(slot.input)] = Ort::Value::CreateTensor<float>(allocator, emptyCache, 4);
            std::vector<const char *> inNames;
            for (const std::string &name : m_inputNames)
                inNames.push_back(name.c_str());
            std::vector<const char *> outNames;
            for (const std::string &name : m_outputNames)
                outNames.push_back(name.c_str());

            // A cap on what the model says per second it hears, padding included: a decoder that
            // repeats itself stops there.
            const std::size_t maxTokens = std::max<std::size_t>(
                kMinTokens, std::size_t(std::ceil(double(padded.size()) / kSampleRate * kTokensPerSecond)));
            const std::size_t sound = leadSamples + count;
            const Draft heard = m_readAheadNow ? heardBefore(padded, leadSamples, sound) : Draft();
            const std::vector<long long> &draft = heard.tokens;
            Following following {.next = heard.from, .decoded = 0};
            int misses = 0;
            std::vector<long long> tokens;
            // Kept for the next decode of the same sound, even when this one is stopped.
            const auto keep = qScopeGuard([&] {
                if (m_readAhead)
                    remember(padded, sound, tokens);
            });
            int64_t token = m_start;
            bool useCache = false;
            std::size_t cached = 0; // positions in the decoder's cache
            const int64_t flagShape[] = {1};
            while (tokens.size() < maxTokens) {
                if (stop.stop_requested())
                    throw Error(kDomain, 13, QStringLiteral("The transcription was cancelled"));
                // What an earlier decode of this sound heard next goes in with the token, in one
                // run: each position sees those before it, so the model keeps the guess as far as
                // it would say it a token at a time, and says its own where it differs.
                std::vector<long long> guess;
                if (useCache && misses < kMaxMisses)
                    guess = guessAhead(draft, tokens, following, maxTokens, m_readAheadTokens);
                std::vector<int64_t> ids {token};
                ids.insert(ids.end(), guess.begin(), guess.end());
                const int64_t idsShape[] = {1, int64_t(ids.size())};
                inputs[size_t(m_idsInput)]
                    = Ort::Value::CreateTensor<int64_t>(memory, ids.data(), ids.size(), idsShape, 2);
                inputs[size_t(m_cacheFlagInput)] = Ort::Value::CreateTensor<bool>(memory, &useCache, 1, flagShape, 1);
                std::vector<Ort::Value> outputs = m_decoder.Run(
                    run, inNames.data(), inputs.data(), inputs.size(), outNames.data(), outNames.size());
                ++m_trace.decoderRuns;
                const Ort::Value &logits = outputs[size_t(m_logitsOutput)];
                std::size_t agreed = 0;
                while (agreed < guess.size() && nextToken(logits, agreed) == guess[agreed])
                    ++agreed;
                if (!guess.empty()) {
                    misses = agreed == 0 ? misses + 1 : 0;
                    tokens.insert(tokens.end(), guess.begin(), guess.begin() + std::ptrdiff_t(agreed));
                    following.next += agreed;
                    following.decoded += agreed;
                }
                token = nextToken(logits, agreed);
                if (token == m_end || tokens.size() >= maxTokens)
                    break;
                tokens.push_back(token);
                const std::size_t kept = cached + 1 + agreed;
                // The encoder's part of the cache is computed once, on the first step; the
                // decoder's keeps the positions up to the first guess the model did not say.
                for (const CacheSlot &slot : m_cache) {
                    Ort::Value &present = outputs[size_t(slot.output)];
                    if (!slot.encoderPart)
                        inputs[size_t(slot.input)] = firstPositions(present, kept, allocator);
                    else if (!useCache)
                        inputs[size_t(slot.input)] = std::move(present);
                }
                cached = kept;
                useCache = true;
            }
            m_trace.tokens += tokens.size();
            return MoonshineBackend::detokenize(m_vocabulary, tokens);
        } catch (const Ort::Exception &e) {
            if (stop.stop_requested())
                throw Error(kDomain, 13, QStringLiteral("The transcription was cancelled"));
            throw Error(kDomain, 14, QStringLiteral("Moonshine failed: ") + QString::fromUtf8(e.what()));
        }
    }

    // What an earlier decode heard that this one may read ahead from, and about where in it.
    struct Draft
    {
        std::vector<long long> tokens;
        std::size_t from = 0;
    };

    // The tokens an earlier decode heard in the sound `padded` begins with (its first `lead`
    // samples quiet put before the recording's, then the recording's up to `sound`, the rest
    // closing silence): the one that heard most of those whose sound and this one's are the same
    // as far as the shorter goes. Failing that, one whose sound holds this one's first second
    // further on, as a part's decode holds the speech the next part is heard with: its tokens from
    // a little before where that second lies in it.
    Draft heardBefore(const std::vector<float> &padded, std::size_t lead, std::size_t sound) const
    {
        const Heard *best = nullptr;
        for (const Heard &heard : m_heard) {
            const std::size_t shared = std::min(sound, heard.input.size());
            if (shared < kMinSharedSamples
                || std::memcmp(heard.input.data(), padded.data(), shared * sizeof(float)) != 0)
                continue;
            if (!best || heard.tokens.size() > best->tokens.size())
                best = &heard;
        }
        if (best)
            return {best->tokens, 0};
        if (sound < lead + kMinSharedSamples)
            return {};
        const float *first = padded.data() + lead;
        // Quiet matches anywhere.
        if (std::all_of(first, first + kMinSharedSamples, [&](float level) { return level == first[0]; }))
            return {};
        for (const Heard &heard : m_heard) {
            for (std::size_t at = 1; at + kMinSharedSamples <= heard.input.size(); ++at) {
                if (heard.input[at] != first[0]
                    || std::memcmp(heard.input.data() + at, first, kMinSharedSamples * sizeof(float)) != 0)
                    continue;
                const std::size_t near = at * heard.tokens.size() / heard.input.size();
                return {heard.tokens, near > kDraftSlack ? near - kDraftSlack : 0};
            }
        }
        return {};
    }

    void remember(const std::vector<float> &padded, std::size_t sound, const std::vector<long long> &tokens)
    {
        if (tokens.empty() || sound < kMinSharedSamples)
            return;
        // A decode of a stretch of this one's sound that heard no more than it is of no more use.
        std::erase_if(m_heard, [&](const Heard &heard) {
            return heard.input.size() <= sound && heard.tokens.size() <= tokens.size()
                && std::memcmp(heard.input.data(), padded.data(), heard.input.size() * sizeof(float)) == 0;
        });
        m_heard.push_front({std::vector<float>(padded.begin(), padded.begin() + std::ptrdiff_t(sound)), tokens});
        if (m_heard.size() > kHeardKept)
            m_heard.pop_back();
    }

    // Where the decode stands against what an earlier decode heard.
    struct Following
    {
        std::size_t next = 0; // the draft's token the decode reached
        std::size_t decoded = 0; // the tokens decoded when it did
    };

    // What `draft` says after the `tokens` decoded so far: its rest from where the decode reached
    // it, or, where the decode said its own since, from where its last two tokens meet the draft's
    // near there. Empty when there is nothing to read ahead.
    static std::vector<long long> guessAhead(const std::vector<long long> &draft, const std::vector<long long> &tokens,
        Following &following, std::size_t maxTokens, std::size_t most)
    {
        if (draft.empty() || tokens.size() + 2 >= maxTokens)
            return {};
        std::size_t from = following.next;
        if (tokens.size() == following.decoded + 1 && from < draft.size() && draft[from] == tokens.back()) {
            ++from; // the model said the draft's next token itself
        } else if (tokens.size() != following.decoded) {
            if (tokens.size() < 2)
                return {};
            const std::size_t near = following.next > 4 ? following.next - 4 : 1;
            std::optional<std::size_t> found;
            for (std::size_t i = near; i < draft.size() && !found; ++i) {
                if (draft[i] == tokens.back() && draft[i - 1] == tokens[tokens.size() - 2])
                    found = i + 1;
            }
            if (!found)
                return {};
            from = *found;
        }
        if (from >= draft.size())
            return {};
        const std::size_t take = std::min({most, maxTokens - tokens.size() - 1, draft.size() - from});
        following = {from, tokens.size()};
        return {draft.begin() + std::ptrdiff_t(from), draft.begin() + std::ptrdiff_t(from + take)};
    }

    // The first `positions` of a decoder's cache [batch, heads, length, size].
    static Ort::Value firstPositions(Ort::Value &present, std::size_t positions, OrtAllocator *allocator)
    {
        const std::vector<int64_t> shape = present.GetTensorTypeAndShapeInfo().GetShape();
        if (shape.size() != 4 || std::size_t(shape[2]) <= positions)
            return std::move(present);
        const int64_t kept[] = {shape[0], shape[1], int64_t(positions), shape[3]};
        Ort::Value value = Ort::Value::CreateTensor<float>(allocator, kept, 4);
        const float *from = present.GetTensorData<float>();
        float *to = value.GetTensorMutableData<float>();
        const std::size_t row = std::size_t(shape[3]);
        for (int64_t block = 0; block < shape[0] * shape[1]; ++block)
            std::copy_n(
                from + std::size_t(block * shape[2]) * row, positions * row, to + std::size_t(block) * positions * row);
        return value;
    }

    // The most likely token among those of the vocabulary after `position` of the run's input
    // (its last when past the end).
    int64_t nextToken(const Ort::Value &logits, std::size_t position) const
    {
        const std::vector<int64_t> shape = logits.GetTensorTypeAndShapeInfo().GetShape();
        const int64_t width = shape.back();
        const int64_t steps = shape.size() >= 2 ? shape[shape.size() - 2] : 1;
        const float *row = logits.GetTensorData<float>() + std::min<int64_t>(int64_t(position), steps - 1) * width;
        const int64_t usable = std::min<int64_t>(width, int64_t(m_vocabulary.size()));
        return int64_t(std::max_element(row, row + usable) - row);
    }

    struct CacheSlot
    {
        int input;
        int output;
        bool encoderPart;
    };

    bool m_readAhead = true;
    bool m_readAheadNow = true; // this decode's (it leaves its words to the next either way)
    std::size_t m_readAheadTokens = 12;
    Ort::Session m_encoder;
    Ort::Session m_decoder;
    std::vector<QByteArray> m_vocabulary;
    QString m_name;
    qsizetype m_start = -1;
    qsizetype m_end = -1;
    std::vector<std::string> m_inputNames;
    std::vector<std::string> m_outputNames;
    std::string m_encoderInput;
    std::string m_encoderOutput;
    int m_idsInput = -1;
    int m_hiddenInput = -1;
    int m_cacheFlagInput = -1;
    int m_logitsOutput = -1;
    std::vector<CacheSlot> m_cache;
    // What the last decodes heard, the latest first: the recording's samples each began with (its
    // lead of quiet included, its closing silence not) and its tokens.
    struct Heard
    {
        std::vector<float> input;
        std::vector<long long> tokens;
    };
    std::deque<Heard> m_heard;
    // What the decode under way cost so far, for MURMELA_DECODE_TRACE.
    struct Trace
    {
        int encodes = 0;
        std::size_t encodedSamples = 0;
        qint64 encoderNs = 0;
        int decoderRuns = 0;
        std::size_t tokens = 0;
        qint64 decoderNs = 0;
    };
    Trace m_trace;
    int64_t m_heads = 0;
    int64_t m_headSize = 0;
    std::mutex m_mutex;
};

} // namespace

QStringList MoonshineBackend::defaultModelFolders()
{
    return {QStringLiteral(MURMELA_THIRD_PARTY_DIR "/moonshine/tiny"),
        QDir(Paths::appSupportDir()).filePath(QStringLiteral("models/moonshine-tiny"))};
}

QStringList MoonshineBackend::defaultRuntimeLibraries()
{
    return {QStringLiteral(MURMELA_THIRD_PARTY_DIR "/onnxruntime/lib/libonnxruntime.so.1"),
        QStringLiteral("libonnxruntime.so.1")};
}

MoonshineBackend::MoonshineBackend()
    : MoonshineBackend(Options())
{
}

MoonshineBackend::MoonshineBackend(Options options)
    : m_options(std::move(options))
{
}

bool MoonshineBackend::holdsModel(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QDir dir(folder);
    const QStringList files {kEncoderFile, kDecoderFile, kVocabularyFile};
    return std::all_of(
        files.begin(), files.end(), [&](const QString &name) { return QFileInfo(dir.filePath(name)).isFile(); });
}

QString MoonshineBackend::resolveModelFolder(const QString &) const
{
    for (const QString &folder : m_options.modelFolders) {
        if (holdsModel(folder))
            return folder;
    }
    return {};
}

QString MoonshineBackend::engineFor(const QString &model) const
{
    return resolveModelFolder(model).isEmpty() ? QString() : QStringLiteral("Moonshine tiny");
}

QString MoonshineBackend::missingModelMessage(const QString &) const
{
    return QStringLiteral("The Moonshine speech model is not installed (looked in ")
        + m_options.modelFolders.join(QStringLiteral(", ")) + QStringLiteral(").");
}

std::shared_ptr<SpeechRecognizer> MoonshineBackend::load(const Options &options, const QString &folder)
{
#ifdef __GLIBC__
    // A decode's buffers of a few megabytes are freed when it ends; glibc would raise its mmap
    // threshold past them on the first free and then keep them in its heap, resident.
    mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
#endif
    const QString version = OnnxRuntime::open(options.runtimeLibraries);
    try {
        return std::make_shared<MoonshineRecognizer>(folder, options, version);
    } catch (const Ort::Exception &e) {
        throw Error(kDomain, 2,
            QStringLiteral("Moonshine could not load the model in ") + folder + QStringLiteral(": ")
                + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<std::shared_ptr<SpeechRecognizer>> MoonshineBackend::create(
    SpeechRecognizerConfig config, std::stop_token stop)
{
    if (config.modelFolder.isEmpty())
        throw Error(kDomain, 1, missingModelMessage(config.model));
    // Named, not a temporary: this compiler destroys a coroutine's prvalue argument twice.
    std::function<std::shared_ptr<SpeechRecognizer>()> loader
        = [options = m_options, folder = config.modelFolder] { return load(options, folder); };
    auto pendingLoadInBackground = loadInBackground(std::move(loader), std::move(stop));
    co_return co_await std::move(pendingLoadInBackground);
}

std::shared_ptr<SpeechRecognizer> MoonshineBackend::loadNow(const QString &model)
{
    const QString folder = resolveModelFolder(model);
    if (folder.isEmpty())
        throw Error(kDomain, 1, missingModelMessage(model));
    return load(m_options, folder);
}

QString MoonshineBackend::detokenize(const std::vector<QByteArray> &vocabulary, const std::vector<long long> &ids)
{
    static const QByteArray kSpace = QByteArrayLiteral("\xE2\x96\x81"); // "▁"
    QByteArray bytes;
    for (const long long id : ids) {
        if (id < 0 || size_t(id) >= vocabulary.size())
            continue;
        const QByteArray &piece = vocabulary[size_t(id)];
        if (piece.size() == 6 && piece.startsWith("<0x") && piece.endsWith('>')) {
            bool ok = false;
            const int byte = piece.mid(3, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(char(byte));
                continue;
            }
        }
        if (piece.startsWith('<') && piece.endsWith('>'))
            continue; // "<s>", "</s>", "<unk>" and the like
        QByteArray text = piece;
        text.replace(kSpace, " ");
        bytes.append(text);
    }
    return QString::fromUtf8(bytes).simplified();
}

} // namespace murmela
