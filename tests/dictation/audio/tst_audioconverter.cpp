/*
 * Feeds generated tones of many sample formats through an AudioConverter and measures the 16 kHz
 * mono 16-bit samples that come out. The tests that convert go through convertAll(), which splits
 * the input into chunks by bytes, not frames, and ends with a flush, so they also cover what the
 * converter carries from one call to the next. Tones below 8 kHz must keep length, level and
 * pitch, tones above it must vanish, and input already in the target format must come through byte
 * for byte. A last table lists formats for which create() must return null.
 */
#include <QtTest>

#include "dictation/audio/AudioConverter.h"
#include "support/AudioSignals.h"
#include "support/TestMain.h"

using murmela::AudioBufferFormat;
using murmela::AudioConverter;
using Type = murmela::AudioBufferFormat::SampleType;

// Lets the data tables carry a format through addColumn() and QFETCH; the macro has to stand
// outside the anonymous namespace.
Q_DECLARE_METATYPE(murmela::AudioBufferFormat)

namespace {

// `chunk` is in bytes and must be above zero, or the loop never advances. The format must be one
// that create() accepts, because the result is used without a null check.
std::vector<qint16> convertAll(const AudioBufferFormat &format, const QByteArray &input, qsizetype chunk)
{
    auto converter = AudioConverter::create(format);
    std::vector<qint16> out;
    for (qsizetype offset = 0; offset < input.size(); offset += chunk)
        converter->convert(input.constData() + offset, std::min(chunk, input.size() - offset), out);
    // Without the flush, samples the converter still holds back at the end would be absent and the
    // exact length checks would fail.
    converter->flush(out);
    return out;
}

} // namespace

