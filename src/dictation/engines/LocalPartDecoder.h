#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "dictation/engines/LocalTranscription.h"
#include "dictation/engines/PauseSegmenter.h"

namespace murmela {

class LocalEngine;

// Decodes a recording on the device while it is still being recorded. It follows the recorder's
// file as it grows (16 kHz mono 16-bit PCM after a 44-byte header), cuts it at the speaker's
// pauses and has each closed part decoded, one at a time, while the recording goes on; parts that
// close while a decode runs are decoded together next, so the engine is never given more than it
// keeps up with. At the end only the part still open is left to decode. A recording that ends in
// a pause closes its last part where a cut would lie in that pause; so once a pause reaches that
// far, the open part is decoded ahead up to there, and that decode is the part's if the pause
// grows into a cut or the recording ends in it. Before that, a little quiet after speech has the
// open part decoded whole (the tail; a long one only since its last piece, with a short lead of
// the speech before), for a release in that quiet or a cut in it. When a sound
// follows a pause, its decodes are kept as pieces the open part is split at should the recording
// end in speech, so that only the speech since the last piece is left to decode at the release (a recording not cut
// yet is decoded ahead the same way). Speech that goes on without such a pause is decoded while
// recording in pieces that overlap by a few seconds, so that a release in it leaves only the rest
// to decode; their texts are joined where they agree (where two do not, what follows the first is decoded alone, never
// the whole recording again). A part heard with the speech before it that does not join the text before is decoded
// again alone, while recording where it can. A part that closed as its pieces is decoded again whole while recording
// (its text then takes theirs), giving way to any decode a release would wait for; a release stops it. Each part and
// piece is decoded from a private file of its own by the engine's ordinary path, so its edges are trimmed and padded as
// a whole recording's are. The speech is also decoded while recording in the stretches the engine would cut the
// whole recording into, and the speech since the last of them up to the last part's end, when nothing a release would
// wait for is to be decoded: their text takes the parts' place as far as it reaches, the parts after joined to it (a
// release stops the decode under way). Destroying it cancels its decodes and removes every file it made. Main thread.
class LocalPartDecoder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalPartDecoder)

