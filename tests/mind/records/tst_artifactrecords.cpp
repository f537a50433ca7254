/*
 * Checks that artifact, share link, note conversion and job records survive decoding and
 * re-encoding, and that the readers on them pick the right fallback. Each round-trip row names a
 * coder in a lookup table, and the shared checker runs the row's JSON through it. The other cases
 * build records directly, from the full body text or from a job template, and check patches,
 * progress, terminal errors and body lookups. The JSON constants serve several cases at once, so
 * an edit to one of them reaches well beyond a single row.
 */
#include <QtTest>

#include "mind/records/ArtifactJob.h"
#include "mind/records/ArtifactRecords.h"
#include "support/TestMain.h"

#include "RecordRows.h"

using namespace murmela;
using namespace murmela::MindClient;
using murmela::test::reencode;
using murmela::test::row;

namespace {

const QByteArray kArtifact = R"({"id":"a1","notebook_id":"n1","type":"mind_map","title":"Map","created_at":"c"})";
// Rows edit copies of this text by replacing "opts":{} and "attempts":0, and job() decodes it as a
// template. If the spelling changes, a replace silently finds nothing and its row tests the
// unedited job.
const QByteArray kJob = R"({"id":"j","user_id":"u","notebook_id":"n","artifact_type":"audio_overview","plan":"p",)"
                        R"("opts":{},"status":"queued","attempts":0,"created_at":"c","updated_at":"u"})";
// Elements differ on purpose: the first point uses label and value, the second name and y; the
// second slide is empty; the chapter has both start_sec and start, and a negative slide index.
// bodyReaders() picks these out by position, so new elements belong at the end of a list.
const QByteArray kFullBody
    = R"({"root":"r","nodes":[{"id":"r","label":"Root"},{"id":"k","label":"Kid","parent":"r"}],)"
      R"("audio_base64":"SUQzBAA=","audio_mime":"audio/ogg","script":"s","title":"t",)"
      R"("events":[{"date":"1990","title":"T","detail":"D"}],"sections":[{"heading":"h","bullets":["b"]}],)"
      R"("columns":["a","b"],"rows":[["1","2"],[]],"kind":"Line","points":[{"label":"x","value":1.5},{"name":"y","y":2}],)"
      R"("caption":"c","slides":[{"title":"s1","bullets":["b"],"narration":"n","layout":"checklist","role":"r",)"
      R"("quote":"q"},{}],"chapters":[{"id":"c1","title":"One","start_sec":0.5,"start":9,"speaker":"A",)"
      R"("slide_index":-1,"thumbnail":"th"}],"style":"brief","audio_pending":false,"duration_sec":61,)"
      R"("audio_error":"","narration_script":"ns","quality_score":0.87,)"
      R"("quality_hints":[{"code":"c","message":"m","severity":"low"},{}]})";

// The keys are the names used in the rows' record column; a row whose name is not here fails
// before anything is decoded.
const QMap<QString, test::Reencode> kArtifactCoders {{QStringLiteral("Artifact"), &reencode<Artifact>},
    {QStringLiteral("ArtifactBodyJSON"), &reencode<ArtifactBodyJSON>},
    {QStringLiteral("ShareLink"), &reencode<ShareLink>},
    {QStringLiteral("SaveAsNoteResponse"), &reencode<SaveAsNoteResponse>},
    {QStringLiteral("ConvertNoteToSourceResult"), &reencode<ConvertNoteToSourceResult>},
    {QStringLiteral("ArtifactJob"), &reencode<ArtifactJob>}};

// Starts from a decoded kJob, so fields that are not passed keep valid values. A lastError or
// artifactID left out stays unset, which the tests distinguish from an empty string.
ArtifactJob job(const char *status, std::optional<qint64> progress, qint64 attempts,
    std::optional<QString> lastError = {}, std::optional<QString> artifactID = {})
{
    ArtifactJob j = decodeRecord<ArtifactJob>(kJob);
    j.status = QString::fromLatin1(status);
    j.progress_pct = progress;
    j.attempts = attempts;
    j.last_error = std::move(lastError);
    j.artifact_id = std::move(artifactID);
    return j;
}

} // namespace

class TestArtifactRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrips_data()
    {
        test::addRoundTripColumns();
        row("artifact, required only", "Artifact", kArtifact);
        // The type is swapped for an unknown one, which must decode and come back unchanged
        // instead of failing the artifact.
        row("artifact, every key", "Artifact",
            test::withMember(QByteArray(kArtifact).replace("mind_map", "something_new"),
                "\"body_text\":\"b\",\"note_id\":\"x\",\"body_json\":" + kFullBody));
        // A null optional member counts as absent, so neither key is written back.
        row("artifact with null body", "Artifact", test::withMember(kArtifact, R"("body_json":null,"note_id":null)"),
            kArtifact);
        // One incomplete event deep in the body fails the whole artifact; it is not dropped on its
        // own.
        row("artifact whose event lacks detail", "Artifact",
            test::withMember(kArtifact, R"("body_json":{"events":[{"date":"d","title":"t"}]})"), "");
        row("artifact without created_at", "Artifact", R"({"id":"a","notebook_id":"n","type":"faq","title":"t"})", "");
        row("artifact with a numeric title", "Artifact", QByteArray(kArtifact).replace("\"Map\"", "3"), "");
        row("body, empty", "ArtifactBodyJSON", "{}");
        row("body, every key", "ArtifactBodyJSON", kFullBody);
        // The body's own keys are optional, as the empty body above shows, but a section that is
        // present must bring its bullets.
        row("body, section without bullets", "ArtifactBodyJSON", R"({"sections":[{"heading":"h"}]})", "");
        row("body, node with null parent", "ArtifactBodyJSON", R"({"nodes":[{"id":"r","label":"R","parent":null}]})",
            R"({"nodes":[{"id":"r","label":"R"}]})");
        row("body, node without label", "ArtifactBodyJSON", R"({"nodes":[{"id":"r"}]})", "");
        // Numbers are not coerced: the text "61" is refused here, and 1.5 is refused as a slide
        // index in the next row instead of being rounded.
        row("body, text duration", "ArtifactBodyJSON", R"({"duration_sec":"61"})", "");
        row("body, fractional slide index", "ArtifactBodyJSON", R"({"chapters":[{"slide_index":1.5}]})", "");
        row("body, row of numbers", "ArtifactBodyJSON", R"({"columns":["a"],"rows":[[1]]})", "");
        // The escaped slashes are plain slashes once parsed. Both sides are compared after
        // parsing, so it does not matter whether the encoder escapes them.
        row("share link", "ShareLink", R"({"artifact_id":"a","url":"https:\/\/s\/x","token":"t","expires_at":"e"})");
        row("share link without expiry", "ShareLink", R"({"artifact_id":"a","url":"u","token":"t"})", "");
        row("saved as note", "SaveAsNoteResponse", R"({"note_id":"n","status":"ok"})");
        row("converted, no source", "ConvertNoteToSourceResult", R"({"source_id":"s","artifact_id":"a"})");
        row("converted, null source", "ConvertNoteToSourceResult",
            R"({"source_id":"s","artifact_id":"a","source":null})", R"({"source_id":"s","artifact_id":"a"})");
        row("converted with source", "ConvertNoteToSourceResult",
            R"({"source_id":"s","artifact_id":"a","source":{"id":"s","notebook_id":"n","type":"note","title":"t",)"
            R"("status":"ready","created_at":"c","updated_at":"u"}})");
        // A null source reads as no source, but one that is present and incomplete fails the whole
        // result.
        row("converted with a broken source", "ConvertNoteToSourceResult",
            R"({"source_id":"s","artifact_id":"a","source":{"id":"s"}})", "");
        row("job, required only", "ArtifactJob", kJob);
        // The opts object is required, as a later row without it shows, while its members are
        // optional: kJob passes with an empty one.
        row("job, every key", "ArtifactJob",
            test::withMember(QByteArray(kJob).replace("\"opts\":{}",
                                 R"("opts":{"style":"pitch","length":"short","language":"ru","focus":"f",)"
                                 R"("instructions":"i","audience":"a"})"),
                R"("progress_pct":40,"last_error":"e","artifact_id":"a")"));
        row("job with null progress", "ArtifactJob", test::withMember(kJob, R"("progress_pct":null)"), kJob);
        row("job without opts", "ArtifactJob", QByteArray(kJob).replace("\"opts\":{},", ""), "");
        row("job with text attempts", "ArtifactJob", QByteArray(kJob).replace("\"attempts\":0", "\"attempts\":\"0\""),
            "");
    }

    void roundTrips() { test::checkRoundTrip(kArtifactCoders); }

    // An unset field leaves its key out of the patch, while a field set to an empty value is still
    // written, so that a patch can clear something.
    void patchNamesOnlyWhatChanges_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");
        // The patches are encoded while the table is built; the test slot only compares the bytes.
        QTest::newRow("nothing") << encodeRecordText(ArtifactPatch {}) << QByteArray("{}");
        QTest::newRow("title") << encodeRecordText(ArtifactPatch {QStringLiteral("t"), {}, {}})
                               << QByteArray(R"({"title":"t"})");
        // QString() is a null string, but the optional around it is set, so body_text is written
        // as "". The {} after it is an unset body and writes nothing.
        QTest::newRow("note save") << encodeRecordText(ArtifactPatch {QStringLiteral("t"), QString(), {}})
                                   << QByteArray(R"({"body_text":"","title":"t"})");
        QTest::newRow("empty body json") << encodeRecordText(ArtifactPatch {{}, {}, ArtifactBodyJSON {}})
                                         << QByteArray(R"({"body_json":{}})");
    }

    void patchNamesOnlyWhatChanges()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        // A byte comparison, so key order and spacing count here, unlike in the round trips:
        // body_text comes before title although the patch lists title first.
        QCOMPARE(written, expected);
    }

    void shownProgress_data()
    {
        // The rows stream plain C strings, which Qt Test stores as QString, so the column type
        // must be QString.
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("progress"); // -1: none reported
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("shown");
        QTest::newRow("queued") << "queued" << -1 << 0 << 12;
        // Without a reported value, the running rows fit 35 plus 15 per attempt with a ceiling of
        // 88: one attempt gives 50, three give 80, and four would give 95 but show 88.
        QTest::newRow("running, no attempts") << "running" << -1 << 0 << 35;
        QTest::newRow("running, one attempt") << "running" << -1 << 1 << 50;
        QTest::newRow("running, three attempts") << "running" << -1 << 3 << 80;
        QTest::newRow("running, four attempts") << "running" << -1 << 4 << 88;
        QTest::newRow("running, many attempts") << "running" << -1 << 1000 << 88;
        QTest::newRow("done") << "done" << -1 << 1 << 100;
        QTest::newRow("failed") << "failed" << -1 << 2 << 0;
        // An unknown status shows 0 just as a failed job does, although terminalErrors() expects
        // it not to be final.
        QTest::newRow("unknown status") << "paused" << -1 << 2 << 0;
        // A reported value wins over the estimate from status and attempts, then is held within 0
        // to 100: nine attempts do not alter 42, 140 becomes 100 and -5 becomes 0.
        QTest::newRow("reported") << "running" << 42 << 9 << 42;
        QTest::newRow("above 100") << "running" << 140 << 0 << 100;
        QTest::newRow("below 0") << "queued" << -5 << 0 << 0;
    }

    void shownProgress()
    {
        QFETCH(QString, status);
        QFETCH(int, progress);
        QFETCH(int, attempts);
        QFETCH(int, shown);
        // -1 stands for "none" except in the row that reports -5.
        const std::optional<qint64> reported = progress == -1 ? std::nullopt : std::optional<qint64>(progress);
        // The buffer behind qPrintable lives until the end of the full expression, and job() has
        // copied the text by then.
        QCOMPARE(job(qPrintable(status), reported, attempts).shownProgress(), shown);
    }

    void terminalErrors()
    {
        QVERIFY(!job("queued", {}, 0).isFinal());
        // An unknown status is not final, so such a job still counts as unfinished.
        QVERIFY(!job("paused", {}, 0).isFinal());
        QVERIFY(!job("running", {}, 0).terminalError());
        // Cancelled is final, yet the job itself yields no error; the cancelled error is made
        // separately through the factory checked at the end.
        QVERIFY(!job("cancelled", {}, 0).terminalError());
        QVERIFY(job("cancelled", {}, 0).isFinal());
        QVERIFY(!job("done", {}, 0, {}, QStringLiteral("a")).terminalError());

        const auto failed = job("failed", {}, 1, QStringLiteral("quota")).terminalError();
        QCOMPARE(failed->errorCase(), ArtifactJobTerminalError::Case::Failed);
        QCOMPARE(failed->description(), QStringLiteral("quota"));
        QCOMPARE(job("failed", {}, 1).terminalError()->description(), QStringLiteral("Studio generation failed"));
        // The default text replaces only an unset last_error; one that is set but empty is passed
        // on as it is.
        QCOMPARE(job("failed", {}, 1, QString()).terminalError()->description(), QString());
        // Here empty and unset mean the same, unlike last_error above: a done job needs a
        // non-empty artifact_id, or it ends in an error.
        const std::optional<QString> noArtifact[] = {std::nullopt, QString()};
        for (const auto &id : noArtifact) {
            QCOMPARE(job("done", {}, 1, {}, id).terminalError()->description(),
                QStringLiteral("Studio job finished without artifact_id"));
        }
        QCOMPARE(ArtifactJobTerminalError::cancelled().description(), QStringLiteral("Studio job cancelled"));
        QCOMPARE(ArtifactJobTerminalError::timedOut().description(), QStringLiteral("Studio job timed out"));
    }

    void bodyReaders()
    {
        const auto body = decodeRecord<ArtifactBodyJSON>(kFullBody);
        // A body without a kind falls back to Bar, as the next check shows.
        QCOMPARE(body.chartKind(), ArtifactBodyJSON::ChartKind::Line);
        QCOMPARE(ArtifactBodyJSON {}.chartKind(), ArtifactBodyJSON::ChartKind::Bar);
        QCOMPARE(body.audioMimeResolved(), QStringLiteral("audio/ogg"));
        QCOMPARE(ArtifactBodyJSON {}.audioMimeResolved(), QStringLiteral("audio/mpeg"));
        // The JSON holds the whole number 61, which must still be readable as a double.
        QCOMPARE(body.duration_sec, std::optional<double>(61.0));
        QVERIFY(body.hasTable());
        // Returns the text as received, not the decoded audio bytes.
        QCOMPARE(body.audio_base64->base64Text(), QByteArray("SUQzBAA="));

        const ChartPointJSON labelled = body.points->at(0);
        const ChartPointJSON named = body.points->at(1);
        QCOMPARE(labelled.labelResolved(), std::optional<QString>(QStringLiteral("x")));
        // The second point has no label or value, so name and y fill in for them.
        QCOMPARE(named.labelResolved(), std::optional<QString>(QStringLiteral("y")));
        QCOMPARE(named.valueResolved(), std::optional<double>(2.0));
        // A label without any number is not enough for a point to be shown.
        QVERIFY(!(ChartPointJSON {QStringLiteral("l"), {}, {}, {}}.isShown()));
        // With both label and name set, label wins.
        QCOMPARE((ChartPointJSON {QStringLiteral("l"), QStringLiteral("n"), {}, 1}.labelResolved()),
            std::optional<QString>(QStringLiteral("l")));

        const AudioChapterJSON chapter = body.chapters->at(0);
        // The chapter carries start_sec 0.5 and start 9; start_sec takes precedence, and with
        // neither the start is 0.
        QCOMPARE(chapter.startResolved(), 0.5);
        QCOMPARE(AudioChapterJSON {}.startResolved(), 0.0);
        // The id falls back to the title and then to the fixed text "ch", so chapters with neither
        // share one id.
        QCOMPARE(AudioChapterJSON {}.idResolved(), QStringLiteral("ch"));
        QCOMPARE((AudioChapterJSON {{}, QStringLiteral("T"), {}, {}, {}, {}, {}}.idResolved()), QStringLiteral("T"));
        // The index is checked against the number passed in: -1 gives no slide, an unset index
        // gives slide 0 out of 2, and with 0 slides there is none to give.
        QVERIFY(!chapter.slideResolved(2));
        QCOMPARE(AudioChapterJSON {}.slideResolved(2), std::optional<qint64>(0));
        QVERIFY(!AudioChapterJSON {}.slideResolved(0));

        QVERIFY(body.slides->at(0).isShown());
        QVERIFY(!body.slides->at(1).isShown());
        // The identity is date and title joined by a hyphen, so two events that agree in both
        // cannot be told apart by it.
        QCOMPARE(body.events->at(0).identity(), QStringLiteral("1990-T"));
        QCOMPARE(ArtifactBodyJSON {}.rootResolved(), std::nullopt);
        ArtifactBodyJSON rootless = body;
        rootless.root.reset();
        // With root unset the answer comes from the nodes: "r" is the first node and the one
        // without a parent. A body with neither, as checked above, has no root.
        QCOMPARE(rootless.rootResolved(), std::optional<QString>(QStringLiteral("r")));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestArtifactRecords)
#include "tst_artifactrecords.moc"