class TestAudioConverter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsToneLengthAndLevel_data()
    {
        QTest::addColumn<AudioBufferFormat>("format");
        QTest::addColumn<double>("frequency");
        QTest::newRow("48 kHz stereo float") << AudioBufferFormat {48000, 2, Type::float32} << 1000.0;
        QTest::newRow("48 kHz mono int16") << AudioBufferFormat {48000, 1, Type::int16} << 440.0;
        QTest::newRow("44.1 kHz mono int16") << AudioBufferFormat {44100, 1, Type::int16} << 440.0;
        QTest::newRow("44.1 kHz stereo int32") << AudioBufferFormat {44100, 2, Type::int32} << 3000.0;
        QTest::newRow("96 kHz 6 channels float") << AudioBufferFormat {96000, 6, Type::float32} << 6000.0;
        QTest::newRow("22.05 kHz stereo uint8") << AudioBufferFormat {22050, 2, Type::uint8} << 700.0;
        QTest::newRow("8 kHz mono int16, upsampled") << AudioBufferFormat {8000, 1, Type::int16} << 1000.0;
        // 44101 shares no factor with 16000, so the ratio cannot be reduced, while 44100 Hz comes
        // down to 160/441.
        QTest::newRow("odd rate 44101 Hz") << AudioBufferFormat {44101, 1, Type::float32} << 1000.0;
    }

    void keepsToneLengthAndLevel()
    {
        QFETCH(AudioBufferFormat, format);
        QFETCH(double, frequency);
        const double seconds = 1.0;
        // Chunks that split frames, as a server may deliver them.
        const auto out = convertAll(format, murmela::test::tone(format, frequency, seconds, 0.5), 4099);

        // The rate cancels out, so one second gives 16000 samples in each row, with no allowance
        // for a missing or extra one.
        QCOMPARE(qint64(out.size()), qint64(std::ceil(seconds * format.sampleRate * 16000.0 / format.sampleRate)));
        const size_t skip = 800; // past the filter's start-up
        // 800 + 12800 = 13600 samples, which stays clear of the end of the 16000. In 12800 samples
        // (0.8 s) each row's tone completes whole periods, for example 440 * 0.8 = 352.
        const double amplitude = murmela::test::amplitudeAt(out, 16000, frequency, skip, 12800);
        QVERIFY2(std::abs(amplitude - 0.5) < 0.02, qPrintable(QString::number(amplitude)));
        QVERIFY2(std::abs(murmela::test::zeroCrossingFrequency(out, 16000, skip) - frequency) < 1.0,
            qPrintable(QString::number(murmela::test::zeroCrossingFrequency(out, 16000, skip))));
        // Little else but the tone: the rest of the energy stays far below it.
        const double rms = murmela::test::rmsOf(out, skip);
        const double toneRms = amplitude / std::sqrt(2.0);
        // Squares of rms add up, so the difference is the energy that is not the tone. At
        // amplitude 0.5 the tone's rms is about 0.3536 and the remainder may reach 0.005. The
        // max() keeps a slightly negative difference from turning into NaN, which would fail the
        // comparison.
        QVERIFY2(std::sqrt(std::max(rms * rms - toneRms * toneRms, 0.0)) < 0.005, qPrintable(QString::number(rms)));
    }

    void removesContentAboveEightKilohertz_data()
    {
        QTest::addColumn<AudioBufferFormat>("format");
        QTest::addColumn<double>("frequency");
        // Folded at 16 kHz, this tone would show up at 4 kHz, and the 9 kHz one below at 7 kHz,
        // well inside the band that is kept.
        QTest::newRow("48 kHz, 12 kHz tone") << AudioBufferFormat {48000, 2, Type::float32} << 12000.0;
        QTest::newRow("48 kHz, 9 kHz tone") << AudioBufferFormat {48000, 1, Type::int16} << 9000.0;
        QTest::newRow("44.1 kHz, 10 kHz tone") << AudioBufferFormat {44100, 2, Type::int16} << 10000.0;
        QTest::newRow("44.1 kHz, 20 kHz tone") << AudioBufferFormat {44100, 1, Type::int32} << 20000.0;
        QTest::newRow("96 kHz, 40 kHz tone") << AudioBufferFormat {96000, 2, Type::float32} << 40000.0;
    }

    void removesContentAboveEightKilohertz()
    {
        QFETCH(AudioBufferFormat, format);
        QFETCH(double, frequency);
        const auto out = convertAll(format, murmela::test::tone(format, frequency, 1.0, 0.5), 8192);
        // Dropping samples would fold the tone back in at full strength; the filter leaves < -60 dB.
        const double rms = murmela::test::rmsOf(out, 800);
        QVERIFY2(rms < 0.5 * 0.001, qPrintable(QString::number(rms)));
    }

    // Checks for an exact copy: no filter delay, no rounding, nothing added by the flush. The
    // input is 8000 bytes, and the odd chunk size of 1001 cuts samples in half.
    void sixteenKilohertzMonoPassesUnchanged()
    {
        const AudioBufferFormat format {16000, 1, Type::int16};
        const QByteArray input = murmela::test::tone(format, 440.0, 0.25, 0.7);
        const auto out = convertAll(format, input, 1001);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), qsizetype(out.size() * 2)), input);
    }

    void chunkingDoesNotChangeTheOutput()
    {
        const AudioBufferFormat format {44100, 2, Type::float32};
        const QByteArray input = murmela::test::tone(format, 523.0, 0.5, 0.4);
        // A frame is 8 bytes here, so no 7-byte chunk holds a whole one. The other run takes
        // everything in one call, and the results must match exactly, without a tolerance.
        QCOMPARE(convertAll(format, input, 7), convertAll(format, input, input.size()));
    }

    void refusesFormatsItCannotRead_data()
    {
        QTest::addColumn<AudioBufferFormat>("format");
        QTest::newRow("no rate") << AudioBufferFormat {0, 2, Type::int16};
        QTest::newRow("no channels") << AudioBufferFormat {48000, 0, Type::int16};
        QTest::newRow("unknown samples") << AudioBufferFormat {48000, 2, Type::unknown};
        // What a damaged or hostile WAV header may declare: the filter would be sized by it.
        QTest::newRow("100 MHz") << AudioBufferFormat {100000007, 1, Type::int16};
        QTest::newRow("2 GHz") << AudioBufferFormat {2097152001, 1, Type::int16};
        // This row and the next two lie one step outside what is accepted: 384001 Hz, 7999 Hz and
        // 33 channels. That 8000 Hz itself works is shown by the upsampling row of the first test.
        QTest::newRow("above 384 kHz") << AudioBufferFormat {384001, 1, Type::int16};
        QTest::newRow("below 8 kHz") << AudioBufferFormat {7999, 1, Type::int16};
        QTest::newRow("33 channels") << AudioBufferFormat {48000, 33, Type::int16};
    }

    void refusesFormatsItCannotRead()
    {
        QFETCH(AudioBufferFormat, format);
        QVERIFY(!AudioConverter::create(format));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestAudioConverter)
#include "tst_audioconverter.moc"
