/*
 * Covers records for source graphs, sharing, smart collections, search hits, thinking boards and
 * tutor sessions. Table rows run JSON through decode and encode, with the coder looked up by type
 * name, and include texts spoiled by one missing, null or mistyped member. Two further slots work
 * on records directly: one checks that equality and hashing agree, down to nested layouts and
 * unset members, the other checks the name a board object shows and how a new collection's input
 * is trimmed.
 */
#include <QtTest>

#include <QSet>

#include "mind/records/BoardRecords.h"
#include "mind/records/CollectionRecords.h"
#include "mind/records/GraphRecords.h"
#include "mind/records/MindAPIItemList.h"
#include "mind/records/SharingRecords.h"
#include "support/TestMain.h"

#include "RecordRows.h"

using namespace murmela;
using namespace murmela::MindClient;
using murmela::test::reencode;
using murmela::test::row;
using murmela::test::withMember;

namespace {

// 0.5 occurs here once, so rows can swap the weight by replacing just that number.
const QByteArray kEdge = R"({"id":"e","notebook_id":"n","from_source_id":"a","to_source_id":"b","edge_kind":"Cites",)"
                         R"("weight":0.5,"created_at":"c","updated_at":"u"})";
const QByteArray kMember = R"({"id":"m","user_id":"u","email":"e","name":"N","role":"member"})";
const QByteArray kLayout = R"({"x":10.5,"y":0,"w":100,"h":40,"z":3})";
// Takes in kLayout and therefore has to be defined after it.
const QByteArray kObject = "{\"id\":\"o\",\"board_id\":\"b\",\"object_type\":\"card\",\"layout\":" + kLayout + "}";

// Search hits come in the generic item envelope; the other entries are complete response or record
// types.
const QMap<QString, test::Reencode> kLibraryCoders {
    {QStringLiteral("SourceEdgesResponse"), &reencode<SourceEdgesResponse>},
    {QStringLiteral("RelatedSourcesResponse"), &reencode<RelatedSourcesResponse>},
    {QStringLiteral("NotebookACLResponse"), &reencode<NotebookACLResponse>},
    {QStringLiteral("TeamSnapshot"), &reencode<TeamSnapshot>},
    {QStringLiteral("SmartCollection"), &reencode<SmartCollection>},
    {QStringLiteral("GlobalSearch"), &reencode<MindAPIItemList<GlobalSearchResult>>},
    {QStringLiteral("ThinkingBoard"), &reencode<ThinkingBoard>},
    {QStringLiteral("TutorSessionsResponse"), &reencode<TutorSessionsResponse>}};

} // namespace

