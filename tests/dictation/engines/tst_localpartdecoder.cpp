#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "dictation/audio/AudioRecorder.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/LocalPartDecoder.h"
#include "dictation/engines/MoonshineBackend.h"
#include "dictation/engines/OnnxRuntimeEnvironment.h"
#include "dictation/engines/TranscriptSeam.h"
#include "support/FakeSpeechBackend.h"
#include "support/PacedRecording.h"
#include "support/SpokenSpeech.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;
using murmela::AudioRecorder;
using murmela::LocalEngine;
using murmela::LocalPartDecoder;
using murmela::LocalTranscription;
using murmela::RecognizedSegment;
using murmela::test::FakeSpeechBackend;
using murmela::test::runTask;

namespace {

// A recording growing on disk as the recorder writes it: a header of zero sizes, then samples.
class GrowingRecording
{
public:
    explicit GrowingRecording(const QString &path)
        : m_file(path)
    {
        QVERIFY(m_file.open(QIODevice::WriteOnly));
        m_file.write(AudioRecorder::wavHeader(0));
        m_file.flush();
    }

    // `seconds` of voice-like sound (as loud as `amplitude`), or of silence when negative.
    void append(double seconds, double amplitude = 9000)
    {
        const int count = int(std::abs(seconds) * 16000);
        QByteArray pcm(count * 2, '\0');
        auto *samples = reinterpret_cast<qint16 *>(pcm.data());
        for (int i = 0; seconds > 0 && i < count; ++i)
            samples[i] = qint16(amplitude * std::sin(2 * M_PI * 180 * double(i) / 16000));
        m_file.write(pcm);
        m_file.flush();
    }

private:
    QFile m_file;
};

// Cuts 0.3 s into pauses of 0.6 s after 3 s of sound; the file looked at every 5 ms; each part
// heard alone.
LocalPartDecoder::Settings fastPolling()
{
    LocalPartDecoder::Settings settings;
    settings.cuts.pauseSamples = 16000 * 6 / 10;
    settings.cuts.minimumPartSamples = 16000 * 3;
    settings.pollInterval = 5ms;
    settings.contextMaximumSamples = 0;
    // When the whole decode of a closed part begins depends on when the drain is idle: the tests
    // that count decodes leave it out, the one of that decode asks for it.
    settings.closedPartsHeardWhole = false;
    // Nor the whole decode's stretches, but in the tests of them.
    settings.stretchSamples = 0;
    return settings;
}

// fastPolling(), an open part longer than 2 s too long to decode whole when `tooLong`.
LocalPartDecoder::Settings fastPollingWholeUpTo(bool tooLong)
{
    LocalPartDecoder::Settings settings = fastPolling();
    if (tooLong)
        settings.wholeOpenPartSamples = 16000 * 2;
    return settings;
}

QStringList filesIn(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
}

// A decode saying `text`, its one segment from the start of its part; `hangs`: not before it is
// released (or stopped).
FakeSpeechBackend::Step saying(const QString &text, bool hangs = false)
{
    FakeSpeechBackend::Step step = hangs ? FakeSpeechBackend::hang(true, text) : FakeSpeechBackend::text(text);
    step.results.first().segments = {{0.0f, 0.5f, text}};
    return step;
}

struct Rig
{
    murmela::test::TempHome home;
    QTemporaryDir dir;
    std::shared_ptr<FakeSpeechBackend> backend = std::make_shared<FakeSpeechBackend>();
    LocalEngine engine {backend,
        LocalEngine::Limits {
            .load = 10s, .decode = 10s, .staleAfter = 60s, .cooldown = 10ms, .settleAfterCancel = 1ms}};
    QString wav = dir.filePath(QStringLiteral("murmela-1-recording.wav"));

    Rig() { runTask(engine.prepare(LocalEngine::kModelIdentifier)); }

    void script(std::initializer_list<FakeSpeechBackend::Step> decodes)
    {
        for (const FakeSpeechBackend::Step &step : decodes)
            backend->addDecode(step);
    }

    // Records `stretches` (see GrowingRecording::append), then waits until `finished` decodes ended.
    void record(GrowingRecording &recording, const QList<double> &stretches, int finished)
    {
        for (const double seconds : stretches)
            recording.append(seconds);
        QTRY_COMPARE(backend->finishedDecodeCount(), finished);
    }

    // recordAPartAndAPause with 1.5 s of speech, then 1.5 s more and the first quiet after it,
    // whose tail is begun (the third decode).
    void recordAPieceAndATail(GrowingRecording &recording)
    {
        recordAPartAndAPause(recording, 1.5);
        recording.append(1.5);
        recording.append(-0.05);
        QTRY_COMPARE(backend->decodeCount(), 3);
    }

    // The release gives `text` after `decodes` decodes in all (into `heard`, when given), and
    // leaves no file of its own.
    void finishesWith(std::shared_ptr<LocalPartDecoder> decoder, const QString &text, int decodes,
        LocalTranscription *heard = nullptr)
    {
        const std::optional<LocalTranscription> joined = runTask(LocalPartDecoder::finish(std::move(decoder)));
        QVERIFY(joined);
        QCOMPARE(joined->text, text);
        QCOMPARE(backend->decodeCount(), decodes);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QFileInfo(wav).fileName()});
        if (heard)
            *heard = *joined;
    }

    // Parts of 5.5 and 3 s, each followed by a pause (their decodes, and the rest's up to the
    // second's end), then 2 s more: past a longest stretch of 11 s (its decode, and the rest's after it).
    void recordPastAStretch(GrowingRecording &recording)
    {
        record(recording, {5.5, -0.8}, 1);
        record(recording, {3.0, -0.8}, 3);
        record(recording, {2.0}, 5);
    }

    // A part cut after 3.5 s, then `speech` seconds and a pause that speech goes on after (its
    // decodes ended).
    void recordAPartAndAPause(GrowingRecording &recording, double speech)
    {
        record(recording, {3.5, -0.8}, 1);
        record(recording, {speech, -0.35}, 2);
    }
};

// A decoder that hears a part with the speech before it from a pause at least `contextMinimum`
// seconds and at most 3 s before it, after a first part of 4.4 s with a pause at 2.31 s in it,
// cut at 4.71 s (its decode ended).
std::shared_ptr<LocalPartDecoder> afterAPartWithAPause(Rig &rig, GrowingRecording &recording, double contextMinimum)
{
    LocalPartDecoder::Settings settings = fastPolling();
    settings.contextMinimumSamples = std::size_t(16000 * contextMinimum);
    settings.contextMaximumSamples = 16000 * 3;
    auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, settings);
    rig.record(recording, {2.0, -0.4, 2.0, -0.8}, 1);
    return decoder;
}

// A decoder with `settings` that also decodes the whole decode's stretches of up to `seconds`
// while recording.
std::shared_ptr<LocalPartDecoder> decodingStretchesOf(
    Rig &rig, int seconds, LocalPartDecoder::Settings settings = fastPolling())
{
    settings.stretchSamples = std::size_t(16000 * seconds);
    return std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, settings);
}

