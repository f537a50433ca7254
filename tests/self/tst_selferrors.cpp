/*
 * Checks how a failed Self request is sorted into a kind, merged with the block already on screen,
 * worded for the user and reported to the telemetry route. Data rows describe a failure as a short
 * string, and a helper turns that string into a really thrown exception, so the code under test
 * sees the same types as in use. Classifying, merging and message tests are plain calls without
 * shared state. The banner test installs a language store for its duration. The report test needs
 * a fresh home, an emptied record of sent fingerprints and a local service that records each post.
 */
#include <QtTest>

#include "account/ClientFetchRetry.h"
#include "account/TelemetryClient.h"
#include "account/UrlError.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "self/errors/SelfApiErrors.h"
#include "self/errors/SelfTelemetry.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;

// Makes both types known to the meta-type system that carries values from a _data function to
// QFETCH. The macro has to stand outside any namespace, hence the full names here.
Q_DECLARE_METATYPE(murmela::SelfErrorKind)
Q_DECLARE_METATYPE(std::optional<murmela::SelfErrorKind>)

namespace {

using Kind = SelfErrorKind;

const QString kReports = QStringLiteral("/v1/telemetry/errors");

// A failure by name: "http <status> <body>", "transport", "event <text>".
std::exception_ptr failure(const QString &named)
{
    // The first word picks the exception type and the rest is its payload. "http 500 Internal
    // error" gives status 500 and the body "Internal error": section(' ', 2) runs to the end of
    // the string, so a body keeps its own spaces.
    const QString kind = named.section(u' ', 0, 0);
    try {
        if (kind == QLatin1String("http")) {
            const int status = named.section(u' ', 1, 1).toInt();
            const QString body = named.section(u' ', 2);
            // A row without a body gets the text "HTTP 503" built from its status, and the
            // classifier then reads that text. With "http 503 Try later" the number is no longer
            // in the message, which is why that row ends up generic.
            throw HttpStatusError(
                QStringLiteral("SelfClient"), status, body.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : body);
        }
        if (kind == QLatin1String("transport"))
            throw UrlError(UrlError::Code::notConnectedToInternet, QStringLiteral("Network unreachable"));
        // Any other first word gives a plain Error with code -1 and the remaining words as its
        // text, so "event quota" carries "quota".
        throw Error(QStringLiteral("SelfClient"), -1, named.section(u' ', 1));
    } catch (...) {
        // The exception is thrown and caught at once because current_exception() has something to
        // return only while a handler is active. The pointer keeps the thrown type, not a slice of
        // it.
        return std::current_exception();
    }
}

// Rethrowing hands the callback a std::exception reference whose dynamic type is still
// HttpStatusError, UrlError or Error. The reference is good only during the call. A failing
// QCOMPARE inside the callback leaves the callback alone, not the test that called it.
template <typename F> void withFailure(const QString &named, F &&use)
{
    try {
        std::rethrow_exception(failure(named));
    } catch (const std::exception &error) {
        use(error);
    }
}

} // namespace

