/*
 * Feeds simulated speech to a recorder and checks how the emitter cuts the growing WAV file into
 * one-second chunks and a final tail. The path is always the same: start the emitter on a
 * recorder, write PCM, call poll to hand out whole seconds through the callback, then
 * flushRemainder for the rest. Audio runs at 32000 bytes a second after a 44-byte header, and the
 * expected sizes and offsets follow from that. Further tests cover a late poll, a stopped
 * recorder, a restart and a destroyed recorder.
 */
#include <QtTest>

#include "dictation/audio/AudioRecorder.h"
#include "dictation/cloud/CloudTestSupport.h"
#include "dictation/cloud/RecordingFixture.h"
#include "dictation/cloud/StreamingChunkEmitter.h"
#include "support/TestMain.h"

using murmela::AudioRecorder;
using murmela::StreamingChunkEmitter;

namespace {

// Copy of one callback call, kept so that content and order can be compared after the polling is
// over.
struct Emitted
{
    QByteArray pcm;
    qint64 index = 0;
};

} // namespace

class TestStreamingChunkEmitter : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<murmela::test::RecordingFixture> m_fixture;

    std::unique_ptr<AudioRecorder> startedRecorder()
    {
        auto recorder = std::make_unique<AudioRecorder>();
        recorder->start();
        return recorder;
    }

    void speak(const QByteArray &pcm) { m_fixture->speak(pcm); }

