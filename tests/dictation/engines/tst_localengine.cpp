/*
 * Drives LocalEngine against a scripted FakeSpeechBackend and checks how loads, decodes, time
 * limits, resets and cancels affect each other. A test queues load and decode steps on the fake,
 * builds an engine over it, then runs a transcription to its end with transcribe() or leaves it
 * running with start(). The results are read from three places: the Outcome of each transcription,
 * the fake's counts of loads and decodes, and the engine's state and log lines. Steps are used up
 * in the order they were queued, so a test waits for one decode to begin before it starts the
 * next. Decodes that ignore cancellation stay stuck until release().
 */
#include <chrono>
#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QtTest>

#include "base/Error.h"
#include "dictation/engines/LocalEngine.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/FakeSpeechBackend.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;
using murmela::AppLanguageStore;
using murmela::Error;
using murmela::LocalEngine;
using murmela::LocalEngineError;
using murmela::LocalTranscription;
using murmela::RecognizedSegment;
using murmela::test::FakeSpeechBackend;
using murmela::test::runTask;
using Kind = LocalEngineError::Kind;
using ModelState = LocalEngine::ModelState;

// The decodeOutcomes table carries whole steps in a column, and Qt Test stores and fetches column
// values by their meta type.
Q_DECLARE_METATYPE(FakeSpeechBackend::Step)

namespace {

// The log checks expect the bare file name, dictation.wav, without its folder.
const QString kWav = QStringLiteral("/recordings/dictation.wav");

// Long limits unless a test is about one of them; short pauses so that tests stay fast.
LocalEngine::Limits limits(std::chrono::milliseconds load = 10s, std::chrono::milliseconds decode = 10s)
{
    // Designated initializers must keep the order in which Limits declares its members. The 150 ms
    // cool-down is long enough to be measured by the test that checks for a wait of at least 100
    // ms.
    return {.load = load, .decode = decode, .staleAfter = 60s, .cooldown = 150ms, .settleAfterCancel = 10ms};
}

// The outcome of a transcription that runs while the test goes on.
struct Outcome
{
    // True once the transcription has ended, whether with a value or an error.
    bool done = false;
    // Stays empty when the transcription failed.
    std::optional<LocalTranscription> value;
    // Set for a LocalEngineError alone; another Error fills in the domain and message and leaves
    // this empty.
    std::optional<Kind> engineError;
    QString errorDomain;
    QString errorMessage;
};

// Turns the end of a transcription into data, so that a test can look at a failure instead of
// catching it. Both parameters are taken by value: the coroutine's own frame then keeps the task
// and the outcome alive, even when start() drops the returned task.
QCoro::Task<void> capture(QCoro::Task<LocalTranscription> task, std::shared_ptr<Outcome> outcome)
{
    try {
        outcome->value = co_await std::move(task);
    } catch (const LocalEngineError &e) {
        // This handler has to come before the one for Error, or the kind of an engine error could
        // be lost to the more general handler.
        outcome->engineError = e.kind();
        outcome->errorDomain = e.domain();
        outcome->errorMessage = e.message();
    } catch (const Error &e) {
        outcome->errorDomain = e.domain();
        outcome->errorMessage = e.message();
    }
    // Written last, so that a test polling this flag finds the value or the error already in
    // place. An exception that is not an Error skips this line, and the polling test then times
    // out.
    outcome->done = true;
}

// Returns as soon as the transcription first suspends. A QCoro task runs from the moment it is
// called and goes on after its Task object is gone, so the dropped return value does not stop it;
// the caller follows it through the shared outcome.
std::shared_ptr<Outcome> start(LocalEngine &engine, std::optional<QString> language = std::nullopt)
{
    auto outcome = std::make_shared<Outcome>();
    capture(engine.transcribeWithSegments(kWav, std::move(language)), outcome);
    return outcome;
}

// Blocks until the transcription has ended and returns a copy of its outcome. Use start() where
// something has to happen while the decode is running.
Outcome transcribe(LocalEngine &engine, std::optional<QString> language = std::nullopt)
{
    auto outcome = std::make_shared<Outcome>();
    runTask(capture(engine.transcribeWithSegments(kWav, std::move(language)), outcome));
    return *outcome;
}

// Gives nullopt when the model loaded, or else the error's message. With the failure as a value,
// two calls can be awaited one after the other without the first one's exception skipping the
// second.
QCoro::Task<std::optional<QString>> prepareOutcome(LocalEngine &engine)
{
    try {
        co_await engine.prepare(LocalEngine::kModelIdentifier);
    } catch (const Error &e) {
        co_return e.message();
    }
    co_return std::nullopt;
}

} // namespace

