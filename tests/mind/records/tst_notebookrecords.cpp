/*
 * Decodes JSON for notebooks, folders and themes into typed records, writes it back and compares
 * the outcome with an expected text. A data slot queues rows with a type name, an input and an
 * expected output; the slot of the same name then runs once per row and finds the coder for that
 * type in a shared map. Further slots cover what a round trip can't show: the bodies written for
 * requests, equality between records, and the exact values held after decoding. The JSON samples
 * are shared between slots, so changing one changes several expectations together.
 */
#include <QtTest>

#include "mind/records/FolderRecords.h"
#include "mind/records/MindAPIItemList.h"
#include "mind/records/NotebookRecords.h"
#include "support/TestMain.h"

#include "RecordRows.h"

using namespace murmela;
using namespace murmela::MindClient;
using murmela::test::reencode;
using murmela::test::row;

namespace {

// A notebook without optional keys, which is also the expected output once nulls and unknown keys
// have been dropped. It has to end in its closing brace, because rows below cut off that last byte
// to append another member.
const QByteArray kNotebookMinimal = R"({"id":"n1","title":"Work","created_at":"2026-01-02T03:04:05Z",)"
                                    R"("updated_at":"2026-01-02T03:04:05.123+02:00"})";
// Includes a count of 0 and a pin of false, so a coder that took those for absent would lose them.
// source_count is 2^53 + 1, the first whole number a double can't hold: read through a double it
// would come back as 9007199254740992.
const QByteArray kNotebookFull
    = R"({"id":"n1","title":"Work","description":"d","icon":"📓","source_count":9007199254740993,)"
      R"("artifact_count":0,"team_id":"t","access_mode":"team","my_role":"editor","created_at":"c",)"
      R"("updated_at":"u","pinned":false,"last_opened_at":"l","cover_url":"x/c.png",)"
      R"("cover_status":"stub","folder_id":"f","archived_at":"a"})";
const QByteArray kFolderMinimal = R"({"id":"f1","name":"Home","created_at":"c","updated_at":"u"})";
// The negative sort_order checks that the sign survives, and parent_id marks a folder inside
// another one.
const QByteArray kFolderFull = R"({"id":"f1","parent_id":"f0","name":"Home","icon":"🏠","sort_order":-3,)"
                               R"("notebook_count":2,"theme_id":"th","cover_url":"x","cover_status":"pending",)"
                               R"("created_at":"c","updated_at":"u"})";

// Finds the decode and re-encode function by the type name in a row. A new type needs an entry
// here as well as rows, with the same spelling in both. Recommendations is a label for the list
// template filled with NotebookRecommendation, not a record type of its own.
const QMap<QString, test::Reencode> kCoders {{QStringLiteral("Notebook"), &reencode<Notebook>},
    {QStringLiteral("ListResponse"), &reencode<ListResponse>},
    {QStringLiteral("NotebookDetail"), &reencode<NotebookDetail>},
    {QStringLiteral("NotebookRecommendation"), &reencode<NotebookRecommendation>},
    {QStringLiteral("NotebookCoverResponse"), &reencode<NotebookCoverResponse>},
    {QStringLiteral("NotebookLockState"), &reencode<NotebookLockState>},
    {QStringLiteral("PasswordVerifyResponse"), &reencode<PasswordVerifyResponse>},
    {QStringLiteral("NotebookAnalyze"), &reencode<NotebookAnalyze>},
    {QStringLiteral("NotebookFolder"), &reencode<NotebookFolder>},
    {QStringLiteral("NotebookFolderList"), &reencode<NotebookFolderList>},
    {QStringLiteral("FolderTheme"), &reencode<FolderTheme>},
    {QStringLiteral("FolderThemeCatalog"), &reencode<FolderThemeCatalog>},
    {QStringLiteral("Recommendations"), &reencode<MindAPIItemList<NotebookRecommendation>>}};

} // namespace

class TestNotebookRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A row with one JSON text is a plain round trip; a row with two gives the text expected back.
    // Rows that break a required key or a value's kind expect no text, since the record must not
    // decode at all.
    void roundTrips_data()
    {
        test::addRoundTripColumns();
        row("notebook, four keys", "Notebook", kNotebookMinimal);
        row("notebook, every key, 64-bit count exact", "Notebook", kNotebookFull);
        // A null optional is written back as an absent key, not as null, and a key the record
        // doesn't know is not carried along.
        row("notebook, nulls and unknown keys dropped", "Notebook",
            R"({"id":"n1","title":"Work","pinned":null,"icon":null,"extra":{"a":1},"created_at":"2026-01-02T03:04:05Z",)"
            R"("updated_at":"2026-01-02T03:04:05.123+02:00"})",
            kNotebookMinimal);
        row("notebook without created_at", "Notebook", R"({"id":"n1","title":"Work","updated_at":"u"})", "");
        // chopped(1) removes the closing brace, so the sample ends in an open object and the
        // appended text adds one member and closes it again. A count is not converted from text:
        // "5" fails the record instead of becoming 5.
        row("notebook with text count", "Notebook", kNotebookMinimal.chopped(1) + R"(,"source_count":"5"})", "");
        row("notebook with boolean count", "Notebook", kNotebookMinimal.chopped(1) + R"(,"source_count":true})", "");
        row("notebook with numeric pin", "Notebook", kNotebookMinimal.chopped(1) + R"(,"pinned":1})", "");
        // This list treats an absent or null items key as an empty list and writes the key out.
        // NotebookFolderList below is stricter and refuses both inputs, so the two can't share one
        // decoding rule.
        row("list, none", "ListResponse", "{}", R"({"items":[]})");
        row("list, null", "ListResponse", R"({"items":null})", R"({"items":[]})");
        row("list of two", "ListResponse", "{\"items\":[" + kNotebookMinimal + "," + kNotebookFull + "]}");
        // One bad element fails the whole list; it is not skipped.
        row("list with a bare notebook", "ListResponse", R"({"items":[{"id":"a"}]})", "");
        row("list with a notebook without updated_at", "ListResponse",
            R"({"items":[{"id":"a","title":"t","created_at":"c"}]})", "");
        row("detail, required only", "NotebookDetail", R"({"id":"n","title":"t"})");
        row("detail, every key", "NotebookDetail",
            R"({"id":"n","title":"t","description":"d","source_count":1,"team_id":"x","access_mode":"m",)"
            R"("my_role":"viewer","pinned":true,"last_opened_at":"l","sources":[{"id":"s","notebook_id":"n",)"
            R"("type":"url","title":"T","status":"pending","created_at":"c","updated_at":"u"}]})");
        // The source has its status key, but with null. A required key needs a value, and the
        // failure inside the nested list reaches the whole detail record.
        row("detail with a broken source", "NotebookDetail",
            R"({"id":"n","title":"t","sources":[{"id":"s","notebook_id":"n","type":"url","title":"T",)"
            R"("status":null,"created_at":"c","updated_at":"u"}]})",
            "");
        // The score is a floating-point value, so a whole number in the input is accepted and
        // comes back as 1.0.
        row("recommendation, integer score", "NotebookRecommendation",
            "{\"notebook\":" + kNotebookMinimal + ",\"score\":1}",
            "{\"notebook\":" + kNotebookMinimal + ",\"score\":1.0}");
        row("recommendation with reason", "NotebookRecommendation",
            "{\"notebook\":" + kNotebookFull + ",\"score\":0.25,\"reason\":\"r\"}");
        row("recommendation without score", "NotebookRecommendation", "{\"notebook\":" + kNotebookMinimal + "}", "");
        row("recommendations envelope", "Recommendations",
            "{\"items\":[{\"notebook\":" + kNotebookMinimal + ",\"score\":2}]}");
        row("cover", "NotebookCoverResponse", R"({"status":"pending"})");
        row("cover, every key", "NotebookCoverResponse", R"({"status":"ready","url":"u","generated_at":"g"})");
        row("cover without status", "NotebookCoverResponse", R"({"url":"u"})", "");
        row("lock", "NotebookLockState", R"({"locked":false})");
        row("lock, every key", "NotebookLockState", R"({"notebook_id":"n","locked":true})");
        // Numbers don't stand in for booleans: 0 is refused, not read as false.
        row("lock as number", "NotebookLockState", R"({"locked":0})", "");
        row("verify", "PasswordVerifyResponse", R"({"locked":true,"ok":false})");
        row("verify with token", "PasswordVerifyResponse", R"({"locked":true,"ok":true,"unlock_token":"k"})");
        row("verify without ok", "PasswordVerifyResponse", R"({"locked":true})", "");
        // Every key of this record is optional, so an empty object decodes and is written back
        // empty.
        row("analyze, empty", "NotebookAnalyze", "{}");
        row("analyze, every key", "NotebookAnalyze",
            R"({"notebook_id":"n","title":"t","source_total":4,"source_ready":1,"source_pending":2,)"
            R"("source_failed":1,"cover_status":"failed","suggested_actions":["a","b"]})");
        row("analyze with a number in the suggestions", "NotebookAnalyze", R"({"suggested_actions":["a",1]})", "");
        row("folder, four keys", "NotebookFolder", kFolderMinimal);
        row("folder, every key", "NotebookFolder", kFolderFull);
        row("folder without name", "NotebookFolder", R"({"id":"f1","created_at":"c","updated_at":"u"})", "");
        row("folder list, empty", "NotebookFolderList", R"({"items":[]})");
        row("folder list", "NotebookFolderList", "{\"items\":[" + kFolderMinimal + "," + kFolderFull + "]}");
        // Unlike ListResponse, the folder list requires its items key; an empty array is accepted,
        // an absent or null one is not.
        row("folder list, none", "NotebookFolderList", "{}", "");
        row("folder list, null", "NotebookFolderList", R"({"items":null})", "");
        row("folder list of {}", "NotebookFolderList", R"({"items":[{}]})", "");
        row("folder list with a folder without name", "NotebookFolderList",
            "{\"items\":[" + kFolderMinimal + R"(,{"id":"f2","created_at":"c","updated_at":"u"}]})", "");
        row("theme", "FolderTheme", R"({"id":"t"})");
        row("theme, every key", "FolderTheme",
            R"({"id":"t","tags":["sea","sun"],"label_en":"Sea","label_ru":"Море","asset_url":"a"})");
        row("catalogue without version", "FolderThemeCatalog", R"({"items":[{"id":"t"}]})");
        row("catalogue with version", "FolderThemeCatalog", R"({"items":[],"version":7})");
        row("catalogue with a theme without id", "FolderThemeCatalog", R"({"items":[{"tags":[]}]})", "");
    }

    void roundTrips() { test::checkRoundTrip(kCoders); }

    // Writes request bodies from records, where an unset optional has to leave its key out.
    void requestBodies_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");
        // Only the title is set. The pin row therefore shows the difference between a plain
        // string, written as "" when empty, and the optional icon, which is left out.
        Notebook bare;
        bare.title = QStringLiteral("Work");
        Notebook withIcon = bare;
        withIcon.description = QStringLiteral("d");
        withIcon.icon = QStringLiteral("📓");
        QTest::newRow("pin, no description or icon")
            << encodeRecordText(SetNotebookPinnedBody::from(bare, true))
            << QByteArray(R"({"description":"","pinned":true,"title":"Work"})");
        QTest::newRow("unpin with icon") << encodeRecordText(SetNotebookPinnedBody::from(
            withIcon, false)) << QByteArray(R"({"description":"d","icon":"📓","pinned":false,"title":"Work"})");
        QTest::newRow("archive") << encodeRecordText(SetNotebookArchivedBody {false})
                                 << QByteArray(R"({"archived":false})");
        // No folder is written as an empty object, not as a folder_id of null. The theme body
        // below follows the same rule.
        QTest::newRow("move to no folder") << encodeRecordText(MoveNotebookToFolderBody {}) << QByteArray("{}");
        QTest::newRow("move to a folder")
            << encodeRecordText(MoveNotebookToFolderBody {QStringLiteral("f")}) << QByteArray(R"({"folder_id":"f"})");
        QTest::newRow("no theme") << encodeRecordText(PatchNotebookFolderThemeBody {}) << QByteArray("{}");
        QTest::newRow("a theme") << encodeRecordText(PatchNotebookFolderThemeBody {QStringLiteral("t")})
                                 << QByteArray(R"({"theme_id":"t"})");
    }

    void requestBodies()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        // Both sides pass through the same helper before the comparison, so the expected texts
        // needn't match the writer byte for byte.
        QCOMPARE(test::canonicalJson(written), test::canonicalJson(expected));
    }

    // Equality takes in every detail tried here: two folders that differ only in updated_at are
    // unequal, and so are two themes with the same tags in another order.
    void folderAndThemeEquality()
    {
        const auto folder = decodeRecord<NotebookFolder>(kFolderMinimal);
        QVERIFY(!folder.parent_id);
        NotebookFolder later = folder;
        later.updated_at = QStringLiteral("u2");
        QVERIFY(folder != later);
        // Two separate decodes of the same text are equal, so equality depends on the values and
        // not on the instance.
        QVERIFY(folder == decodeRecord<NotebookFolder>(kFolderMinimal));
        const auto theme = decodeRecord<FolderTheme>(QByteArray(R"({"id":"t","tags":["a","b"]})"));
        QVERIFY(theme != decodeRecord<FolderTheme>(QByteArray(R"({"id":"t","tags":["b","a"]})")));
    }

    void valuesAsDecoded()
    {
        const auto notebook = decodeRecord<Notebook>(kNotebookFull);
        // Checks the number itself, not just its text after a round trip; a detour through double
        // would be off by one here.
        QCOMPARE(notebook.source_count, std::optional<qint64>(9007199254740993LL));
        QCOMPARE(notebook.updated_at, QStringLiteral("u"));
        const auto pinnedNull = decodeRecord<Notebook>(kNotebookMinimal.chopped(1) + R"(,"pinned":null})");
        // A null pin is left unset. That state differs from false, which the full sample writes
        // back as a key.
        QVERIFY(!pinnedNull.pinned);
        // The timestamp is the text received, fractions and zone included.
        QCOMPARE(decodeRecord<Notebook>(kNotebookMinimal).updated_at, QStringLiteral("2026-01-02T03:04:05.123+02:00"));
        const auto recommended
            = decodeRecord<NotebookRecommendation>("{\"notebook\":" + kNotebookMinimal + ",\"score\":1}");
        QCOMPARE(recommended.score, 1.0);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it,
// or the meta-object code would be absent at link time.
MURMELA_TEST_GUILESS_MAIN(TestNotebookRecords)
#include "tst_notebookrecords.moc"
