/*
 * Checks the rules around sending a file: which failures may be repeated, which files are turned
 * away beforehand, how long retries wait, which media type a name yields and what text sums up a
 * batch. Table-driven checks come in pairs: Qt Test runs the _data slot first, then the slot of
 * the same name once for each row. The retry check hands in its own sleep and online state, so it
 * needs neither network nor real delay.
 */
#include <QtTest>

#include <QFile>

#include "account/UrlError.h"
#include "base/Error.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/upload/MindSourceUpload.h"
#include "mind/upload/MindUploadReliability.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;
namespace R = MindUploadReliability;

namespace {

// The retry check compares this message with its outcome column, so status 503 has to come out as
// exactly "HTTP 503". The domain is the same one the "mind" rows of retriableErrors() use.
Error mindError(int status)
{
    return Error(u"MindClient"_s, status, u"HTTP "_s + QString::number(status));
}

// Expected texts go through the same language store as the program's own, so a reworded
// translation or another selected language does not break the comparisons; only the key and the
// arguments are pinned.
QString uiText(QStringView key, const QStringList &arguments)
{
    return AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(key), arguments);
}

} // namespace

class TestMindReliability : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failure after which the service may hold the request is sent again by itself only when
    // the service removes duplicates by a key the request carries; one that never reached it is.
    void retriableErrors_data()
    {
        // The kind picks which error type retriableErrors() builds. The code is a UrlError code
        // for "url", a plain number for "mind" and "other", and is ignored for the remaining
        // kinds.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withoutKey");
        QTest::addColumn<bool>("withKey");
        QTest::newRow("timed out") << u"url"_s << int(UrlError::Code::timedOut) << u"x"_s << false << true;
        QTest::newRow("connection lost after the request")
            << u"url"_s << int(UrlError::Code::networkConnectionLost) << u"x"_s << false << true;
        QTest::newRow("connection refused")
            << u"url"_s << int(UrlError::Code::cannotConnectToHost) << u"x"_s << true << true;
        QTest::newRow("no host") << u"url"_s << int(UrlError::Code::cannotFindHost) << u"x"_s << true << true;
        QTest::newRow("no network") << u"url"_s << int(UrlError::Code::notConnectedToInternet) << u"x"_s << true
                                    << true;
        QTest::newRow("cancelled request") << u"url"_s << int(UrlError::Code::cancelled) << u"x"_s << false << false;
        QTest::newRow("bad address, judged by text")
            << u"url"_s << int(UrlError::Code::badURL) << u"bad"_s << false << false;
        // These three statuses may be repeated even without a key; 500 and 502 below need one, and
        // 400 is final with or without it.
        QTest::newRow("408") << u"mind"_s << 408 << u"x"_s << true << true;
        QTest::newRow("429") << u"mind"_s << 429 << u"x"_s << true << true;
        QTest::newRow("503") << u"mind"_s << 503 << u"x"_s << true << true;
        QTest::newRow("500") << u"mind"_s << 500 << u"x"_s << false << true;
        QTest::newRow("502") << u"mind"_s << 502 << u"x"_s << false << true;
        QTest::newRow("400") << u"mind"_s << 400 << u"x"_s << false << false;
        // The status outranks the text here: a 409 stays final although it says "timed out". The
        // 302 below gets no verdict from its number, so its text decides, matched regardless of
        // case, and it then needs a key like any timeout.
        QTest::newRow("409") << u"mind"_s << 409 << u"timed out"_s << false << false;
        QTest::newRow("302 says timed out") << u"mind"_s << 302 << u"Request Timed Out"_s << false << true;
        QTest::newRow("other, temporarily") << u"other"_s << 1 << u"Temporarily unavailable"_s << false << true;
        // The text holds both a final phrase and a retriable one; the final one wins, even with a
        // key.
        QTest::newRow("other, too large and timeout") << u"other"_s << 1 << u"too large; timeout"_s << false << false;
        QTest::newRow("other, plain") << u"other"_s << 1 << u"no such notebook"_s << false << false;
        QTest::newRow("offline") << u"offline"_s << 0 << QString() << false << false;
        QTest::newRow("cancelled by user") << u"cancelled"_s << 0 << QString() << false << false;
        // For this type the text must not count: the same "timed out" wording makes the 302 row
        // retriable once a key is present.
        QTest::newRow("refused file") << u"preflight"_s << 0 << u"timed out"_s << false << false;
    }

    void retriableErrors()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(bool, withoutKey);
        QFETCH(bool, withKey);
        // Passes each error as its concrete type, because the type itself is part of what
        // isRetriable judges. A kind that matches no branch falls through to PreflightError, so a
        // misspelled kind in a new row would silently test the wrong thing.
        const auto judged = [&](bool deduplicated) {
            if (kind == u"url"_s)
                return R::isRetriable(UrlError(UrlError::Code(code), text), deduplicated);
            if (kind == u"mind"_s)
                return R::isRetriable(Error(u"MindClient"_s, code, text), deduplicated);
            if (kind == u"other"_s)
                return R::isRetriable(Error(u"Other"_s, code, text), deduplicated);
            if (kind == u"offline"_s)
                return R::isRetriable(R::OfflineError(), deduplicated);
            if (kind == u"cancelled"_s)
                return R::isRetriable(R::Cancelled(), deduplicated);
            return R::isRetriable(R::PreflightError(text), deduplicated);
        };
        QCOMPARE(judged(false), withoutKey);
        QCOMPARE(judged(true), withKey);
        // An upload carries no key: what isRetriable says by default.
        if (kind == u"url"_s)
            QCOMPARE(R::isRetriable(UrlError(UrlError::Code(code), text)), withoutKey);
    }

    void preflight_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size"); // -1: a folder, -2: nothing there
        QTest::addColumn<QString>("message"); // empty: passes
        const qint64 limit = R::kMaxUploadBytes;
        // The limit is inclusive: a file of exactly kMaxUploadBytes passes and one byte more is
        // refused. The 200 in the expected message is written out, not derived from the constant,
        // so the two have to be kept in step.
        QTest::newRow("exactly the limit") << u"big.bin"_s << limit << QString();
        QTest::newRow("one byte over") << u"big.bin"_s << limit + 1
                                       << uiText(u"mind.uploadQueue.fileTooLarge", {u"big.bin"_s, u"200"_s});
        QTest::newRow("empty") << u"empty.txt"_s << qint64(0)
                               << uiText(u"mind.uploadQueue.fileEmpty", {u"empty.txt"_s});
        // A folder exists on disk but is reported with the same message as a path that leads
        // nowhere.
        QTest::newRow("folder") << u"folder"_s << qint64(-1) << uiText(u"mind.uploadQueue.fileMissing", {u"folder"_s});
        QTest::newRow("missing") << u"gone.pdf"_s << qint64(-2)
                                 << uiText(u"mind.uploadQueue.fileMissing", {u"gone.pdf"_s});
    }

    void preflight()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, message);
        TempHome home;
        const QString path = home.filePath(name);
        // For -2 neither branch runs and the path stays absent. The QFile lives only inside its
        // branch, so it is closed before preflight looks at the size.
        if (size == -1) {
            QVERIFY(QDir().mkpath(path));
        } else if (size >= 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size)); // sparse: no disk used
        }
        // Stays empty when nothing is thrown, which is what the passing row expects. Only
        // PreflightError is caught, so another exception type cannot pass for a refusal.
        QString thrown;
        try {
            R::preflight(path, R::kMaxUploadBytes);
        } catch (const R::PreflightError &e) {
            thrown = e.message();
        }
        QCOMPARE(thrown, message);
    }

    void retry_data()
    {
        QTest::addColumn<int>("maxAttempts");
        QTest::addColumn<QList<int>>("statuses"); // answer of each attempt; 0 succeeds
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("cancelDuringFirst");
        QTest::addColumn<QList<int>>("attempts");
        QTest::addColumn<int>("waits");
        QTest::addColumn<QString>("outcome"); // "ok", "HTTP <n>", "offline", "cancelled"
        // A maximum below one is treated as one: the operation still runs a single time, and its
        // 503 is passed on without a wait, since no attempt is left.
        QTest::newRow("no attempts still runs once")
            << 0 << QList<int> {503} << true << false << QList<int> {1} << 0 << u"HTTP 503"_s;
        QTest::newRow("negative attempts") << -1 << QList<int> {0} << true << false << QList<int> {1} << 0 << u"ok"_s;
        QTest::newRow("400 at once") << 3 << QList<int> {400} << true << false << QList<int> {1} << 0 << u"HTTP 400"_s;
        // Three attempts have two waits between them; after the last failure the error is thrown
        // at once.
        QTest::newRow("503 three times") << 3 << QList<int> {503, 503, 503} << true << false << QList<int> {1, 2, 3}
                                         << 2 << u"HTTP 503"_s;
        QTest::newRow("503, 503, ok") << 3 << QList<int> {503, 503, 0} << true << false << QList<int> {1, 2, 3} << 2
                                      << u"ok"_s;
        // The online state is asked before the first attempt, so the list of attempts stays empty
        // even though the operation would have succeeded.
        QTest::newRow("offline first") << 3 << QList<int> {0} << false << false << QList<int> {} << 0 << u"offline"_s;
        // A 503 alone would be retried, and the second answer would succeed. The cancel set during
        // the first attempt takes precedence: no wait, no second attempt, and the outcome is
        // "cancelled" rather than "HTTP 503".
        QTest::newRow("cancelled while failing")
            << 3 << QList<int> {503, 0} << true << true << QList<int> {1} << 0 << u"cancelled"_s;
    }

    void retry()
    {
        QFETCH(int, maxAttempts);
        QFETCH(QList<int>, statuses);
        QFETCH(bool, online);
        QFETCH(bool, cancelDuringFirst);
        QFETCH(QList<int>, attempts);
        QFETCH(int, waits);
        QFETCH(QString, outcome);
        MindUploadCancelFlag flag;
        QList<int> seen;
        QList<std::chrono::nanoseconds> slept;
        R::RetryEnvironment environment;
        // Records the wait instead of waiting, so the three-attempt rows finish at once and the
        // delays can be checked afterwards.
        environment.sleep = [&](std::chrono::nanoseconds wait) -> QCoro::Task<void> {
            slept.append(wait);
            co_return;
        };
        environment.isOnline = [online] { return online; };
        int run = 0;
        auto operation = [&]() -> QCoro::Task<int> {
            // Each run takes the next status; past the end of the list value() returns 0, which
            // means success. An unexpected extra attempt therefore shows up as a different outcome
            // or attempt list, not as an out-of-range access.
            const int status = statuses.value(run++, 0);
            if (cancelDuringFirst)
                flag.cancel();
            if (status)
                throw mindError(status);
            co_return 7;
        };
        QString ended;
        try {
            // The lambdas capture locals by reference and two of them are temporaries. That holds
            // because runTask returns the finished value, so the coroutine has ended before this
            // full expression does.
            const int value = runTask(R::withRetry(
                maxAttempts, [&] { return flag.isCancelled(); },
                [&](int n) -> QCoro::Task<void> {
                    seen.append(n);
                    co_return;
                },
                operation, environment));
            // The 7 proves that the operation's own result comes through. In the catches below the
            // specific types stand before Error, so their outcome is right whether or not they are
            // also Errors.
            ended = value == 7 ? u"ok"_s : u"wrong value"_s;
        } catch (const R::OfflineError &) {
            ended = u"offline"_s;
        } catch (const R::Cancelled &) {
            ended = u"cancelled"_s;
        } catch (const Error &e) {
            ended = e.message();
        }
        QCOMPARE(ended, outcome);
        QCOMPARE(seen, attempts);
        QCOMPARE(slept.size(), waits);
        using namespace std::chrono_literals;
        // The wait doubles each time and gains up to 200 ms of jitter: i = 0 allows 600 to 800 ms,
        // i = 1 allows 1200 to 1400 ms.
        for (int i = 0; i < slept.size(); ++i) {
            const auto low = 600ms * (1 << i);
            QVERIFY2(slept[i] >= low && slept[i] <= low + 200ms, qPrintable(QString::number(slept[i].count())));
        }
    }

    void backoffIsCappedAndJitterStaysInItsRange()
    {
        using namespace std::chrono_literals;
        // The first argument is the attempt, counted from 1, the second the jitter in nanoseconds.
        // Attempt 2 gives 600 * 2 + 200 = 1400 ms. Attempt 5 would give 600 * 16 + 200 = 9800 ms
        // and is cut to 8000, so the cap covers the jitter too.
        QCOMPARE(R::backoff(1, 0), 600ms);
        QCOMPARE(R::backoff(2, 200'000'000), 1400ms);
        QCOMPARE(R::backoff(5, 200'000'000), 8000ms);
        // The value is random, so the range can only be sampled; both ends are allowed.
        for (int i = 0; i < 1000; ++i) {
            const double jitter = R::randomJitterNanoseconds();
            QVERIFY(jitter >= 0 && jitter <= 200'000'000);
        }
    }

    void mediaTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("uploadType");
        QTest::addColumn<QString>("mime"); // empty: whatever the system's type database says, not the fallback
        QTest::newRow("upper-case mp3") << u"Lecture.MP3"_s << u"audio"_s << u"audio/mpeg"_s;
        QTest::newRow("mpga") << u"talk.mpga"_s << u"audio"_s << QString();
        QTest::newRow("amr") << u"memo.amr"_s << u"audio"_s << QString();
        QTest::newRow("mp4 video is a file") << u"clip.mp4"_s << u"file"_s << u"video/mp4"_s;
        QTest::newRow("no extension") << u"README"_s << u"file"_s << u"application/octet-stream"_s;
        QTest::newRow("unknown extension") << u"archive.xyzq"_s << u"file"_s << u"application/octet-stream"_s;
        QTest::newRow("pdf") << u"paper.pdf"_s << u"file"_s << u"application/pdf"_s;
    }

    void mediaTypes()
    {
        QFETCH(QString, name);
        QFETCH(QString, uploadType);
        QFETCH(QString, mime);
        QCOMPARE(MindSourceUpload::uploadType(name), uploadType);
        const QString found = MindSourceUpload::mimeType(name);
        // Type databases differ in what they call these audio formats, so such rows only demand
        // that some specific type was found.
        if (mime.isEmpty())
            QVERIFY(found != u"application/octet-stream"_s);
        else
            QCOMPARE(found, mime);
    }

    void batchSummary()
    {
        // Nothing failed or cancelled gives no summary at all. With 3, 0, 2 the cancelled text
        // gets the third count, then the first; with 3, 1, 2 the second count is not zero, so the
        // partial text wins and the 2 goes unmentioned.
        QCOMPARE(R::batchSummary(5, 0, 0), std::nullopt);
        QCOMPARE(R::batchSummary(3, 0, 2), uiText(u"mind.uploadQueue.summaryCancelled", {u"2"_s, u"3"_s}));
        QCOMPARE(R::batchSummary(3, 1, 2), uiText(u"mind.uploadQueue.summaryPartial", {u"3"_s, u"1"_s}));
    }
};

// The moc file has to be included below because the Q_OBJECT class is defined in this source file,
// not in a header; without it the class has no meta-object code and linking fails.
MURMELA_TEST_GUILESS_MAIN(TestMindReliability)
#include "tst_mindreliability.moc"
