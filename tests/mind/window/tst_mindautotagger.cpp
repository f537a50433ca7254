/*
 * Runs the auto-tagger over a mixed list of sources against a local fake service and compares the
 * requests that arrive with an expected list. The run is finished before the requests are read, so
 * the comparison covers both which sources were chosen and their order. A refused request is
 * recorded like an accepted one, which is how the test sees that the run went on after it.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include "mind/window/MindAutoTagger.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;

class TestMindAutoTagger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only ready sources are tagged, in their order; one the service refuses does not stop the rest.
    void tagsEachReadySourceAndSkipsFailures()
    {
        FakeService service;
        QVERIFY(service.start());
        // Refuses s3 and accepts the others. s3 sits between two ready sources, so the request for
        // s4 proves that the run outlives a failure.
        service.setHandler("POST", QStringLiteral("/*"), [](const RecordedRequest &request) {
            return request.path.contains(QLatin1String("/s3/"))
                ? FakeResponse::json(500, QJsonObject {})
                : FakeResponse::json(200, QJsonObject {{QStringLiteral("tags"), QJsonArray {}}});
        });
        QList<MindClient::Source> sources;
        const char *rows[][2] = {{"s1", "ready"}, {"s2", "processing"}, {"s3", "ready"}, {"s4", "ready"},
            {"s5", "failed"}, {"s6", "pending"}};
        for (const auto &row : rows) {
            MindClient::Source source;
            source.id = QString::fromLatin1(row[0]);
            source.status = QString::fromLatin1(row[1]);
            sources.append(source);
        }
        runTask(MindAutoTagger::tagPendingSources(
            service.baseUrl(QStringLiteral("/v1")).toString(), QStringLiteral("tok"), sources));
        QStringList tagged;
        for (const RecordedRequest &request : service.requests())
            tagged.append(QString::fromLatin1(request.method) + u' ' + request.path);
        QCOMPARE(tagged,
            (QStringList {QStringLiteral("POST /v1/mind/sources/s1/auto-tag"),
                QStringLiteral("POST /v1/mind/sources/s3/auto-tag"),
                QStringLiteral("POST /v1/mind/sources/s4/auto-tag")}));
    }
};

// The test class is declared in a .cpp, so its moc output has to be included here, below the
// class.
MURMELA_TEST_GUILESS_MAIN(TestMindAutoTagger)
#include "tst_mindautotagger.moc"