public:
    struct Settings
    {
        PauseSegmenter::Settings cuts;
        // Often enough that the quiet after a word is seen soon after it reaches where its tail
        // is decoded from.
        std::chrono::milliseconds pollInterval {20};
        // Speech that goes on for a piece this long since the last piece is decoded while recording
        // in pieces, each beginning `runOnOverlapSamples` before the last one ended; their texts are
        // joined where they agree. No pieces when 0. A release waits for the piece under way and
        // the rest after the one before: the shorter they are, the less (12 s waited about twice as long).
        std::size_t runOnPieceSamples = 16000 * 9;
        std::size_t runOnOverlapSamples = 16000 * 3;
        // The longest stretch a decode hears. An open part longer than this has only the speech
        // since its last pause decoded into the quiet after a word, ahead to its pause and at a
        // release in that pause, so that a release never waits for a decode of much more; and a
        // part is heard with the speech before it only as far as it reaches. The encoder's time
        // and memory grow faster than the stretch it hears (16 s: a release about twice as late, its
        // attention 30 MB against 17, as many words right).
        std::size_t wholeOpenPartSamples = 16000 * 12;
        // A part is heard with the speech before its start from the last pause at least
        // `contextMinimumSamples` and at most `contextMaximumSamples` before it (none when there is
        // none, or the maximum is 0): the model reads a part alone worse than within the speech
        // around it. The words both heard are taken once (joinOverlapping).
        std::size_t contextMinimumSamples = 16000 * 4;
        std::size_t contextMaximumSamples = 16000 * 10;
        // The tail, decoded into the quiet after a word for a release there, is the open part's
        // decode from its start (with its context) while that hears at most `wholeTailSamples`.
        // Past that it is heard from the speech since the open part's last piece, with the speech
        // before it only from the last pause at least `tailContextMinimumSamples` and at most
        // `tailContextMaximumSamples` before (or from the last stretch's end, when it may hear all
        // since: the whole decode hears that as one): a release waits for it, and its time grows
        // with all it hears (each second about 50 ms on a loaded machine). Its words are joined to the pieces
        // before where they agree, as a part's are; the decode ahead to the pause, with the part's
        // own context, takes its place when it is ready.
        std::size_t wholeTailSamples = 16000 * 6;
        std::size_t tailContextMinimumSamples = 16000 * 2;
        std::size_t tailContextMaximumSamples = 16000 * 5;
        // A tail heard with that lead hears at most this much, else it is heard alone: a release
        // waits for it (a sentence of 7.7 s without a pause, 3.7 s of lead: 168 ms after a release
        // 0.25 s after its last word, at a load of 12).
        std::size_t leadTailSamples = 16000 * 10;
        // A part that closes as the pieces it was decoded in is decoded again whole while
        // recording, when nothing a release would wait for is to be decoded: pieces split at the
        // pauses read speech worse than the part whole.
        bool closedPartsHeardWhole = true;
        // The recording is also cut as the engine's decode of a whole recording cuts it (splitAtPauses:
        // stretches of at most `stretchSamples`, each cut at the quietest `stretchWindowSamples` of
        // its second half, as MoonshineBackend does), and each stretch is decoded alone once its end
        // is known, when nothing a release would wait for is to be decoded, and so is the speech
        // since the last one up to the last part's end (as the whole decode hears the rest of a
        // recording that ends there). The text is theirs as far as they reach, with the parts
        // after joined to it: long speech reads better in the whole decode's stretches than in
        // parts. None when 0.
        std::size_t stretchSamples = 16000 * 25;
        std::size_t stretchWindowSamples = 16000 / 10;
    };

    LocalPartDecoder(LocalEngine &engine, QString wavPath, std::optional<QString> language, QObject *parent = nullptr);
    LocalPartDecoder(LocalEngine &engine, QString wavPath, std::optional<QString> language, Settings settings,
        QObject *parent = nullptr);
    ~LocalPartDecoder() override;

    /// The language the parts are decoded in (none: the recogniser's own choice).
    const std::optional<QString> &language() const;
    /// Cuts made so far.
    int cutCount() const;

    /// The recording has ended and its file is complete: decodes the part still open (or takes its
    /// decode ahead, waiting for it if it still runs), waits for the others and joins their texts in order into one
    /// transcript, its segments timed from the start of the recording. None when the recording was never cut and does
    /// not end in the pause it was decoded ahead to nor was decoded in pieces (it is decoded whole, as before), when a
    /// part failed or was cancelled, or when the parts heard nothing: the caller then decodes the whole file. Survives
    /// the decoder's destruction (it then gives none).
    static QCoro::Task<std::optional<LocalTranscription>> finish(std::shared_ptr<LocalPartDecoder> decoder);

    /// The quiet after a word from which the open part is decoded, in case the recording ends
    /// there: one of the segmenter's windows, so that a release a tenth of a second after the last
    /// word finds that decode well under way. Speech that goes on stops it: about one a second of
    /// speech, which cost less than the release gained (see bench/README.md).
    static constexpr std::size_t kTailQuietSamples = 16000 * 3 / 100;

    /// The stretch, at a run-on piece's end and around where the next one begins, that the cut
    /// between them is looked for in.
    static constexpr std::size_t kRunOnCutWindowSamples = 16000 / 2;

    /// Where a run-on piece that begins at `begin` ends: the softest point of the stretch before
    /// `length`. `samples` holds the recording from its sample `first` on, as far as that stretch.
    static std::size_t runOnPieceEnd(
        const std::int16_t *samples, std::size_t first, std::size_t begin, std::size_t length);
    /// Where the run-on piece after one that ends at `end` begins: the softest point of the stretch
    /// around `overlap` before that end.
    static std::size_t runOnNextBegin(
        const std::int16_t *samples, std::size_t first, std::size_t end, std::size_t overlap);

    /// Where speech with no pause among the `count` samples is best cut: the middle of its softest
    /// 90 ms, between words rather than inside one. The middle when they hold less than that.
    static std::size_t softestPoint(const std::int16_t *samples, std::size_t count);