private Q_SLOTS:
    void init() { m_fixture = std::make_unique<murmela::test::RecordingFixture>(); }
    void cleanup() { m_fixture.reset(); }

    // The last chunk ends in 0.3 s of quiet (9,600 bytes): the recording's own, or silence
    // appended to what it lacks.
    void chunksAndTail_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("quietSeconds"); // after the speech
        QTest::addColumn<int>("chunks");
        QTest::addColumn<int>("tailBytes"); // of the recording; -1: no tail handed out
        QTest::addColumn<int>("appendedBytes");
        QTest::addColumn<qint64>("finalIndex");
        // 80000 bytes make two chunks of 32000 and leave 16000. The tail is chunk number 2, so the
        // index ends at 3.
        QTest::newRow("2.5 s") << 2.5 << 0.0 << 2 << 16000 << 9600 << qint64(3);
        QTest::newRow("0.05 s") << 0.05 << 0.0 << 0 << 1600 << 9600 << qint64(1);
        // The 3200 bytes left here are speech, so they are handed out however short they are;
        // compare the last row, where the same amount is quiet.
        QTest::newRow("a tail of 0.1 s is kept") << 1.1 << 0.0 << 1 << 3200 << 9600 << qint64(2);
        // No recorded byte is left, yet a tail made up of silence alone still goes out and takes
        // an index.
        QTest::newRow("whole seconds: the silence alone") << 2.0 << 0.0 << 2 << 0 << 9600 << qint64(3);
        // The 16000 bytes left end in 6400 of quiet, so 9600 - 6400 = 3200 are appended.
        QTest::newRow("quiet for 0.2 s: the rest") << 1.3 << 0.2 << 1 << 16000 << 3200 << qint64(2);
        // The recording already ends in 12800 quiet bytes, more than the 9600 needed.
        QTest::newRow("quiet long enough: nothing appended") << 1.2 << 0.4 << 1 << 19200 << 0 << qint64(2);
        // 67200 bytes leave 3200 after two chunks. The second chunk is all quiet already, so the
        // rest adds nothing and no index is used up.
        QTest::newRow("a quiet tail of 0.1 s is dropped") << 1.0 << 1.1 << 2 << -1 << 0 << qint64(2);
    }

    void chunksAndTail()
    {
        QFETCH(double, seconds);
        QFETCH(double, quietSeconds);
        QFETCH(int, chunks);
        QFETCH(int, tailBytes);
        QFETCH(int, appendedBytes);
        QFETCH(qint64, finalIndex);
        auto recorder = startedRecorder();
        StreamingChunkEmitter emitter;
        QList<Emitted> emitted;
        emitter.setOnChunk([&](const QByteArray &pcm, qint64 index) { emitted.append({pcm, index}); });
        emitter.start(recorder.get());
        // Rounding, not truncating, keeps the byte count exact when the product of doubles falls
        // just below a whole number, which could otherwise split a 16-bit sample.
        const QByteArray pcm
            = murmela::test::speech(seconds) + QByteArray(qsizetype(std::llround(quietSeconds * 32000)), '\0');
        // A second at a time, with a poll after each, as the timer would.
        for (qsizetype at = 0; at < pcm.size(); at += 32000) {
            speak(pcm.mid(at, 32000));
            emitter.poll();
        }
        // The tail has to remain available after stop, since flushRemainder is called only then.
        emitter.stop();
        QCOMPARE(emitted.size(), chunks);
        for (int i = 0; i < chunks; ++i) {
            QCOMPARE(emitted.at(i).index, qint64(i));
            QCOMPARE(emitted.at(i).pcm, pcm.mid(i * 32000, 32000));
        }
        const auto tail = emitter.flushRemainder();
        QCOMPARE(tail.has_value(), tailBytes >= 0);
        if (tail) {
            QCOMPARE(tail->first.size(), tailBytes + appendedBytes);
            QCOMPARE(tail->first.left(tailBytes), pcm.mid(chunks * 32000));
            // Digital silence, as the recorder writes before the microphone opens.
            for (qsizetype at = tailBytes; at + 1 < tail->first.size(); at += 2) {
                // Joins two bytes, low byte first, into one 16-bit sample.
                const qint16 sample = qint16(quint8(tail->first[at]) | quint8(tail->first[at + 1]) << 8);
                QCOMPARE(sample, qint16(0));
            }
            QCOMPARE(tail->second, qint64(chunks));
        }
        // The index counts the tail only if one was handed out: chunks + 1 with a tail, chunks
        // without.
        QCOMPARE(emitter.chunkIndex(), finalIndex);
        // Everything is consumed: a second flush has nothing left.
        QVERIFY(!emitter.flushRemainder());
        recorder->stop(true);
    }

    void delayedTickHandsOutEverySecondPresent()
    {
        auto recorder = startedRecorder();
        StreamingChunkEmitter emitter;
        QList<Emitted> emitted;
        emitter.setOnChunk([&](const QByteArray &pcm, qint64 index) { emitted.append({pcm, index}); });
        emitter.start(recorder.get());
        const QByteArray pcm = murmela::test::speech(3.5);
        speak(pcm);
        emitter.poll();
        // A single poll has to catch up on all whole seconds at once, in order, and leave the last
        // half second for the flush.
        QCOMPARE(emitted.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(emitted.at(i).index, qint64(i));
            QCOMPARE(emitted.at(i).pcm, pcm.mid(i * 32000, 32000));
        }
        // The offset is a position in the file, header included: 44 + 96000 = 96044.
        QCOMPARE(emitter.lastPCMOffset(), qint64(44 + 3 * 32000));
        recorder->stop(true);
    }

    void tailIsReadAfterTheRecorderStopped()
    {
        // The recorder forgets its file at stop; the tail is still handed out from that file.
        auto recorder = startedRecorder();
        StreamingChunkEmitter emitter;
        emitter.start(recorder.get());
        const QByteArray pcm = murmela::test::speech(1.5);
        speak(pcm);
        emitter.poll();
        const std::optional<QString> wav = recorder->stop();
        QVERIFY(wav);
        const auto tail = emitter.flushRemainder();
        QVERIFY(tail);
        // Only the 16000 recorded bytes are compared; appended silence follows them.
        QCOMPARE(tail->first.left(16000), pcm.mid(32000));
        QCOMPARE(tail->second, qint64(1));
        QFile::remove(*wav);
    }

    void restartBeginsAgain()
    {
        auto recorder = startedRecorder();
        StreamingChunkEmitter emitter;
        QList<qint64> indexes;
        emitter.setOnChunk([&](const QByteArray &, qint64 index) { indexes.append(index); });
        emitter.start(recorder.get());
        speak(murmela::test::speech(2.0));
        emitter.poll();
        recorder->stop(true);
        recorder->start();
        // Starting again without a stop in between must reset both the index and the offset; a
        // kept offset would skip the beginning of the new file.
        emitter.start(recorder.get());
        QVERIFY(emitter.isPolling());
        QCOMPARE(emitter.chunkIndex(), qint64(0));
        QCOMPARE(emitter.lastPCMOffset(), qint64(44));
        speak(murmela::test::speech(1.0));
        emitter.poll();
        // The callback was set once and still fires after the second start, with numbering back at
        // 0.
        QCOMPARE(indexes, (QList<qint64> {0, 1, 0}));
        recorder->stop(true);
    }

    void releasedRecorderIsIgnored()
    {
        auto recorder = startedRecorder();
        StreamingChunkEmitter emitter;
        int chunks = 0;
        emitter.setOnChunk([&](const QByteArray &, qint64) { ++chunks; });
        emitter.start(recorder.get());
        speak(murmela::test::speech(1.5));
        // The path is copied now because the recorder that knows it is destroyed on the next line.
        const QString path = *recorder->outputURL();
        recorder.reset();
        emitter.poll();
        // 1.5 s would normally give one chunk. Once the recorder object is gone, neither poll nor
        // flush hands out audio, unlike after a plain stop, where the tail is still read.
        QCOMPARE(chunks, 0);
        QVERIFY(!emitter.flushRemainder());
        QFile::remove(path);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestStreamingChunkEmitter)
#include "tst_streamingchunkemitter.moc"
