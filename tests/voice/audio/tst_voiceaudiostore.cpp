/*
 * Checks the voice audio folder with small WAV files built byte by byte, so the expected peaks,
 * digests and durations follow from the input. The helpers build a header and its samples
 * separately, and a test joins the two and writes them into a temporary home. Each test creates
 * that home first, because the store's paths are asked for after it. The joining test runs real
 * FFmpeg encoding, so its length is checked with a tolerance.
 */
#include <QtTest>

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include "support/TempHome.h"
#include "support/TestMain.h"
#include "voice/audio/AudioComposer.h"
#include "voice/audio/VoiceAudioStore.h"

using namespace murmela;

namespace {

// A 44-byte header for 16 kHz mono 16-bit PCM. It only declares `dataBytes`; the caller appends
// that many bytes, which is two for each sample.
QByteArray wavHeader(qint64 dataBytes)
{
    QByteArray header;
    const auto u32 = [&header](quint32 v) {
        char bytes[4];
        qToLittleEndian(v, bytes);
        header.append(bytes, 4);
    };
    const auto u16 = [&header](quint16 v) {
        char bytes[2];
        qToLittleEndian(v, bytes);
        header.append(bytes, 2);
    };
    header.append("RIFF");
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of the
    // data chunk's head make 36, plus the samples.
    u32(quint32(dataBytes + 36));
    header.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(16000);
    // Bytes a second: 16000 samples of 2 bytes.
    u32(32000);
    u16(2);
    u16(16);
    header.append("data");
    u32(quint32(dataBytes));
    return header;
}

// WAV samples are little-endian, so they are converted explicitly and the bytes are the same on
// every host.
QByteArray samples(const QList<qint16> &values)
{
    QByteArray bytes(values.size() * 2, '\0');
    for (qsizetype i = 0; i < values.size(); ++i)
        qToLittleEndian(values[i], bytes.data() + i * 2);
    return bytes;
}

// A 16 kHz tone of `count` samples.
QByteArray tone(int count)
{
    QList<qint16> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = qint16(8000 * std::sin(2 * M_PI * 440 * i / 16000.0));
    return samples(values);
}

// Returns the path even if the file could not be opened; a test then notices through its own
// checks.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// Masks off the file type, leaving the permission bits; -1 means that stat failed, which no
// expected mode equals.
int modeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

} // namespace

class TestVoiceAudioStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void peaks_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<float>>("expected");
        QTest::newRow("header only") << wavHeader(0) << QList<float>();
        // One byte is less than a 16-bit sample, so there is no peak.
        QTest::newRow("one stray byte") << (wavHeader(1) + QByteArray(1, '\x7f')) << QList<float>();
        // The negative extreme is one larger than the divisor, so its peak is slightly above 1 and
        // must not be clamped.
        QTest::newRow("-32768") << (wavHeader(2) + samples({-32768})) << QList<float> {32768.0f / 32767.0f};
        QList<qint16> hundred(100);
        // 100 samples over 64 peaks give a whole step of 1, so peaks come from samples 0 to 63.
        // The other 36 are loud, at 30000, so one of them leaking in would show.
        for (int i = 0; i < 100; ++i)
            hundred[i] = qint16(i < 64 ? i : 30000);
        QList<float> firstSixtyFour;
        for (int i = 0; i < 64; ++i)
            firstSixtyFour.append(float(i) / 32767.0f);
        QTest::newRow("100 samples: the first 64") << (wavHeader(200) + samples(hundred)) << firstSixtyFour;
        const QList<qint16> ten {1, -2, 3, -4, 5, -6, 7, -8, 9, -10};
        QList<float> tenPeaks;
        for (const qint16 v : ten)
            tenPeaks.append(float(std::abs(v)) / 32767.0f);
        // With fewer samples than peaks asked for, the list is shorter and is not padded to 64.
        QTest::newRow("10 samples: one each") << (wavHeader(20) + samples(ten)) << tenPeaks;
        // 6400 / 64 is 100 samples for each peak, and 6400 samples take 12800 bytes.
        QTest::newRow("6,400 samples of 16384")
            << (wavHeader(12800) + samples(QList<qint16>(6400, 16384))) << QList<float>(64, 16384.0f / 32767.0f);
    }
    void peaks()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<float>, expected);
        test::TempHome home;
        const QString path = writeFile(home.filePath(u"a.wav"_qs), file);
        QCOMPARE(VoiceAudioStore::waveformPeaks(path, 64), expected);
        // The JSON form takes no count, so equal sizes show that it uses the same 64 as above.
        const QJsonArray json = QJsonDocument::fromJson(VoiceAudioStore::waveformJSON(path).toUtf8()).array();
        QCOMPARE(json.size(), expected.size());
        if (expected.isEmpty())
            QCOMPARE(VoiceAudioStore::waveformJSON(path), u"[]"_qs);
    }

    // The copy is private, replaces an earlier one, leaves the source, and carries its digest and
    // its duration from the header.
    void ingestCopiesTheRecording()
    {
        test::TempHome home;
        // 24000 samples take 48000 bytes and last 24000 / 16000 = 1.5 s, hence the 1500 ms below.
        const QByteArray bytes = wavHeader(48000) + tone(24000);
        const QString source = writeFile(home.filePath(u"take.wav"_qs), bytes);
        writeFile(VoiceAudioStore::filePath(u"abc.wav"_qs), "older");
        const VoiceIngestResult result = VoiceAudioStore::ingestWAV(source, u"abc"_qs);
        QCOMPARE(result.relpath, u"abc.wav"_qs);
        QCOMPARE(result.durationMS, qint64(1500));
        QCOMPARE(result.mime, u"audio/wav"_qs);
        QCOMPARE(
            result.sha256, QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        QVERIFY(QFile::exists(source));
        QCOMPARE(modeOf(VoiceAudioStore::filePath(u"abc.wav"_qs)), 0600);
        QCOMPARE(modeOf(VoiceAudioStore::directoryPath()), 0700);

        const QString empty = writeFile(home.filePath(u"empty.wav"_qs), QByteArray());
        // An empty file is still ingested, with the digest of zero bytes; a missing one throws.
        QCOMPARE(VoiceAudioStore::ingestWAV(empty, u"e"_qs).sha256,
            QString::fromLatin1(QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha256).toHex()));
        // Text that is not audio has the duration 0 and does not throw.
        QCOMPARE(VoiceAudioStore::durationMilliseconds(writeFile(home.filePath(u"t.txt"_qs), "not audio")), 0);
        QVERIFY_THROWS_EXCEPTION(Error, VoiceAudioStore::ingestWAV(home.filePath(u"missing.wav"_qs), u"m"_qs));
        // An id never leads out of the folder.
        QVERIFY_THROWS_EXCEPTION(Error, VoiceAudioStore::ingestWAV(source, u"../out"_qs));
        // An empty name and an absent file must both pass without an exception.
        VoiceAudioStore::deleteFile(QString());
        VoiceAudioStore::deleteFile(u"nothing.wav"_qs);
        VoiceAudioStore::deleteFile(u"abc.wav"_qs);
        QVERIFY(!QFile::exists(VoiceAudioStore::filePath(u"abc.wav"_qs)));
    }

    // Two recordings joined by FFmpeg: one AAC file as long as both within a frame, a text file
    // among the sources adding nothing, and a ".wav" destination written as ".m4a".
    void twoRecordingsJoinIntoOneM4A()
    {
        test::TempHome home;
        // One second here and half a second below, so the joined file should last about 1500 ms.
        const QString first = writeFile(home.filePath(u"one.wav"_qs), wavHeader(32000) + tone(16000));
        const QString second = writeFile(home.filePath(u"two.wav"_qs), wavHeader(16000) + tone(8000));
        const QString text = writeFile(home.filePath(u"notes.txt"_qs), "no audio here");
        // A leftover under the requested name must be gone after the join, though the result gets
        // another extension.
        writeFile(VoiceAudioStore::filePath(u"m1.wav"_qs), "stale");
        const QString joined = VoiceAudioStore::concatenate({first, text, second}, u"m1.wav"_qs);
        QCOMPARE(joined, VoiceAudioStore::filePath(u"m1.m4a"_qs));
        QVERIFY(!QFile::exists(VoiceAudioStore::filePath(u"m1.wav"_qs)));
        QCOMPARE(modeOf(joined), 0600);
        const qint64 duration = VoiceAudioStore::durationMilliseconds(joined);
        // One AAC frame is 1,024 samples, 64 ms at 16 kHz.
        QVERIFY2(std::abs(duration - 1500) <= 64, QByteArray::number(duration).constData());
        // With no audio among the sources there is nothing to join: it throws and leaves no output
        // behind.
        QVERIFY_THROWS_EXCEPTION(Error, VoiceAudioStore::concatenate({text}, u"m2.m4a"_qs));
        QVERIFY(!QFile::exists(VoiceAudioStore::filePath(u"m2.m4a"_qs)));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestVoiceAudioStore)
#include "tst_voiceaudiostore.moc"
