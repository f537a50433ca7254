#include "dictation/engines/LocalPartDecoder.h"

#include <algorithm>
#include <stop_token>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "base/Coro.h"
#include "base/Latch.h"
#include "base/MurmelaLog.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/TranscriptSeam.h"

namespace murmela {

namespace {

constexpr qint64 kSamplesPerMs = 16;
// The quiet kept before the first sound of the part decoded at release.
constexpr std::size_t kLeadSamples = 16000 / 10;
// The quiet after a word from which the speech since the last split is decoded, in case the
// recording ends there: longer than most gaps inside a word, well short of a pause.
constexpr std::size_t kTailQuietSamples = 16000 * 12 / 100;

} // namespace

// The open part decoded up to where its pause would close it, before it is known to close there.
struct LocalPartDecoder::Ahead
{
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t soundEnd = 0; // where the quiet it was decoded into began
    std::stop_source stop;
    bool cut = false; // the part closed at `end`
    bool overtaken = false; // speech went on after the pause
    bool decoded = false; // and `heard` is what it said
    LocalTranscription heard;
    std::shared_ptr<Latch> ended = std::make_shared<Latch>(); // fired when its decode has ended
};

// How a part's decode ended: `failed` for an error, a cancel or a stop.
struct LocalPartDecoder::Heard
{
    bool failed = false;
    LocalTranscription transcription;
};

struct LocalPartDecoder::State
{
    LocalEngine *engine = nullptr;
    QString wavPath;
    std::optional<QString> language;
    PauseSegmenter segmenter;
    QFile recording;
    bool opened = false;
    QByteArray carry; // half a sample read at the end of the file
    std::vector<std::int16_t> pending; // the samples from `pendingStart` on, not yet closed as a part
    std::size_t pendingStart = 0;
    std::size_t closedUpTo = 0; // the last cut: what lies before it may be decoded
    int cuts = 0;
    bool ended = false; // the recording has ended: nothing more is decoded ahead