// roundTrips gets its rows from roundTrips_data; the other two slots run once and hold their own
// data.
class TestLibraryRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrips_data()
    {
        test::addRoundTripColumns();
        row("edges, none", "SourceEdgesResponse", R"({"items":[]})");
        // An empty list is fine in the row above, but the key itself may not be missing.
        row("edges, key missing", "SourceEdgesResponse", "{}", "");
        // A whole number is accepted where a fraction is allowed, and 1 comes back as 1. The edge
        // also has no meta, which is optional.
        row("edge without meta, whole weight", "SourceEdgesResponse",
            "{\"items\":[" + QByteArray(kEdge).replace("0.5", "1") + "]}");
        // Inside free-form meta the null element is part of the data and has to come back.
        row("edge with meta", "SourceEdgesResponse",
            "{\"items\":[" + withMember(kEdge, R"("meta":{"why":["x",null],"n":2})") + "]}");
        row("edge, null weight", "SourceEdgesResponse",
            "{\"items\":[" + QByteArray(kEdge).replace("0.5", "null") + "]}", "");
        // The replacement brings its own quotes, turning the weight into the text "1", which is
        // not converted.
        row("edge, text weight", "SourceEdgesResponse",
            "{\"items\":[" + QByteArray(kEdge).replace("0.5", "\"1\"") + "]}", "");
        row("related, none", "RelatedSourcesResponse", R"({"source_id":"s","related":[]})");
        row("related", "RelatedSourcesResponse",
            R"({"source_id":"s","related":[{"source_id":"t","title":"T","score":0.9,"reason":"r"}]})");
        row("related hit without reason", "RelatedSourcesResponse",
            R"({"source_id":"s","related":[{"source_id":"t","title":"T","score":0.9}]})", "");
        // The first entry leaves out email, name and created_at, the second has them all, so both
        // shapes are read from one list.
        row("acl", "NotebookACLResponse",
            R"({"access_mode":"restricted","my_role":"","items":[{"user_id":"u1","role":"viewer"},)"
            R"({"user_id":"u2","email":"e","name":"n","role":"editor","created_at":"c"}]})");
        row("acl entry without role", "NotebookACLResponse",
            R"({"access_mode":"team","my_role":"owner","items":[{"user_id":"u1"}]})", "");
        row("acl without my_role", "NotebookACLResponse", R"({"access_mode":"team","items":[]})", "");
        row("team", "TeamSnapshot", "{\"team_id\":\"t\",\"role\":\"admin\",\"members\":[" + kMember + "]}");
        // The search text includes the quotes, so it matches the key as a whole. Renamed to
        // "mail", the address no longer counts as given.
        row("team member without email", "TeamSnapshot",
            "{\"team_id\":\"t\",\"role\":\"admin\",\"members\":[" + QByteArray(kMember).replace("\"email\"", "\"mail\"")
                + "]}",
            "");
        // Without a notebook_id the collection is not tied to one notebook; the next row adds the
        // key.
        row("collection over all notebooks", "SmartCollection",
            R"({"id":"c","title":"T","filter_type":"tag","filter_value":"v"})");
        row("collection of a notebook", "SmartCollection",
            R"({"id":"c","title":"T","filter_type":"similar_to","filter_value":"v","notebook_id":"n"})");
        // Null items are read as no items, and the record is then written without the key, hence
        // {} and not the input text.
        row("search, null items", "GlobalSearch", R"({"items":null})", "{}");
        row("search", "GlobalSearch",
            R"({"items":[{"id":"i","notebook_id":"n","notebook_title":"N","source_id":"s","source_title":"S",)"
            R"("snippet":"x","relevance":2}]})");
        row("search hit with text relevance", "GlobalSearch",
            R"({"items":[{"id":"i","notebook_id":"n","notebook_title":"N","source_id":"s","source_title":"S",)"
            R"("snippet":"x","relevance":"2"}]})",
            "");
        row("board, required only", "ThinkingBoard", R"({"id":"b","notebook_id":"n","title":""})");
        // withMember adds the optional keys to the object before it is placed in the board, so
        // optional members are covered on both levels.
        row("board, every key", "ThinkingBoard",
            "{\"id\":\"b\",\"notebook_id\":\"n\",\"parent_board_id\":\"p\",\"title\":\"T\",\"soft_warn\":true,"
            "\"objects\":["
                + withMember(kObject, R"("ref_id":"r","parent_id":"p","title":"t","body":"b")") + "]}");
        row("board object without layout", "ThinkingBoard",
            R"({"id":"b","notebook_id":"n","title":"T","objects":[{"id":"o","board_id":"b","object_type":"card"}]})",
            "");
        // z is the last member of the layout, so the comma in front of it has to go as well to
        // keep the JSON valid.
        row("board layout without z", "ThinkingBoard",
            "{\"id\":\"b\",\"notebook_id\":\"n\",\"title\":\"T\",\"objects\":["
                + QByteArray(kObject).replace(",\"z\":3", "") + "]}",
            "");
        // z is a whole number, unlike x, which holds 10.5 in the same layout; 3.5 is not rounded.
        row("board layout with fractional z", "ThinkingBoard",
            "{\"id\":\"b\",\"notebook_id\":\"n\",\"title\":\"T\",\"objects\":["
                + QByteArray(kObject).replace("\"z\":3", "\"z\":3.5") + "]}",
            "");
        row("tutor sessions, none", "TutorSessionsResponse", R"({"items":[]})");
        // The status is carried as text with its case kept: "Active" next to "archived".
        row("tutor sessions", "TutorSessionsResponse",
            R"({"items":[{"id":"t","notebook_id":"n","goal":"g","status":"Active"},)"
            R"({"id":"u","notebook_id":"n","goal":"g","status":"archived","created_at":"c"}]})");
        row("tutor sessions, key missing", "TutorSessionsResponse", "{}", "");
    }

    void roundTrips() { test::checkRoundTrip(kLibraryCoders); }

    void equalityAndHashing()
    {
        // The values are positional, so this depends on the declared order of the members:
        // user_id, email, name, role, created_at. The empty braces leave three of them unset, and
        // the next check shows that their keys are not written.
        const NotebookACLEntry entry {QStringLiteral("u1"), {}, {}, QStringLiteral("viewer"), {}};
        QCOMPARE(encodeRecordText(entry), QByteArray(R"({"role":"viewer","user_id":"u1"})"));
        NotebookACLEntry dated = entry;
        dated.created_at = QStringLiteral("c");
        QVERIFY(entry != dated);
        // An access list without entries is still sent as an empty array.
        QCOMPARE(encodeRecordText(PutNotebookACLBody {QStringLiteral("restricted"), {}}),
            QByteArray(R"({"access_mode":"restricted","items":[]})"));

        const BoardObject object = decodeRecord<BoardObject>(kObject);
        QCOMPARE(object.layout.x, 10.5);
        QCOMPARE(object.layout.z, qint64(3));
        BoardObject raised = object;
        // Only the nested layout changes, so equality has to look inside it.
        raised.layout.z = 4;
        QVERIFY(object != raised);
        BoardObject titled = object;
        // A title that is set to QString() is not the same as no title, so the two objects differ.
        titled.title = QString();
        QVERIFY(object != titled);
        // Four objects go in and three stay: the second decode equals the first object. This holds
        // only if equal objects also have equal hashes, so a member left out of the comparison but
        // used in the hash would break it.
        const QSet<BoardObject> set {object, raised, titled, decodeRecord<BoardObject>(kObject)};
        QCOMPARE(set.size(), 3);
    }

    void readers()
    {
        BoardObject object = decodeRecord<BoardObject>(kObject);
        QCOMPARE(object.displayName(), QStringLiteral("card"));
        object.ref_id = QStringLiteral("r");
        // With neither title nor body, ref_id takes precedence over the object type "card".
        QCOMPARE(object.displayName(), QStringLiteral("r"));
        object.body = QStringLiteral("body");
        // A title of nothing but white space is passed over. The body is then chosen although
        // ref_id is still set, so the order is title, body, ref_id, object type.
        object.title = QStringLiteral(" \n");
        QCOMPARE(object.displayName(), QStringLiteral("body"));

        // Title and value are trimmed, including the tab and the no-break space around the value,
        // while the filter type keeps its leading space. The notebook id passed as QString() is
        // still written, as empty text.
        const auto body = SaveSmartCollectionBody::from(
            QStringLiteral("  Title  "), QStringLiteral(" tag"), QStringLiteral("\tvalue\u00a0"), QString());
        QCOMPARE(encodeRecordText(body),
            QByteArray(R"({"filter_type":" tag","filter_value":"value","notebook_id":"","title":"Title"})"));
        // The trimming stops at a line break: the last space goes, the \n before it stays.
        // QString::trimmed() would remove both, so it cannot replace the trimming used here.
        QCOMPARE(
            SaveSmartCollectionBody::from(QStringLiteral("Title\n "), {}, {}, {}).title, QStringLiteral("Title\n"));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestLibraryRecords)
#include "tst_libraryrecords.moc"
