/*
 * Runs the translation task against a fake HTTP service and checks which of two routes it calls,
 * what it sends and which text or error comes back. The tests register canned answers first, run
 * the task to its end and then look at the recorded requests. The log is read as well, because
 * falling back to the transform leaves a line there.
 */
#include <QtTest>

#include "../../dictation/cloud/CloudTestSupport.h"
#include "clipboard/translate/ClipboardTranslateService.h"
#include "support/FakeService.h"
#include "support/LoggedText.h"
#include "support/TestCoro.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;

namespace {

const QString kTranslatePath = QStringLiteral("/v1/clipboard/translate");
const QString kTransformPath = QStringLiteral("/v1/dictation/transform");

} // namespace

// The translation call first, the transform only when it fails, and the transform's error last.
class TestClipboardTranslate : public QObject
{
    Q_OBJECT

private:
    // A log of each test's own.
    std::unique_ptr<TempHome> m_home;

private Q_SLOTS:
    // Qt Test calls init before and cleanup after each test function, so a fallback line from one
    // test is not counted in the next.
    void init() { m_home = std::make_unique<TempHome>(); }
    void cleanup() { m_home.reset(); }

    void translationCallAnswers()
    {
        CloudService service;
        service.http.addRoute("POST", kTranslatePath,
            FakeResponse::json(200, QJsonObject {{QStringLiteral("translated"), QStringLiteral("Привет")}}));
        const auto result
            = runTask(ClipboardTranslateService::translate(u" Hi \n"_qs, u"ru"_qs, service.base(), u"t"_qs));
        // The source text comes back with its outer spaces and newline, while the translation is
        // taken from the answer as it is.
        QCOMPARE(result, (ClipboardTranslateService::Result {u" Hi \n"_qs, u"Привет"_qs, u"ru"_qs}));
        QCOMPARE(service.http.count("POST", kTransformPath), 0);
        QVERIFY(!loggedText().contains(QStringLiteral("fallback")));
    }

    void failedTranslationFallsBackToOneTransform()
    {
        CloudService service;
        // The 503 makes the first call fail. The two routes name their result differently:
        // translated here, transformed_text in the transform's answer.
        service.http.addRoute("POST", kTranslatePath, FakeResponse::raw(503, "busy"));
        service.http.addRoute("POST", kTransformPath,
            FakeResponse::json(
                200, QJsonObject {{QStringLiteral("transformed_text"), QStringLiteral("Привет, Anna")}}));
        const auto result
            = runTask(ClipboardTranslateService::translate(u"Hi, Anna"_qs, u"ru"_qs, service.base(), u"t"_qs));
        QCOMPARE(result.translated, u"Привет, Anna"_qs);
        const auto transforms = service.http.requests("POST", kTransformPath);
        QCOMPARE(transforms.size(), 1);
        const QJsonObject body = transforms.first().jsonBody();
        QCOMPARE(body.value(u"selected_text"_qs).toString(), u"Hi, Anna"_qs);
        // The transform gets its target language inside an instruction, so the code ru has to
        // appear there as the word Russian.
        QCOMPARE(body.value(u"command"_qs).toString(),
            u"Translate to Russian. Return only the translation. Preserve line breaks and formatting."_qs);
        const QJsonObject context = body.value(u"context"_qs).toObject();
        QCOMPARE(context.value(u"style"_qs).toString(), u"auto"_qs);
        QCOMPARE(context.value(u"app"_qs).toObject().value(u"name"_qs).toString(), u"Murmela Clipboard"_qs);
        // This asks for the key to be absent, so sending it with the value false would fail too.
        QVERIFY(!body.contains(u"use_life_context"_qs));
        QCOMPARE(loggedText().count(QStringLiteral("Clipboard translate API fallback: ")), 1);
    }

    void bothFailingGivesTheTransformsError()
    {
        CloudService service;
        service.http.addRoute("POST", kTranslatePath, FakeResponse::raw(500, "translate down"));
        service.http.addRoute("POST", kTransformPath, FakeResponse::raw(502, "transform down"));
        const Failure failure
            = failureOf(ClipboardTranslateService::translate(u"Hi"_qs, u"de"_qs, service.base(), u"t"_qs));
        // The two bodies differ, so the message shows which error was kept: that of the 502, not
        // that of the 500 before it.
        QCOMPARE(failure.message, u"transform down"_qs);
        // A single request also shows that a failed transform is not tried again.
        QCOMPARE(service.http.count("POST", kTransformPath), 1);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestClipboardTranslate)
#include "tst_clipboardtranslate.moc"
