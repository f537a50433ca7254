/*
 * Runs the cloud client's transform and clipboardTranslate calls against a fake HTTP service and
 * checks both directions. The request tests register a route, await the call, then read the
 * recorded request back to compare headers and the JSON body. The replies test feeds status and
 * body pairs through both calls and compares the text or error that comes out. The remaining tests
 * need no fake service: one passes a malformed address, the other checks that error texts follow
 * the interface language. Each test function or data row gets a new temporary home.
 */
#include <QtTest>

#include "dictation/cloud/CloudEngineClient.h"
#include "dictation/cloud/CloudError.h"
#include "dictation/cloud/CloudTestSupport.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::CloudEngineClient;
using murmela::CloudError;
using murmela::test::CloudService;
using murmela::test::failureOf;
using murmela::test::FakeResponse;
using murmela::test::runTask;

namespace {

// The request tests spell out "Bearer tok-9" as a literal, so changing this token means changing
// those header checks too.
const QString kTextToken = QStringLiteral("tok-9");

} // namespace

class TestCloudTextCalls : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<murmela::test::TempHome> m_home;

private Q_SLOTS:
    // Qt Test calls init and cleanup around every data row, not just around every function, so
    // rows cannot see each other's home.
    void init() { m_home = std::make_unique<murmela::test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void transformRequest_data()
    {
        QTest::addColumn<bool>("useLifeContext");
        QTest::addColumn<QString>("selected");
        QTest::newRow("spoken command") << false << "see you tmrw";
        QTest::newRow("workflow step with life context") << true << "see you tmrw";
        // A null QString becomes an empty JSON string in the expected object, so selected_text
        // must be present with the value "" and may not be left out.
        QTest::newRow("empty selection is still sent") << false << QString();
    }

    void transformRequest()
    {
        QFETCH(bool, useLifeContext);
        QFETCH(QString, selected);
        CloudService service;
        service.http.addRoute("POST", QStringLiteral("/v1/dictation/transform"),
            FakeResponse::json(
                200, QJsonObject {{QStringLiteral("transformed_text"), QStringLiteral("See you tomorrow.")}}));
        CloudEngineClient client;
        const QString text = runTask(client.transform(service.base(), kTextToken, selected,
            QStringLiteral("make it formal"), murmela::test::mailContext(), useLifeContext));
        QCOMPARE(text, QStringLiteral("See you tomorrow."));

        const auto requests = service.http.requests("POST", QStringLiteral("/v1/dictation/transform"));
        // QCOMPARE leaves the function on a mismatch, so this both rules out a repeated request
        // and guards the calls to first() below against an empty list.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("authorization"), QByteArray("Bearer tok-9"));
        QCOMPARE(requests.first().header("content-type"), QByteArray("application/json"));
        // The whole body is compared, so an additional or missing key fails the test just as a
        // wrong value does. Key order does not matter in a QJsonObject.
        QJsonObject expected {
            {QStringLiteral("selected_text"), selected},
            {QStringLiteral("command"), QStringLiteral("make it formal")},
            {QStringLiteral("context"),
                QJsonObject {{QStringLiteral("app"),
                                 QJsonObject {{QStringLiteral("name"), QStringLiteral("Mail")},
                                     {QStringLiteral("category"), QStringLiteral("email")}}},
                    {QStringLiteral("style"), QStringLiteral("formal")}}},
        };
        // Without life context the key has to be absent; a body carrying use_life_context set to
        // false would not match.
        if (useLifeContext)
            expected.insert(QStringLiteral("use_life_context"), true);
        QCOMPARE(requests.first().jsonBody(), expected);
    }

    void translateRequest()
    {
        CloudService service;
        service.http.addRoute("POST", QStringLiteral("/v1/clipboard/translate"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("translated"), QStringLiteral("Hallo")},
                    {QStringLiteral("detected_language"), QStringLiteral("en")}}));
        CloudEngineClient client;
        const auto translation = runTask(client.clipboardTranslate(
            service.base(), kTextToken, QStringLiteral("Hello"), QStringLiteral("de"), QStringLiteral("auto")));
        QCOMPARE(translation.translated, QStringLiteral("Hallo"));
        // The expected value is wrapped in an optional because detectedLanguage may be unset; a
        // reply with null for it is covered by the replies rows.
        QCOMPARE(translation.detectedLanguage, std::optional<QString>(QStringLiteral("en")));
        const auto requests = service.http.requests("POST", QStringLiteral("/v1/clipboard/translate"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("authorization"), QByteArray("Bearer tok-9"));
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE(requests.first().jsonBody(),
            (QJsonObject {{QStringLiteral("text"), QStringLiteral("Hello")},
                {QStringLiteral("target_language"), QStringLiteral("de")},
                {QStringLiteral("source_language"), QStringLiteral("auto")}}));
    }

    // Each row pairs a reply with its outcome. An empty domain with code 0 stands for success;
    // otherwise text and detected stay empty, because a failed call assigns nothing.
    void replies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text"); // the transformed text or the translation
        QTest::addColumn<QString>("detected");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString transform = QStringLiteral("/v1/dictation/transform");
        const QString translate = QStringLiteral("/v1/clipboard/translate");
        const QString cloud = QLatin1String(CloudError::kDomain);
        const int server = int(CloudError::Code::server);
        const int bad = int(CloudError::Code::badResponse);
        // An empty string is a valid result: only a missing or wrongly typed transformed_text
        // counts as a bad response.
        QTest::newRow("transform to empty text") << transform << 200 << QByteArray(R"({"transformed_text":""})")
                                                 << QString() << QString() << QString() << 0 << QString();
        QTest::newRow("transformed text a number")
            << transform << 200 << QByteArray(R"({"transformed_text":4})") << QString() << QString() << cloud << bad
            << "Invalid server response";
        QTest::newRow("transform reply an array") << transform << 200 << QByteArray("[]") << QString() << QString()
                                                  << cloud << bad << "Invalid server response";
        // A body that is no JSON at all surfaces under the parser's own error domain, unlike valid
        // JSON of the wrong shape, which gives badResponse. The message column of this row is not
        // compared.
        QTest::newRow("transform reply not JSON")
            << transform << 200 << QByteArray("done") << QString() << QString()
            << QString::fromLatin1(murmela::JsonParseError::kDomain) << 1 << QString();
        // The body becomes the message verbatim; the error value inside the JSON is not picked
        // out.
        QTest::newRow("transform failure keeps the whole body")
            << transform << 400 << QByteArray(R"({"error":"too long"})") << QString() << QString() << cloud << server
            << R"({"error":"too long"})";
        // Empty bytes are valid UTF-8, so the message is empty here and the fixed "Transform
        // failed" text is not used.
        QTest::newRow("transform failure with empty body")
            << transform << 500 << QByteArray() << QString() << QString() << cloud << server << QString();
        // The byte c3 opens a two-byte sequence and 28 cannot continue it, so the body has no text
        // form and the fixed message takes its place.
        QTest::newRow("transform failure not UTF-8") << transform << 500 << QByteArray("\xc3\x28", 2) << QString()
                                                     << QString() << cloud << server << "Transform failed";
        // A null detected_language is no error, whereas the next row shows that a missing
        // translated is.
        QTest::newRow("translation without detected language")
            << translate << 200 << QByteArray(R"({"translated":"Hola","detected_language":null})") << "Hola"
            << QString() << QString() << 0 << QString();
        QTest::newRow("translation missing") << translate << 200 << QByteArray(R"({"detected_language":"en"})")
                                             << QString() << QString() << cloud << bad << "Invalid server response";
        QTest::newRow("translate failure")
            << translate << 429 << QByteArray("slow down") << QString() << QString() << cloud << server << "slow down";
        // The byte ff never occurs in UTF-8. The fallback wording differs from that of transform,
        // so each call needs its own row.
        QTest::newRow("translate failure not UTF-8") << translate << 500 << QByteArray("\xff", 1) << QString()
                                                     << QString() << cloud << server << "Translate failed";
    }

    void replies()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(QString, detected);
        QFETCH(QString, domain);
        QFETCH(int, code);
        QFETCH(QString, message);
        CloudService service;
        // The body is served as raw bytes and always labelled application/json, so the outcome
        // turns on the status and the bytes, not on the content type.
        service.http.addRoute("POST", path, FakeResponse::raw(status, body, "application/json"));
        CloudEngineClient client;
        QString got;
        std::optional<QString> gotDetected;
        // The captures of a coroutine lambda live in the closure, not in the coroutine frame.
        // Keeping the lambda in a named local lets them outlast every suspension until failureOf
        // is done.
        const auto call = [&]() -> QCoro::Task<void> {
            // The path column also selects the call: "/v1/dictation/transform" ends in
            // "transform", while "/v1/clipboard/translate" does not.
            if (path.endsWith(QLatin1String("transform"))) {
                got = co_await client.transform(
                    service.base(), kTextToken, QStringLiteral("a"), QStringLiteral("b"), {}, false);
            } else {
                const auto translation = co_await client.clipboardTranslate(
                    service.base(), kTextToken, QStringLiteral("a"), QStringLiteral("es"), QStringLiteral("auto"));
                got = translation.translated;
                gotDetected = translation.detectedLanguage;
            }
        };
        const murmela::test::Failure failure = failureOf(call());
        QCOMPARE(failure.domain, domain);
        QCOMPARE(failure.code, code);
        // The wording of a parse error is left open, so only its domain and code are fixed by the
        // test.
        if (domain != QLatin1String(murmela::JsonParseError::kDomain))
            QCOMPARE(failure.message, message);
        // Qt treats a null and an empty QString as equal, so QString() in a row matches both an
        // untouched result and an empty reply text.
        QCOMPARE(got, text);
        // Transform rows never set gotDetected, and value_or turns that into the empty string
        // their rows expect.
        QCOMPARE(gotDetected.value_or(QString()), detected);
    }

    // No service or route is set up here: both calls must report invalidURL from the address
    // alone, even though their other text arguments are empty.
    void invalidAddress()
    {
        CloudEngineClient client;
        const auto transform = failureOf(client.transform(QStringLiteral("::"), kTextToken, {}, {}, {}, false));
        const auto translate = failureOf(client.clipboardTranslate(QStringLiteral("::"), kTextToken, {}, {}, {}));
        QCOMPARE(murmela::test::cloudCode(transform), int(CloudError::Code::invalidURL));
        QCOMPARE(murmela::test::cloudCode(translate), int(CloudError::Code::invalidURL));
    }

    void timeoutTextFollowsTheLanguageWhenAsked()
    {
        murmela::AppLanguageStore store(murmela::AppLanguageStore::kBundledTables, QStringList {QStringLiteral("en")});
        murmela::AppLanguageStore::setShared(&store);
        // One error object is kept across the language change below. Its description must
        // therefore be looked up on each call; a text stored at construction would stay English
        // and fail the test.
        const CloudError timeout = CloudError::timeout();
        const QString english = timeout.description();
        QVERIFY(!english.isEmpty());
        // Getting the key itself back would mean that no translation was found for it.
        QVERIFY(english != QStringLiteral("notify.transcriptionTimeout.body"));
        store.setLanguage(murmela::AppLanguage::Ru, false);
        QVERIFY(timeout.description() != english);
        QCOMPARE(timeout.description(), store.t(u"notify.transcriptionTimeout.body"));
        // The shared pointer refers to a local store, so it is cleared before that store is
        // destroyed. The last check then runs without a shared store and still expects the fixed
        // English text.
        murmela::AppLanguageStore::setShared(nullptr);
        QCOMPARE(CloudError::badResponse().description(), QStringLiteral("Invalid server response"));
    }
};

// The test class is declared in a .cpp file with Q_OBJECT, so its meta-object code has to be
// pulled in by the .moc include after the class.
MURMELA_TEST_GUILESS_MAIN(TestCloudTextCalls)
#include "tst_cloudtextcalls.moc"
