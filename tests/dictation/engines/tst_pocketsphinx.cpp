/*
 * Runs LocalEngine with the real PocketSphinx backend on an installed speech sample, and checks
 * which model folders and audio files the backend accepts. The transcription tests share one
 * engine and one temporary home, made in initTestCase() and released in cleanupTestCase(), so a
 * failure in one test must leave the engine usable for the next. The model folder test needs no
 * recogniser run: it builds folders of empty files in a home of its own and asks the backend about
 * them.
 */
#include <memory>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include "base/Error.h"
#include "base/Paths.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/PocketSphinxBackend.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::Error;
using murmela::LocalEngine;
using murmela::LocalTranscription;
using murmela::PocketSphinxBackend;
using murmela::test::runTask;

namespace {

// Debian's pocketsphinx-testdata.
const QString kSpeech
    = QStringLiteral("/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0930.wav");
const QString kSpoken = QStringLiteral("he might even have been made amiable himself");
constexpr qint64 kSpeechMS = 3290;

// Lower case and splitting at non-word characters make the comparison blind to case and
// punctuation. An apostrophe splits too: "don't" gives "don" and "t".
QStringList words(const QString &text)
{
    return text.toLower().split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts);
}

// Creates missing parent folders first, since QFile does not. The file stays empty, which is
// enough where only its presence counts.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

class TestPocketSphinx : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // When a check here fails, QTest runs none of the test functions, so missing packages show
        // up as one clear message.
        QVERIFY2(QFile::exists(kSpeech), "install pocketsphinx-testdata");
        QVERIFY2(PocketSphinxBackend::holdsModel(PocketSphinxBackend::defaultSystemModelFolder()),
            "install pocketsphinx-en-us");
        // One engine for the whole class: loading the model is the slow part.
        m_home = std::make_unique<murmela::test::TempHome>();
        m_engine = std::make_unique<LocalEngine>(std::make_shared<PocketSphinxBackend>());
    }

    void cleanupTestCase()
    {
        // The engine goes before the home it was created in, the reverse of the order in
        // initTestCase().
        m_engine.reset();
        m_home.reset();
    }

    void transcribesSpeechIntoWordsWithSegments()
    {
        LocalEngine &engine = *m_engine;
        const LocalTranscription result = runTask(engine.transcribeWithSegments(kSpeech, std::nullopt));

        // A recogniser is not exact: most of the spoken words must be heard.
        const QStringList heard = words(result.text);
        const QSet<QString> heardSet(heard.begin(), heard.end());
        const QStringList expected = words(kSpoken);
        const auto found = std::count_if(
            expected.begin(), expected.end(), [&](const QString &word) { return heardSet.contains(word); });
        // Whole-number form of "at least 70 %". With the 8 expected words, 6 pass (60 >= 56) and 5
        // fail (50 < 56). Word order is not checked here.
        QVERIFY2(found * 10 >= expected.size() * 7, qPrintable(result.text));

        // The segments carry exactly the words of the text, in order and in time, without fillers.
        QVERIFY(!result.pauseSegments.isEmpty());
        QStringList segmentWords;
        qint64 previousEnd = 0;
        for (const auto &segment : result.pauseSegments) {
            // Segments may touch but not overlap; the first may start at 0.
            QVERIFY(segment.startMS >= previousEnd);
            QVERIFY(segment.endMS > segment.startMS);
            // PocketSphinx writes silence and noise as marks such as <sil> or [NOISE], and
            // alternative pronunciations as word(2). None of these may reach the user's text.
            QVERIFY2(
                !segment.text.contains(QRegularExpression(QStringLiteral("[<>\\[\\]()+]"))), qPrintable(segment.text));
            segmentWords += segment.text.split(QLatin1Char(' '));
            previousEnd = segment.endMS;
        }
        // Both sides are split at single spaces, so a doubled or stray space in the text would add
        // an empty word and fail the comparison.
        QCOMPARE(segmentWords, result.text.split(QLatin1Char(' ')));
        QVERIFY(previousEnd <= kSpeechMS);

        // Another language than the model's fails as a recogniser failure, so the cloud takes over.
        try {
            runTask(engine.transcribeWithSegments(kSpeech, QStringLiteral("ru")));
            QFAIL("no error");
        } catch (const Error &e) {
            QCOMPARE(e.domain(), QStringLiteral("PocketSphinx"));
        }
        // Refusing a language must not cost the loaded model: the engine stays ready for further
        // calls.
        QVERIFY(engine.state().isReady());
    }

    void modelFolders_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("usable");
        const QStringList acoustic {QStringLiteral("am/mdef"), QStringLiteral("am/means"),
            QStringLiteral("am/variances"), QStringLiteral("am/transition_matrices")};
        const QString lm = QStringLiteral("words.lm.bin");
        const QString dict = QStringLiteral("words.dict");
        QTest::newRow("complete") << (acoustic + QStringList {lm, dict}) << true;
        QTest::newRow("no dictionary") << (acoustic + QStringList {lm}) << false;
        QTest::newRow("no language model") << (acoustic + QStringList {dict}) << false;
        // This file name also ends in .lm.bin, so looking for the suffix alone would wrongly
        // accept the folder.
        QTest::newRow("only the phone model")
            << (acoustic + QStringList {QStringLiteral("en-phone.lm.bin"), dict}) << false;
        // mid(1) drops the first entry, am/mdef, and keeps the other three.
        QTest::newRow("acoustic model without mdef") << (acoustic.mid(1) + QStringList {lm, dict}) << false;
    }

    void modelFolders()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, usable);
        // A new home for each row keeps files of an earlier row from completing a later one. It
        // must exist before appSupportDir() is asked for the folder.
        murmela::test::TempHome home;
        // No system model: only the data folder's models/<id> can hold one.
        const PocketSphinxBackend backend(home.filePath(QStringLiteral("no-system-model")));
        const QString folder
            = QDir(murmela::Paths::appSupportDir()).filePath(QStringLiteral("models/") + LocalEngine::kModelIdentifier);
        for (const QString &file : files)
            QVERIFY(touch(QDir(folder).filePath(file)));
        QCOMPARE(PocketSphinxBackend::holdsModel(folder), usable);
        // An unusable folder resolves to an empty string, not to a path that would fail later on
        // loading.
        QCOMPARE(backend.resolveModelFolder(LocalEngine::kModelIdentifier), usable ? folder : QString());
    }

    void recordingsOtherThan16kMonoPcmAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a WAV file") << QByteArray("plain text, not audio");
        QByteArray header("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00"
                          "\x80\x3e\x00\x00\x02\x00\x10\x00data\x00\x00\x00\x00",
            44);
        QTest::newRow("8 kHz") << header;
    }

    void recordingsOtherThan16kMonoPcmAreRefused()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_home->filePath(QStringLiteral("odd.wav"));
        QFile file(path);
        // WriteOnly empties an existing file, so rows can reuse the same name.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing writes out the buffered bytes before the engine opens the file by its path.
        file.close();
        try {
            runTask(m_engine->transcribeWithSegments(path, std::nullopt));
            QFAIL("no error");
        } catch (const Error &e) {
            QCOMPARE(e.domain(), QStringLiteral("PocketSphinx"));
        }
    }

private:
    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<LocalEngine> m_engine;
};

MURMELA_TEST_GUILESS_MAIN(TestPocketSphinx)
#include "tst_pocketsphinx.moc"