    struct Part
    {
        std::size_t begin = 0;
        LocalTranscription transcription;
    };
    std::vector<Part> parts;
    bool failed = false;
    std::stop_source stop;
    std::shared_ptr<Ahead> ahead; // running, or decoded while its pause goes on
    // The open part decoded ahead to a pause that speech went on after: a recording that ends in
    // speech is split there, so that only what follows is left to decode at the release.
    std::shared_ptr<Ahead> kept;
    // The speech since `kept`, decoded as soon as a little quiet follows it, before the open part
    // is decoded ahead to that quiet's pause: a release in this quiet joins the two at once
    // instead of waiting for the longer decode.
    std::shared_ptr<Ahead> tail;
    std::shared_ptr<Latch> draining; // fired when the running drain has ended; none when idle
    QStringList files; // part files that exist now
};

LocalPartDecoder::LocalPartDecoder(
    LocalEngine &engine, QString wavPath, std::optional<QString> language, QObject *parent)
    : LocalPartDecoder(engine, std::move(wavPath), std::move(language), Settings(), parent)
{
}

LocalPartDecoder::LocalPartDecoder(
    LocalEngine &engine, QString wavPath, std::optional<QString> language, Settings settings, QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
{
    m_state->engine = &engine;
    m_state->wavPath = std::move(wavPath);
    m_state->language = std::move(language);
    m_state->segmenter = PauseSegmenter(settings.cuts);
    m_poll.setInterval(settings.pollInterval);
    connect(&m_poll, &QTimer::timeout, this, &LocalPartDecoder::poll);
    m_poll.start();
}

LocalPartDecoder::~LocalPartDecoder()
{
    // A decode in flight ends soon with Cancelled; what it would have said is not wanted.
    m_state->stop.request_stop();
    if (m_state->ahead)
        m_state->ahead->stop.request_stop();
    m_state->failed = true;
    for (const QString &file : std::as_const(m_state->files))
        QFile::remove(file);
    m_state->files.clear();
}

const std::optional<QString> &LocalPartDecoder::language() const
{
    return m_state->language;
}

int LocalPartDecoder::cutCount() const
{
    return m_state->cuts;
}

void LocalPartDecoder::poll()
{
    readNewSamples(*m_state);
    startDraining(m_state);
}

void LocalPartDecoder::readNewSamples(State &state)
{
    if (state.failed)
        return;
    if (!state.opened) {
        state.recording.setFileName(state.wavPath);
        // Unbuffered: the file grows under us, and every read must see what was appended since.
        if (!state.recording.open(QIODevice::ReadOnly | QIODevice::Unbuffered)
            || !state.recording.seek(AudioRecorder::kHeaderSize))
            return;
        state.opened = true;
    }
    QByteArray bytes = state.carry + state.recording.readAll();
    const qsizetype whole = bytes.size() & ~qsizetype(1);
    state.carry = bytes.mid(whole);
    if (whole == 0)
        return;
    const std::size_t count = std::size_t(whole / 2);
    const auto *samples = reinterpret_cast<const std::int16_t *>(bytes.constData());
    std::vector<float> levels(count);
    std::transform(samples, samples + count, levels.begin(), [](std::int16_t s) { return float(s) / 32768.0f; });
    state.pending.insert(state.pending.end(), samples, samples + count);
    for (const std::size_t cut : state.segmenter.feed(levels.data(), count)) {
        closeAt(state, cut);
        ++state.cuts;
    }
    // A tail is only wanted while the quiet it was decoded into goes on.
    if (state.tail && state.tail->soundEnd != state.segmenter.quietSinceSound())
        state.tail.reset();
    // Still the open part only while the pause it ends in goes on, or once it grew into a cut;
    // when speech goes on, it is kept as a split for a release in speech.
    if (const std::shared_ptr<Ahead> ahead = state.ahead;
        ahead && !ahead->cut && !ahead->overtaken && ahead->end != state.segmenter.cutIfEndedNow()) {
        ahead->overtaken = true;
        if (ahead->decoded) {
            state.kept = ahead;
            state.ahead.reset();
        }
    }
}

void LocalPartDecoder::closeAt(State &state, std::size_t cut)
{
    state.closedUpTo = cut;
    if (state.ahead && state.ahead->end == cut)
        state.ahead->cut = true;
}

std::optional<std::size_t> LocalPartDecoder::aheadWanted(const State &state)
{
    // A recording not cut yet is decoded ahead too: if it ends in this pause, its decode is the text.
    if (state.ended || state.failed || state.ahead || state.closedUpTo != state.pendingStart)
        return std::nullopt;
    return state.segmenter.cutIfEndedNow();
}

std::optional<std::size_t> LocalPartDecoder::tailWanted(const State &state)
{
    const std::shared_ptr<Ahead> &kept = state.kept;
    const std::optional<std::size_t> quiet = state.segmenter.quietSinceSound();
    if (state.ended || state.failed || !kept || kept->begin != state.pendingStart
        || state.closedUpTo != state.pendingStart || !quiet || *quiet <= kept->end
        || state.segmenter.position() - *quiet < kTailQuietSamples || (state.tail && state.tail->soundEnd == *quiet))
        return std::nullopt;
    return quiet;
}

void LocalPartDecoder::startDraining(const std::shared_ptr<State> &state)
{
    if (state->draining || state->failed
        || (state->closedUpTo <= state->pendingStart && !aheadWanted(*state) && !tailWanted(*state)))
        return;
    state->draining = std::make_shared<Latch>();
    detach(drain(state), QStringLiteral("On-device decode of a recording's part"));
}

QCoro::Task<void> LocalPartDecoder::drain(std::shared_ptr<State> state)
{
    const std::shared_ptr<Latch> done = state->draining;
    while (!state->failed) {
        if (state->closedUpTo > state->pendingStart) {
            // The part decoded ahead closed where it was decoded to: that decode is the part's.
            if (const std::shared_ptr<Ahead> ahead = state->ahead; ahead && ahead->cut && ahead->decoded) {
                state->ahead.reset();
                closePart(*state, ahead->end, std::move(ahead->heard));
                continue;
            }
            // Whatever closed while a part decoded goes to the next decode as one part.
            const std::size_t end = state->closedUpTo;
            auto pendingPart = decodeRange(state, state->pendingStart, end, state->stop.get_token());
            Heard heard = co_await std::move(pendingPart);
            if (heard.failed)
                state->failed = true;
            else
                closePart(*state, end, std::move(heard.transcription));
            continue;
        }
        if (const std::optional<std::size_t> soundEnd = tailWanted(*state)) {
            const auto tail = std::make_shared<Ahead>();
            tail->begin = state->kept->end;
            tail->end = state->segmenter.position();
            tail->soundEnd = *soundEnd;
            state->tail = tail;
            auto pendingTail = decodeRange(state, tail->begin, tail->end, tail->stop.get_token());
            Heard heard = co_await std::move(pendingTail);
            tail->decoded = !heard.failed;
            tail->heard = std::move(heard.transcription);
            tail->ended->fire();
            continue;
        }
        const std::optional<std::size_t> end = aheadWanted(*state);
        if (!end)
            break;
        const auto ahead = std::make_shared<Ahead>();
        ahead->begin = state->pendingStart;
        ahead->end = *end;
        state->ahead = ahead;
        auto pendingAhead = decodeRange(state, ahead->begin, ahead->end, ahead->stop.get_token());
        Heard heard = co_await std::move(pendingAhead);
        ahead->ended->fire();
        // A decode ahead that failed is simply not used: the part is decoded again when it closes.
        if (state->ahead == ahead && !heard.failed) {
            ahead->decoded = true;
            ahead->heard = std::move(heard.transcription);
            if (ahead->overtaken) {
                state->kept = ahead;
                state->ahead.reset();
            }
        } else if (state->ahead == ahead) {
            state->ahead.reset();
        }
    }
    if (state->draining == done)
        state->draining.reset();
    done->fire();
}

QCoro::Task<LocalPartDecoder::Heard> LocalPartDecoder::decodeRange(
    std::shared_ptr<State> state, std::size_t begin, std::size_t end, std::stop_token stop)
{
    const std::size_t count = std::min(end, state->pendingStart + state->pending.size()) - begin;
    const auto *first = state->pending.data() + (begin - state->pendingStart);
    QByteArray pcm(reinterpret_cast<const char *>(first), qsizetype(count * 2));

    // Private (0600) and beside the recording, which is as private; removed as soon as it is read.
    QTemporaryFile file(QFileInfo(state->wavPath).dir().filePath(QStringLiteral("murmela-part-XXXXXX.wav")));
    if (!file.open()
        || file.write(AudioRecorder::wavHeader(quint32(pcm.size())) + pcm) != AudioRecorder::kHeaderSize + pcm.size()
        || !file.flush()) {
        MurmelaLog::error(QStringLiteral("LocalSTT part: the part could not be written"));
        co_return Heard {.failed = true, .transcription = {}};
    }
    const QString path = file.fileName();
    file.close();
    state->files.append(path);
    Heard heard;
    try {
        auto pendingTranscribe = state->engine->transcribePart(path, state->language, stop);
        heard.transcription = co_await std::move(pendingTranscribe);
    } catch (const LocalEngineError &error) {
        // A part of noise alone says nothing; any other end leaves the recording to a whole decode.
        if (error.kind() != LocalEngineError::Kind::EmptyResult) {
            if (error.kind() != LocalEngineError::Kind::Cancelled)
                MurmelaLog::error(QStringLiteral("LocalSTT part failed: ") + error.message());
            heard.failed = true;
        }
    } catch (const std::exception &error) {
        MurmelaLog::error(QStringLiteral("LocalSTT part failed: ") + describe(error));
        heard.failed = true;
    }
    state->files.removeOne(path);
    QFile::remove(path);
    co_return heard;
}

void LocalPartDecoder::closePart(State &state, std::size_t end, LocalTranscription heard)
{
    const std::size_t begin = state.pendingStart;
    const std::size_t count = std::min(end - begin, state.pending.size());
    state.pending.erase(state.pending.begin(), state.pending.begin() + std::ptrdiff_t(count));
    state.pendingStart = end;
    state.kept.reset();
    state.tail.reset();
    if (!heard.text.isEmpty())
        state.parts.push_back({begin, std::move(heard)});
}

QCoro::Task<void> LocalPartDecoder::drained(std::shared_ptr<State> state)
{
    startDraining(state);
    while (state->draining) {
        const std::shared_ptr<Latch> running = state->draining;
        auto pendingWait = running->wait();
        co_await std::move(pendingWait);
    }
}

QCoro::Task<std::optional<LocalTranscription>> LocalPartDecoder::finish(std::shared_ptr<LocalPartDecoder> decoder)
{
    if (!decoder)
        co_return std::nullopt;
    decoder->m_poll.stop();
    const std::shared_ptr<State> state = decoder->m_state;
    // The decoder may go while this waits: from here on only the state is used.
    decoder.reset();
    readNewSamples(*state);
    state->ended = true;
    // A recording never cut is decoded whole, unless it ends in the pause its decode ahead reached.
    const bool endsWhereDecodedAhead = state->ahead && state->ahead->end == state->segmenter.cutIfEndedNow();
    const bool split = state->kept || (state->ahead && state->ahead->overtaken);
    if (state->failed || (state->cuts == 0 && !endsWhereDecodedAhead && !split))
        co_return std::nullopt;
    const std::optional<std::size_t> closing = state->segmenter.cutIfEndedNow();
    // Ending in the quiet the speech since the last split was decoded into, that decode is joined
    // to the split's, as a release in speech would be, rather than waiting for the open part's
    // longer decode ahead (which ends unused). A tail that failed leaves it to the ways below.
    if (const std::shared_ptr<Ahead> tail = state->tail; tail && tail->soundEnd == state->segmenter.quietSinceSound()
        && state->kept && state->kept->begin == state->pendingStart && state->closedUpTo == state->pendingStart
        && !(closing && state->ahead && state->ahead->decoded && state->ahead->end == *closing)) {
        auto pendingTail = tail->ended->wait();
        co_await std::move(pendingTail);
        if (const std::shared_ptr<Ahead> kept = state->kept;
            tail->decoded && !state->failed && kept && kept->begin == state->pendingStart) {
            closePart(*state, kept->end, std::move(kept->heard));
            // What follows the tail is quiet.
            closePart(*state, closing.value_or(state->pendingStart + state->pending.size()), std::move(tail->heard));
            state->closedUpTo = state->pendingStart;
            co_return joinedParts(*state);
        }
    }
    // The parts closed before are decoded first, one at a time as ever.
    auto pendingDrained = drained(state);
    co_await std::move(pendingDrained);
    if (state->failed)
        co_return std::nullopt;
    if (closing) {
        // The recording ends in a pause: its last part closes where a cut in that pause lies, as
        // a part decoded ahead was (the quiet after it holds nothing to decode).
        closeAt(*state, *closing);
    } else if (const std::optional<std::size_t> sound = state->segmenter.soundSinceCut()) {
        // It ends in speech: the part still open closes with the recording. Decoded ahead to a
        // pause in it, it is split there and only the speech after that is decoded now. The
        // quiet before its first sound is what was left of the pause: only a little of it is
        // kept, so that the one decode the user waits for has no more to do than it must (the
        // engine puts its own silence before the words).
        if (const std::shared_ptr<Ahead> kept = state->kept; kept && kept->begin == state->pendingStart)
            closePart(*state, kept->end, std::move(kept->heard));
        const std::size_t end = state->pendingStart + state->pending.size();
        const std::size_t from = *sound > kLeadSamples ? *sound - kLeadSamples : 0;
        if (from > state->pendingStart && from < end) {
            state->pending.erase(
                state->pending.begin(), state->pending.begin() + std::ptrdiff_t(from - state->pendingStart));
            state->pendingStart = from;
        }
        state->closedUpTo = end;
    }
    auto pendingLast = drained(state);
    co_await std::move(pendingLast);
    co_return joinedParts(*state);
}

std::optional<LocalTranscription> LocalPartDecoder::joinedParts(const State &state)
{
    if (state.failed || state.parts.empty())
        return std::nullopt;
    LocalTranscription joined;
    for (const State::Part &part : state.parts) {
        joined.text = joinAtSeam(joined.text, part.transcription.text);
        const qint64 offset = qint64(part.begin) / kSamplesPerMs;
        for (LocalPauseSegment segment : part.transcription.pauseSegments) {
            segment.startMS += offset;
            segment.endMS += offset;
            joined.pauseSegments.append(std::move(segment));
        }
    }
    MurmelaLog::info(QStringLiteral("LocalSTT joined %1 part(s) of the recording").arg(state.parts.size()));
    return joined;
}

} // namespace murmela

#include "moc_LocalPartDecoder.cpp"