private:
    struct State;

    struct Ahead;
    struct Heard;

    void poll();
    // Reads what the recorder appended and settles the decodes ahead it made stale.
    static void readNewSamples(State &state);
    // Decodes ahead that speech went on after become pieces of the open part, or are dropped.
    static void settle(State &state);
    // `piece` follows the pieces of the open part, in place of those from its start on.
    static void link(State &state, const std::shared_ptr<Ahead> &piece);
    static std::size_t linksEnd(const State &state);
    // The open part's pieces end at `at` (or it begins there).
    static bool linkEndsAt(const State &state, std::size_t at);
    // The pieces that end by `end` join the parts; the others are dropped.
    static void closeLinksUpTo(State &state, std::size_t end);
    // Where the run-on pieces would go on from now: the next piece, or the rest at the release.
    static std::size_t runOnRestBegin(const State &state);
    // Whether the tail is the open part's decode from its start: short enough to wait for.
    static bool tailWhole(const State &state);
    // Where the tail is decoded from: the open part's start when it is whole, else where its
    // pieces end; in run-on speech, where the pieces go on.
    static std::size_t tailBegin(const State &state);
    // Whether a tail from `begin` is heard with a shorter lead than a decode ahead from there.
    static bool tailBounded(const State &state, std::size_t begin);
    // Where a decode of [begin, end) heard with a short lead of the speech before (a tail) begins.
    static std::size_t leadFrom(const State &state, std::size_t begin, std::size_t end);
    // Where the open part is decoded ahead to its pause from: its start, or where its pieces end
    // when it is too long to decode whole (as its tail is).
    static std::size_t aheadBegin(const State &state);
    // The tail, decoded into the quiet the cut at `cut` lies in, is the decode of the part that
    // closes there: it becomes the decode ahead (unless one to that cut is ready, or, while
    // recording, one to that cut runs and the tail was heard with only a short lead).
    static void takeTailAtCut(State &state, std::size_t cut);
    // The next run-on piece to decode, [begin, end); none when none is due.
    static std::optional<std::pair<std::size_t, std::size_t>> runOnWanted(const State &state);
    // Run-on pieces no longer following the last piece of the open part are dropped.
    static void dropStaleRunOn(State &state);
    // Released in speech the run-on pieces reach: decodes the rest and joins them all where they
    // agree (where two do not, what follows the piece before is decoded alone), closing the open
    // part; false (nothing closed) when a decode failed.
    static QCoro::Task<bool> finishRunOn(std::shared_ptr<State> state, std::size_t end);
    // A cut at `cut`: the part before it may be decoded.
    static void closeAt(State &state, std::size_t cut);
    // Where the part still open is to be decoded ahead up to, now; none when it is not.
    static std::optional<std::size_t> aheadWanted(const State &state);
    // Where the quiet began that the speech since the last split is to be decoded into, now; none
    // when it is not.
    static std::optional<std::size_t> tailWanted(const State &state);
    // Where a part closing at `end` that was decoded in pieces is heard from when decoded whole:
    // from its context, a short lead or its start, whichever keeps the stretch to what a decode hears.
    static std::size_t wholePartFrom(const State &state, std::size_t end);
    // The first part closed in pieces not yet decoded whole; none at or after the release.
    static std::optional<std::size_t> wholeWanted(const State &state);
    // Decodes the part at `index` whole: its text takes the place of its pieces'.
    static QCoro::Task<void> decodeWhole(std::shared_ptr<State> state, std::size_t index);
    static void startDraining(const std::shared_ptr<State> &state);
    static QCoro::Task<void> drain(std::shared_ptr<State> state);
    // Starts the drain of what is closed and waits until nothing is left to decode.
    static QCoro::Task<void> drained(std::shared_ptr<State> state);
    // Decodes `piece`'s samples, then settles what it is.
    static QCoro::Task<void> decodeInto(std::shared_ptr<State> state, std::shared_ptr<Ahead> piece);
    // Whether the samples from `at` on are still kept (in `before` and `pending`).
    static bool kept(const State &state, std::size_t at);
    // Where decodes of what begins at `begin` are heard from: the pause its speech before is
    // heard from, or `begin` itself; that pause at least `minimum` and at most `maximum` before it.
    static std::size_t contextStart(const State &state, std::size_t begin);
    static std::size_t contextStart(const State &state, std::size_t begin, std::size_t minimum, std::size_t maximum);
    // Decodes the samples [begin, end) as a part, leaving them pending; from the open part's
    // start, with the speech before it (`bounded`: only a short lead of it, as a tail is heard).
    static QCoro::Task<Heard> decodeRange(
        std::shared_ptr<State> state, std::size_t begin, std::size_t end, std::stop_token stop, bool bounded = false);
    // Decodes the samples [begin, end) of the recording's file alone, without the speech before.
    // `stretch`: one of the whole decode's stretches, read as it reads them (LocalEngine::transcribePart).
    static QCoro::Task<Heard> decodeAlone(
        std::shared_ptr<State> state, std::size_t begin, std::size_t end, std::stop_token stop, bool stretch = false);
    // Decodes `pcm`, which begins at the recording's sample `from`, from a private file of its own.
    static QCoro::Task<Heard> transcribeSamples(
        std::shared_ptr<State> state, QByteArray pcm, std::size_t from, std::stop_token stop, bool stretch = false);
    // The pending samples up to `end` are decoded (heard from `from`): their text joins the parts.
    static void closePart(State &state, std::size_t end, std::size_t from, LocalTranscription heard);
    // The pending samples before `upTo` are done with: the part begins there, and they are kept
    // as far back as a part's context reaches.
    static void forget(State &state, std::size_t upTo);
    // Joins the parts closed since the last join to the text before, in order. A part heard with
    // the speech before it that does not agree with that text on its words, or whose join would
    // leave out more than that speech holds, is decoded again alone from the recording; where that
    // hears nothing, the first decode's words after that speech are kept.
    static QCoro::Task<void> joinClosed(std::shared_ptr<State> state);
    // The part at `index`, closed in pieces and not heard whole, is its pieces from now on.
    static void joinAsPieces(State &state, std::size_t index);
    // Joins `part` to `into`. Heard with the speech before it, the words both heard go once, as
    // long as what is left out is no more than that shared speech holds; where they do not agree,
    // the part is decoded again alone from the recording (with `stop`) and follows at a seam, and
    // where that hears nothing, or without `stop` (no decode may be waited for), the first
    // decode's words after that speech are kept. False when that decode was stopped or the
    // decoder went.
    // `from`, when later than the part's start, is where it is taken to begin: the words it heard
    // before are the text's. `keepBefore`: the text is kept up to the end of where they agree.
    static QCoro::Task<bool> joinPart(std::shared_ptr<State> state, LocalTranscription *into, std::size_t index,
        std::optional<std::stop_token> stop, std::size_t from, bool keepBefore);
    // The samples since the last stretch's end reach past the longest stretch: its cut is made.
    static void settleStretches(State &state);
    // The first stretch not decoded yet; none at or after the release.
    static std::optional<std::size_t> stretchWanted(const State &state);
    static QCoro::Task<void> decodeStretch(std::shared_ptr<State> state, std::size_t index);
    // Where the speech since the last stretch is to be decoded up to as the rest of the recording:
    // the end of the last part joined; none when it is not.
    static std::optional<std::size_t> restWanted(const State &state);
    static QCoro::Task<void> decodeRest(std::shared_ptr<State> state, std::size_t end);
    // The latest stretches decoded, from the first, that a joined part ends after, and the part
    // that follows them; none when none is newer than the text built on stretches so far.
    struct StretchBase
    {
        std::size_t stretchCount = 0;
        bool withRest = false; // followed by the rest decoded after them
        std::size_t firstPart = 0;
        std::size_t from = 0; // where that part is taken to begin: the stretches' end inside it, or 0
    };
    static std::optional<StretchBase> stretchBase(const State &state);
    // The parts the stretches' text may join: those the parts' join took, or at the release all.
    static std::size_t joinable(const State &state);
    static bool stretchTextWanted(const State &state);
    // Builds the stretches' text on the newest base and joins the parts after it that are joined
    // (`mayDecode` as joinPart); a part whose join fails drops that text.
    static QCoro::Task<void> joinStretchText(std::shared_ptr<State> state, bool mayDecode);
    // When nothing is left to decode: the parts' texts joined in order; none when a part failed or
    // they heard nothing.
    static QCoro::Task<std::optional<LocalTranscription>> joinedParts(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
    QTimer m_poll;
};

} // namespace murmela
