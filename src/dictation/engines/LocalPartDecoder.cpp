#include "dictation/engines/LocalPartDecoder.h"

#include <algorithm>
#include <stop_token>
#include <utility>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

#include "base/Coro.h"
#include "base/Latch.h"
#include "base/MurmelaLog.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/SpeechSegments.h"
#include "dictation/engines/TranscriptSeam.h"

namespace murmela {

namespace {

constexpr qint64 kSamplesPerMs = 16;
// The quiet kept before the first sound of the part decoded at release.
constexpr std::size_t kLeadSamples = 16000 / 10;

// MURMELA_DECODE_TRACE=1 logs each decode's stretch, how many words it heard and how each part
// joined, and what a release finds under way (times and counts only, never the words), to see
// where a release's time and a lost word go.
bool tracingParts()
{
    static const bool on = qEnvironmentVariableIntValue("MURMELA_DECODE_TRACE") != 0;
    return on;
}

qint64 msOf(std::size_t samples)
{
    return qint64(samples) / kSamplesPerMs;
}

// `segments` without their first (`fromFront`) or last `count` words; those left without words go.
void dropWords(QList<LocalPauseSegment> &segments, qsizetype count, bool fromFront)
{
    while (count > 0 && !segments.isEmpty()) {
        LocalPauseSegment &segment = fromFront ? segments.front() : segments.back();
        QStringList words = segment.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const qsizetype take = std::min(count, words.size());
        count -= take;
        if (take == words.size()) {
            if (fromFront)
                segments.removeFirst();
            else
                segments.removeLast();
            continue;
        }
        if (fromFront)
            words.remove(0, take);
        else
            words.remove(words.size() - take, take);
        segment.text = words.join(QLatin1Char(' '));
    }
}

// What `heard`, a decode of `seconds` of speech, heard after its first `leadSeconds`: the words
// that stretch holds at the decode's rate go (rounded down: a word twice is better than one lost).
// Where a decode of the speech after the lead alone heard nothing, what the first heard of it is
// kept rather than lost.
LocalTranscription withoutLead(LocalTranscription heard, double seconds, double leadSeconds)
{
    const auto count = qsizetype(wordsIn(heard.text, seconds, leadSeconds));
    QStringList words = heard.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    words.remove(0, std::min(count, words.size()));
    heard.text = words.join(QLatin1Char(' '));
    dropWords(heard.pauseSegments, count, true);
    return heard;
}

} // namespace

// The open part decoded up to where its pause would close it, before it is known to close there.
struct LocalPartDecoder::Ahead
{
    explicit Ahead(const char *kind)
        : kind(kind)
    {
    }
    Q_DISABLE_COPY_MOVE(Ahead)
    ~Ahead()
    {
        // What each decode made while recording cost and whether its words were kept.
        if (tracingParts() && started)
            MurmelaLog::info(QStringLiteral("LocalSTT trace: %1 %2-%3 ms (sound to %4) ran %5 ms: %6")
                                 .arg(QLatin1String(kind))
                                 .arg(msOf(begin))
                                 .arg(msOf(end))
                                 .arg(msOf(soundEnd))
                                 .arg(decodeMs)
                                 .arg(used           ? QStringLiteral("used")
                                         : cancelled ? QStringLiteral("stopped")
                                         : decoded   ? QStringLiteral("unused")
                                                     : QStringLiteral("heard nothing")));
    }

    const char *kind; // tail, ahead or run-on
    bool started = false;
    bool used = false; // its words went into the text
    bool cancelled = false; // stopped before it ended
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t soundEnd = 0; // where the quiet it was decoded into began
    std::size_t heardFrom = 0; // where its decode began: `begin`, or a pause before it
    std::stop_source stop;
    bool cut = false; // the part closed at `end`
    bool overtaken = false; // speech went on after the pause
    bool finished = false; // its decode has ended
    bool decoded = false; // and `heard` is what was said (never nothing)
    bool dropped = false; // speech went on after it before a pause
    // Heard with only a short lead of the speech before it (a tail), so that a release in its
    // quiet waits little; not the open part's decode from its start, whose context is longer.
    bool bounded = false;
    qint64 decodeMs = 0; // how long its decode ran
    LocalTranscription heard;
    std::shared_ptr<Latch> ended = std::make_shared<Latch>(); // fired when its decode has ended
};

// How a part's decode ended: `failed` for an error, a cancel or a stop.
struct LocalPartDecoder::Heard
{
    bool failed = false;
    LocalTranscription transcription;
    std::size_t heardFrom = 0; // the sample its decode began at, which its segments are timed from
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
    // The samples just before `pendingStart`, as far back as a part's context reaches, and the
    // pauses heard there and since (where a cut would lie had the recording ended in them).
    std::vector<std::int16_t> before;
    std::vector<std::size_t> pauses;
    std::size_t heardFrom = 0; // where decodes of the open part from its start begin
    std::size_t contextMinimumSamples = 0;
    std::size_t contextMaximumSamples = 0;
    std::size_t tailContextMinimumSamples = 0;
    std::size_t tailContextMaximumSamples = 0;
    std::size_t wholeTailSamples = 0;
    std::size_t leadTailSamples = 0;
    std::size_t closedUpTo = 0; // the last cut: what lies before it may be decoded
    // A part's decode heard nothing while recording: the part was left open to be heard again
    // within the longer stretch up to the next cut (or the release).
    bool heardNothing = false;
    int cuts = 0;
    bool ended = false; // the recording has ended: nothing more is decoded ahead

    struct Part
    {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::size_t heardFrom = 0; // before `begin` when heard with the speech before it
        LocalTranscription transcription;
        // A part that closed as the pieces it was decoded in while recording: it is decoded again
        // whole from `wholeFrom` (the model reads a part whole better than in pieces), and its
        // pieces join in its place when that decode heard nothing or had not run by the release.
        std::vector<Part> pieces;
        std::size_t wholeFrom = 0;
        bool wholeTried = false;
    };
    std::vector<Part> parts;
    // The whole decode of a part closed in pieces, while it runs: stopped for any decode a
    // release would wait for (and made again after it), or by the release.
    std::stop_source wholeStop;
    bool wholeRunning = false;
    // The parts joined so far, in order (the first `joinedCount`), while the others are decoded.
    LocalTranscription joined;
    std::size_t joinedCount = 0;
    std::shared_ptr<Latch> joining; // fired when the running join has ended; none when idle
    bool failed = false;
    std::stop_source stop;
    // Where a decode ahead failed: not tried again there, so an engine that keeps failing is not
    // kept busy (the part is decoded when it closes).
    std::optional<std::size_t> aheadFailedAt;
    std::shared_ptr<Ahead> ahead; // running, or decoded while its pause goes on
    // The open part decoded in pieces that follow each other from its start, each ending at a
    // pause that speech went on after: a recording that ends in speech is split there, so that only what follows the
    // last is left to decode at the release. The open part decoded ahead to a later pause takes their place.
    std::vector<std::shared_ptr<Ahead>> links;
    // The speech since the last pause, decoded as soon as a little quiet follows it, before the
    // open part is decoded ahead to that quiet's pause: a release in this quiet joins it to the
    // pieces before at once instead of waiting for the longer decode. It becomes a piece when
    // the quiet was a pause that speech went on after.
    std::shared_ptr<Ahead> tail;
    // Speech that went on without a pause, decoded in pieces while recording from the end of the
    // open part's last piece; each begins `runOnNext` of the one before (a little before it ends).
    std::vector<std::shared_ptr<Ahead>> runOn;
    std::size_t runOnNext = 0;
    std::size_t runOnPieceSamples = 0;
    std::size_t runOnOverlapSamples = 0;
    std::size_t wholeOpenPartSamples = 0;
    bool closedPartsHeardWhole = true;
    int tails = 0; // tails decoded (or begun) so far
    int tailsDropped = 0; // of them, those speech went on after before a pause
    qint64 tailsDroppedMs = 0; // and how long their decodes ran
    std::shared_ptr<Latch> draining; // fired when the running drain has ended; none when idle
    QStringList files; // part files that exist now