class TestSelfErrors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classification_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("self disabled, mixed case")
            << QStringLiteral("{\"error\":\"Self Disabled for team\"}") << Kind::disabled;
        QTest::newRow("compose disabled") << QStringLiteral("COMPOSE DISABLED") << Kind::disabled;
        QTest::newRow("training opt…") << QStringLiteral("training opted") << Kind::trainingOptOut;
        QTest::newRow("opt-out") << QStringLiteral("user opt-out") << Kind::trainingOptOut;
        // Names both a 503 and an opt-out: the opt-out has to win, so its words are looked at
        // before the status number in the text.
        QTest::newRow("503 with opt out") << QStringLiteral("503: opt out of training") << Kind::trainingOptOut;
        // Only the opt-out wording itself is recognised; a refusal put in other words falls
        // through to generic.
        QTest::newRow("opted out in other words") << QStringLiteral("declined model improvement") << Kind::generic;
        QTest::newRow("the status alone") << QStringLiteral("status 401") << Kind::unauthorized;
        QTest::newRow("unauthorized") << QStringLiteral("Unauthorized") << Kind::unauthorized;
        QTest::newRow("HTTP 503") << QStringLiteral("HTTP 503") << Kind::unavailable;
        QTest::newRow("brief unavailable") << QStringLiteral("Brief unavailable today") << Kind::unavailable;
        QTest::newRow("other") << QStringLiteral("Internal error") << Kind::generic;
        QTest::newRow("empty") << QString() << Kind::generic;
    }

    void classification()
    {
        QFETCH(QString, message);
        QFETCH(Kind, kind);
        // The status is 400 for all rows while messages speak of 401 or 503. Each expected kind
        // therefore has to come from the message text, and the numeric status must not sway it.
        QCOMPARE(SelfApiErrors::classify(HttpStatusError(QStringLiteral("SelfClient"), 400, message)), kind);
    }

    void merging_data()
    {
        QTest::addColumn<std::optional<Kind>>("block");
        QTest::addColumn<Kind>("incoming");
        QTest::addColumn<std::optional<Kind>>("shown");
        const std::optional<Kind> none;
        // A generic failure raises no block by itself, so an empty state stays empty.
        QTest::newRow("none, generic") << none << Kind::generic << none;
        QTest::newRow("none, unauthorized") << none << Kind::unauthorized << std::optional(Kind::unauthorized);
        // A generic failure does not clear or replace a block that is already there; the more
        // specific reason stays.
        QTest::newRow("unavailable, generic")
            << std::optional(Kind::unavailable) << Kind::generic << std::optional(Kind::unavailable);
        QTest::newRow("unavailable, unauthorized")
            << std::optional(Kind::unavailable) << Kind::unauthorized << std::optional(Kind::unauthorized);
        QTest::newRow("generic, unavailable")
            << std::optional(Kind::generic) << Kind::unavailable << std::optional(Kind::unavailable);
        // Being disabled outranks a missing sign-in, so the incoming unauthorized is dropped. An
        // unavailable block in the row above gives way to the same failure.
        QTest::newRow("disabled, unauthorized")
            << std::optional(Kind::disabled) << Kind::unauthorized << std::optional(Kind::disabled);
        // The opt-out is the one incoming kind in these rows that replaces disabled.
        QTest::newRow("disabled, opt-out")
            << std::optional(Kind::disabled) << Kind::trainingOptOut << std::optional(Kind::trainingOptOut);
        QTest::newRow("none, disabled") << none << Kind::disabled << std::optional(Kind::disabled);
    }

    void merging()
    {
        QFETCH(std::optional<Kind>, block);
        QFETCH(Kind, incoming);
        QFETCH(std::optional<Kind>, shown);
        QCOMPARE(SelfApiErrors::merge(block, incoming), shown);
    }

    void bannerTexts()
    {
        AppLanguageStore english(AppLanguageStore::kBundledTables, QStringList {QStringLiteral("en")});
        // body() and the expectations below have to draw on the same tables, so the English-only
        // store becomes the shared one first. It is passed by address and lives on this function's
        // stack.
        AppLanguageStore::setShared(&english);
        const QString unknown = english.t(u"self.error.unknownDetail");
        // A key without a translation could come back as the key itself, and the comparisons below
        // would then agree without any real text. This rules that out.
        QVERIFY(unknown != QLatin1String("self.error.unknownDetail"));
        const QString generic = english.t(u"self.error.generic");
        QCOMPARE(SelfApiErrors::body(Kind::generic, QStringLiteral("Boom")),
            AppLanguageStore::fillPlaceholders(generic, {QStringLiteral("Boom")}));
        // The comparison above would also hold if the template had lost its placeholder, since
        // both sides would lack the detail. This one proves that the detail is shown.
        QVERIFY(SelfApiErrors::body(Kind::generic, QStringLiteral("Boom")).contains(QLatin1String("Boom")));
        // An empty detail and an omitted one are treated alike: both put the "unknown" text into
        // the placeholder, so the banner has no gap.
        QCOMPARE(SelfApiErrors::body(Kind::generic, QString()), AppLanguageStore::fillPlaceholders(generic, {unknown}));
        QCOMPARE(SelfApiErrors::body(Kind::generic), AppLanguageStore::fillPlaceholders(generic, {unknown}));
        // Specific kinds have a fixed text: the detail "Boom" is passed but must not appear.
        QCOMPARE(
            SelfApiErrors::body(Kind::unauthorized, QStringLiteral("Boom")), english.t(u"self.error.unauthorized"));
        QCOMPARE(SelfApiErrors::body(Kind::disabled), english.t(u"self.error.disabledHint"));
        AppLanguageStore::setShared(nullptr);
    }

    void messages()
    {
        withFailure(QStringLiteral("http 503"),
            [](const std::exception &e) { QCOMPARE(SelfApiErrors::message(e), QStringLiteral("HTTP 503")); });
        const std::runtime_error plain("bare failure");
        QCOMPARE(SelfApiErrors::message(plain), QStringLiteral("bare failure"));
        const Error empty(QStringLiteral("x"), 3, QString());
        // An Error without a message of its own falls back to what(), so the user is not left with
        // an empty line.
        QCOMPARE(SelfApiErrors::message(empty), QString::fromUtf8(empty.what()));
    }

    // What reaches the service for a failure, and what is not reported at all (none then: the
    // marker sent after it arrives alone).
    void reports_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<QString>("message");
        // The fingerprint joins the kind, the screen and, for an HTTP failure, the status:
        // unavailable, brief and 503 give macos_self_unavailable_brief_http503. An empty
        // fingerprint column in later rows means that no report is expected.
        QTest::newRow("503, empty body") << QStringLiteral("http 503") << QStringLiteral("/self/brief")
                                         << QStringLiteral("macos_self_unavailable_brief_http503")
                                         << QStringLiteral("Self /self/brief: SelfClient status 503");
        QTest::newRow("500 with a body") << QStringLiteral("http 500 {\"error\":\"token expired RAWBODY\"}")
                                         << QStringLiteral("/self/brief")
                                         << QStringLiteral("macos_self_generic_brief_http500")
                                         << QStringLiteral("Self /self/brief: SelfClient status 500");
        // Kind and suffix have different sources. The body lacks the words that mean unavailable,
        // so the kind is generic, while the suffix still shows the real status 503.
        QTest::newRow("503 of other words") << QStringLiteral("http 503 Try later") << QStringLiteral("/self/brief")
                                            << QStringLiteral("macos_self_generic_brief_http503")
                                            << QStringLiteral("Self /self/brief: SelfClient status 503");
        QTest::newRow("transport")
            << QStringLiteral("transport") << QStringLiteral("/self/brief")
            << QStringLiteral("macos_self_generic_brief")
            << QStringLiteral("Self /self/brief: transport code %1").arg(int(UrlError::Code::notConnectedToInternet));
        // A code of -1 is no HTTP status: it appears in the message but adds no suffix, so this
        // row has the same fingerprint as the transport row.
        QTest::newRow("code -1") << QStringLiteral("event quota") << QStringLiteral("/self/brief")
                                 << QStringLiteral("macos_self_generic_brief")
                                 << QStringLiteral("Self /self/brief: SelfClient status -1");
        // Without an endpoint the screen name takes its place, both in the message and in the
        // extra field checked below.
        QTest::newRow("empty endpoint") << QStringLiteral("http 500 Internal error") << QString()
                                        << QStringLiteral("macos_self_generic_brief_http500")
                                        << QStringLiteral("Self brief: SelfClient status 500");
        QTest::newRow("unauthorized") << QStringLiteral("http 401") << QStringLiteral("/self/brief") << QString()
                                      << QString();
        QTest::newRow("disabled") << QStringLiteral("http 403 self disabled") << QStringLiteral("/self/brief")
                                  << QString() << QString();
        QTest::newRow("opt-out") << QStringLiteral("http 403 opt-out") << QStringLiteral("/self/brief") << QString()
                                 << QString();
    }

    void reports()
    {
        QFETCH(QString, failure);
        QFETCH(QString, endpoint);
        QFETCH(QString, fingerprint);
        QFETCH(QString, message);
        TempHome home;
        // Rows share fingerprints, for example transport and code -1. The record is emptied so
        // that each row starts from nothing and the size check below counts its own reports alone.
        UserDefaults::shared().remove(QString::fromLatin1(TelemetryClient::kSentFingerprintsKey));
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("POST", kReports, FakeResponse::json(201, QJsonObject {}));
        const QString base = service.baseUrl().toString();
        withFailure(failure, [&](const std::exception &e) {
            SelfTelemetry::reportApiFailure(e, QStringLiteral("brief"), endpoint, base, QStringLiteral("tok"));
        });
        TelemetryClient::reportError(QStringLiteral("marker"), {}, {}, {}, {}, base, {});
        const auto fingerprints = [&service] {
            QStringList found;
            for (const RecordedRequest &request : service.requests("POST", kReports))
                found.append(request.jsonBody().value(QLatin1String("fingerprint")).toString());
            // Sorted on both sides, so the comparison does not depend on which of the two posts
            // arrives first.
            found.sort();
            return found;
        };
        QStringList expected {QStringLiteral("marker")};
        if (!fingerprint.isEmpty())
            expected.prepend(fingerprint);
        expected.sort();
        // The posts complete while the event loop runs, so the list is polled until it matches or
        // the wait times out.
        QTRY_COMPARE(fingerprints(), expected);
        const QVariantMap sent
            = UserDefaults::shared().value(QString::fromLatin1(TelemetryClient::kSentFingerprintsKey)).toMap();
        // A failure that is not reported must not be remembered as sent either: the record then
        // holds the marker alone, otherwise two entries.
        QCOMPARE(sent.size(), expected.size());
        if (fingerprint.isEmpty())
            return;
        // What the service or the transport said is in no report, only its status or code.
        const QString said = failure.section(u' ', failure.startsWith(u"http") ? 2 : 1);
        for (const RecordedRequest &request : service.requests("POST", kReports)) {
            // For http rows the text searched for starts after the status, for others after the
            // first word: "event quota" looks for "quota". Rows such as "transport" or "http 503"
            // have no such text, and an empty search string would be found in any body.
            if (!said.isEmpty())
                QVERIFY2(!request.body.contains(said.toUtf8()), request.body.constData());
            const QJsonObject body = request.jsonBody();
            // The marker was sent without message, extra or token, so the field checks below apply
            // to the other report only.
            if (body.value(QLatin1String("fingerprint")).toString() != fingerprint)
                continue;
            QCOMPARE(body.value(QLatin1String("message")).toString(), message);
            QCOMPARE(body.value(QLatin1String("stack")).toString(), QString());
            // The expected kind is cut from the fingerprint's third underscore field:
            // macos_self_generic_brief_http500 gives "generic". That works as long as neither the
            // prefix nor a kind contains more underscores. The outer parentheses keep the macro
            // from splitting its argument at the commas.
            QCOMPARE(body.value(QLatin1String("extra")).toObject(),
                (QJsonObject {{QStringLiteral("screen"), QStringLiteral("brief")},
                    {QStringLiteral("surface"), QStringLiteral("self")},
                    {QStringLiteral("endpoint"), endpoint.isEmpty() ? QStringLiteral("brief") : endpoint},
                    {QStringLiteral("kind"), fingerprint.section(u'_', 2, 2)}}));
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        }
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfErrors)
#include "tst_selferrors.moc"