// The most words of `said` in a row that `heard` leaves out, aligned word for word (the longest
// common subsequence): a sentence or clause lost at a join leaves out all of its words.
qsizetype longestLoss(const QStringList &said, const QStringList &heard)
{
    const qsizetype n = said.size(), m = heard.size();
    std::vector<qsizetype> table(std::size_t((n + 1) * (m + 1)), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> qsizetype & { return table[std::size_t(i * (m + 1) + j)]; };
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = said[i] == heard[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
    qsizetype longest = 0, run = 0;
    for (qsizetype i = 0, j = 0; i < n;) {
        if (j < m && said[i] == heard[j]) {
            run = 0;
            ++i;
            ++j;
        } else if (j < m && at(i, j + 1) >= at(i + 1, j)) {
            ++j;
        } else {
            longest = std::max(longest, ++run);
            ++i;
        }
    }
    return longest;
}

} // namespace

class TestLocalPartDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void partsDecodedWhileRecordingJoinInOrder()
    {
        Rig rig;
        rig.backend->addDecode(
            FakeSpeechBackend::text(QStringLiteral("One two,"), {{0.3f, 1.2f, QStringLiteral("One two,")}}));
        rig.backend->addDecode(
            FakeSpeechBackend::text(QStringLiteral("We three."), {{0.5f, 1.0f, QStringLiteral("We three.")}}));
        rig.backend->addDecode(
            FakeSpeechBackend::text(QStringLiteral("And four."), {{0.1f, 0.9f, QStringLiteral("And four.")}}));
        GrowingRecording recording(rig.wav);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, QStringLiteral("de"), fastPolling());

        recording.append(4.0);
        recording.append(-0.8);
        QTRY_COMPARE(decoder->cutCount(), 1);
        // The first part is decoded while the user goes on speaking.
        QTRY_COMPARE(rig.backend->finishedDecodeCount(), 1);
        recording.append(3.5);
        recording.append(-0.7);
        QTRY_COMPARE(rig.backend->finishedDecodeCount(), 2);
        recording.append(1.0);

        const std::optional<LocalTranscription> joined = runTask(LocalPartDecoder::finish(decoder));
        QVERIFY(joined);
        // Each part was decoded alone, but the seams read as one decode of the sentence would.
        QCOMPARE(joined->text, QStringLiteral("One two, we three, and four."));
        // Each part's times count from the start of the recording; the cuts lie 0.3 s into each
        // pause, and the part decoded at release starts 0.1 s before its first sound (at 9 s).
        QCOMPARE(joined->pauseSegments.size(), 3);
        QCOMPARE(joined->pauseSegments.at(0).startMS, 300);
        QCOMPARE(joined->pauseSegments.at(1).startMS, 4320 + 500);
        QCOMPARE(joined->pauseSegments.at(2).startMS, 8900 + 100);
        QCOMPARE(rig.backend->decodeCount(), 3);
        QCOMPARE(rig.backend->decodeOptions().at(0).language, std::optional<QString>(QStringLiteral("de")));
        // Only the recording is left: every part's file went once it was read.
        QCOMPARE(filesIn(rig.dir), QStringList {QStringLiteral("murmela-1-recording.wav")});
    }

    void seamsReadAsOneDecode_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("elsewhere"); // another decode of the same speech
        QTest::addColumn<QString>("joined");

        QTest::newRow("after a comma") << "In the morning,"
                                       << "We should go."
                                       << ""
                                       << "In the morning, we should go.";
        QTest::newRow("no mark") << "If it holds"
                                 << "We go."
                                 << ""
                                 << "If it holds we go.";
        QTest::newRow("stop before and") << "Call a taxi."
                                         << "And then walk."
                                         << ""
                                         << "Call a taxi, and then walk.";
        QTest::newRow("stop before which") << "Take the red one."
                                           << "Which is mine."
                                           << ""
                                           << "Take the red one which is mine.";
        QTest::newRow("a new sentence") << "Call a taxi."
                                        << "We walk."
                                        << ""
                                        << "Call a taxi. We walk.";
        QTest::newRow("a new sentence opening with a name") << "Call a taxi."
                                                            << "Anna walks."
                                                            << ""
                                                            << "Call a taxi. Anna walks.";
        QTest::newRow("a question") << "Is it late?"
                                    << "And why?"
                                    << ""
                                    << "Is it late? And why?";
        QTest::newRow("I and names keep capitals") << "Later,"
                                                   << "I saw Anna."
                                                   << ""
                                                   << "Later, I saw Anna.";
        QTest::newRow("I'm keeps its capital") << "Later,"
                                               << "I'm with Anna."
                                               << ""
                                               << "Later, I'm with Anna.";
        QTest::newRow("the model's capital after a comma") << "We walked down to the Jordan,"
                                                           << "Water and some bread."
                                                           << ""
                                                           << "We walked down to the Jordan, water and some bread.";
        QTest::newRow("the model's capital after no mark") << "We walked to the"
                                                           << "River bank."
                                                           << ""
                                                           << "We walked to the river bank.";
        QTest::newRow("a name written inside a sentence before") << "We flew to Paris. Yesterday,"
                                                                 << "Paris was warm."
                                                                 << ""
                                                                 << "We flew to Paris. Yesterday, Paris was warm.";
        QTest::newRow("a name written inside a sentence after") << "Yesterday,"
                                                                << "Anna came and Anna left."
                                                                << ""
                                                                << "Yesterday, Anna came and Anna left.";
        QTest::newRow("a name the other decode wrote inside a sentence") << "Yesterday,"
                                                                         << "Paris was warm."
                                                                         << "We left yesterday, Paris was warm."
                                                                         << "Yesterday, Paris was warm.";
        QTest::newRow("a capital only at a sentence's start elsewhere") << "We came home. Yesterday,"
                                                                        << "Water was warm."
                                                                        << "Water is good."
                                                                        << "We came home. Yesterday, water was warm.";
        QTest::newRow("the edge's stop where the other decode went on")
            << "We saw sheep and chamois."
            << "The road we could hear was near."
            << "Sheep and chamois, the road we could hear."
            << "We saw sheep and chamois, the road we could hear was near.";
        QTest::newRow("the edge's stop where the other decode put no mark")
            << "We saw sheep and chamois."
            << "The road was near."
            << "And chamois the road"
            << "We saw sheep and chamois the road was near.";
        QTest::newRow("a stop the other decode heard too") << "We saw sheep and chamois."
                                                           << "The road was near."
                                                           << "And chamois. The road"
                                                           << "We saw sheep and chamois. The road was near.";
        QTest::newRow("a name across the seam keeps its capital") << "We met at noon."
                                                                  << "Anna came late."
                                                                  << "At noon Anna came"
                                                                  << "We met at noon Anna came late.";
        QTest::newRow("the other decode without the words of the seam")
            << "We saw sheep and chamois."
            << "The road was near."
            << "The road was near."
            << "We saw sheep and chamois. The road was near.";
        QTest::newRow("an abbreviation's stop") << "We meet at 5 p.m."
                                                << "And eat."
                                                << ""
                                                << "We meet at 5 p.m. And eat.";
        QTest::newRow("a small word after a stop opens a sentence") << "We met at noon."
                                                                    << "to my surprise, Anna came."
                                                                    << ""
                                                                    << "We met at noon. To my surprise, Anna came.";
        QTest::newRow("a small word after a question opens a sentence") << "Is it late?"
                                                                        << "why not."
                                                                        << ""
                                                                        << "Is it late? Why not.";
        QTest::newRow("a small word after an abbreviation's stop") << "We meet at 5 p.m."
                                                                   << "to eat."
                                                                   << ""
                                                                   << "We meet at 5 p.m. to eat.";
        QTest::newRow("nothing before") << ""
                                        << "We go."
                                        << ""
                                        << "We go.";
        QTest::newRow("nothing after") << "We go."
                                       << ""
                                       << ""
                                       << "We go.";
    }

    void seamsReadAsOneDecode()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, elsewhere);
        QFETCH(QString, joined);
        QCOMPARE(murmela::joinAtSeam(before, after, elsewhere), joined);
    }

    void overlappingTextsJoinWhereTheyAgree_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("joined"); // empty: no agreement, nothing joined

        QTest::newRow("the overlap once") << "We should call a taxi to the hotel"
                                          << "a taxi to the hotel and then walk."
                                          << "We should call a taxi to the hotel and then walk.";
        QTest::newRow("a word differing") << "Call a taxi to the hotel"
                                          << "a tax to the hotel and walk."
                                          << "Call a taxi to the hotel and walk.";
        QTest::newRow("a word missing") << "Send the report to the whole team"
                                        << "report the whole team today."
                                        << "Send the report to the whole team today.";
        QTest::newRow("each edge misheard") << "The train leaves at nine and bring a warm co."
                                            << "Nine and bring a warm coat and some water."
                                            << "The train leaves at nine and bring a warm coat and some water.";
        QTest::newRow("a stop and a capital at the join")
            << "If the weather holds in the morning. We"
            << "In the morning, we should call a taxi."
            << "If the weather holds in the morning, we should call a taxi.";
        QTest::newRow("no agreement") << "Call a taxi to the hotel."
                                      << "Bring some water for us."
                                      << "";
        QTest::newRow("two words agreeing") << "Please call a taxi now."
                                            << "Taxi now drivers wait."
                                            << "";
        QTest::newRow("five words misheard at the start of the second")
            << "Move it to Thursday afternoon and the children painted a pic."
            << "Ting to first half to noon, and the children painted a picture of the old bridge."
            << "Move it to Thursday afternoon and the children painted a picture of the old bridge.";
        // A tail decoded with a lead it did not hear: its first sentence is the speech after the
        // lead, and three small words agree one by one with the end of the text before.
        QTest::newRow("small words agreeing one by one")
            << "You will be imprisoned for contributing your time and skill to a man's law."
            << "Permit, name a fly on your nose, and if to my fly on will soon be made to you."
            << "";
        QTest::newRow("agreeing far from the ends")
            << "The train to the coast leaves at nine and we bring water for all"
            << "The train to the coast is late."
            << "";
        QTest::newRow("a short first") << "Hello."
                                       << "Hello there."
                                       << "";
        QTest::newRow("nothing first") << ""
                                       << "Hello there."
                                       << "";
    }

    void overlappingTextsJoinWhereTheyAgree()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, joined);
        QCOMPARE(murmela::joinOverlapping(first, second).value_or(QString()), joined);
    }

    // Kept up to the end of where they agree, the first's words stand there: it heard them in a
    // longer stretch than the second.
    void anOverlapMayKeepTheFirstsWords()
    {
        const QString first = QStringLiteral("Call a taxi to the hotel at nine");
        const QString second = QStringLiteral("Taxi to the hotel add nine and walk.");
        QCOMPARE(
            murmela::joinOverlapping(first, second), QStringLiteral("Call a taxi to the hotel add nine and walk."));
        const std::optional<murmela::Overlap> kept = murmela::overlapOf(first, second, true);
        QVERIFY(kept);
        QCOMPARE(kept->joined(), QStringLiteral("Call a taxi to the hotel at nine and walk."));
        QCOMPARE(kept->firstDropped, 0);
        QCOMPARE(kept->secondDropped, 6);
    }

    // Two decodes that agree on a few words are joined there only if what the join leaves out is
    // what both heard of the sound they share, and a word or two at an edge: a join that leaves
    // out more lost the speech between.
    void aJoinThatLeavesOutSpeechIsCaught_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<double>("sharedWords"); // what the shared sound holds
        QTest::addColumn<bool>("keeps");

        QTest::newRow("the shared words once") << "We should call a taxi to the hotel"
                                               << "a taxi to the hotel and then walk." << 5.0 << true;
        QTest::newRow("an edge misheard on each side") << "The train leaves at nine and bring a warm co."
                                                       << "Nine and bring a warm coat and some water." << 5.0 << true;
        QTest::newRow("the whole of a longer overlap")
            << "One two three four five six seven eight nine ten"
            << "three four five six seven eight nine ten eleven" << 8.0 << true;
        // The second heard "went to the shop" before the words they agree on, the first "old railway
        // station" after them: thirteen words left out where the shared sound holds three.
        QTest::newRow("words each heard alone left out on both sides")
            << "We should call a taxi to take us straight to the old railway station"
            << "went to the shop to take us straight to the hotel" << 3.0 << false;
        QTest::newRow("the same agreement, where the shared sound holds as much")
            << "We should call a taxi to take us straight to the old railway station"
            << "went to the shop to take us straight to the hotel" << 8.0 << true;
    }

    void aJoinThatLeavesOutSpeechIsCaught()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(double, sharedWords);
        QFETCH(bool, keeps);
        const std::optional<murmela::Overlap> overlap = murmela::overlapOf(first, second);
        QVERIFY(overlap);
        QCOMPARE(murmela::overlapKeepsSpeech(*overlap, sharedWords), keeps);
    }

    void partsThatCloseDuringADecodeGoToTheNextOneTogether()
    {
        Rig rig;
        rig.backend->addDecode(FakeSpeechBackend::hang(true, QStringLiteral("first")));
        rig.backend->addDecode(FakeSpeechBackend::text(QStringLiteral("second third")));
        rig.backend->addDecode(FakeSpeechBackend::text(QStringLiteral("last")));
        GrowingRecording recording(rig.wav);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, fastPolling());

        recording.append(3.2);
        recording.append(-0.8);
        QTRY_COMPARE(rig.backend->decodeCount(), 1);
        for (int i = 0; i < 2; ++i) {
            recording.append(3.2);
            recording.append(-0.8);
        }
        QTRY_COMPARE(decoder->cutCount(), 3);
        // A slow engine falls behind; nothing is lost and no decode waits beside the running one.
        QCOMPARE(rig.backend->decodeCount(), 1);
        rig.backend->release();
        QTRY_COMPARE(rig.backend->finishedDecodeCount(), 2);
        recording.append(1.0);

        const std::optional<LocalTranscription> joined = runTask(LocalPartDecoder::finish(decoder));
        QVERIFY(joined);
        QCOMPARE(joined->text, QStringLiteral("first second third last"));
        QCOMPARE(rig.backend->decodeCount(), 3);
    }

    // Once the pause after a part reaches where its cut would lie, the part is decoded up to there
    // while the user may still go on: that decode is the part's when the recording ends in the
    // pause (waited for if it still runs) or the pause grows into the cut; when a sound follows,
    // the part is split where it was decoded to, should the recording end in speech.
    void theOpenPartIsDecodedAheadInItsPause_data()
    {
        QTest::addColumn<QList<double>>("after"); // what is recorded after half a pause
        QTest::addColumn<bool>("aheadRuns"); // the decode ahead has not ended by then
        QTest::addColumn<QString>("joined");
        QTest::addColumn<int>("decodes");
        QTest::addColumn<int>("secondPartStartMS");

        QTest::newRow("the recording ends in the pause")
            << QList<double> {} << false << QStringLiteral("one two") << 2 << 3810;
        QTest::newRow("it ends in the pause while the decode ahead runs")
            << QList<double> {} << true << QStringLiteral("one two") << 2 << 3810;
        QTest::newRow("the pause grows into a cut")
            << QList<double> {-0.5, 1.0} << false << QStringLiteral("one two three") << 3 << 3810;
        // The quiet after the last cut holds nothing to decode.
        QTest::newRow("the pause grows into a cut and the recording ends in it")
            << QList<double> {-0.5, -1.0} << false << QStringLiteral("one two") << 2 << 3810;
        // The decode ahead splits the part where it ended: only the speech after it is decoded at
        // the release.
        QTest::newRow("a sound follows") << QList<double> {1.0} << false << QStringLiteral("one two three") << 3
                                         << 3810;
        QTest::newRow("a sound follows while the decode ahead runs")
            << QList<double> {1.0} << true << QStringLiteral("one two three") << 3 << 3810;
    }

    void theOpenPartIsDecodedAheadInItsPause()
    {
        QFETCH(QList<double>, after);
        QFETCH(bool, aheadRuns);
        QFETCH(QString, joined);
        QFETCH(int, decodes);
        QFETCH(int, secondPartStartMS);
        Rig rig;
        rig.backend->addDecode(saying(QStringLiteral("one")));
        rig.backend->addDecode(saying(QStringLiteral("two"), aheadRuns));
        rig.backend->addDecode(saying(QStringLiteral("three")));
        GrowingRecording recording(rig.wav);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, fastPolling());
        recording.append(3.5);
        recording.append(-0.8);
        QTRY_COMPARE(rig.backend->finishedDecodeCount(), 1);
        recording.append(3.2);
        recording.append(-0.35);
        QTRY_COMPARE(rig.backend->decodeCount(), 2);
        if (!aheadRuns)
            QTRY_COMPARE(rig.backend->finishedDecodeCount(), 2);
        for (const double seconds : after)
            recording.append(seconds);
        if (after.size() > 1)
            QTRY_COMPARE(decoder->cutCount(), 2);
        // A decode still running at the release ends while the release waits for it; a release
        // that waits for nothing leaves the turn to this row's end, not to the next row's rig.
        QObject releasing;
        QTimer::singleShot(0, &releasing, [&rig] { rig.backend->release(); });

        const std::optional<LocalTranscription> heard = runTask(LocalPartDecoder::finish(decoder));
        QVERIFY(heard);
        QCOMPARE(heard->text, joined);
        QCOMPARE(rig.backend->decodeCount(), decodes);
        QCOMPARE(heard->pauseSegments.at(1).startMS, secondPartStartMS);
        QCOMPARE(filesIn(rig.dir), QStringList {QStringLiteral("murmela-1-recording.wav")});
    }

    // After a pause that speech went on after, the open part is decoded again from its start as
    // soon as a little quiet follows the later word (the last sentence heard alone reads worse): a
    // release in that quiet or in the pause it grows into takes that decode, and nothing else runs.
    // An open part too long to decode whole has only the speech since its last pause decoded, and
    // is decoded ahead to its pause from there too: that is the same decode.
    void aReleaseAfterALaterWordTakesTheOpenPartDecodedInTheQuietAfterIt_data()
    {
        QTest::addColumn<double>("quiet"); // after the last word
        QTest::addColumn<bool>("tooLong"); // the open part, to be decoded whole at the end
        QTest::addColumn<int>("decodes");
        QTest::addColumn<int>("lastPartStartMS");

        QTest::newRow("let go a moment after the last word") << 0.2 << false << 3 << 3810;
        QTest::newRow("let go in the pause the open part is decoded ahead to") << 0.35 << false << 3 << 3810;
        QTest::newRow("too long, let go a moment after the last word") << 0.2 << true << 3 << 5610;
        QTest::newRow("too long, let go in the pause") << 0.35 << true << 3 << 5610;
    }

    void aReleaseAfterALaterWordTakesTheOpenPartDecodedInTheQuietAfterIt()
    {
        QFETCH(double, quiet);
        QFETCH(bool, tooLong);
        QFETCH(int, decodes);
        QFETCH(int, lastPartStartMS);
        Rig rig;
        rig.backend->addDecode(saying(QStringLiteral("one")));
        rig.backend->addDecode(saying(QStringLiteral("two")));
        if (!tooLong)
            rig.backend->addDecode(saying(QStringLiteral("two three"), true));
        else
            rig.backend->addDecode(saying(QStringLiteral("three"), true));
        GrowingRecording recording(rig.wav);
        auto decoder
            = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, fastPollingWholeUpTo(tooLong));
        rig.recordAPartAndAPause(recording, 1.0);
        recording.append(1.0);
        recording.append(-quiet);
        QTRY_COMPARE(rig.backend->decodeCount(), decodes);

        std::optional<std::optional<LocalTranscription>> heard;
        const auto finishing = [&]() -> QCoro::Task<void> { heard = co_await LocalPartDecoder::finish(decoder); };
        QCoro::Task<void> finished = finishing();
        // The release waits for that decode and starts none of its own.
        QVERIFY(!heard);
        rig.backend->release();
        QTRY_VERIFY(heard);
        QVERIFY(*heard);
        QCOMPARE((*heard)->text, QStringLiteral("one two three"));
        QCOMPARE(rig.backend->decodeCount(), decodes);
        QCOMPARE((*heard)->pauseSegments.last().startMS, lastPartStartMS);
        // A decode stopped at the release removes its file as it ends.
        QTRY_COMPARE(filesIn(rig.dir), QStringList {QStringLiteral("murmela-1-recording.wav")});
    }

    // The speech since the last cut (or the start) is decoded as soon as a little quiet follows
    // it, even before any pause that speech went on after: a release in that quiet has its text at
    // once, and a quiet that grows into where a cut would lie takes that decode as its own.
    void theFirstSpeechAfterACutIsDecodedInTheQuietAfterIt_data()
    {
        QTest::addColumn<QList<double>>("before"); // recorded and decoded before the last speech
        QTest::addColumn<double>("moreQuiet"); // recorded after the tail was decoded
        QTest::addColumn<QString>("joined");

        QTest::newRow("after a cut") << QList<double> {3.5, -0.8} << 0.0 << QStringLiteral("one two");
        QTest::newRow("never cut") << QList<double> {} << 0.0 << QStringLiteral("two");
        QTest::newRow("the quiet grows to where a cut would lie")
            << QList<double> {3.5, -0.8} << 0.2 << QStringLiteral("one two");
    }

    void theFirstSpeechAfterACutIsDecodedInTheQuietAfterIt()
    {
        QFETCH(QList<double>, before);
        QFETCH(double, moreQuiet);
        QFETCH(QString, joined);
        Rig rig;
        if (!before.isEmpty())
            rig.script({saying(QStringLiteral("one"))});
        rig.script({saying(QStringLiteral("two"))});
        GrowingRecording recording(rig.wav);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, fastPolling());
        const int earlier = before.isEmpty() ? 0 : 1;
        rig.record(recording, before, earlier);
        rig.record(recording, {1.5, -0.2}, earlier + 1);
        if (moreQuiet > 0)
            recording.append(-moreQuiet);

        const std::optional<LocalTranscription> heard = runTask(LocalPartDecoder::finish(decoder));
        QVERIFY(heard);
        QCOMPARE(heard->text, joined);
        QCOMPARE(rig.backend->decodeCount(), earlier + 1);
        QCOMPARE(filesIn(rig.dir), QStringList {QStringLiteral("murmela-1-recording.wav")});
    }

    // A quiet after the last word that grows into a cut closes the part with the tail decoded
    // into it, done or still running, instead of decoding the same speech again to the cut; in an
    // open part too long to decode whole, after the pieces before it.
    void aCutInTheQuietAfterTheLastWordTakesItsTail_data()
    {
        QTest::addColumn<bool>("running"); // the tail, at the cut
        QTest::addColumn<bool>("tooLong");
        QTest::addColumn<QString>("joined");
        QTest::addColumn<int>("lastPartStartMS");

        QTest::newRow("done") << false << false << QStringLiteral("one two three") << 3810;
        QTest::newRow("running") << true << false << QStringLiteral("one two three") << 3810;
        QTest::newRow("too long, done") << false << true << QStringLiteral("one two three") << 6120;
        QTest::newRow("too long, running") << true << true << QStringLiteral("one two three") << 6120;
    }

    void aCutInTheQuietAfterTheLastWordTakesItsTail()
    {
        QFETCH(bool, running);
        QFETCH(bool, tooLong);
        QFETCH(QString, joined);
        QFETCH(int, lastPartStartMS);
        Rig rig;
        rig.script({saying(QStringLiteral("one")), saying(QStringLiteral("two"))});
        rig.script({saying(tooLong ? QStringLiteral("three") : QStringLiteral("two three"), running)});
        GrowingRecording recording(rig.wav);
        auto decoder
            = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, fastPollingWholeUpTo(tooLong));
        rig.recordAPieceAndATail(recording);
        // Past where the cut lies, and on until the pause is one.
        rig.record(recording, {-0.8}, running ? 2 : 3);
        QTRY_COMPARE(decoder->cutCount(), 2);
        if (running)
            rig.backend->release();

        const std::optional<LocalTranscription> heard = runTask(LocalPartDecoder::finish(decoder));
        QVERIFY(heard);
        QCOMPARE(heard->text, joined);
        QCOMPARE(rig.backend->decodeCount(), 3);
        QCOMPARE(heard->pauseSegments.last().startMS, lastPartStartMS);
        QTRY_COMPARE(filesIn(rig.dir), QStringList {QStringLiteral("murmela-1-recording.wav")});
    }

    // The tail begins in the first hundredths of a second of quiet after a word, so a release
    // a tenth of a second after the last word finds it under way and waits for it rather than
    // decoding the same speech again; speech that goes on after that quiet stops it, and the
    // release then decodes everything since the last pause as one.
    void aReleaseJustAfterTheLastWordTakesTheTailUnderWay_data()
    {
        QTest::addColumn<double>("after"); // sound after the quiet the tail began in
        QTest::addColumn<QString>("joined");
        QTest::addColumn<int>("decodes");

        QTest::newRow("let go in the quiet") << 0.0 << QStringLiteral("one two") << 2;
        QTest::newRow("speech went on") << 0.3 << QStringLiteral("one two three") << 3;
    }

    void aReleaseJustAfterTheLastWordTakesTheTailUnderWay()
    {
        QFETCH(double, after);
        QFETCH(QString, joined);
        QFETCH(int, decodes);
        Rig rig;
        rig.script({saying(QStringLiteral("one"))});
        rig.script({after > 0 ? FakeSpeechBackend::untilStopped() : saying(QStringLiteral("two"), true)});
        if (after > 0)
            rig.script({saying(QStringLiteral("two three"))});
        GrowingRecording recording(rig.wav);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, fastPolling());
        rig.record(recording, {3.5, -0.8}, 1);
        // 40 ms of quiet after the window the sound ends in.
        recording.append(1.5);
        recording.append(-0.06);
        QTRY_COMPARE(rig.backend->decodeCount(), 2);
        if (after > 0) {
            recording.append(after);
            recording.append(-0.02);
        }

        std::optional<std::optional<LocalTranscription>> heard;
        const auto finishing = [&]() -> QCoro::Task<void> { heard = co_await LocalPartDecoder::finish(decoder); };
        QCoro::Task<void> finished = finishing();
        if (after == 0) {
            // The release waits for the tail, and decodes nothing itself.
            QCOMPARE(rig.backend->decodeCount(), 2);
            QVERIFY(!heard);
            rig.backend->release();
        }
        QTRY_VERIFY(heard);
        QVERIFY(*heard);
        QCOMPARE((*heard)->text, joined);
        QCOMPARE(rig.backend->decodeCount(), decodes);
        QCOMPARE(filesIn(rig.dir), QStringList {QStringLiteral("murmela-1-recording.wav")});
    }

    void aTailHearsNoMoreThanAReleaseMayWaitFor_data()
    {
        QTest::addColumn<double>("longest"); // the most a tail with a lead hears, in seconds
        QTest::addColumn<QString>("tailHeard");
        QTest::addColumn<qint64>("heardFromMS");

        QTest::newRow("with its lead") << 16.0 << QStringLiteral("Four five six. Seven eight nine.") << qint64(2310);
        QTest::newRow("too long with it: alone") << 3.0 << QStringLiteral("Seven eight nine.") << qint64(4710);
    }

    // A tail heard with a short lead of the speech before it (from the pause at 2.31 s; the
    // part's own context would begin at the cut) hears no more than a release may wait for.
    void aTailHearsNoMoreThanAReleaseMayWaitFor()
    {
        QFETCH(double, longest);
        QFETCH(QString, tailHeard);
        QFETCH(qint64, heardFromMS);
        Rig rig;
        rig.script({saying(QStringLiteral("One two three. Four five six.")), saying(tailHeard)});
        GrowingRecording recording(rig.wav);
        LocalPartDecoder::Settings settings = fastPolling();
        settings.contextMinimumSamples = 16000 * 5 / 2;
        settings.contextMaximumSamples = 16000 * 3;
        settings.wholeTailSamples = 16000;
        settings.tailContextMinimumSamples = 16000 * 3 / 2;
        settings.tailContextMaximumSamples = 16000 * 3;
        settings.leadTailSamples = std::size_t(16000 * longest);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, settings);
        rig.record(recording, {2.0, -0.4, 2.0, -0.8}, 1);
        rig.record(recording, {1.5, -0.06}, 2);

        LocalTranscription heard;
        rig.finishesWith(decoder, QStringLiteral("One two three. Four five six. Seven eight nine."), 2, &heard);
        QCOMPARE(heard.pauseSegments.size(), 2);
        QCOMPARE(heard.pauseSegments.at(1).startMS, heardFromMS);
    }

    void aTailHearsTheSpeechSinceTheLastStretchWhenItMay_data()
    {
        QTest::addColumn<double>("longest"); // the most a tail with a lead hears, in seconds
        QTest::addColumn<QString>("tailHeard");
        QTest::addColumn<qint64>("tailMS"); // how much the tail's decode heard, within a few ms

        QTest::newRow("all of it: from the stretch's end")
            << 16.0 << QStringLiteral("Four five six. Seven eight nine.") << qint64(10160 - 4050);
        QTest::newRow("too long: alone") << 4.0 << QStringLiteral("Seven eight nine.") << qint64(10160 - 7620);
    }

    // The whole decode hears the speech since its last stretch (here 0-4.05 s) as one decode: a
    // tail that may hear all of it is heard so, though no pause lies a short lead before it.
    void aTailHearsTheSpeechSinceTheLastStretchWhenItMay()
    {
        QFETCH(double, longest);
        QFETCH(QString, tailHeard);
        QFETCH(qint64, tailMS);
        Rig rig;
        rig.script({saying(QStringLiteral("One two three.")), saying(QStringLiteral("Four five six.")),
            saying(QStringLiteral("One two three.")), saying(tailHeard)});
        LocalPartDecoder::Settings settings = fastPolling();
        settings.contextMinimumSamples = 16000 * 4;
        settings.contextMaximumSamples = 16000 * 4;
        settings.wholeTailSamples = 16000;
        settings.tailContextMinimumSamples = 16000 * 3 / 2;
        settings.tailContextMaximumSamples = 16000 * 3;
        settings.leadTailSamples = std::size_t(16000 * longest);
        GrowingRecording recording(rig.wav);
        auto decoder = decodingStretchesOf(rig, 7, settings);
        rig.record(recording, {4.0, -0.8}, 1);
        rig.record(recording, {2.5, -0.8}, 3); // the second part and the stretch
        rig.record(recording, {2.0, -0.06}, 4);

        rig.finishesWith(decoder, QStringLiteral("One two three. Four five six. Seven eight nine."), 4);
        QVERIFY2(qAbs(rig.backend->heardMs().last() - tailMS) <= 5,
            qPrintable(QString::number(rig.backend->heardMs().last())));
    }

    // Each pause that speech went on after splits the open part where its decode to that pause
    // ended: a release in speech waits for a decode to the last pause still running, and then
    // decodes only what follows it.
    void aReleaseInSpeechDecodesOnlyWhatFollowsTheLastPause_data()
    {
        QTest::addColumn<bool>("running"); // the decode to the last pause, at the release

        QTest::newRow("decoded") << false;
        QTest::newRow("still running") << true;
    }

    void aReleaseInSpeechDecodesOnlyWhatFollowsTheLastPause()
    {
        QFETCH(bool, running);
        Rig rig;
        rig.script({saying(QStringLiteral("one")), saying(QStringLiteral("two")),
            saying(QStringLiteral("two three"), running), saying(QStringLiteral("four"))});
        GrowingRecording recording(rig.wav);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, fastPolling());
        rig.record(recording, {3.5, -0.8}, 1);
        rig.record(recording, {1.0, -0.35}, 2);
        recording.append(1.0);
        recording.append(-0.35);
        QTRY_COMPARE(rig.backend->decodeCount(), 3);
        if (!running)
            QTRY_COMPARE(rig.backend->finishedDecodeCount(), 3);
        recording.append(1.0);

        std::optional<std::optional<LocalTranscription>> heard;
        const auto finishing = [&]() -> QCoro::Task<void> { heard = co_await LocalPartDecoder::finish(decoder); };
        QCoro::Task<void> finished = finishing();
        if (running) {
            QTRY_COMPARE(rig.backend->decodeCount(), 3);
            QVERIFY(!heard);
            rig.backend->release();
        }
        QTRY_VERIFY(heard);
        QVERIFY(*heard);
        QCOMPARE((*heard)->text, QStringLiteral("one two three four"));
        QCOMPARE(rig.backend->decodeCount(), 4);
        QCOMPARE(filesIn(rig.dir), QStringList {QStringLiteral("murmela-1-recording.wav")});
    }

    // A decode of speech into the pause after it that heard nothing (the model now and then ends
    // at once) is not a piece of the open part: the pieces after it would begin where it ended and
    // leave that speech out. The speech is decoded again, and the release keeps every word.
    void speechDecodedIntoNothingIsDecodedAgain()
    {
        LocalPartDecoder::Settings settings = fastPolling();
        settings.wholeOpenPartSamples = 16000 * 2;
        Rig rig;
        rig.script({FakeSpeechBackend::results({}), saying(QStringLiteral("one")), saying(QStringLiteral("two")),
            saying(QStringLiteral("three"))});
        GrowingRecording recording(rig.wav);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, settings);
        rig.record(recording, {1.5, -0.35}, 2);
        QVERIFY2(rig.backend->heardMs().at(1) >= 1500, "the first speech is heard again");
        rig.record(recording, {0.8, -0.35}, 3);
        recording.append(0.8);

        const std::optional<LocalTranscription> heard = runTask(LocalPartDecoder::finish(decoder));
        QVERIFY(heard);
        QCOMPARE(heard->text, QStringLiteral("one two three"));
        QCOMPARE(rig.backend->decodeCount(), 4);
        QCOMPARE(filesIn(rig.dir), QStringList {QStringLiteral("murmela-1-recording.wav")});
    }

    // An open part too long to wait for whole has its tail decoded from its last piece only, with
    // less of the speech before it than a decode ahead hears: a release in that quiet waits for
    // that short decode, and a cut made while the decode ahead to it still ran is closed at the
    // release with the tail instead, that decode stopped.
    void aReleaseAfterALongOpenPartWaitsOnlyForItsLastPiece_data()
    {
        QTest::addColumn<bool>("cutWhileAheadRuns");

        QTest::newRow("let go in the quiet after the last word") << false;
        QTest::newRow("let go after a cut while the decode ahead to it ran") << true;
    }

    void aReleaseAfterALongOpenPartWaitsOnlyForItsLastPiece()
    {
        QFETCH(bool, cutWhileAheadRuns);
        LocalPartDecoder::Settings settings = fastPolling();
        settings.contextMinimumSamples = 16000 / 5;
        settings.contextMaximumSamples = 16000 * 10;
        settings.wholeTailSamples = 16000 * 2;
        settings.tailContextMaximumSamples = 0;
        Rig rig;
        rig.script({saying(QStringLiteral("one")), saying(QStringLiteral("two"))});
        rig.script({saying(QStringLiteral("three"), !cutWhileAheadRuns)});
        if (cutWhileAheadRuns)
            rig.script({saying(QStringLiteral("two three"), true)});
        GrowingRecording recording(rig.wav);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, settings);
        rig.recordAPieceAndATail(recording);
        if (cutWhileAheadRuns) {
            // The decode ahead to the pause, from the part's start, runs on past the cut.
            rig.record(recording, {-0.35}, 3);
            QTRY_COMPARE(rig.backend->decodeCount(), 4);
            recording.append(-0.55);
            QTRY_COMPARE(decoder->cutCount(), 2);
        }

        std::optional<std::optional<LocalTranscription>> heard;
        const auto finishing = [&]() -> QCoro::Task<void> { heard = co_await LocalPartDecoder::finish(decoder); };
        QCoro::Task<void> finished = finishing();
        if (!cutWhileAheadRuns) {
            // The release waits for the tail, and decodes nothing itself.
            QVERIFY(!heard);
            rig.backend->release();
        }
        QTRY_VERIFY(heard);
        QVERIFY(*heard);
        QCOMPARE((*heard)->text, QStringLiteral("one two three"));
        QCOMPARE(rig.backend->decodeCount(), cutWhileAheadRuns ? 4 : 3);
        // The tail heard the 1.5 s since the last piece, not the open part's 3.4 s and more.
        const QList<qint64> heardMs = rig.backend->heardMs();
        QVERIFY2(heardMs.at(2) < 2000, qPrintable(QString::number(heardMs.at(2))));
        if (cutWhileAheadRuns)
            QVERIFY2(heardMs.at(3) > 3400, qPrintable(QString::number(heardMs.at(3))));
        QTRY_COMPARE(filesIn(rig.dir), QStringList {QStringLiteral("murmela-1-recording.wav")});
    }

    void aPartClosedInPiecesIsHeardWholeWhileRecording_data()
    {
        QTest::addColumn<bool>("releasedFirst"); // let go while its whole decode still runs
        QTest::addColumn<QString>("joined");

        QTest::newRow("heard whole: its text in place of the pieces'")
            << false << QStringLiteral("one two and three four");
        QTest::newRow("let go first: that decode stopped, the pieces' text")
            << true << QStringLiteral("one two three four");
    }

    // A part that closed as the pieces it was decoded in (the tail since its last piece taken at
    // the cut) is decoded again whole while recording, and that text takes the pieces' place: the
    // model reads a part whole better. A release does not wait for that decode.
    void aPartClosedInPiecesIsHeardWholeWhileRecording()
    {
        QFETCH(bool, releasedFirst);
        QFETCH(QString, joined);
        LocalPartDecoder::Settings settings = fastPolling();
        settings.closedPartsHeardWhole = true;
        settings.wholeTailSamples = 16000 * 2;
        settings.tailContextMaximumSamples = 0;
        Rig rig;
        rig.script({saying(QStringLiteral("one")), saying(QStringLiteral("two")), saying(QStringLiteral("three"), true),
            releasedFirst ? FakeSpeechBackend::untilStopped() : saying(QStringLiteral("two and three")),
            saying(QStringLiteral("four"))});
        GrowingRecording recording(rig.wav);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, settings);
        rig.recordAPieceAndATail(recording);
        // The part is cut while its tail is decoded: the tail closes it, after its piece.
        recording.append(-0.8);
        QTRY_COMPARE(decoder->cutCount(), 2);
        rig.backend->release();
        QTRY_COMPARE(rig.backend->decodeCount(), 4);
        // Heard whole from the part's start, past the cut at 3.8 s.
        QVERIFY2(rig.backend->heardMs().at(3) >= 3200, qPrintable(QString::number(rig.backend->heardMs().at(3))));
        if (!releasedFirst)
            QTRY_COMPARE(rig.backend->finishedDecodeCount(), 4);
        recording.append(1.0);

        const std::optional<LocalTranscription> heard = runTask(LocalPartDecoder::finish(decoder));
        QVERIFY(heard);
        QCOMPARE(heard->text, joined);
        QCOMPARE(rig.backend->decodeCount(), 5);
        QTRY_COMPARE(filesIn(rig.dir), QStringList {QStringLiteral("murmela-1-recording.wav")});
    }

    // Speech with no pause is split while it is recorded, at its quietest stretch: a gap too short
    // for a pause or, with none, its softest sound; a release in speech decodes only the rest.
    // Too short to be cut, it is still decoded in its last pause: at the release only the text is left.
    void aRecordingNeverCutIsDecodedAheadInItsLastPause()
    {
        Rig rig;
        rig.backend->addDecode(saying(QStringLiteral("short one")));
        GrowingRecording recording(rig.wav);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, fastPolling());
        recording.append(2.0);
        recording.append(-0.4);
        QTRY_COMPARE(rig.backend->finishedDecodeCount(), 1);
        const std::optional<LocalTranscription> heard = runTask(LocalPartDecoder::finish(decoder));
        QCOMPARE(decoder ? decoder->cutCount() : 0, 0);
        QVERIFY(heard);
        QCOMPARE(heard->text, QStringLiteral("short one"));
        QCOMPARE(rig.backend->decodeCount(), 1);
        QCOMPARE(filesIn(rig.dir), QStringList {QStringLiteral("murmela-1-recording.wav")});
    }

    // Speech that goes on without a pause is decoded while it is recorded in overlapping pieces
    // (here of 3 s, each beginning 1 s before the last one ended, cut at its softest stretches);
    // at the release only the rest is decoded, and the texts are joined where they agree. Where two
    // disagree, what follows the first is decoded alone; when a piece failed, the speech is decoded
    // whole.
    void runOnSpeechIsDecodedInOverlappingPieces_data()
    {
        QTest::addColumn<double>("quietAtEnd"); // the quiet recorded before the release
        QTest::addColumn<QStringList>("decodes"); // "!" fails
        QTest::addColumn<int>("decodesMade");
        QTest::addColumn<QString>("joined");

        const QStringList pieces {
            QStringLiteral("One two three four five."), QStringLiteral("Three four five six seven")};
        QTest::newRow("released in speech")
            << 0.0 << pieces + QStringList {QStringLiteral("five six seven eight nine.")} << 3
            << QStringLiteral("One two three four five six seven eight nine.");
        QTest::newRow("released in the quiet after the last word")
            << 0.2 << pieces + QStringList {QStringLiteral("five six seven eight nine.")} << 3
            << QStringLiteral("One two three four five six seven eight nine.");
        // Neither joined on a guess nor left to a decode of the whole recording.
        QTest::newRow("the rest disagrees: what follows the last piece decoded alone")
            << 0.0 << pieces + QStringList {QStringLiteral("nine ten eleven."), QStringLiteral("eight nine.")} << 4
            << QStringLiteral("One two three four five six seven eight nine.");
        // Nothing said twice is better than a stretch lost: the rest keeps its own words after
        // the speech it shares with the piece before.
        QTest::newRow("the rest disagrees and alone hears nothing: the rest's own words kept")
            << 0.0 << pieces + QStringList {QStringLiteral("Seven. Eight nine ten."), QString()} << 4
            << QStringLiteral("One two three four five six seven eight nine ten.");
        QTest::newRow("a piece failed: decoded whole")
            << 0.0 << QStringList {pieces.first(), QStringLiteral("!"), QStringLiteral("All of it.")} << 3
            << QStringLiteral("All of it.");
    }

    void runOnSpeechIsDecodedInOverlappingPieces()
    {
        QFETCH(double, quietAtEnd);
        QFETCH(QStringList, decodes);
        QFETCH(int, decodesMade);
        QFETCH(QString, joined);
        Rig rig;
        for (const QString &decode : decodes) {
            rig.backend->addDecode(decode == QLatin1String("!") ? FakeSpeechBackend::failure(QStringLiteral("broken"))
                    : decode.isEmpty()                          ? FakeSpeechBackend::results({})
                                                                : saying(decode));
        }
        LocalPartDecoder::Settings settings = fastPolling();
        settings.runOnPieceSamples = 16000 * 3;
        settings.runOnOverlapSamples = 16000;
        GrowingRecording recording(rig.wav);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, settings);
        // Softer stretches (still sound) where the pieces are to end and begin: the first piece
        // ends at 2.76 s, the second begins at 1.66 s and ends at 4.36 s, the rest begins at 3.36 s.
        const auto speak = [&](const QList<std::pair<double, double>> &stretches) {
            for (const auto &[seconds, amplitude] : stretches)
                recording.append(seconds, amplitude);
        };
        speak({{1.6, 9000}, {0.12, 2000}, {0.98, 9000}, {0.12, 2000}, {0.48, 9000}, {0.12, 2000}, {0.18, 9000}});
        QTRY_COMPARE(rig.backend->finishedDecodeCount(), 1);
        speak({{0.7, 9000}, {0.12, 2000}, {1.58, 9000}});
        QTRY_COMPARE(rig.backend->finishedDecodeCount(), 2);
        if (quietAtEnd > 0) {
            recording.append(-quietAtEnd);
            QTRY_COMPARE(rig.backend->finishedDecodeCount(), 3);
        }

        const std::optional<LocalTranscription> heard = runTask(LocalPartDecoder::finish(decoder));
        QVERIFY(heard);
        QCOMPARE(heard->text, joined);
        QCOMPARE(rig.backend->decodeCount(), decodesMade);
        QCOMPARE(filesIn(rig.dir), QStringList {QStringLiteral("murmela-1-recording.wav")});
    }

    // A pause that cuts the part its run-on pieces lie in has the part decoded whole: the pieces
    // go, and their words are not joined in again.
    void runOnPiecesGoWhenAPauseCutsTheirPart()
    {
        Rig rig;
        rig.script({saying(QStringLiteral("One two three four five.")), saying(QStringLiteral("The first part.")),
            saying(QStringLiteral("And the rest."))});
        LocalPartDecoder::Settings settings = fastPolling();
        settings.runOnPieceSamples = 16000 * 3;
        settings.runOnOverlapSamples = 16000;
        GrowingRecording recording(rig.wav);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, settings);
        rig.record(recording, {3.6}, 1);
        rig.record(recording, {-0.8}, 2);
        QCOMPARE(decoder->cutCount(), 1);
        recording.append(1.0);

        const std::optional<LocalTranscription> heard = runTask(LocalPartDecoder::finish(decoder));
        QVERIFY(heard);
        QCOMPARE(heard->text, QStringLiteral("The first part, and the rest."));
        QCOMPARE(rig.backend->decodeCount(), 3);
    }

    void aPartIsHeardWithTheSpeechBeforeIt_data()
    {
        QTest::addColumn<QList<double>>("firstPart"); // stretches up to the pause the cut lies in
        QTest::addColumn<QString>("secondHeard"); // what the second part's decode says
        QTest::addColumn<qint64>("heardFromMS"); // where that decode began
        QTest::addColumn<QString>("firstSegment"); // the first part's words left in its segment
        QTest::addColumn<QString>("joined");
        QTest::addColumn<QString>("aloneHeard"); // the second part decoded again alone; none: not again
        QTest::addColumn<double>("longest"); // the longest stretch a decode hears, in seconds

        const QString both = QStringLiteral("One two three. Four five six. Seven eight nine.");
        QTest::newRow("from the pause before, the words both heard once")
            << QList<double> {2.0, -0.4, 2.0, -0.8} << QStringLiteral("Four five six. Seven eight nine.")
            << qint64(2310) << QStringLiteral("One two three. Four five") << both << QString() << 16.0;
        QTest::newRow("the pause too long before: heard alone")
            << QList<double> {1.0, -0.4, 3.0, -0.8} << QStringLiteral("Seven eight nine.") << qint64(5090)
            << QStringLiteral("One two three. Four five six.") << both << QString() << 16.0;
        QTest::newRow("the pause too near: heard alone")
            << QList<double> {3.0, -0.4, 1.0, -0.8} << QStringLiteral("Seven eight nine.") << qint64(5090)
            << QStringLiteral("One two three. Four five six.") << both << QString() << 16.0;
        QTest::newRow("with it, longer than a decode hears: heard alone")
            << QList<double> {2.0, -0.4, 2.0, -0.8} << QStringLiteral("Seven eight nine.") << qint64(4710)
            << QStringLiteral("One two three. Four five six.") << both << QString() << 4.8;
        // Neither joined on a guess nor left to a decode of the whole recording.
        QTest::newRow("the two disagree: the part decoded again alone")
            << QList<double> {2.0, -0.4, 2.0, -0.8} << QStringLiteral("Ten eleven twelve. Seven eight nine.")
            << qint64(4710) << QStringLiteral("One two three. Four five six.") << both
            << QStringLiteral("Seven eight nine.") << 16.0;
    }

    // The model reads a part alone worse than within the speech around it.
    void aPartIsHeardWithTheSpeechBeforeIt()
    {
        QFETCH(QList<double>, firstPart);
        QFETCH(QString, secondHeard);
        QFETCH(qint64, heardFromMS);
        QFETCH(QString, firstSegment);
        QFETCH(QString, joined);
        QFETCH(QString, aloneHeard);
        QFETCH(double, longest);
        Rig rig;
        rig.script({saying(QStringLiteral("One two three. Four five six.")), saying(secondHeard)});
        if (!aloneHeard.isEmpty())
            rig.script({saying(aloneHeard)});
        GrowingRecording recording(rig.wav);
        LocalPartDecoder::Settings settings = fastPolling();
        settings.contextMinimumSamples = 16000 * 3 / 2;
        settings.contextMaximumSamples = 16000 * 3;
        settings.wholeOpenPartSamples = std::size_t(16000 * longest);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, settings);
        rig.record(recording, firstPart, 1);
        QCOMPARE(decoder->cutCount(), 1);
        recording.append(2.0);

        const std::optional<LocalTranscription> heard = runTask(LocalPartDecoder::finish(decoder));
        QCOMPARE(rig.backend->decodeCount(), aloneHeard.isEmpty() ? 2 : 3);
        QCOMPARE(filesIn(rig.dir), QStringList {QStringLiteral("murmela-1-recording.wav")});
        QVERIFY(heard);
        QCOMPARE(heard->text, joined);
        // Each segment holds the words the text took from its decode, timed from where it began.
        QCOMPARE(heard->pauseSegments.size(), 2);
        QCOMPARE(heard->pauseSegments.at(0).text, firstSegment);
        QCOMPARE(heard->pauseSegments.at(1).startMS, heardFromMS);
        QCOMPARE(heard->pauseSegments.at(0).text + QLatin1Char(' ') + heard->pauseSegments.at(1).text, joined);
    }

    void aPartThatDoesNotJoinKeepsItsWordsWhenHeardAloneAsNothing_data()
    {
        QTest::addColumn<bool>("fails"); // the decode alone fails rather than hearing nothing

        QTest::newRow("heard nothing alone") << false;
        QTest::newRow("failed alone") << true;
    }

    // A part heard with the speech before it that does not join the text before is decoded again
    // alone; when that decode hears nothing, the words the first decode had after the speech both
    // heard are kept, rather than lost or the whole recording decoded again.
    void aPartThatDoesNotJoinKeepsItsWordsWhenHeardAloneAsNothing()
    {
        QFETCH(bool, fails);
        Rig rig;
        rig.script({saying(QStringLiteral("One two three. Four five six.")),
            saying(QStringLiteral("Ten eleven twelve. Seven eight nine ten eleven.")),
            fails ? FakeSpeechBackend::failure(QStringLiteral("broken")) : FakeSpeechBackend::results({})});
        GrowingRecording recording(rig.wav);
        const auto decoder = afterAPartWithAPause(rig, recording, 1.5);
        QCOMPARE(decoder->cutCount(), 1);
        // The part heard from the pause at 2.31 s: 2.39 s shared of 5.89 s, three of its words.
        recording.append(3.0);

        LocalTranscription heard;
        rig.finishesWith(
            decoder, QStringLiteral("One two three. Four five six. Seven eight nine ten eleven."), 3, &heard);
        QCOMPARE(heard.pauseSegments.size(), 2);
        QCOMPARE(heard.pauseSegments.at(1).text, QStringLiteral("Seven eight nine ten eleven."));
        QCOMPARE(heard.pauseSegments.at(1).startMS, qint64(2310));
    }

    // A closed part whose decode heard nothing (the model now and then ends at once) is not left
    // out: while recording it stays open and is heard again with the speech up to the next cut.
    void aClosedPartHeardAsNothingIsHeardAgainWithWhatFollows()
    {
        Rig rig;
        rig.script(
            {FakeSpeechBackend::results({}), saying(QStringLiteral("one two")), saying(QStringLiteral("three"))});
        GrowingRecording recording(rig.wav);
        LocalPartDecoder::Settings settings = fastPolling();
        settings.wholeTailSamples = 16000 * 12;
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, settings);
        rig.record(recording, {3.5, -0.8}, 1);
        QCOMPARE(decoder->cutCount(), 1);
        rig.record(recording, {3.5, -0.8}, 2);
        QCOMPARE(decoder->cutCount(), 2);
        QVERIFY2(rig.backend->heardMs().at(1) >= 7500, "the first part is heard again with the second");
        recording.append(1.0);

        rig.finishesWith(decoder, QStringLiteral("one two three"), 3);
    }

    void theLastPartHeardAsNothingIsHeardAgainInAnotherStretch_data()
    {
        QTest::addColumn<double>("contextMinimum"); // seconds
        QTest::addColumn<QString>("again"); // what the second decode of the last part says
        QTest::addColumn<qint64>("againFromMS"); // where it began

        QTest::newRow("heard with the speech before it: again alone")
            << 1.5 << QStringLiteral("Seven eight nine.") << qint64(4710);
        QTest::newRow("heard alone: again with a lead of the speech before it")
            << 3.0 << QStringLiteral("Four five six. Seven eight nine.") << qint64(2310);
    }

    // At the release nothing follows the last part: a decode of it that heard nothing is made
    // again in another stretch, so its words are not lost.
    void theLastPartHeardAsNothingIsHeardAgainInAnotherStretch()
    {
        QFETCH(double, contextMinimum);
        QFETCH(QString, again);
        QFETCH(qint64, againFromMS);
        Rig rig;
        rig.script(
            {saying(QStringLiteral("One two three. Four five six.")), FakeSpeechBackend::results({}), saying(again)});
        GrowingRecording recording(rig.wav);
        const auto decoder = afterAPartWithAPause(rig, recording, contextMinimum);
        QCOMPARE(decoder->cutCount(), 1);
        recording.append(2.0);

        LocalTranscription heard;
        rig.finishesWith(decoder, QStringLiteral("One two three. Four five six. Seven eight nine."), 3, &heard);
        QCOMPARE(heard.pauseSegments.size(), 2);
        QCOMPARE(heard.pauseSegments.at(1).startMS, againFromMS);
    }

    void whatCannotBeJoinedIsLeftToTheWholeDecode_data()
    {
        QTest::addColumn<QList<double>>("stretches");
        QTest::addColumn<QStringList>("decodes"); // "!" fails, "" hears nothing
        QTest::addColumn<int>("decodesMade");

        QTest::newRow("never cut, ends in speech: decoded whole")
            << QList<double> {2.0, -0.8, 1.0} << QStringList {} << 0;
        QTest::newRow("a part failed") << QList<double> {3.5, -0.8, 1.0}
                                       << QStringList {QStringLiteral("!"), QStringLiteral("rest")} << 1;
        QTest::newRow("the open part failed")
            << QList<double> {3.5, -0.8, 1.0} << QStringList {QStringLiteral("start"), QStringLiteral("!")} << 2;
        QTest::newRow("the parts heard nothing")
            << QList<double> {3.5, -0.8, 1.0} << QStringList {QString(), QString()} << 2;
    }

    void whatCannotBeJoinedIsLeftToTheWholeDecode()
    {
        QFETCH(QList<double>, stretches);
        QFETCH(QStringList, decodes);
        QFETCH(int, decodesMade);
        Rig rig;
        for (const QString &decode : decodes) {
            rig.backend->addDecode(decode == QLatin1String("!") ? FakeSpeechBackend::failure(QStringLiteral("broken"))
                                                                : FakeSpeechBackend::text(decode));
        }
        GrowingRecording recording(rig.wav);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, fastPolling());
        for (const double seconds : stretches)
            recording.append(seconds);
        if (decodesMade > 0)
            QTRY_COMPARE(rig.backend->finishedDecodeCount(), 1);

        QVERIFY(!runTask(LocalPartDecoder::finish(decoder)));
        QCOMPARE(rig.backend->decodeCount(), decodesMade);
        QCOMPARE(filesIn(rig.dir), QStringList {QStringLiteral("murmela-1-recording.wav")});
    }

    // Recordings of dictations that once lost a clause, or half their sentences, where decodes of
    // their parts were joined; the whole decode of each keeps them. Dictated through the part
    // decoder at their own pace with the on-device model, no run of the words said is lost.
    void aDictationLosesNoSentenceAtAJoin_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a sentence in three clauses") << QStringLiteral("clause-lost-at-a-join");
        QTest::newRow("57 s of sentences with short pauses, never cut")
            << QStringLiteral("run-on-sentences-lost-in-pieces");
    }

    void aDictationLosesNoSentenceAtAJoin()
    {
        QFETCH(QString, name);
        const QString folder
            = qEnvironmentVariable("MURMELA_SOURCE_DIR") + QStringLiteral("/tests/dictation/engines/speech/");
        QFile wav(folder + name + QStringLiteral(".wav"));
        QFile said(folder + name + QStringLiteral(".txt"));
        QVERIFY(wav.open(QIODevice::ReadOnly) && said.open(QIODevice::ReadOnly));
        const QByteArray pcm = wav.readAll().mid(AudioRecorder::kHeaderSize);
        const QStringList reference = murmela::test::spokenWords(QString::fromUtf8(said.readAll()));
        murmela::test::TempHome home;
        QTemporaryDir dir;
        murmela::OnnxRuntime::prepareEnvironment();
        LocalEngine engine(std::make_shared<murmela::MoonshineBackend>());
        QVERIFY2(!murmela::MoonshineBackend().resolveModelFolder(LocalEngine::kModelIdentifier).isEmpty(),
            "run scripts/third-party.sh for the Moonshine model");
        runTask(engine.prepare(LocalEngine::kModelIdentifier));
        const QString path = dir.filePath(QStringLiteral("murmela-1-recording.wav"));
        QFile recording(path);
        QVERIFY(recording.open(QIODevice::WriteOnly));
        recording.write(AudioRecorder::wavHeader(0));
        recording.flush();
        auto decoder = std::make_shared<LocalPartDecoder>(engine, path, std::nullopt);
        // As the recorder writes it.
        QVERIFY(murmela::test::writeAtPace(recording, pcm, int(pcm.size() / 32) + 10000));

        const std::optional<LocalTranscription> heard = runTask(LocalPartDecoder::finish(decoder));
        QVERIFY(heard);
        const QStringList words = murmela::test::spokenWords(heard->text);
        // The recorder gives the file its sizes when it stops.
        recording.seek(0);
        recording.write(AudioRecorder::wavHeader(quint32(pcm.size())));
        recording.close();
        const QStringList whole
            = murmela::test::spokenWords(runTask(engine.transcribeWithSegments(path, std::nullopt)).text);
        const qsizetype lost = longestLoss(reference, words);
        const qsizetype wholeLost = longestLoss(reference, whole);
        qInfo().noquote() << decoder->cutCount() << "cut(s); heard" << murmela::test::wordsInOrder(reference, words)
                          << "of" << reference.size() << "words in order, at most" << lost << "in a row lost; whole"
                          << murmela::test::wordsInOrder(reference, whole) << "and" << wholeLost;
        // A model hears a few words wrong, whole as in parts; a clause or a sentence left out is
        // many in a row.
        QVERIFY2(lost <= std::max<qsizetype>(4, wholeLost + 2), qPrintable(heard->text));
        QVERIFY2(murmela::test::wordsInOrder(reference, words) + reference.size() / 20
                >= murmela::test::wordsInOrder(reference, whole),
            qPrintable(heard->text));
    }

    void speechPastTheLongestStretchReadsAsTheWholeDecodesStretches_data()
    {
        QTest::addColumn<QString>("partHeard"); // what the part the stretch ends in heard
        QTest::addColumn<QString>("againHeard"); // that part from the stretch's end alone; none: not again
        QTest::addColumn<QString>("joined");

        // The parts alone would read "One two three. Four five six. Seven eight nine."
        QTest::newRow("the part agrees: the stretch's words, then the part's after them")
            << QStringLiteral("Four five six. Seven eight nine.") << QString()
            << QStringLiteral("One two three, four five six. Seven eight nine.");
        QTest::newRow("the part disagrees: decoded again from the stretch's end")
            << QStringLiteral("Ten eleven twelve. Seven eight nine.") << QStringLiteral("Seven eight nine.")
            << QStringLiteral("One two three, four five six. Seven eight nine.");
    }

    // The whole decode cuts a recording into stretches of up to its longest, each at the quietest
    // moment of its second half: decoded so while recording, they give the text as far as they
    // reach, and the parts the rest.
    void speechPastTheLongestStretchReadsAsTheWholeDecodesStretches()
    {
        QFETCH(QString, partHeard);
        QFETCH(QString, againHeard);
        QFETCH(QString, joined);
        Rig rig;
        rig.script({saying(QStringLiteral("One two three.")), saying(QStringLiteral("Four five")),
            saying(QStringLiteral("One two three, four five six.")), saying(partHeard)});
        if (!againHeard.isEmpty())
            rig.script({saying(againHeard)});
        GrowingRecording recording(rig.wav);
        auto decoder = decodingStretchesOf(rig, 10);
        rig.record(recording, {3.5, -0.8}, 1);
        // A pause too short to cut at, in the stretch's second half: its end.
        rig.record(recording, {1.5, -0.35}, 2);
        rig.record(recording, {4.4}, 3);
        QVERIFY2(rig.backend->heardMs().at(2) > 5800 && rig.backend->heardMs().at(2) < 6150,
            qPrintable(QString::number(rig.backend->heardMs().at(2))));
        rig.record(recording, {-0.8}, againHeard.isEmpty() ? 4 : 5);
        QCOMPARE(decoder->cutCount(), 2);

        LocalTranscription heard;
        rig.finishesWith(decoder, joined, againHeard.isEmpty() ? 4 : 5, &heard);
        QCOMPARE(heard.pauseSegments.first().text, QStringLiteral("One two three, four five six."));
    }

    // The speech since the last stretch's end (here the start) is decoded alone up to the last
    // part's end, as the whole decode would hear it were the recording to end there: the parts
    // after follow it.
    void theRestSinceTheLastStretchIsHeardAsTheWholeDecodeHearsIt()
    {
        Rig rig;
        rig.script({saying(QStringLiteral("One two three.")), saying(QStringLiteral("Four five six.")),
            saying(QStringLiteral("One two three, four five six.")), saying(QStringLiteral("Seven."))});
        GrowingRecording recording(rig.wav);
        auto decoder = decodingStretchesOf(rig, 10);
        rig.record(recording, {3.5, -0.8}, 1);
        // The first part alone is heard from the start: nothing to decode again.
        rig.record(recording, {3.5, -0.8}, 3);
        QCOMPARE(decoder->cutCount(), 2);
        QCOMPARE(rig.backend->heardMs().at(2), 8100);
        recording.append(1.0);

        rig.finishesWith(decoder, QStringLiteral("One two three, four five six. Seven."), 4);
    }

    // A stretch that ends after the rest was decoded begins it again: the rest since the stretch's
    // end up to the same part is decoded, though no part has joined since, and the text is theirs.
    void theRestBeginsAgainWhereAStretchEnds()
    {
        Rig rig;
        rig.script({saying(QStringLiteral("One two three.")), saying(QStringLiteral("Four five six.")),
            saying(QStringLiteral("One two three. Four five six.")), saying(QStringLiteral("One two three.")),
            saying(QStringLiteral("Four, five, six.")), saying(QStringLiteral("Seven."))});
        GrowingRecording recording(rig.wav);
        auto decoder = decodingStretchesOf(rig, 11);
        rig.record(recording, {5.5, -0.8}, 1);
        rig.record(recording, {3.0, -0.8}, 3);
        const int partEnd = rig.backend->heardMs().at(2);
        // Past the longest stretch: the first cut is in the first pause.
        rig.record(recording, {2.0}, 5);
        const int stretchEnd = rig.backend->heardMs().at(3);
        QVERIFY2(std::abs(stretchEnd - 5550) <= 100, qPrintable(QString::number(stretchEnd)));
        QCOMPARE(rig.backend->heardMs().at(4), partEnd - stretchEnd);

        rig.finishesWith(decoder, QStringLiteral("One two three. Four, five, six. Seven."), 6);
    }

    // A stretch decoded after the rest reached past its end takes the text up to there, as the
    // whole decode reads it, with the parts after it (here the rest after it fails); the stretch
    // alone is read as that decode reads it within the recording.
    void aStretchTakesTheTextFromARestThatReachedPastIt()
    {
        Rig rig;
        rig.script({saying(QStringLiteral("One two three.")), saying(QStringLiteral("Four five six.")),
            saying(QStringLiteral("One two three. Four five sticks.")), saying(QStringLiteral("One two three.")),
            FakeSpeechBackend::failure(QStringLiteral("broken")), saying(QStringLiteral("Seven."))});
        GrowingRecording recording(rig.wav);
        auto decoder = decodingStretchesOf(rig, 11);
        rig.recordPastAStretch(recording);

        rig.finishesWith(decoder, QStringLiteral("One two three. Four five six. Seven."), 6);
        QList<bool> asStretch;
        for (const murmela::WhisperDecodingOptions &options : rig.backend->decodeOptions())
            asStretch.append(options.stretchOfRecording);
        QCOMPARE(asStretch, (QList<bool> {false, false, false, true, false, false}));
    }

    // A stretch whose decode fails leaves no text of stretches, nor a rest after them: the parts
    // give it all.
    void aStretchThatFailsLeavesTheTextToTheParts()
    {
        Rig rig;
        rig.script({saying(QStringLiteral("One two three.")), saying(QStringLiteral("Four five six.")),
            FakeSpeechBackend::failure(QStringLiteral("broken")), saying(QStringLiteral("Seven."))});
        GrowingRecording recording(rig.wav);
        auto decoder = decodingStretchesOf(rig, 11);
        rig.record(recording, {5.5, -0.8}, 1);
        rig.record(recording, {4.0, -0.35}, 2);
        rig.record(recording, {1.5}, 3);

        rig.finishesWith(decoder, QStringLiteral("One two three. Four five six. Seven."), 4);
    }

    // The release waits for no stretch: the parts give what it would have.
    void theReleaseStopsTheStretchUnderWay()
    {
        Rig rig;
        rig.script({saying(QStringLiteral("One two.")), FakeSpeechBackend::untilStopped(),
            saying(QStringLiteral("Three four."))});
        GrowingRecording recording(rig.wav);
        auto decoder = decodingStretchesOf(rig, 6);
        rig.record(recording, {3.5, -0.8}, 1);
        recording.append(2.5);
        QTRY_COMPARE(rig.backend->decodeCount(), 2);

        rig.finishesWith(decoder, QStringLiteral("One two. Three four."), 3);
        QCOMPARE(rig.backend->finishedDecodeCount(), 3);
    }

    // At the release a part that does not agree with the stretches' text before it is not decoded
    // again: its words after the speech it shares with them follow, and the stretches' text stays.
    void aPartThatDisagreesWithTheStretchesAtTheReleaseKeepsThem()
    {
        Rig rig;
        rig.script({saying(QStringLiteral("One two three. Four five six.")),
            saying(QStringLiteral("One, two, three, four, five, six.")),
            saying(QStringLiteral("Ten eleven twelve. Seven eight nine."))});
        GrowingRecording recording(rig.wav);
        LocalPartDecoder::Settings settings = fastPolling();
        settings.contextMinimumSamples = 16000 * 3 / 2;
        settings.contextMaximumSamples = 16000 * 3;
        auto decoder = decodingStretchesOf(rig, 6, settings);
        rig.record(recording, {2.0, -0.4, 2.0, -0.8}, 1);
        rig.record(recording, {2.0}, 2);

        rig.finishesWith(decoder, QStringLiteral("One, two, three, four, five, six. Twelve. Seven eight nine."), 3);
    }

    // A stretch gives way to the tail a release would wait for, and is decoded again after it.
    void aStretchGivesWayToTheTail()
    {
        Rig rig;
        rig.script({saying(QStringLiteral("One two.")), FakeSpeechBackend::untilStopped(),
            saying(QStringLiteral("Three four.")), saying(QStringLiteral("One, two."))});
        GrowingRecording recording(rig.wav);
        auto decoder = decodingStretchesOf(rig, 6);
        rig.record(recording, {3.5, -0.8}, 1);
        recording.append(2.5);
        QTRY_COMPARE(rig.backend->decodeCount(), 2);
        rig.record(recording, {-0.35}, 4);

        rig.finishesWith(decoder, QStringLiteral("One, two. Three four."), 4);
    }

    void aCancelDuringAPartsDecodeLeavesNothingBehind_data()
    {
        QTest::addColumn<QList<double>>("stretches");
        QTest::addColumn<int>("decodeStopped"); // the decode running at the cancel, counted from one

        QTest::newRow("a closed part's") << QList<double> {3.5, -0.8} << 1;
        QTest::newRow("the open part's, decoded ahead in its pause") << QList<double> {3.5, -0.8, 2.0, -0.35} << 2;
        QTest::newRow("the open part's, in the quiet after a word") << QList<double> {3.5, -0.8, 1.5, -0.06} << 2;
    }

    void aCancelDuringAPartsDecodeLeavesNothingBehind()
    {
        QFETCH(QList<double>, stretches);
        QFETCH(int, decodeStopped);
        Rig rig;
        for (int i = 1; i < decodeStopped; ++i)
            rig.backend->addDecode(FakeSpeechBackend::text(QStringLiteral("before")));
        rig.backend->addDecode(FakeSpeechBackend::untilStopped());
        GrowingRecording recording(rig.wav);
        auto decoder = std::make_shared<LocalPartDecoder>(rig.engine, rig.wav, std::nullopt, fastPolling());
        for (const double seconds : stretches)
            recording.append(seconds);
        QTRY_COMPARE(rig.backend->decodeCount(), decodeStopped);

        // The user threw the recording away while its part was being decoded.
        decoder.reset();
        QTRY_COMPARE(rig.backend->finishedDecodeCount(), decodeStopped);
        QCOMPARE(filesIn(rig.dir), QStringList {QStringLiteral("murmela-1-recording.wav")});
        // The engine is free for the next dictation at once.
        rig.backend->addDecode(FakeSpeechBackend::text(QStringLiteral("next")));
        QCOMPARE(runTask(rig.engine.transcribeWithSegments(rig.wav, std::nullopt)).text, QStringLiteral("next"));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestLocalPartDecoder)
#include "tst_localpartdecoder.moc"