    // The recording in the whole decode's stretches, each decoded alone once its end is known.
    struct Stretch
    {
        std::size_t begin = 0;
        std::size_t end = 0;
        QString text;
        bool decoded = false;
    };
    std::vector<Stretch> stretches;
    std::vector<std::int16_t> unsettled; // the samples from the last stretch's end on
    std::size_t stretchesEnd = 0;
    std::size_t stretchSamples = 0;
    std::size_t stretchWindowSamples = 0;
    // A release, or a decode a release would wait for, stops the stretch (or rest) being decoded.
    std::stop_source stretchStop;
    bool stretchRunning = false;
    bool stretchFailed = false; // a stretch's decode failed: no text of stretches
    // The text of the first `stretchCount` stretches with the parts from `firstPart` on joined to
    // it, up to `next`.
    struct StretchText
    {
        std::size_t stretchCount = 0;
        std::size_t firstPart = 0; // the first part after them
        std::size_t from = 0; // where that part is taken to begin, when they end inside it
        std::size_t next = 0;
        LocalTranscription joined;
    };
    std::optional<StretchText> stretchText;
    std::size_t stretchTextReach = 0; // where the last text built on stretches reached, kept or dropped
    std::size_t stretchTextStretches = 0; // and how many stretches it was built on
    // The speech since the last stretch's end up to a part's end, decoded alone as the whole
    // decode hears the rest of a recording that ends there: it reaches further than the stretches,
    // until the next one's end is known.
    std::optional<Stretch> rest;
    std::size_t restTriedTo = 0; // the end of the last one decoded, or tried
    bool allClosed = false; // the release has closed every part: all may join the stretches' text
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
    m_state->runOnPieceSamples = settings.runOnPieceSamples;
    m_state->runOnOverlapSamples = settings.runOnOverlapSamples;
    m_state->wholeOpenPartSamples = settings.wholeOpenPartSamples;
    m_state->closedPartsHeardWhole = settings.closedPartsHeardWhole;
    m_state->contextMinimumSamples = settings.contextMinimumSamples;
    m_state->contextMaximumSamples = settings.contextMaximumSamples;
    m_state->tailContextMinimumSamples = settings.tailContextMinimumSamples;
    m_state->tailContextMaximumSamples = settings.tailContextMaximumSamples;
    m_state->wholeTailSamples = settings.wholeTailSamples;
    m_state->leadTailSamples = settings.leadTailSamples;
    m_state->stretchSamples = settings.stretchSamples;
    m_state->stretchWindowSamples = settings.stretchWindowSamples;
    m_poll.setInterval(settings.pollInterval);
    connect(&m_poll, &QTimer::timeout, this, &LocalPartDecoder::poll);
    m_poll.start();
}

LocalPartDecoder::~LocalPartDecoder()
{
    // A decode in flight ends soon with Cancelled; what it would have said is not wanted.
    m_state->stop.request_stop();
    m_state->wholeStop.request_stop();
    m_state->stretchStop.request_stop();
    for (const std::shared_ptr<Ahead> &decode : {m_state->ahead, m_state->tail}) {
        if (decode)
            decode->stop.request_stop();
    }
    for (const std::shared_ptr<Ahead> &piece : std::as_const(m_state->runOn))
        piece->stop.request_stop();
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
    if ((m_state->wholeRunning || m_state->stretchRunning)
        && (m_state->closedUpTo > m_state->pendingStart || aheadWanted(*m_state) || tailWanted(*m_state)
            || runOnWanted(*m_state))) {
        m_state->wholeStop.request_stop();
        if (m_state->stretchRunning)
            m_state->stretchStop.request_stop();
    }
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
    if (state.stretchSamples > 0) {
        state.unsettled.insert(state.unsettled.end(), samples, samples + count);
        settleStretches(state);
    }
    // A window at a time, so that every pause is seen however late the poll came.
    constexpr std::size_t kStep = 480;
    for (std::size_t at = 0; at < count; at += kStep) {
        for (const std::size_t cut : state.segmenter.feed(levels.data() + at, std::min(kStep, count - at))) {
            closeAt(state, cut);
            ++state.cuts;
        }
        if (const std::optional<std::size_t> pause = state.segmenter.cutIfEndedNow();
            pause && (state.pauses.empty() || state.pauses.back() < *pause))
            state.pauses.push_back(*pause);
    }
    settle(state);
}

void LocalPartDecoder::settle(State &state)
{
    if (const std::shared_ptr<Ahead> tail = state.tail) {
        // Once speech goes on, a tail is a piece of the open part if its quiet was a pause (as
        // long as the half a cut lies in), and not wanted otherwise. One whose quiet grew into the
        // cut not yet decoded is kept for a release before that decode ends.
        const bool quietGrewIntoCut = state.closedUpTo > state.pendingStart && tail->soundEnd <= state.closedUpTo
            && state.segmenter.quietFrom(tail->soundEnd) >= state.closedUpTo - tail->soundEnd;
        if (!tail->overtaken && !quietGrewIntoCut && tail->soundEnd != state.segmenter.quietSinceSound()) {
            tail->overtaken = state.closedUpTo == state.pendingStart
                && state.segmenter.quietFrom(tail->soundEnd) >= state.segmenter.settings().pauseSamples / 2;
            if (!tail->overtaken) {
                tail->stop.request_stop();
                tail->dropped = true;
                state.tail.reset();
                ++state.tailsDropped;
                if (tail->finished)
                    state.tailsDroppedMs += tail->decodeMs;
            }
        }
        if (tail->overtaken && tail->finished) {
            if (tail->decoded)
                link(state, tail);
            state.tail.reset();
        }
    }
    // Still the open part only while the pause it ends in goes on, or once it grew into a cut;
    // when speech goes on, it is a piece for a release in speech.
    if (const std::shared_ptr<Ahead> ahead = state.ahead) {
        if (!ahead->cut && !ahead->overtaken && ahead->end != state.segmenter.cutIfEndedNow())
            ahead->overtaken = true;
        // A decode ahead that failed is simply not used: the part is decoded again when it closes.
        if (ahead->finished && !ahead->decoded) {
            state.aheadFailedAt = ahead->end;
            state.ahead.reset();
        } else if (ahead->finished && ahead->overtaken) {
            link(state, ahead);
            state.ahead.reset();
        }
    }
    dropStaleRunOn(state);
}

void LocalPartDecoder::link(State &state, const std::shared_ptr<Ahead> &piece)
{
    // A later piece is never replaced by an earlier one's decode.
    if (!state.links.empty() && state.links.back()->soundEnd > piece->end)
        return;
    while (!state.links.empty() && state.links.back()->begin >= piece->begin)
        state.links.pop_back();
    if (linksEnd(state) == piece->begin)
        state.links.push_back(piece);
}

std::size_t LocalPartDecoder::linksEnd(const State &state)
{
    return state.links.empty() ? state.pendingStart : state.links.back()->end;
}

bool LocalPartDecoder::linkEndsAt(const State &state, std::size_t at)
{
    return at == state.pendingStart
        || std::any_of(state.links.begin(), state.links.end(), [at](const auto &piece) { return piece->end == at; });
}

void LocalPartDecoder::closeLinksUpTo(State &state, std::size_t end)
{
    const std::vector<std::shared_ptr<Ahead>> links = std::move(state.links);
    state.links.clear();
    for (const std::shared_ptr<Ahead> &piece : links) {
        if (piece->end > end)
            break;
        piece->used = true;
        closePart(state, piece->end, piece->heardFrom, std::move(piece->heard));
    }
}

std::size_t LocalPartDecoder::runOnRestBegin(const State &state)
{
    return state.runOn.empty() ? linksEnd(state) : state.runOnNext;
}

bool LocalPartDecoder::tailWhole(const State &state)
{
    const std::size_t position = state.segmenter.position();
    return state.runOn.empty() && position - state.pendingStart <= state.wholeOpenPartSamples
        && position - std::min(position, state.heardFrom) <= state.wholeTailSamples;
}

std::size_t LocalPartDecoder::tailBegin(const State &state)
{
    return tailWhole(state) ? state.pendingStart : runOnRestBegin(state);
}

bool LocalPartDecoder::tailBounded(const State &state, std::size_t begin)
{
    if (!state.runOn.empty() || tailWhole(state))
        return false;
    return leadFrom(state, begin, state.segmenter.position())
        != (begin == state.pendingStart ? state.heardFrom : contextStart(state, begin));
}

std::size_t LocalPartDecoder::leadFrom(const State &state, std::size_t begin, std::size_t end)
{
    const std::size_t from
        = contextStart(state, begin, state.tailContextMinimumSamples, state.tailContextMaximumSamples);
    // The whole decode hears the speech since its last stretch as one: a tail that may hear all
    // of it reads its words as that decode does.
    const std::size_t stretch = state.stretchesEnd;
    if (state.stretchSamples > 0 && stretch < from && stretch + state.tailContextMinimumSamples <= begin
        && end - stretch <= state.leadTailSamples && kept(state, stretch))
        return stretch;
    return end - std::min(end, from) > state.leadTailSamples ? begin : from;
}

std::size_t LocalPartDecoder::aheadBegin(const State &state)
{
    return state.runOn.empty() && state.segmenter.position() - state.pendingStart > state.wholeOpenPartSamples
        ? linksEnd(state)
        : state.pendingStart;
}

std::optional<std::pair<std::size_t, std::size_t>> LocalPartDecoder::runOnWanted(const State &state)
{
    // Only while speech goes on, one piece at a time, and not again after one failed.
    if (state.runOnPieceSamples == 0 || state.ended || state.failed || state.closedUpTo != state.pendingStart
        || state.segmenter.quietSinceSound() || !state.segmenter.soundSinceCut()
        || std::any_of(state.runOn.begin(), state.runOn.end(),
            [](const auto &piece) { return !piece->finished || !piece->decoded; }))
        return std::nullopt;
    // Its end lies in the half second before a piece's length, and is never the last half
    // second heard, whose last word may still be going on.
    const std::size_t begin = runOnRestBegin(state);
    const std::size_t from = begin + state.runOnPieceSamples - kRunOnCutWindowSamples;
    if (state.runOnPieceSamples <= state.runOnOverlapSamples + kRunOnCutWindowSamples * 2
        || from + kRunOnCutWindowSamples * 2 > state.segmenter.position()
        || from + kRunOnCutWindowSamples > state.pendingStart + state.pending.size())
        return std::nullopt;
    return std::pair {begin, runOnPieceEnd(state.pending.data(), state.pendingStart, begin, state.runOnPieceSamples)};
}

void LocalPartDecoder::dropStaleRunOn(State &state)
{
    if (state.runOn.empty()
        || (state.runOn.front()->begin == linksEnd(state) && state.closedUpTo == state.pendingStart))
        return;
    for (const std::shared_ptr<Ahead> &piece : std::as_const(state.runOn))
        piece->stop.request_stop();
    state.runOn.clear();
}

QCoro::Task<bool> LocalPartDecoder::finishRunOn(std::shared_ptr<State> state, std::size_t end)
{
    // The piece still being decoded is waited for: the rest begins where it said it would.
    for (const std::shared_ptr<Ahead> &piece : std::vector(state->runOn)) {
        auto pendingPiece = piece->ended->wait();
        co_await std::move(pendingPiece);
    }
    dropStaleRunOn(*state);
    if (state->failed || state->runOn.empty()
        || std::any_of(state->runOn.begin(), state->runOn.end(), [](const auto &piece) { return !piece->decoded; }))
        co_return false;
    const std::vector<std::shared_ptr<Ahead>> pieces = state->runOn;
    const std::size_t begin = pieces.front()->begin;
    const std::size_t restBegin = state->runOnNext;
    if (state->tail && state->tail->begin != restBegin)
        state->tail->stop.request_stop();
    LocalTranscription rest;
    std::size_t restFrom = restBegin;
    // The rest was decoded as a tail if the recording ends in the quiet it was decoded into.
    if (const std::shared_ptr<Ahead> tail = state->tail;
        tail && tail->begin == restBegin && !tail->overtaken && tail->soundEnd == state->segmenter.quietSinceSound()) {
        auto pendingTail = tail->ended->wait();
        co_await std::move(pendingTail);
        if (!tail->decoded)
            co_return false;
        rest = tail->heard;
        restFrom = tail->heardFrom;
        tail->used = true;
    } else {
        auto pendingRest = decodeRange(state, restBegin, end, state->stop.get_token());
        Heard heard = co_await std::move(pendingRest);
        if (heard.failed)
            co_return false;
        rest = std::move(heard.transcription);
        restFrom = heard.heardFrom;
    }
    if (state->failed || state->runOn != pieces)
        co_return false;
    QString text = pieces.front()->heard.text;
    for (std::size_t i = 1; i <= pieces.size(); ++i) {
        const bool last = i == pieces.size();
        const QString &next = last ? rest.text : pieces[i]->heard.text;
        const std::size_t nextFrom = last ? restFrom : pieces[i]->heardFrom;
        const std::size_t nextEnd = last ? end : pieces[i]->end;
        const std::size_t before = pieces[i - 1]->end;
        const std::optional<Overlap> overlap = overlapOf(text, next);
        const double seconds = double(nextEnd - nextFrom) / 16000;
        const double shared = before > nextFrom ? double(before - nextFrom) / 16000 : 0.0;
        if (overlap && overlapKeepsSpeech(*overlap, wordsIn(next, seconds, shared))) {
            text = overlap->joined();
            continue;
        }
        // Not joined on a guess, nor left to a decode of the whole: what follows the piece before
        // is decoded alone and follows it at a seam.
        MurmelaLog::info(QStringLiteral(
            "LocalSTT run-on pieces disagree where they overlap: what follows the piece before decoded alone"));
        auto pendingAlone = decodeAlone(state, before, nextEnd, state->stop.get_token());
        const Heard alone = co_await std::move(pendingAlone);
        if (state->failed || state->runOn != pieces || (alone.failed && state->stop.stop_requested()))
            co_return false;
        // Heard nothing (or failed) alone, what follows keeps what the decode over the seam heard.
        const QString after = !alone.failed && !alone.transcription.text.isEmpty()
            ? alone.transcription.text
            : withoutLead({.text = next, .pauseSegments = {}}, seconds, shared).text;
        text = joinAtSeam(text, after, next);
    }
    closeLinksUpTo(*state, begin);
    for (const std::shared_ptr<Ahead> &piece : pieces)
        piece->used = true;
    const std::size_t from = pieces.front()->heardFrom;
    closePart(*state, end, from,
        {.text = text, .pauseSegments = {{.startMS = 0, .endMS = qint64(end - from) / kSamplesPerMs, .text = text}}});
    state->closedUpTo = state->pendingStart;
    co_return true;
}

void LocalPartDecoder::closeAt(State &state, std::size_t cut)
{
    state.closedUpTo = cut;
    if (state.pauses.empty() || state.pauses.back() < cut)
        state.pauses.push_back(cut);
    takeTailAtCut(state, cut);
    if (state.ahead && state.ahead->end == cut)
        state.ahead->cut = true;
}

void LocalPartDecoder::takeTailAtCut(State &state, std::size_t cut)
{
    // Decoded again to the cut, the same speech would keep the release waiting for nothing new.
    // A tail heard with a short lead gives way while recording to the decode ahead with the
    // part's context, which has time to end; only a release takes it in that decode's place.
    const std::shared_ptr<Ahead> tail = state.tail;
    if (!tail || (tail->finished && !tail->decoded) || tail->soundEnd > cut || !linkEndsAt(state, tail->begin)
        || state.segmenter.quietFrom(tail->soundEnd) < cut - tail->soundEnd
        || (state.ahead && state.ahead->end == cut && state.ahead->decoded)
        || (tail->bounded && !state.ended && state.ahead && state.ahead->end == cut))
        return;
    if (state.ahead)
        state.ahead->stop.request_stop();
    tail->end = cut;
    state.ahead = tail;
    state.tail.reset();
}

std::optional<std::size_t> LocalPartDecoder::aheadWanted(const State &state)
{
    // A recording not cut yet is decoded ahead too: if it ends in this pause, its decode is the text.
    if (state.ended || state.failed || state.ahead || state.closedUpTo != state.pendingStart)
        return std::nullopt;
    const std::optional<std::size_t> end = state.segmenter.cutIfEndedNow();
    return end == state.aheadFailedAt ? std::nullopt : end;
}

std::optional<std::size_t> LocalPartDecoder::tailWanted(const State &state)
{
    const std::optional<std::size_t> quiet = state.segmenter.quietSinceSound();
    if (state.ended || state.failed || state.closedUpTo != state.pendingStart || !quiet
        || state.segmenter.position() - *quiet < kTailQuietSamples || (state.tail && state.tail->soundEnd == *quiet))
        return std::nullopt;
    const std::size_t begin = tailBegin(state);
    // From the part's start, the decode ahead into the same quiet is the same decode (unless the
    // tail is heard with a shorter lead).
    if (*quiet <= begin
        || (!tailBounded(state, begin) && begin == aheadBegin(state)
            && (aheadWanted(state) || (state.ahead && state.ahead->soundEnd == *quiet && !state.ahead->overtaken))))
        return std::nullopt;
    return quiet;
}

std::size_t LocalPartDecoder::wholePartFrom(const State &state, std::size_t end)
{
    // With its own context where the stretch allows, else with a short lead, else alone.
    const std::size_t begin = state.pendingStart;
    std::size_t from = state.heardFrom;
    if (end - from > state.wholeOpenPartSamples)
        from = contextStart(state, begin, state.tailContextMinimumSamples, state.tailContextMaximumSamples);
    return end - from > state.wholeOpenPartSamples ? begin : from;
}

std::optional<std::size_t> LocalPartDecoder::wholeWanted(const State &state)
{
    if (state.ended || state.failed || !state.closedPartsHeardWhole)
        return std::nullopt;
    for (std::size_t index = state.joinedCount; index < state.parts.size(); ++index) {
        if (!state.parts[index].pieces.empty() && !state.parts[index].wholeTried)
            return index;
    }
    return std::nullopt;
}

QCoro::Task<void> LocalPartDecoder::decodeWhole(std::shared_ptr<State> state, std::size_t index)
{
    const std::size_t from = state->parts[index].wholeFrom;
    const std::size_t end = state->parts[index].end;
    state->wholeStop = std::stop_source();
    state->wholeRunning = true;
    auto pendingWhole = decodeAlone(state, from, end, state->wholeStop.get_token());
    Heard whole = co_await std::move(pendingWhole);
    state->wholeRunning = false;
    // Parts are only added after it, and it is not joined while its whole decode is wanted.
    if (state->failed || index >= state->parts.size())
        co_return;
    State::Part &part = state->parts[index];
    // Stopped for a decode a release would wait for, it is made again after that one.
    if (whole.failed && state->wholeStop.stop_requested() && !state->ended)
        co_return;
    part.wholeTried = true;
    if (whole.failed || whole.transcription.text.isEmpty())
        co_return;
    if (tracingParts())
        MurmelaLog::info(QStringLiteral("LocalSTT trace: part %1-%2 ms heard whole from %3 ms in place of %4 piece(s)")
                             .arg(msOf(part.begin))
                             .arg(msOf(part.end))
                             .arg(msOf(whole.heardFrom))
                             .arg(part.pieces.size()));
    part.transcription = std::move(whole.transcription);
    part.heardFrom = whole.heardFrom;
    part.pieces.clear();
}

void LocalPartDecoder::startDraining(const std::shared_ptr<State> &state)
{
    if (state->draining || state->failed
        || (state->closedUpTo <= state->pendingStart && !aheadWanted(*state) && !tailWanted(*state)
            && !runOnWanted(*state) && !wholeWanted(*state) && state->joinedCount == state->parts.size()
            && !stretchWanted(*state) && !restWanted(*state) && !stretchTextWanted(*state)))
        return;
    state->draining = std::make_shared<Latch>();
    detach(drain(state), QStringLiteral("On-device decode of a recording's part"));
}

QCoro::Task<void> LocalPartDecoder::drain(std::shared_ptr<State> state)
{
    const std::shared_ptr<Latch> done = state->draining;
    while (!state->failed) {
        if (state->closedUpTo > state->pendingStart) {
            // The part decoded ahead closed where it was decoded to: that decode is the part's,
            // after the pieces it follows.
            if (const std::shared_ptr<Ahead> ahead = state->ahead; ahead && ahead->cut && ahead->decoded) {
                state->ahead.reset();
                if (linkEndsAt(*state, ahead->begin)) {
                    const std::size_t first = state->parts.size();
                    const std::size_t begin = state->pendingStart;
                    const std::size_t wholeFrom = wholePartFrom(*state, ahead->end);
                    const bool inPieces = !state->links.empty() || ahead->bounded;
                    closeLinksUpTo(*state, ahead->begin);
                    ahead->used = true;
                    closePart(*state, ahead->end, ahead->heardFrom, std::move(ahead->heard));
                    if (inPieces && !state->ended && ahead->end - begin <= state->wholeOpenPartSamples
                        && state->parts.size() > first) {
                        State::Part whole {.begin = begin,
                            .end = ahead->end,
                            .heardFrom = wholeFrom,
                            .transcription = {},
                            .pieces = {state->parts.begin() + std::ptrdiff_t(first), state->parts.end()},
                            .wholeFrom = wholeFrom,
                            .wholeTried = false};
                        state->parts.resize(first);
                        state->parts.push_back(std::move(whole));
                    }
                    continue;
                }
            }
            // Whatever closed while a part decoded goes to the next decode as one part.
            const std::size_t end = state->closedUpTo;
            const std::size_t begin = state->pendingStart;
            QElapsedTimer decoding;
            decoding.start();
            auto pendingPart = decodeRange(state, begin, end, state->stop.get_token());
            Heard heard = co_await std::move(pendingPart);
            if (tracingParts())
                MurmelaLog::info(QStringLiteral("LocalSTT trace: part %1-%2 ms ran %3 ms%4")
                                     .arg(msOf(begin))
                                     .arg(msOf(end))
                                     .arg(decoding.elapsed())
                                     .arg(state->ended ? QStringLiteral(" at the release") : QString()));
            if (heard.failed) {
                state->failed = true;
            } else if (!heard.transcription.text.isEmpty()) {
                closePart(*state, end, heard.heardFrom, std::move(heard.transcription));
            } else if (!state->ended && state->closedUpTo == end) {
                // The model now and then ends at once: speech it heard nothing in is not left
                // out, but heard again with what follows, up to the next cut or the release.
                state->heardNothing = true;
                state->closedUpTo = state->pendingStart;
            } else if (!state->ended) {
                continue; // closed further meanwhile: decoded again to there
            } else if (const bool alone = heard.heardFrom < state->pendingStart;
                       alone || leadFrom(*state, state->pendingStart, end) < state->pendingStart) {
                // At the release nothing follows: heard again in another stretch, alone or with
                // a lead of the speech before it (whichever the first was not).
                auto pendingAgain = alone ? decodeAlone(state, state->pendingStart, end, state->stop.get_token())
                                          : decodeRange(state, state->pendingStart, end, state->stop.get_token(), true);
                Heard again = co_await std::move(pendingAgain);
                if (again.failed)
                    state->failed = true;
                else
                    closePart(*state, end, again.heardFrom, std::move(again.transcription));
            } else {
                closePart(*state, end, heard.heardFrom, {}); // no other stretch to hear it in
            }
            continue;
        }
        if (const std::optional<std::size_t> soundEnd = tailWanted(*state)) {
            const auto tail = std::make_shared<Ahead>("tail");
            tail->begin = tailBegin(*state);
            tail->end = state->segmenter.position();
            tail->soundEnd = *soundEnd;
            tail->bounded = tailBounded(*state, tail->begin);
            state->tail = tail;
            ++state->tails;
            auto pendingTail = decodeInto(state, tail);
            co_await std::move(pendingTail);
            continue;
        }
        const std::optional<std::size_t> end = aheadWanted(*state);
        if (!end) {
            const std::optional<std::pair<std::size_t, std::size_t>> piece = runOnWanted(*state);
            if (const std::optional<std::size_t> index = wholeWanted(*state); !piece && index) {
                auto pendingWhole = decodeWhole(state, *index);
                co_await std::move(pendingWhole);
                continue;
            }
            // After the release the joins are the release's own (joinedParts), the stretches' text first.
            if (!piece && !state->ended && state->joinedCount < state->parts.size()) {
                auto pendingJoin = joinClosed(state);
                co_await std::move(pendingJoin);
                continue;
            }
            if (const std::optional<std::size_t> stretch = stretchWanted(*state); !piece && stretch) {
                auto pendingStretch = decodeStretch(state, *stretch);
                co_await std::move(pendingStretch);
                continue;
            }
            if (const std::optional<std::size_t> end = restWanted(*state); !piece && end) {
                auto pendingRest = decodeRest(state, *end);
                co_await std::move(pendingRest);
                continue;
            }
            if (!piece && !state->ended && stretchTextWanted(*state)) {
                auto pendingText = joinStretchText(state, true);
                co_await std::move(pendingText);
                continue;
            }
            if (!piece)
                break;
            const auto runOn = std::make_shared<Ahead>("run-on");
            runOn->begin = piece->first;
            runOn->end = piece->second;
            runOn->soundEnd = piece->second;
            state->runOn.push_back(runOn);
            state->runOnNext
                = runOnNextBegin(state->pending.data(), state->pendingStart, runOn->end, state->runOnOverlapSamples);
            auto pendingPiece = decodeInto(state, runOn);
            co_await std::move(pendingPiece);
            continue;
        }
        const std::shared_ptr<Ahead> tail = state->tail;
        if (tail && tail->decoded && !tail->bounded && tail->begin == aheadBegin(*state)
            && tail->soundEnd == state->segmenter.quietSinceSound()) {
            // The speech since where the decode ahead begins was decoded into this quiet as its tail.
            tail->end = *end;
            state->ahead = tail;
            state->tail.reset();
            continue;
        }
        const auto ahead = std::make_shared<Ahead>("ahead");
        ahead->begin = aheadBegin(*state);
        ahead->end = *end;
        ahead->soundEnd = state->segmenter.quietSinceSound().value_or(*end);
        state->ahead = ahead;
        auto pendingAhead = decodeInto(state, ahead);
        co_await std::move(pendingAhead);
    }
    if (state->draining == done)
        state->draining.reset();
    done->fire();
}

QCoro::Task<void> LocalPartDecoder::decodeInto(std::shared_ptr<State> state, std::shared_ptr<Ahead> piece)
{
    QElapsedTimer decoding;
    decoding.start();
    piece->started = true;
    auto pendingRange = decodeRange(state, piece->begin, piece->end, piece->stop.get_token(), piece->bounded);
    Heard heard = co_await std::move(pendingRange);
    piece->decodeMs = decoding.elapsed();
    if (piece->dropped)
        state->tailsDroppedMs += piece->decodeMs;
    piece->finished = true;
    piece->cancelled = heard.failed && piece->stop.stop_requested();
    // Each of these stretches ends in quiet after sound: one the model heard nothing in is not
    // taken for what was said there (the pieces after it would leave that speech out), but decoded
    // again within a longer one.
    piece->decoded = !heard.failed && !heard.transcription.text.isEmpty();
    piece->heardFrom = heard.heardFrom;
    piece->heard = std::move(heard.transcription);
    piece->ended->fire();
    settle(*state);
}

QCoro::Task<LocalPartDecoder::Heard> LocalPartDecoder::decodeRange(
    std::shared_ptr<State> state, std::size_t begin, std::size_t end, std::stop_token stop, bool bounded)
{
    // A part, or a piece of the open part that begins at a pause, is heard with the speech before it;
    // a tail with only a short lead of it.
    const std::size_t start = state->pendingStart;
    const std::size_t last = std::min(end, start + state->pending.size());
    std::size_t from = std::max(bounded ? leadFrom(*state, begin, last)
            : begin == start            ? state->heardFrom
            : linkEndsAt(*state, begin) ? contextStart(*state, begin)
                                        : begin,
        start - std::min(start, state->before.size()));
    // Heard alone where the speech before would make the decode longer than any is.
    if (from < begin && last - from > state->wholeOpenPartSamples)
        from = begin;
    QByteArray pcm;
    pcm.reserve(qsizetype((last - from) * 2));
    if (from < start)
        pcm.append(reinterpret_cast<const char *>(state->before.data() + (state->before.size() - (start - from))),
            qsizetype((start - from) * 2));
    const std::size_t inPending = std::max(from, start);
    pcm.append(
        reinterpret_cast<const char *>(state->pending.data() + (inPending - start)), qsizetype((last - inPending) * 2));
    auto pendingHeard = transcribeSamples(state, std::move(pcm), from, std::move(stop));
    co_return co_await std::move(pendingHeard);
}

QCoro::Task<LocalPartDecoder::Heard> LocalPartDecoder::decodeAlone(
    std::shared_ptr<State> state, std::size_t begin, std::size_t end, std::stop_token stop, bool stretch)
{
    // Read from the recording itself: the samples of a part closed long ago are no longer kept.
    QFile recording(state->wavPath);
    QByteArray pcm;
    if (end > begin && recording.open(QIODevice::ReadOnly)
        && recording.seek(AudioRecorder::kHeaderSize + qint64(begin) * 2))
        pcm = recording.read(qint64(end - begin) * 2);
    if (pcm.isEmpty()) {
        MurmelaLog::error(QStringLiteral("LocalSTT part: the recording could not be read again"));
        co_return Heard {.failed = true, .transcription = {}, .heardFrom = begin};
    }
    pcm.truncate(pcm.size() & ~qsizetype(1));
    auto pendingHeard = transcribeSamples(state, std::move(pcm), begin, std::move(stop), stretch);
    co_return co_await std::move(pendingHeard);
}

QCoro::Task<LocalPartDecoder::Heard> LocalPartDecoder::transcribeSamples(
    std::shared_ptr<State> state, QByteArray pcm, std::size_t from, std::stop_token stop, bool stretch)
{
    // Private (0600) and beside the recording, which is as private; removed as soon as it is read.
    QTemporaryFile file(QFileInfo(state->wavPath).dir().filePath(QStringLiteral("murmela-part-XXXXXX.wav")));
    if (!file.open()
        || file.write(AudioRecorder::wavHeader(quint32(pcm.size())) + pcm) != AudioRecorder::kHeaderSize + pcm.size()
        || !file.flush()) {
        MurmelaLog::error(QStringLiteral("LocalSTT part: the part could not be written"));
        co_return Heard {.failed = true, .transcription = {}, .heardFrom = from};
    }
    const QString path = file.fileName();
    file.close();
    state->files.append(path);
    if (tracingParts())
        MurmelaLog::info(QStringLiteral("LocalSTT trace: %1 holds %2-%3 ms of the recording")
                             .arg(QFileInfo(path).fileName())
                             .arg(msOf(from))
                             .arg(msOf(from + std::size_t(pcm.size() / 2))));
    Heard heard {.failed = false, .transcription = {}, .heardFrom = from};
    try {
        auto pendingTranscribe = state->engine->transcribePart(path, state->language, stop, stretch);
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
    if (tracingParts())
        MurmelaLog::info(QStringLiteral("LocalSTT trace: %1 heard %2 word(s)%3")
                             .arg(QFileInfo(path).fileName())
                             .arg(comparedWords(heard.transcription.text).size())
                             .arg(heard.failed ? QStringLiteral(" (failed)") : QString()));
    co_return heard;
}

void LocalPartDecoder::closePart(State &state, std::size_t end, std::size_t from, LocalTranscription heard)
{
    const std::size_t begin = state.pendingStart;
    forget(state, end);
    state.heardFrom = contextStart(state, end);
    state.links.clear();
    state.tail.reset();
    state.heardNothing = false;
    dropStaleRunOn(state);
    if (!heard.text.isEmpty())
        state.parts.push_back({.begin = begin,
            .end = end,
            .heardFrom = from,
            .transcription = std::move(heard),
            .pieces = {},
            .wholeFrom = 0,
            .wholeTried = false});
}

void LocalPartDecoder::forget(State &state, std::size_t upTo)
{
    const std::size_t count = std::min(upTo - state.pendingStart, state.pending.size());
    if (count == upTo - state.pendingStart) {
        state.before.insert(state.before.end(), state.pending.begin(), state.pending.begin() + std::ptrdiff_t(count));
        if (state.before.size() > state.contextMaximumSamples)
            state.before.erase(state.before.begin(),
                state.before.begin() + std::ptrdiff_t(state.before.size() - state.contextMaximumSamples));
    } else {
        state.before.clear(); // what lies before is not all here
    }
    state.pending.erase(state.pending.begin(), state.pending.begin() + std::ptrdiff_t(count));
    state.pendingStart = upTo;
    std::erase_if(state.pauses, [&](std::size_t pause) { return pause + state.before.size() < upTo; });
}

bool LocalPartDecoder::kept(const State &state, std::size_t at)
{
    return at + state.before.size() >= state.pendingStart;
}

std::size_t LocalPartDecoder::contextStart(const State &state, std::size_t begin)
{
    return contextStart(state, begin, state.contextMinimumSamples, state.contextMaximumSamples);
}

std::size_t LocalPartDecoder::contextStart(
    const State &state, std::size_t begin, std::size_t minimum, std::size_t maximum)
{
    if (maximum == 0)
        return begin;
    for (auto pause = state.pauses.rbegin(); pause != state.pauses.rend(); ++pause) {
        if (*pause + minimum <= begin)
            return kept(state, *pause) && *pause + maximum >= begin ? *pause : begin;
    }
    return begin;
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
    // The release does not wait for a part heard whole again (its pieces give its text), nor for
    // a stretch (the parts give its text).
    state->wholeStop.request_stop();
    state->stretchStop.request_stop();
    QElapsedTimer releasing;
    releasing.start();
    const auto traced = qScopeGuard([&] {
        if (tracingParts())
            MurmelaLog::info(QStringLiteral("LocalSTT trace: the release's parts took %1 ms").arg(releasing.elapsed()));
    });
    if (tracingParts()) {
        QStringList under;
        const auto describe = [&](const char *kind, const std::shared_ptr<Ahead> &decode) {
            if (decode)
                under.append(QStringLiteral("%1 %2-%3 ms (sound to %4, heard from %5)%6")
                                 .arg(QLatin1String(kind))
                                 .arg(msOf(decode->begin))
                                 .arg(msOf(decode->end))
                                 .arg(msOf(decode->soundEnd))
                                 .arg(msOf(decode->heardFrom))
                                 .arg(decode->finished ? QStringLiteral(" done") : QStringLiteral(" running")));
        };
        describe("tail", state->tail);
        describe("ahead", state->ahead);
        for (const std::shared_ptr<Ahead> &piece : std::as_const(state->runOn))
            describe("run-on", piece);
        MurmelaLog::info(QStringLiteral("LocalSTT trace: released at %1 ms, part open from %2 ms, closed to %3 ms, "
                                        "%4 piece(s) to %5 ms, draining %6; %7")
                             .arg(msOf(state->pendingStart + state->pending.size()))
                             .arg(msOf(state->pendingStart))
                             .arg(msOf(state->closedUpTo))
                             .arg(state->links.size())
                             .arg(msOf(linksEnd(*state)))
                             .arg(state->draining ? 1 : 0)
                             .arg(under.join(QStringLiteral("; "))));
    }
    MurmelaLog::info(
        QStringLiteral("LocalSTT tails decoded while recording: %1, dropped as speech went on: %2 (%3 ms of decoding)")
            .arg(state->tails)
            .arg(state->tailsDropped)
            .arg(state->tailsDroppedMs));
    const std::optional<std::size_t> closing = state->segmenter.cutIfEndedNow();
    const auto endsIn = [&](const std::shared_ptr<Ahead> &ahead) { return ahead && closing && ahead->end == *closing; };
    // A recording never cut is decoded whole, unless it ends in the pause its decode ahead reached
    // or in the quiet its tail was decoded into, or it was split.
    const std::shared_ptr<Ahead> tail = state->tail;
    const bool inTailsQuiet = tail && !tail->overtaken && tail->soundEnd == state->segmenter.quietSinceSound()
        && state->closedUpTo == state->pendingStart && linkEndsAt(*state, tail->begin);
    const bool split = !state->links.empty() || (state->ahead && state->ahead->overtaken);
    if (state->failed || (state->cuts == 0 && !endsIn(state->ahead) && !split && !inTailsQuiet && state->runOn.empty()))
        co_return std::nullopt;
    // Ending in the quiet the open part was decoded into (or, in run-on speech, what follows its
    // pieces), that decode closes it, rather than waiting for a decode ahead to the pause (which
    // is stopped). A tail that failed leaves it to the ways below.
    if (inTailsQuiet && !(endsIn(state->ahead) && state->ahead->decoded)) {
        auto pendingTail = tail->ended->wait();
        co_await std::move(pendingTail);
        if (tail->decoded && !state->failed && linkEndsAt(*state, tail->begin)) {
            if (state->ahead)
                state->ahead->stop.request_stop();
            closeLinksUpTo(*state, tail->begin);
            tail->used = true;
            // What follows the tail is quiet.
            closePart(*state, closing.value_or(state->pendingStart + state->pending.size()), tail->heardFrom,
                std::move(tail->heard));
            state->closedUpTo = state->pendingStart;
            auto pendingJoined = joinedParts(state);
            co_return co_await std::move(pendingJoined);
        }
    }
    // Speech decoded in pieces while it went on without a pause: only the rest is left to decode,
    // unless the open part's decode ahead to the pause it ends in is ready.
    if (!state->runOn.empty() && !(endsIn(state->ahead) && state->ahead->decoded)) {
        if (state->ahead && !state->ahead->finished)
            state->ahead->stop.request_stop();
        auto pendingRunOn = finishRunOn(state, closing.value_or(state->pendingStart + state->pending.size()));
        if (co_await std::move(pendingRunOn)) {
            auto pendingJoined = joinedParts(state);
            co_return co_await std::move(pendingJoined);
        }
    }
    // A cut made while recording whose decode ahead still runs: the tail decoded into its quiet
    // closes the part, rather than the release waiting for that decode.
    if (const std::shared_ptr<Ahead> running = state->ahead;
        running && !running->finished && running->cut && state->closedUpTo > state->pendingStart) {
        takeTailAtCut(*state, running->end);
        if (state->ahead != running)
            state->ahead->cut = true;
    }
    // Pieces that reach as far as a decode ahead still running are not made to wait for it. One
    // to the pause the recording ends in is waited for, the open part heard whole reading better,
    // unless that part is too long.
    if (const std::shared_ptr<Ahead> running = state->ahead; running && !running->finished && !state->links.empty()
        && ((endsIn(running) && running->end - running->begin > state->wholeOpenPartSamples)
            || (running->overtaken && state->links.back()->end >= running->soundEnd)))
        running->stop.request_stop();
    // The parts closed before are decoded first, one at a time as ever.
    auto pendingDrained = drained(state);
    co_await std::move(pendingDrained);
    if (state->failed)
        co_return std::nullopt;
    if (closing) {
        // The recording ends in a pause: its last part closes where a cut in that pause lies, as
        // a part decoded ahead was (the quiet after it holds nothing to decode). Not decoded
        // ahead so far, only what follows its pieces is left to decode.
        if (!(endsIn(state->ahead) && state->ahead->decoded))
            closeLinksUpTo(*state, *closing);
        closeAt(*state, *closing);
    } else if (const std::optional<std::size_t> sound = state->segmenter.soundSinceCut()) {
        // It ends in speech: the part still open closes with the recording. Split in pieces, only
        // the speech after the last is decoded now. The quiet before its first sound is what was
        // left of the pause: only a little of it is kept, so that the one decode the user waits
        // for has no more to do than it must (the engine puts its own silence before the words).
        closeLinksUpTo(*state, state->pendingStart + state->pending.size());
        const std::size_t end = state->pendingStart + state->pending.size();
        const std::size_t from = *sound > kLeadSamples ? *sound - kLeadSamples : 0;
        // Heard with the speech before it, the part keeps its pause: its decodes before began there;
        // so does one that holds a part heard as nothing.
        if (from > state->pendingStart && from < end && state->heardFrom == state->pendingStart
            && !state->heardNothing) {
            forget(*state, from);
            state->heardFrom = from;
        }
        state->closedUpTo = end;
    }
    auto pendingLast = drained(state);
    co_await std::move(pendingLast);
    auto pendingJoined = joinedParts(state);
    co_return co_await std::move(pendingJoined);
}

std::size_t LocalPartDecoder::runOnPieceEnd(
    const std::int16_t *samples, std::size_t first, std::size_t begin, std::size_t length)
{
    const std::size_t from = begin + length - kRunOnCutWindowSamples;
    return from + softestPoint(samples + (from - first), kRunOnCutWindowSamples);
}

std::size_t LocalPartDecoder::runOnNextBegin(
    const std::int16_t *samples, std::size_t first, std::size_t end, std::size_t overlap)
{
    const std::size_t from = end - overlap - kRunOnCutWindowSamples / 2;
    return from + softestPoint(samples + (from - first), kRunOnCutWindowSamples);
}

std::size_t LocalPartDecoder::softestPoint(const std::int16_t *samples, std::size_t count)
{
    constexpr std::size_t kWindow = 480; // 30 ms
    const std::size_t windows = count / kWindow;
    if (windows < 3)
        return count / 2;
    std::vector<double> energy(windows, 0.0);
    for (std::size_t i = 0; i < windows * kWindow; ++i)
        energy[i / kWindow] += double(samples[i]) * double(samples[i]);
    std::size_t best = 0;
    double softest = energy[0] + energy[1] + energy[2];
    for (std::size_t w = 1; w + 3 <= windows; ++w) {
        const double sum = energy[w] + energy[w + 1] + energy[w + 2];
        if (sum < softest) {
            softest = sum;
            best = w;
        }
    }
    return best * kWindow + kWindow * 3 / 2;
}

QCoro::Task<void> LocalPartDecoder::joinClosed(std::shared_ptr<State> state)
{
    // One join at a time: the drain's while recording, or the release's.
    while (state->joining) {
        const std::shared_ptr<Latch> running = state->joining;
        auto pendingJoin = running->wait();
        co_await std::move(pendingJoin);
    }
    const auto done = std::make_shared<Latch>();
    state->joining = done;
    const auto ended = qScopeGuard([&] {
        state->joining.reset();
        done->fire();
    });
    while (!state->failed && state->joinedCount < state->parts.size()) {
        const std::size_t index = state->joinedCount;
        if (!state->parts[index].pieces.empty()) {
            // Not heard whole (the release came first, or it heard nothing): its pieces join.
            joinAsPieces(*state, index);
            continue;
        }
        auto pendingPart = joinPart(state, &state->joined, index, state->stop.get_token(), 0, false);
        if (!co_await std::move(pendingPart)) {
            state->failed = true;
            co_return;
        }
        ++state->joinedCount;
    }
}

void LocalPartDecoder::joinAsPieces(State &state, std::size_t index)
{
    std::vector<State::Part> pieces = std::move(state.parts[index].pieces);
    state.parts.erase(state.parts.begin() + std::ptrdiff_t(index));
    state.parts.insert(state.parts.begin() + std::ptrdiff_t(index), pieces.begin(), pieces.end());
}

QCoro::Task<bool> LocalPartDecoder::joinPart(std::shared_ptr<State> state, LocalTranscription *into, std::size_t index,
    std::optional<std::stop_token> stop, std::size_t from, bool keepBefore)
{
    State::Part part = state->parts[index];
    part.begin = std::max(part.begin, from);
    LocalTranscription heard = part.transcription;
    std::size_t heardFrom = part.heardFrom;
    QString heardWithContext; // the part's decode with the speech before it, when that did not join
    std::optional<Overlap> overlap;
    if (heardFrom < part.begin && !into->text.isEmpty()) {
        // Heard with the speech before it: the words the text before heard too go once, as
        // long as what is left out is no more than that shared speech holds.
        overlap = overlapOf(into->text, heard.text, keepBefore);
        const double seconds = double(part.end - heardFrom) / 16000;
        const double shared = double(part.begin - heardFrom) / 16000;
        const bool joins = overlap && overlapKeepsSpeech(*overlap, wordsIn(heard.text, seconds, shared));
        if (!joins && !stop) {
            // No decode may be waited for: the words it heard after that speech, by its rate,
            // follow at a seam.
            overlap.reset();
            heardWithContext = heard.text;
            heard = withoutLead(std::move(heard), seconds, shared);
        } else if (!joins) {
            // Not joined on a guess, nor left to a decode of the whole recording: the part
            // alone follows the text before at a seam.
            MurmelaLog::info(QStringLiteral(
                "LocalSTT a part does not join the speech before it: decoded again without that speech"));
            overlap.reset();
            auto pendingAlone = decodeAlone(state, part.begin, part.end, *stop);
            Heard alone = co_await std::move(pendingAlone);
            if (state->failed || (alone.failed && stop->stop_requested()))
                co_return false;
            heardWithContext = heard.text;
            if (!alone.failed && !alone.transcription.text.isEmpty()) {
                heard = std::move(alone.transcription);
                heardFrom = part.begin;
            } else {
                // Heard nothing (or failed) alone: the words the first decode had are kept.
                heard = withoutLead(std::move(heard), seconds, shared);
            }
        }
    }
    // The decoder may have been destroyed while this one was decoded.
    if (state->failed)
        co_return false;
    LocalTranscription &joined = *into;
    QList<LocalPauseSegment> segments = heard.pauseSegments;
    if (overlap) {
        dropWords(joined.pauseSegments, overlap->firstDropped, false);
        dropWords(segments, overlap->secondDropped, true);
        // One decode heard the speech on both sides of where they meet: no seam to mend there.
        joined.text = overlap->joined();
    } else {
        joined.text = joinAtSeam(joined.text, heard.text, heardWithContext);
    }
    const qint64 offset = qint64(heardFrom) / kSamplesPerMs;
    for (LocalPauseSegment segment : std::as_const(segments)) {
        segment.startMS += offset;
        segment.endMS += offset;
        joined.pauseSegments.append(std::move(segment));
    }
    if (tracingParts())
        MurmelaLog::info(QStringLiteral("LocalSTT trace: part %1 (%2-%3 ms, heard from %4 ms) joined %5with %6 and %7 "
                                        "word(s) left out: %8 word(s)")
                             .arg(index)
                             .arg(msOf(part.begin))
                             .arg(msOf(part.end))
                             .arg(msOf(heardFrom))
                             .arg(into == &state->joined ? QString() : QStringLiteral("to the stretches "))
                             .arg(overlap ? overlap->firstDropped : 0)
                             .arg(overlap ? overlap->secondDropped : 0)
                             .arg(comparedWords(joined.text).size()));
    co_return true;
}

void LocalPartDecoder::settleStretches(State &state)
{
    // Cut where the whole decode cuts: the first cut of what follows the last one depends on the
    // longest stretch after it alone.
    while (state.unsettled.size() > state.stretchSamples) {
        std::vector<float> levels(state.unsettled.size());
        std::transform(state.unsettled.begin(), state.unsettled.end(), levels.begin(),
            [](std::int16_t s) { return float(s) / 32768.0f; });
        const std::size_t cut
            = splitAtPauses(levels.data(), levels.size(), state.stretchSamples, state.stretchWindowSamples).front().end;
        state.stretches.push_back(
            {.begin = state.stretchesEnd, .end = state.stretchesEnd + cut, .text = {}, .decoded = false});
        state.unsettled.erase(state.unsettled.begin(), state.unsettled.begin() + std::ptrdiff_t(cut));
        state.stretchesEnd += cut;
        // The rest begins again at the new stretch's end, up to the part it would have reached.
        state.rest.reset();
        state.restTriedTo = 0;
    }
}

std::optional<std::size_t> LocalPartDecoder::stretchWanted(const State &state)
{
    if (state.ended || state.failed || state.stretchFailed)
        return std::nullopt;
    for (std::size_t index = 0; index < state.stretches.size(); ++index) {
        if (!state.stretches[index].decoded)
            return index;
    }
    return std::nullopt;
}

QCoro::Task<void> LocalPartDecoder::decodeStretch(std::shared_ptr<State> state, std::size_t index)
{
    const State::Stretch stretch = state->stretches[index];
    state->stretchStop = std::stop_source();
    state->stretchRunning = true;
    QElapsedTimer decoding;
    decoding.start();
    // Read as the whole decode reads it within the recording, so that its text is that decode's.
    auto pendingStretch
        = decodeAlone(state, stretch.begin, stretch.end, state->stretchStop.get_token(), /*stretch=*/true);
    Heard heard = co_await std::move(pendingStretch);
    state->stretchRunning = false;
    if (tracingParts())
        MurmelaLog::info(QStringLiteral("LocalSTT trace: stretch %1-%2 ms ran %3 ms%4")
                             .arg(msOf(stretch.begin))
                             .arg(msOf(stretch.end))
                             .arg(decoding.elapsed())
                             .arg(heard.failed ? QStringLiteral(" (failed)") : QString()));
    if (state->failed)
        co_return;
    if (heard.failed) {
        // Stopped for a decode a release would wait for, it is made again after; by the release,
        // the parts give its text. Failed: they give it all.
        if (!state->stretchStop.stop_requested())
            state->stretchFailed = true;
        co_return;
    }
    state->stretches[index].text = std::move(heard.transcription.text);
    state->stretches[index].decoded = true;
}

std::optional<std::size_t> LocalPartDecoder::restWanted(const State &state)
{
    if (state.stretchSamples == 0 || state.ended || state.failed || state.stretchFailed || state.joinedCount == 0
        || stretchWanted(state))
        return std::nullopt;
    // Up to the last part joined, unless that part was heard from there itself.
    const State::Part &last = state.parts[state.joinedCount - 1];
    if (last.end <= state.restTriedTo || last.heardFrom <= state.stretchesEnd)
        return std::nullopt;
    return last.end;
}

QCoro::Task<void> LocalPartDecoder::decodeRest(std::shared_ptr<State> state, std::size_t end)
{
    const std::size_t begin = state->stretchesEnd;
    const std::size_t triedBefore = std::exchange(state->restTriedTo, end);
    state->stretchStop = std::stop_source();
    state->stretchRunning = true;
    QElapsedTimer decoding;
    decoding.start();
    auto pendingRest = decodeAlone(state, begin, end, state->stretchStop.get_token());
    Heard heard = co_await std::move(pendingRest);
    state->stretchRunning = false;
    // Stopped for a decode a release would wait for: made again after it.
    if (heard.failed && state->stretchStop.stop_requested() && !state->ended && state->restTriedTo == end)
        state->restTriedTo = triedBefore;
    if (tracingParts())
        MurmelaLog::info(QStringLiteral("LocalSTT trace: the rest %1-%2 ms ran %3 ms%4")
                             .arg(msOf(begin))
                             .arg(msOf(end))
                             .arg(decoding.elapsed())
                             .arg(heard.failed ? QStringLiteral(" (failed)") : QString()));
    // A stretch that ends meanwhile takes its place; one that failed or was stopped leaves the
    // text to the stretches before.
    if (state->failed || heard.failed || state->stretchesEnd != begin)
        co_return;
    state->rest
        = State::Stretch {.begin = begin, .end = end, .text = std::move(heard.transcription.text), .decoded = true};
}

std::size_t LocalPartDecoder::joinable(const State &state)
{
    return state.allClosed ? state.parts.size() : state.joinedCount;
}

std::optional<LocalPartDecoder::StretchBase> LocalPartDecoder::stretchBase(const State &state)
{
    if (state.stretchFailed)
        return std::nullopt;
    std::size_t decoded = 0;
    while (decoded < state.stretches.size() && state.stretches[decoded].decoded)
        ++decoded;
    // With the rest after them, they reach as far as the part the rest ends with; as far as the
    // text before, on more of them, they read it as the whole decode now would.
    if (const std::optional<State::Stretch> &rest = state.rest; rest && decoded == state.stretches.size()
        && rest->begin == state.stretchesEnd
        && (rest->end > state.stretchTextReach
            || (rest->end == state.stretchTextReach && decoded > state.stretchTextStretches))) {
        for (std::size_t part = joinable(state); part-- > 0;) {
            if (state.parts[part].end == rest->end)
                return StretchBase {.stretchCount = decoded, .withRest = true, .firstPart = part + 1, .from = 0};
        }
    }
    // On stretches alone, where they reach further, or on more of them, even where a rest before
    // reached further: a rest is heard as if the recording ended where it does, a stretch as the
    // whole decode hears it.
    for (std::size_t count = decoded;
         count > 0 && (state.stretches[count - 1].end > state.stretchTextReach || count > state.stretchTextStretches);
         --count) {
        const std::size_t end = state.stretches[count - 1].end;
        // The first part joined that ends after the stretches: the parts from the next one on
        // follow them where it ends in the same quiet, else the words it heard after their end.
        const auto part = std::find_if(state.parts.begin(), state.parts.begin() + std::ptrdiff_t(joinable(state)),
            [&](const State::Part &heard) { return heard.end > end || state.segmenter.quietBetween(end, heard.end); });
        if (part == state.parts.begin() + std::ptrdiff_t(joinable(state)))
            continue;
        const auto index = std::size_t(part - state.parts.begin());
        if (state.segmenter.quietBetween(end, part->end))
            return StretchBase {.stretchCount = count, .withRest = false, .firstPart = index + 1, .from = 0};
        return StretchBase {.stretchCount = count, .withRest = false, .firstPart = index, .from = end};
    }
    return std::nullopt;
}

bool LocalPartDecoder::stretchTextWanted(const State &state)
{
    return !state.failed && (stretchBase(state) || (state.stretchText && state.stretchText->next < joinable(state)));
}

QCoro::Task<void> LocalPartDecoder::joinStretchText(std::shared_ptr<State> state, bool mayDecode)
{
    if (const std::optional<StretchBase> base = stretchBase(*state)) {
        State::StretchText text {.stretchCount = base->stretchCount,
            .firstPart = base->firstPart,
            .from = base->from,
            .next = base->firstPart,
            .joined = {}};
        std::vector<State::Stretch> heard(
            state->stretches.begin(), state->stretches.begin() + std::ptrdiff_t(base->stretchCount));
        if (base->withRest)
            heard.push_back(*state->rest);
        for (const State::Stretch &stretch : heard) {
            if (stretch.text.isEmpty())
                continue;
            text.joined.text = joinAtSeam(text.joined.text, stretch.text);
            text.joined.pauseSegments.append(
                {.startMS = msOf(stretch.begin), .endMS = msOf(stretch.end), .text = stretch.text});
        }
        state->stretchTextReach = heard.back().end;
        state->stretchTextStretches = base->stretchCount;
        if (tracingParts())
            MurmelaLog::info(QStringLiteral("LocalSTT trace: %1 stretch(es)%2 to %3 ms, followed by part %4%5")
                                 .arg(base->stretchCount)
                                 .arg(base->withRest ? QStringLiteral(" and the rest") : QString())
                                 .arg(msOf(heard.back().end))
                                 .arg(base->firstPart)
                                 .arg(base->from ? QStringLiteral(" from there") : QString()));
        state->stretchText = std::move(text);
    }
    while (state->stretchText && state->stretchText->next < joinable(*state) && !state->failed) {
        const std::size_t index = state->stretchText->next;
        // The stretches heard the speech the first part after them was heard with in a longer
        // stretch: their words are kept as far as the two agree.
        const bool first = index == state->stretchText->firstPart;
        // A decode it needs is stopped by the release, as the stretches' are.
        auto pendingPart = joinPart(state, &state->stretchText->joined, index,
            mayDecode ? std::optional(state->stretchStop.get_token()) : std::nullopt,
            first ? state->stretchText->from : 0, first);
        const bool joined = co_await std::move(pendingPart);
        if (!state->stretchText || state->stretchText->next != index)
            co_return; // built again meanwhile
        if (!joined) {
            if (tracingParts())
                MurmelaLog::info(QStringLiteral("LocalSTT trace: part %1 does not join the stretches").arg(index));
            state->stretchText.reset();
            co_return;
        }
        ++state->stretchText->next;
    }
}

QCoro::Task<std::optional<LocalTranscription>> LocalPartDecoder::joinedParts(std::shared_ptr<State> state)
{
    // The stretches' text first: where the parts after it join it without a decode, the release
    // waits for none, not even one the parts' own join would make. Every part closed in pieces and
    // not heard whole joins as its pieces, in place (as the parts' join would take them).
    while (state->joining) {
        const std::shared_ptr<Latch> running = state->joining;
        auto pendingJoin = running->wait();
        co_await std::move(pendingJoin);
    }
    for (std::size_t index = state->joinedCount; index < state->parts.size();) {
        if (state->parts[index].pieces.empty())
            ++index;
        else
            joinAsPieces(*state, index);
    }
    state->allClosed = true;
    auto pendingStretches = joinStretchText(state, false);
    co_await std::move(pendingStretches);
    if (state->failed || state->parts.empty())
        co_return std::nullopt;
    if (const std::optional<State::StretchText> &text = state->stretchText;
        text && text->next == state->parts.size() && !text->joined.text.isEmpty()) {
        MurmelaLog::info(QStringLiteral("LocalSTT joined %1 part(s) of the recording, %2 of them after %3 stretch(es)")
                             .arg(state->parts.size())
                             .arg(state->parts.size() - text->firstPart)
                             .arg(text->stretchCount));
        co_return text->joined;
    }
    // Nothing is left to decode but what a part that does not join needs: a decode ahead still
    // running was stopped, and is not waited for.
    auto pendingJoin = joinClosed(state);
    co_await std::move(pendingJoin);
    if (state->failed || state->parts.empty() || state->joinedCount != state->parts.size()
        || state->joined.text.isEmpty())
        co_return std::nullopt;
    MurmelaLog::info(QStringLiteral("LocalSTT joined %1 part(s) of the recording").arg(state->parts.size()));
    co_return state->joined;
}

} // namespace murmela

#include "moc_LocalPartDecoder.cpp"