// Qt Test calls a slot ending in _data first, then the slot of the same name once for each row.
// Each test builds its own fake and engine, so the counts of loads and decodes start from zero.
class TestLocalEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void concurrentPreparesShareOneLoad_data()
    {
        QTest::addColumn<bool>("loadFails");
        QTest::newRow("load succeeds") << false;
        QTest::newRow("load fails") << true;
    }

    void concurrentPreparesShareOneLoad()
    {
        QFETCH(bool, loadFails);
        murmela::test::TempHome home;
        auto backend = std::make_shared<FakeSpeechBackend>();
        FakeSpeechBackend *fake = backend.get();
        // The 50 ms keep the load under way while the second prepare arrives; a load that ended at
        // once might leave nothing to share.
        fake->addLoad(loadFails ? FakeSpeechBackend::failure(QStringLiteral("model broken"), 50ms)
                                : FakeSpeechBackend::after(50ms));
        LocalEngine engine(backend, limits());

        // Both tasks are created before either is awaited, so the second request is made while the
        // first is still loading. Awaiting the first before creating the second would test two
        // prepares in a row. The lambda is kept in a variable because a coroutine lambda's
        // captures live in the lambda object, which must outlast the run.
        auto both = [&]() -> QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>> {
            auto first = prepareOutcome(engine);
            auto second = prepareOutcome(engine);
            auto a = co_await std::move(first);
            auto b = co_await std::move(second);
            co_return std::make_pair(a, b);
        };
        const auto [first, second] = runTask(both());
        QCOMPARE(fake->loadCount(), 1);
        // The caller that joined the load gets the same result as the one that began it, its
        // failure included.
        QCOMPARE(first, second);
        if (loadFails) {
            QCOMPARE(first, std::optional<QString>(QStringLiteral("model broken")));
            QCOMPARE(engine.state(), ModelState::failed(QStringLiteral("model broken")));
            QVERIFY(murmela::test::loggedText().contains(QStringLiteral("LocalSTT failed: model broken")));
            // A failed load is not kept: the next prepare loads afresh.
            QCOMPARE(runTask(prepareOutcome(engine)), std::nullopt);
            // Two prepares shared the failed load, and the third made the second one.
            QCOMPARE(fake->loadCount(), 2);
        } else {
            QCOMPARE(first, std::nullopt);
            const QString log = murmela::test::loggedText();
            QVERIFY(log.contains(QStringLiteral("LocalSTT using local model folder: /fake/models")));
            // The lines name the engine that loads, not the model identifier callers pass.
            QVERIFY2(log.contains(QStringLiteral("LocalSTT loading: Fake speech\n")), qPrintable(log));
            QVERIFY2(log.contains(QStringLiteral("LocalSTT ready: Fake speech; ")), qPrintable(log));
            QVERIFY2(!log.contains(LocalEngine::kModelIdentifier), qPrintable(log));
        }
        // Holds for both rows: in the failing one, the additional prepare has loaded the model by
        // now.
        QCOMPARE(engine.state(), ModelState::ready());
    }

    void aLoadPastItsLimitFailsWithTimeout()
    {
        murmela::test::TempHome home;
        auto fake = std::make_shared<FakeSpeechBackend>();
        // This hang gives way to cancellation, unlike the hang(false) decodes below.
        fake->addLoad(FakeSpeechBackend::hang(true));
        LocalEngine engine(fake, limits(100ms));

        const Outcome outcome = transcribe(engine);
        QCOMPARE(outcome.engineError, std::optional<Kind>(Kind::Timeout));
        // Compared with the text from the language store rather than a literal, so the check does
        // not depend on the app's language.
        QCOMPARE(outcome.errorMessage, AppLanguageStore::shared().t(u"notify.localTranscriptionTimeout.body"));
        QCOMPARE(engine.state().kind, ModelState::Kind::Failed);
        // The state keeps the same message the caller received.
        QCOMPARE(engine.state().failure, outcome.errorMessage);
        // With no model loaded, the transcription ends before any decode is begun.
        QCOMPARE(fake->decodeCount(), 0);
    }

    void aDecodePastItsLimitResetsAndTheNextOneReloadsAfterTheCooldown()
    {
        murmela::test::TempHome home;
        auto fake = std::make_shared<FakeSpeechBackend>();
        fake->addDecode(FakeSpeechBackend::hang(false)); // a recogniser that ignores cancellation
        fake->addDecode(FakeSpeechBackend::text(QStringLiteral("second try")));
        // The load keeps its long limit, so the timeout can come from the decode alone.
        LocalEngine engine(fake, limits(10s, 100ms));

        const Outcome timedOut = transcribe(engine);
        QCOMPARE(timedOut.engineError, std::optional<Kind>(Kind::Timeout));
        // After a decode timeout the model is dropped, whereas a load timeout leaves the state at
        // Failed.
        QCOMPARE(engine.state(), ModelState::notLoaded());
        QVERIFY(murmela::test::loggedText().contains(QStringLiteral("LocalSTT pipeline reset — transcribe timeout")));

        // Started after the reset, so a little of the 150 ms cool-down may have passed already.
        // The check below asks for 100 ms, which leaves 50 ms for that.
        QElapsedTimer sinceReset;
        sinceReset.start();
        const Outcome next = transcribe(engine);
        QVERIFY(next.value);
        QCOMPARE(next.value->text, QStringLiteral("second try"));
        // One load for the decode that timed out and one after the reset.
        QCOMPARE(fake->loadCount(), 2);
        QVERIFY(murmela::test::loggedText().contains(QStringLiteral("s after pipeline reset")));
        // The reload waited for the cool-down (a lower bound only, never a speed check).
        QVERIFY(sinceReset.elapsed() >= 100);
    }

    void aSupersededDecodeHangingPastItsLimitLeavesTheNewerOneAlone()
    {
        murmela::test::TempHome home;
        auto fake = std::make_shared<FakeSpeechBackend>();
        fake->addDecode(FakeSpeechBackend::hang(false, QStringLiteral("old words")));
        fake->addDecode(FakeSpeechBackend::hang(false, QStringLiteral("new words")));
        // The newer transcription reloads the model: its own limit ends well after the older's.
        fake->addLoad(FakeSpeechBackend::after(0ms));
        // Keeps the two limits apart. The older decode begins at about 0 ms and runs out at about
        // 1000 ms; the newer one cannot begin before its 700 ms load is over, so its limit ends at
        // 1700 ms or later. That leaves some 700 ms in which the older one is done and the newer
        // one is still decoding.
        fake->addLoad(FakeSpeechBackend::after(700ms));
        LocalEngine engine(fake, limits(10s, 1000ms));

        auto older = start(engine);
        // The older decode has to be running before the newer transcription starts, or the newer
        // one could take the step meant for the older.
        QTRY_COMPARE(fake->decodeCount(), 1);
        auto newer = start(engine);
        QTRY_COMPARE(fake->loadCount(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(older->done, 5000);
        // The older one ran out of time while superseded: it is cancelled and resets nothing.
        QCOMPARE(older->engineError, std::optional<Kind>(Kind::Cancelled));
        // Its own decode hangs until release(), so it must still be waiting here.
        QVERIFY(!newer->done);
        QCOMPARE(engine.state(), ModelState::ready());

        // Has to come before the newer decode's own 1000 ms limit ends, or that one would time out
        // as well.
        fake->release();
        QTRY_VERIFY_WITH_TIMEOUT(newer->done, 5000);
        QVERIFY2(newer->value, qPrintable(newer->errorMessage));
        QCOMPARE(newer->value->text, QStringLiteral("new words"));
        QCOMPARE(engine.state(), ModelState::ready());
        QVERIFY(!murmela::test::loggedText().contains(QStringLiteral("transcribe timeout")));
        // The one that resets is the newer transcription, before its decode, and not the older one
        // at its limit.
        QVERIFY(murmela::test::loggedText().contains(
            QStringLiteral("LocalSTT pipeline reset — superseded before transcribe")));
    }

    void aLateResultOfASupersededDecodeIsDropped()
    {
        murmela::test::TempHome home;
        auto fake = std::make_shared<FakeSpeechBackend>();
        fake->addDecode(FakeSpeechBackend::hang(false, QStringLiteral("old words")));
        fake->addDecode(FakeSpeechBackend::text(QStringLiteral("new words")));
        LocalEngine engine(fake, limits());

        auto older = start(engine);
        QTRY_COMPARE(fake->decodeCount(), 1);
        // Runs to its end while the older decode is still stuck, which shows that the newer one
        // does not wait for it.
        const Outcome newer = transcribe(engine);
        QVERIFY(newer.value);
        QCOMPARE(newer.value->text, QStringLiteral("new words"));
        QVERIFY(!older->done);

        fake->release();
        QTRY_VERIFY(older->done);
        // The older decode did return "old words", but its caller is told that it was cancelled.
        QCOMPARE(older->engineError, std::optional<Kind>(Kind::Cancelled));
        QCOMPARE(engine.state(), ModelState::ready());
        // The newer transcription's book-keeping survives the older one's late end.
        const Outcome after = transcribe(engine);
        QVERIFY(after.value);
        // The first transcription loaded, the second reloaded after superseding it, and the third
        // used that model again. A third load would mean that the older one's end had dropped the
        // newer one's model.
        QCOMPARE(fake->loadCount(), 2);
    }

    void decodesThatIgnoreCancellationNeverStarveTheNextOne()
    {
        murmela::test::TempHome home;
        auto fake = std::make_shared<FakeSpeechBackend>();
        // More stuck decodes than the machine has cores: each keeps its thread after it was given up.
        const int stuck = QThread::idealThreadCount() + 1;
        // On a machine with 8 cores this queues 9 stuck decodes, and the answering one after them
        // is the tenth. A thread pool sized to the cores would be full before that one got a
        // thread.
        for (int i = 0; i < stuck; ++i)
            fake->addDecode(FakeSpeechBackend::hang(false, QStringLiteral("old words")));
        fake->addDecode(FakeSpeechBackend::text(QStringLiteral("new words")));
        LocalEngine engine(fake, limits());

        std::vector<std::shared_ptr<Outcome>> superseded;
        for (int i = 0; i < stuck; ++i) {
            superseded.push_back(start(engine));
            // Each decode must have begun before the next start supersedes it; otherwise fewer
            // threads would be held than the test needs.
            QTRY_COMPARE(fake->decodeCount(), i + 1);
        }
        const Outcome newest = transcribe(engine);
        QVERIFY2(newest.value, qPrintable(newest.errorMessage));
        QCOMPARE(newest.value->text, QStringLiteral("new words"));
        // Frees the stuck threads, so that the superseded transcriptions can end before the engine
        // and the fake go out of scope.
        fake->release();
        for (const auto &outcome : superseded)
            QTRY_VERIFY(outcome->done);
    }

    void aLateEndOfASupersededDecodeLeavesTheNewerOneCancellable()
    {
        murmela::test::TempHome home;
        auto fake = std::make_shared<FakeSpeechBackend>();
        fake->addDecode(FakeSpeechBackend::hang(false, QStringLiteral("old words")));
        // This decode ends when it is told to stop, so its end shows that the reset below reached
        // it.
        fake->addDecode(FakeSpeechBackend::untilStopped());
        LocalEngine engine(fake, limits());

        auto older = start(engine);
        QTRY_COMPARE(fake->decodeCount(), 1);
        auto newer = start(engine);
        QTRY_COMPARE(fake->decodeCount(), 2);
        fake->release();
        QTRY_VERIFY(older->done);
        QCOMPARE(older->engineError, std::optional<Kind>(Kind::Cancelled));

        // The newer decode is still the engine's own: a reset reaches and stops it.
        runTask(engine.forceResetTranscribe(QStringLiteral("dictation watchdog")));
        QTRY_VERIFY(newer->done);
        QCOMPARE(newer->engineError, std::optional<Kind>(Kind::Cancelled));
        // Counts decodes that really returned, not just transcriptions whose callers were let go.
        QCOMPARE(fake->finishedDecodeCount(), 2);
    }

    void prepareForNewDictation_data()
    {
        QTest::addColumn<bool>("decodeInFlight");
        QTest::newRow("idle and ready") << false;
        QTest::newRow("decode in flight") << true;
    }

    void prepareForNewDictation()
    {
        QFETCH(bool, decodeInFlight);
        murmela::test::TempHome home;
        auto fake = std::make_shared<FakeSpeechBackend>();
        LocalEngine engine(fake, limits());
        // The first load, made up front: the counts below then differ only by what
        // prepareForNewDictation() does.
        runTask(engine.prepare(LocalEngine::kModelIdentifier));

        std::shared_ptr<Outcome> running;
        if (decodeInFlight) {
            fake->addDecode(FakeSpeechBackend::hang(false, QStringLiteral("late")));
            running = start(engine);
            QTRY_COMPARE(fake->decodeCount(), 1);
        }
        // With a decode in flight, the reset, the cool-down and the reload all take place within
        // this call, so the engine is ready when it returns. When idle, it leaves the loaded model
        // alone.
        runTask(engine.prepareForNewDictation());
        QCOMPARE(engine.state(), ModelState::ready());
        const QString log = murmela::test::loggedText();
        // One comparison serves both rows: the line must be there with a decode in flight and
        // absent without one.
        QCOMPARE(log.contains(QStringLiteral("LocalSTT pipeline reset — superseded by new dictation")), decodeInFlight);
        QCOMPARE(log.contains(QStringLiteral("s after pipeline reset")), decodeInFlight);
        QCOMPARE(fake->loadCount(), decodeInFlight ? 2 : 1);
        if (running) {
            // The decode that was given up ignores its cancellation, so its transcription ends
            // after this.
            fake->release();
            QTRY_VERIFY(running->done);
            QCOMPARE(running->engineError, std::optional<Kind>(Kind::Cancelled));
        }
    }

    void aStaleTranscriptionIsResetByTheStaleCheck()
    {
        murmela::test::TempHome home;
        auto fake = std::make_shared<FakeSpeechBackend>();
        fake->addDecode(FakeSpeechBackend::hang(false, QStringLiteral("late")));
        LocalEngine::Limits staleAtOnce = limits();
        // With a limit of zero, a decode that has just begun already counts as stale, so the test
        // need not wait; the log then gives its age as 0s.
        staleAtOnce.staleAfter = 0ms;
        LocalEngine engine(fake, staleAtOnce);

        auto running = start(engine);
        QTRY_COMPARE(fake->decodeCount(), 1);
        runTask(engine.recoverIfStale());
        // The stale check drops the model without loading it again, unlike
        // prepareForNewDictation().
        QCOMPARE(engine.state(), ModelState::notLoaded());
        QVERIFY(
            murmela::test::loggedText().contains(QStringLiteral("LocalSTT pipeline reset — stale transcribe (0s)")));
        fake->release();
        QTRY_VERIFY(running->done);
        QCOMPARE(running->engineError, std::optional<Kind>(Kind::Cancelled));
    }

    void aForcedResetDropsTheModel()
    {
        murmela::test::TempHome home;
        auto fake = std::make_shared<FakeSpeechBackend>();
        LocalEngine engine(fake, limits());
        runTask(engine.prepare(LocalEngine::kModelIdentifier));
        runTask(engine.forceResetTranscribe(QStringLiteral("dictation watchdog")));
        QCOMPARE(engine.state(), ModelState::notLoaded());
        QVERIFY(murmela::test::loggedText().contains(QStringLiteral("LocalSTT pipeline reset — dictation watchdog")));
        QVERIFY(transcribe(engine).value);
        // One load by prepare and one by the transcription after the reset.
        QCOMPARE(fake->loadCount(), 2);
    }

    // The user's cancel during the final decode, as against the watchdog's reset: the decode
    // stops, the model stays loaded and nothing cools down, so the next dictation decodes its
    // parts while it records and its release finds the engine ready.
    void aCancelStopsTheDecodeAndKeepsTheModel()
    {
        murmela::test::TempHome home;
        auto fake = std::make_shared<FakeSpeechBackend>();
        fake->addDecode(FakeSpeechBackend::untilStopped());
        // Counted beforehand and compared at the end, so that reset lines already in the log make
        // no difference.
        const qsizetype resets = murmela::test::loggedText().count(QStringLiteral("LocalSTT pipeline reset"));
        LocalEngine::Limits longPauses = limits();
        // With pauses of a minute, a cool-down or settling wait after the cancel would hold up the
        // next decode far too long to go unnoticed.
        longPauses.cooldown = 60s;
        longPauses.settleAfterCancel = 60s;
        LocalEngine engine(fake, longPauses);
        runTask(engine.prepare(LocalEngine::kModelIdentifier));

        auto cancelled = start(engine);
        QTRY_COMPARE(fake->decodeCount(), 1);
        runTask(engine.cancelTranscribe());
        QTRY_VERIFY(cancelled->done);
        QCOMPARE(cancelled->engineError, std::optional<Kind>(Kind::Cancelled));
        QCOMPARE(engine.state(), ModelState::ready());

        // The next dictation: a part decoded while recording, then the release's whole decode.
        auto part = std::make_shared<Outcome>();
        // A default stop_token can never ask for a stop, so this part runs to its end.
        runTask(capture(engine.transcribePart(kWav, std::nullopt, std::stop_token()), part));
        QVERIFY2(part->value, qPrintable(part->errorMessage));
        // Nothing is in flight any more, so this must neither reset nor reload.
        runTask(engine.prepareForNewDictation());
        const Outcome next = transcribe(engine);
        QVERIFY2(next.value, qPrintable(next.errorMessage));
        // What the fake says when no decode step is queued.
        QCOMPARE(next.value->text, QStringLiteral("fake words"));
        QCOMPARE(fake->loadCount(), 1);
        QCOMPARE(murmela::test::loggedText().count(QStringLiteral("LocalSTT pipeline reset")), resets);
    }

    void decodeOutcomes_data()
    {
        QTest::addColumn<FakeSpeechBackend::Step>("step");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<murmela::LocalPauseSegment>>("segments");
        QTest::addColumn<QString>("error");

        // Times go in as seconds and come out as whole milliseconds: 1.5 becomes 1500 and 3.3333
        // becomes 3333. The middle segment holds nothing but spaces and must be dropped, and the
        // other two lose the whitespace around their words.
        const QList<RecognizedSegment> segments {{1.5f, 2.25f, QStringLiteral(" hello there ")},
            {2.5f, 2.9f, QStringLiteral("   ")}, {3.0f, 3.3333f, QStringLiteral("friend\n")}};
        QTest::newRow("text and segments")
            << FakeSpeechBackend::text(QStringLiteral("  hello there friend \n"), segments)
            << QStringLiteral("hello there friend")
            << QList<murmela::LocalPauseSegment> {{1500, 2250, QStringLiteral("hello there")},
                   {3000, 3333, QStringLiteral("friend")}}
            << QString();
        // Text that is empty after trimming is reported as an error, not returned as an empty
        // transcription.
        QTest::newRow("only whitespace") << FakeSpeechBackend::text(QStringLiteral(" \n\t ")) << QString()
                                         << QList<murmela::LocalPauseSegment> {}
                                         << QStringLiteral("No speech detected (offline)");
        // An empty list of results ends in the same error as whitespace.
        QTest::newRow("no result") << FakeSpeechBackend::results({}) << QString()
                                   << QList<murmela::LocalPauseSegment> {}
                                   << QStringLiteral("No speech detected (offline)");
        QTest::newRow("recogniser error") << FakeSpeechBackend::failure(QStringLiteral("decoder broke")) << QString()
                                          << QList<murmela::LocalPauseSegment> {} << QStringLiteral("decoder broke");
    }

    void decodeOutcomes()
    {
        QFETCH(FakeSpeechBackend::Step, step);
        QFETCH(QString, text);
        QFETCH(QList<murmela::LocalPauseSegment>, segments);
        QFETCH(QString, error);
        murmela::test::TempHome home;
        auto fake = std::make_shared<FakeSpeechBackend>();
        fake->addDecode(step);
        LocalEngine engine(fake, limits());

        const Outcome outcome = transcribe(engine);
        // An empty error column marks the row that is expected to succeed.
        if (error.isEmpty()) {
            QVERIFY2(outcome.value, qPrintable(outcome.errorMessage));
            QCOMPARE(outcome.value->text, text);
            QCOMPARE(outcome.value->pauseSegments, segments);
        } else {
            QVERIFY(!outcome.value);
            QCOMPARE(outcome.errorMessage, error);
        }
        // None of these outcomes resets the engine.
        QCOMPARE(engine.state(), ModelState::ready());
        // A decode that fails or hears nothing keeps the model; of the cases here, it is timeouts,
        // stale checks, forced resets and superseding that drop it.
        QVERIFY(!murmela::test::loggedText().contains(QStringLiteral("pipeline reset")));
    }

    void languageReachesTheRecogniserOnlyWhenNotEnglish_data()
    {
        QTest::addColumn<std::optional<QString>>("language");
        QTest::addColumn<std::optional<QString>>("passed");
        QTest::addColumn<QString>("logged");
        // The closing bracket is part of the expected text, so that "lang=)" for an empty language
        // cannot match "lang=en)".
        QTest::newRow("none") << std::optional<QString>() << std::optional<QString>() << QStringLiteral("lang=auto)");
        // An empty language is withheld from the recogniser just as a missing one is, but the log
        // tells them apart: "lang=)" here and "lang=auto)" above.
        QTest::newRow("empty") << std::optional<QString>(QString()) << std::optional<QString>()
                               << QStringLiteral("lang=)");
        // English is not passed on, although the log still names it.
        QTest::newRow("en") << std::optional<QString>(QStringLiteral("en")) << std::optional<QString>()
                            << QStringLiteral("lang=en)");
        QTest::newRow("ru") << std::optional<QString>(QStringLiteral("ru"))
                            << std::optional<QString>(QStringLiteral("ru")) << QStringLiteral("lang=ru)");
    }

    void languageReachesTheRecogniserOnlyWhenNotEnglish()
    {
        QFETCH(std::optional<QString>, language);
        QFETCH(std::optional<QString>, passed);
        QFETCH(QString, logged);
        murmela::test::TempHome home;
        auto fake = std::make_shared<FakeSpeechBackend>();
        fake->addDecode(FakeSpeechBackend::text(QStringLiteral("words")));
        LocalEngine engine(fake, limits());

        QVERIFY(transcribe(engine, language).value);
        // Exactly one decode was made, so the first options are those of this transcription.
        QCOMPARE(fake->decodeOptions().size(), 1);
        QCOMPARE(fake->decodeOptions().first().language, passed);
        QVERIFY(murmela::test::loggedText().contains(
            QStringLiteral("LocalSTT transcribe start (dictation.wav, ") + logged));
        QVERIFY(murmela::test::loggedText().contains(
            QStringLiteral("LocalSTT transcribe done (dictation.wav, decode_ms=")));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestLocalEngine)
#include "tst_localengine.moc"
