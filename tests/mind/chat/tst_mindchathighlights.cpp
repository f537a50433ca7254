/*
 * Checks the highlights made from a chat citation and from a whole answer, and the model that
 * loads a citation's preview and saves it. The first three tests call the body builders directly,
 * without a service. The other two install a local TestMindHost as the global host, start the
 * model's coroutines with detach and follow its state while the event loop runs. They end by
 * installing a null host, because the global pointer would otherwise outlive the local object.
 */
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>

#include "base/Coro.h"
#include "mind/MindHost.h"
#include "mind/chat/MindChatHighlights.h"
#include "support/FakeService.h"
#include "support/TestMain.h"
#include "mind/TestMindHost.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// The source id differs from the "s-preview" used for previews, so a test can see which of the two
// was sent. The blanks around the snippet are there to be trimmed.
MindChatCitation citation()
{
    MindChatCitation cited;
    cited.id = u"c1"_s;
    cited.chunkID = u"c1"_s;
    cited.index = 2;
    cited.sourceID = u"s-cited"_s;
    cited.sourceTitle = u"Roadmap"_s;
    cited.snippet = u"  the snippet \n"_s;
    return cited;
}

// The tests look at the encoded JSON because an unset field must be missing as a key, which the
// struct alone does not show.
QJsonObject bodyJson(const MindClient::HighlightCreateBody &body)
{
    return encodeRecord(body);
}

} // namespace

