/*
 * Checks the mapping from a failed request to the sentence shown to the user. A row names a
 * failure and the text key it should map to; textFor builds the matching exception from that name
 * and passes it to requestFailureText. The expected sentence is looked up through AppLanguageStore
 * by key, so rewording a text does not break the test, but moving a failure to another key does.
 * The language is set once for all rows, before the first one runs.
 */
#include <stdexcept>

#include <QtTest>

#include "account/ClientFetchRetry.h"
#include "account/UrlError.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/TestMain.h"

using murmela::AppLanguage;
using murmela::AppLanguageStore;
using murmela::Error;
using murmela::HttpStatusError;
using murmela::UrlError;
using namespace Qt::StringLiterals;

namespace {

// Every failure carries words of the service's, which the sentence never shows.
const QString kBody = u"secret words"_s;

// A failure by name: a transport code's name, "json", an HTTP status or "other".
QString textFor(const QString &kind)
{
    using C = UrlError::Code;
    // The transport names are tried first, then "json", then a number; whatever is left becomes an
    // exception of a foreign type. A row with a new transport name needs an entry here, or it
    // would fall through to the last case and be tested as "other".
    const QHash<QString, C> codes {{u"timedOut"_s, C::timedOut}, {u"cannotConnectToHost"_s, C::cannotConnectToHost},
        {u"notConnectedToInternet"_s, C::notConnectedToInternet}, {u"cannotFindHost"_s, C::cannotFindHost},
        {u"secureConnectionFailed"_s, C::secureConnectionFailed}, {u"badServerResponse"_s, C::badServerResponse},
        {u"cannotDecodeContentData"_s, C::cannotDecodeContentData},
        {u"dataLengthExceedsMaximum"_s, C::dataLengthExceedsMaximum},
        {u"cannotParseResponse"_s, C::cannotParseResponse}, {u"badURL"_s, C::badURL}, {u"cancelled"_s, C::cancelled},
        {u"networkConnectionLost"_s, C::networkConnectionLost}};
    if (const auto code = codes.constFind(kind); code != codes.cend())
        return murmela::requestFailureText(UrlError(*code, kBody));
    if (kind == u"json")
        return murmela::requestFailureText(Error(u"json"_s, 0, kBody));
    // The comma runs toInt for its flag and then tests the flag: "504" parses and becomes an
    // HttpStatusError with status 504, while "other" does not parse and goes on to the last
    // return.
    if (bool isStatus = false; kind.toInt(&isStatus), isStatus)
        return murmela::requestFailureText(HttpStatusError(u"SelfClient"_s, kind.toInt(), kBody));
    // A plain standard exception has no code or status to go by, and its what() text must not
    // reach the sentence either.
    return murmela::requestFailureText(std::runtime_error(kBody.toStdString()));
}

} // namespace

class TestRequestFailureText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void aFailureReadsAsAPlainSentence_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        // Sent, and no answer: the service may have it.
        QTest::newRow("time-out") << u"timedOut"_s << u"compose.error.timedOut"_s;
        // A lost connection has its own sentence, apart from a time-out, although both leave open
        // whether the request took effect.
        QTest::newRow("dropped after the request") << u"networkConnectionLost"_s << u"request.error.noAnswer"_s;
        // A status that reads like a transport failure: 504 shares the time-out sentence and does
        // not join 500 and 502 as a fault of the service.
        QTest::newRow("gateway time-out") << u"504"_s << u"compose.error.timedOut"_s;
        // Not reached: nothing went.
        QTest::newRow("refused connection") << u"cannotConnectToHost"_s << u"compose.error.offline"_s;
        QTest::newRow("no network") << u"notConnectedToInternet"_s << u"compose.error.offline"_s;
        QTest::newRow("no host") << u"cannotFindHost"_s << u"compose.error.offline"_s;
        QTest::newRow("tls") << u"secureConnectionFailed"_s << u"compose.error.offline"_s;
        // Answered, and the answer could not be read.
        QTest::newRow("bad answer") << u"badServerResponse"_s << u"compose.error.unreadable"_s;
        QTest::newRow("undecodable content") << u"cannotDecodeContentData"_s << u"compose.error.unreadable"_s;
        QTest::newRow("over the size cap") << u"dataLengthExceedsMaximum"_s << u"compose.error.unreadable"_s;
        QTest::newRow("stream without its answer") << u"cannotParseResponse"_s << u"compose.error.unreadable"_s;
        QTest::newRow("undecodable body") << u"json"_s << u"compose.error.unreadable"_s;
        // Nothing sent, or not a failure of the request.
        QTest::newRow("bad address") << u"badURL"_s << u"compose.error.failed"_s;
        QTest::newRow("cancelled") << u"cancelled"_s << u"compose.error.failed"_s;
        // Refused, with what to do.
        QTest::newRow("sign-in refused") << u"401"_s << u"request.error.signIn"_s;
        QTest::newRow("no access") << u"403"_s << u"request.error.forbidden"_s;
        QTest::newRow("not there") << u"404"_s << u"request.error.missing"_s;
        QTest::newRow("gone") << u"410"_s << u"request.error.missing"_s;
        QTest::newRow("busy") << u"429"_s << u"request.error.busy"_s;
        // Grouping follows what the user can do and not the status class: 503 is a 5xx and 408 a
        // 4xx, yet both read as busy like 429, while a plain 400 is refused.
        QTest::newRow("unavailable") << u"503"_s << u"request.error.busy"_s;
        QTest::newRow("not taken in time") << u"408"_s << u"request.error.busy"_s;
        QTest::newRow("bad request") << u"400"_s << u"request.error.refused"_s;
        QTest::newRow("failed on its side") << u"500"_s << u"request.error.serviceFault"_s;
        QTest::newRow("bad gateway") << u"502"_s << u"request.error.serviceFault"_s;
        QTest::newRow("not one of ours") << u"other"_s << u"compose.error.failed"_s;
    }

    void aFailureReadsAsAPlainSentence()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        // The kind is also the value for a placeholder. For a status row it is the number as text,
        // so a sentence that quotes the status gets "500" for the row 500.
        const QString english = AppLanguageStore::fillPlaceholders(AppLanguageStore::shared().t(key), {kind});
        // Guards the comparison that follows: if a key had no text and came back as itself on both
        // sides, the two would match and the gap would go unseen.
        QVERIFY(english != key);
        QCOMPARE(textFor(kind), english);
        QVERIFY(!textFor(kind).contains(kBody));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestRequestFailureText)
#include "tst_requestfailuretext.moc"
