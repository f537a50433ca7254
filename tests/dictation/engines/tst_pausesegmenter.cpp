/*
 * Checks where PauseSegmenter cuts a recording, using synthetic sound whose pauses are known
 * beforehand. Each data row gives stretches of voice and silence, the room noise, the expected
 * cuts and the place where the recording would close if it stopped there. The test feeds the same
 * samples to one segmenter in a single call and to another in uneven pieces, demands identical
 * results, then compares them with the row in tenths of a second.
 */
#include <cmath>
#include <optional>
#include <vector>

#include <QtTest>

#include "dictation/engines/PauseSegmenter.h"
#include "support/TestMain.h"

using murmela::PauseSegmenter;

namespace {

constexpr int kRate = 16000;

// A recording described as stretches: positive seconds of voice-like sound (a tone whose loudness
// moves like syllables), negative seconds of the room, at `roomLevel` of full scale.
std::vector<float> recording(const QList<double> &stretches, float roomLevel = 0.0f)
{
    std::vector<float> samples;
    // The fixed seed makes each run repeatable; declared outside the loop, the noise does not
    // start over with each stretch.
    quint32 noise = 12345;
    for (const double seconds : stretches) {
        const std::size_t count = std::size_t(std::abs(seconds) * kRate);
        for (std::size_t i = 0; i < count; ++i) {
            noise = noise * 1664525u + 1013904223u;
            // The upper 24 bits become a fraction in [0, 1), then a value in [-1, 1) scaled by
            // roomLevel. At level 0 a silent stretch is pure zeros.
            const float room = roomLevel * (float(noise >> 8) / float(1 << 24) * 2.0f - 1.0f);
            const double t = double(i) / kRate;
            // The loudness factor swings between 0.2 and 1.0 four times a second, so the tone's
            // peaks move between 0.06 and 0.3. These dips must not pass for pauses.
            const float voice = seconds > 0
                ? float(0.3 * (0.6 + 0.4 * std::sin(2 * M_PI * 4 * t)) * std::sin(2 * M_PI * 180 * t))
                : 0.0f;
            samples.push_back(voice + room);
        }
    }
    return samples;
}

} // namespace

class TestPauseSegmenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cutsOnlyAtPausesLongEnoughAfterPartsLongEnough_data()
    {
        QTest::addColumn<QList<double>>("stretches");
        QTest::addColumn<float>("room");
        QTest::addColumn<QList<double>>("cutsAt"); // seconds
        // Where the recording would close were it to end there; negative: nowhere.
        QTest::addColumn<double>("ifEndedNow");

        QTest::newRow("no audio") << QList<double> {} << 0.0f << QList<double> {} << -1.0;
        QTest::newRow("silence alone") << QList<double> {-10.0} << 0.0f << QList<double> {} << -1.0;
        // The pause at 2.3 s follows only 2 s of sound, so nothing is cut. At the end the part is
        // long enough, and its sound stops at 4.8 s: 4.8 + 0.3 = 5.1.
        QTest::newRow("a short dictation is never cut, but closes in its last pause")
            << QList<double> {-0.3, 2.0, -1.0, 1.5, -0.5} << 0.0f << QList<double> {} << 5.1;
        QTest::newRow("a long sentence without a pause") << QList<double> {12.0} << 0.0f << QList<double> {} << -1.0;
        // A pause of 0.6 s after 3 s of sound.
        QTest::newRow("gaps between words are no pause")
            << QList<double> {1.0, -0.3, 1.0, -0.35, 1.5, -0.4, 2.0, -0.45, 1.0} << 0.0f << QList<double> {} << -1.0;
        QTest::newRow("a pause after a long part: cut in its first half")
            << QList<double> {4.0, -0.8, 2.0} << 0.0f << QList<double> {4.3} << -1.0;
        QTest::newRow("a long pause is cut once")
            << QList<double> {3.5, -5.0, 2.0} << 0.0f << QList<double> {3.8} << -1.0;
        // The 1 s of sound ending at 5.2 s is too short for a part and joins the next 2.5 s, which
        // end at 8.4 s: cut at 8.7.
        QTest::newRow("each long enough part ends at its pause") << QList<double> {3.5, -0.7, 1.0, -0.7, 2.5, -1.0, 3.0,
            -0.7} << 0.0f << QList<double> {3.8, 8.7, 12.7} << -1.0;
        // If the leading 4 s counted, the part would seem 5 s long at the pause and be cut there.
        QTest::newRow("silence before the first word counts for nothing")
            << QList<double> {-4.0, 1.0, -1.0, 1.0} << 0.0f << QList<double> {} << -1.0;
        QTest::newRow("in a noisy room") << QList<double> {4.0, -0.8, 2.0, -0.3, 1.0} << 0.01f << QList<double> {4.3}
                                         << -1.0;
        QTest::newRow("noise alone is never a part") << QList<double> {-8.0} << 0.05f << QList<double> {} << -1.0;
        QTest::newRow("ending in half a pause: closes where its cut would lie")
            << QList<double> {4.0, -0.8, 2.0, -0.35} << 0.0f << QList<double> {4.3} << 7.1;
        QTest::newRow("ending in less than half a pause")
            << QList<double> {4.0, -0.8, 2.0, -0.25} << 0.0f << QList<double> {4.3} << -1.0;
        QTest::newRow("ending in half a pause of a noisy room")
            << QList<double> {4.0, -0.8, 2.0, -0.4} << 0.01f << QList<double> {4.3} << 7.1;
    }

    void cutsOnlyAtPausesLongEnoughAfterPartsLongEnough()
    {
        QFETCH(QList<double>, stretches);
        QFETCH(float, room);
        QFETCH(QList<double>, cutsAt);
        QFETCH(double, ifEndedNow);
        const std::vector<float> samples = recording(stretches, room);

        // Fed at once and in pieces of odd sizes, the cuts are the same.
        const PauseSegmenter::Settings settings {
            .windowSamples = 480, .pauseSamples = 9600, .minimumPartSamples = 48000};
        // At 16 kHz these settings mean windows of 30 ms, pauses of 0.6 s and parts of at least 3
        // s; the expected times in the rows depend on them.
        PauseSegmenter whole(settings);
        const std::vector<std::size_t> atOnce = whole.feed(samples.data(), samples.size());
        PauseSegmenter pieces(settings);
        std::vector<std::size_t> inPieces;
        // The steps go 1, 8, 57, 400, 1200, 396 and so on, at most 1601, so pieces are both
        // shorter and longer than the 480-sample window.
        for (std::size_t at = 0, step = 1; at < samples.size(); at += step, step = step * 7 % 1601 + 1) {
            const std::size_t count = std::min(step, samples.size() - at);
            // Cuts count from the start of the recording, not of the piece, so `at` is not added.
            for (const std::size_t cut : pieces.feed(samples.data() + at, count))
                inPieces.push_back(cut);
        }
        QCOMPARE(inPieces, atOnce);
        QCOMPARE(whole.position(), samples.size());

        QList<double> seconds;
        for (const std::size_t cut : atOnce)
            seconds.append(std::round(double(cut) / kRate * 10.0) / 10.0);
        QCOMPARE(seconds, cutsAt);
        const std::optional<std::size_t> closing = whole.cutIfEndedNow();
        QCOMPARE(closing ? std::round(double(*closing) / kRate * 10.0) / 10.0 : -1.0, ifEndedNow);
        QCOMPARE(pieces.cutIfEndedNow(), closing);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPauseSegmenter)
#include "tst_pausesegmenter.moc"