class TestMindChatHighlights : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An invalid QVariant stands for no page. "page" is what the preview carries and "sentPage"
    // what may go out: only the 12 is sent, while 0 and -3 are dropped.
    void buildsTheHighlightOfACitation_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QVariant>("page");
        QTest::addColumn<QString>("sourceID");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QVariant>("sentPage");
        QTest::newRow("no preview: the citation's source and trimmed snippet")
            << false << QVariant() << u"s-cited"_s << u"the snippet"_s << QVariant();
        QTest::newRow("preview page 12") << true << QVariant(12) << u"s-preview"_s << u"the excerpt"_s << QVariant(12);
        QTest::newRow("preview page 0 is left out")
            << true << QVariant(0) << u"s-preview"_s << u"the excerpt"_s << QVariant();
        QTest::newRow("preview page -3 is left out")
            << true << QVariant(-3) << u"s-preview"_s << u"the excerpt"_s << QVariant();
        QTest::newRow("preview without page") << true << QVariant() << u"s-preview"_s << u"the excerpt"_s << QVariant();
    }

    void buildsTheHighlightOfACitation()
    {
        QFETCH(bool, loaded);
        QFETCH(QVariant, page);
        QFETCH(QString, sourceID);
        QFETCH(QString, quote);
        QFETCH(QVariant, sentPage);
        std::optional<MindClient::CitationPreview> preview;
        if (loaded) {
            // The page of the new preview stays unset unless the row gives one.
            preview.emplace();
            preview->source_id = u"s-preview"_s;
            preview->excerpt = u"\nthe excerpt\n"_s;
            if (page.isValid())
                preview->page = page.toLongLong();
        }
        MindCitationPreviewModel model(u"n1"_s, citation());
        // The text is picked and trimmed before the builder is called: the preview's excerpt if
        // there is a preview, else the citation's snippet.
        const QString excerpt = (preview ? preview->excerpt : citation().snippet).trimmed();
        const QJsonObject body = bodyJson(mindCitationHighlightBody(citation(), preview, excerpt));
        QCOMPARE(body.value(u"source_id"_s).toString(), sourceID);
        QCOMPARE(body.value(u"quote"_s).toString(), quote);
        QCOMPARE(body.value(u"kind"_s).toString(), u"chat_span"_s);
        QCOMPARE(body.value(u"color"_s).toString(), u"yellow"_s);
        QCOMPARE(body.value(u"created_from"_s).toString(), u"chat_select"_s);
        // A page that is not sent must be absent from the body, so the key itself is tested and
        // not only its value.
        QCOMPARE(body.contains(u"page"_s), sentPage.isValid());
        if (sentPage.isValid())
            QCOMPARE(body.value(u"page"_s).toInteger(), sentPage.toLongLong());
        for (const QString &absent : {u"prefix"_s, u"suffix"_s, u"note"_s})
            QVERIFY(!body.contains(absent));
    }

    void cutsTheQuoteAtGraphemes()
    {
        // An "e" with a combining accent is one character to the reader and two code units.
        QString excerpt;
        for (int i = 0; i < 5000; ++i)
            excerpt += u"e\u0301"_s;
        // The limit counts characters as the reader sees them: 4,096 of the 5,000 letters stay,
        // which makes 8,192 code units. Ending on the accent shows that no letter was split.
        const QString quote = mindCitationHighlightBody(citation(), std::nullopt, excerpt).quote;
        QCOMPARE(quote.size(), 4096 * 2);
        QVERIFY(quote.endsWith(u"\u0301"_s));
    }

    // The answer's text is trimmed and cut to 4,000 letters, and its first citation gives the
    // source. The chunk ids go into the note, eight at most: with the second one unnamed the list
    // runs from k0 to k8, and k9 no longer fits.
    void buildsTheInsightOfAnAnswer()
    {
        MindChatMessage answer;
        answer.role = MindChatMessage::Role::Assistant;
        answer.text = u"\n  "_s + QString(4100, u'a') + u" \n"_s;
        for (int i = 0; i < 10; ++i) {
            MindChatCitation cited = citation();
            cited.sourceID = u"s%1"_s.arg(i);
            cited.chunkID = i == 1 ? QString() : u"k%1"_s.arg(i);
            answer.citations.append(cited);
        }
        const QJsonObject body = bodyJson(mindInsightHighlightBody(answer));
        QCOMPARE(body.value(u"quote"_s).toString(), QString(4000, u'a'));
        QCOMPARE(body.value(u"source_id"_s).toString(), u"s0"_s);
        // The first eight named chunks: the unnamed second citation takes no place.
        QCOMPARE(body.value(u"note"_s).toString(), u"citations: k0,k2,k3,k4,k5,k6,k7,k8"_s);
        QCOMPARE(body.value(u"color"_s).toString(), u"green"_s);
        QCOMPARE(body.value(u"created_from"_s).toString(), u"insight"_s);
        QVERIFY(!body.contains(u"page"_s));

        // Without citations both keys are left out, not sent as empty texts.
        answer.citations.clear();
        const QJsonObject bare = bodyJson(mindInsightHighlightBody(answer));
        QVERIFY(!bare.contains(u"source_id"_s));
        QVERIFY(!bare.contains(u"note"_s));
    }

    void savesAndShowsItsStates()
    {
        FakeService fake;
        QVERIFY(fake.start());
        TestMindHost host;
        // The host needs the address of the running fake, so the service is started first and the
        // host installed before the model is made.
        host.base = fake.baseUrl(u"/v1/"_s).toString();
        MindHost::install(&host);
        fake.addRoute("GET", u"/v1/mind/notebooks/n1/chunks/c1/preview"_s,
            FakeResponse::json(200,
                QJsonObject {{u"chunk_id"_s, u"c1"_s}, {u"source_id"_s, u"s-preview"_s},
                    {u"source_title"_s, u"Other"_s}, {u"excerpt"_s, u"\nFull text\n"_s}, {u"page"_s, 12}}));
        // Two answers are registered for the same path and are used in turn: the first save gets
        // the 500, the second the 200.
        fake.addRoute("POST", u"/v1/mind/notebooks/n1/highlights"_s,
            FakeResponse::json(500, QJsonObject {{u"error"_s, u"down"_s}}));
        // The second save is answered.
        fake.addRoute("POST", u"/v1/mind/notebooks/n1/highlights"_s,
            FakeResponse::json(200,
                QJsonObject {{u"id"_s, u"h1"_s}, {u"notebook_id"_s, u"n1"_s}, {u"kind"_s, u"chat_span"_s},
                    {u"quote"_s, u"Full text"_s}, {u"color"_s, u"yellow"_s}, {u"created_from"_s, u"chat_select"_s},
                    {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}}));

        MindCitationPreviewModel model(u"n1"_s, citation());
        // The model counts as loading from the moment it is made, before load has been called.
        QVERIFY(model.loading());
        // detach only starts the coroutine. The answer arrives while QTRY_VERIFY runs the event
        // loop.
        detach(model.load(), u"load"_s);
        QTRY_VERIFY(!model.loading());
        QVERIFY(model.preview().has_value());
        QCOMPARE(model.excerptText(), u"Full text"_s);
        QCOMPARE(model.page(), std::optional<qint64>(12));

        QVERIFY(model.canSave());
        detach(model.saveAsHighlight(), u"save"_s);
        // No event loop has run since detach, so the busy state is set before the save first
        // waits. This keeps a second save from starting while one is under way.
        QVERIFY(model.saveBusy());
        QVERIFY(!model.canSave());
        QTRY_COMPARE(model.saveStatus(), MindCitationPreviewModel::SaveStatus::Err);
        // A failed save may be tried again.
        QVERIFY(model.canSave());

        detach(model.saveAsHighlight(), u"save"_s);
        // A second attempt keeps the error text while it runs.
        QCOMPARE(model.saveStatus(), MindCitationPreviewModel::SaveStatus::Err);
        QTRY_COMPARE(model.saveStatus(), MindCitationPreviewModel::SaveStatus::Ok);
        // After a success saving stays off, so the same citation is not saved twice from this
        // model.
        QVERIFY(!model.canSave());
        // The last recorded request is the second save. Its page and source come from the loaded
        // preview and not from the citation, which has "s-cited".
        const QJsonObject sent = QJsonDocument::fromJson(fake.requests().constLast().body).object();
        QCOMPARE(sent.value(u"page"_s).toInteger(), 12);
        QCOMPARE(sent.value(u"source_id"_s).toString(), u"s-preview"_s);
        MindHost::install(nullptr);
    }

    // Without a chunk id there is no preview to ask for: load finishes without a request, and the
    // excerpt is the trimmed snippet of the citation.
    void fallsBackToTheSnippetWithoutAChunk()
    {
        FakeService fake;
        QVERIFY(fake.start());
        TestMindHost host;
        host.base = fake.baseUrl(u"/v1/"_s).toString();
        MindHost::install(&host);
        MindChatCitation cited = citation();
        cited.chunkID.clear();
        MindCitationPreviewModel model(u"n1"_s, cited);
        detach(model.load(), u"load"_s);
        QTRY_VERIFY(!model.loading());
        QVERIFY(!model.preview().has_value());
        QCOMPARE(model.excerptText(), u"the snippet"_s);
        QCOMPARE(fake.requests().size(), 0);
        MindHost::install(nullptr);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindChatHighlights)
#include "tst_mindchathighlights.moc"
