/*
 * Runs the calls of MindClient against a local fake HTTP service and checks both the request that
 * goes out and what the call makes of the reply. In the table-driven part a data slot sets up the
 * columns and adds rows, and the slot of the same name hands each row to one shared checker, which
 * first plays a 200 reply and then replays the call against failure statuses. Results of different
 * types are turned into text first, so that one column can hold the expectation for them. The
 * later slots bring their own columns or none, for rules the table can't express: how ids enter
 * the path, the size cap, long audio texts, the zip signature, the 404 case and failed sources.
 * Each check starts its own service, so no recorded request carries over between rows.
 */
#include <QtTest>

#include <functional>

#include <QJsonArray>
#include <QJsonDocument>

#include "account/UrlError.h"
#include "base/Error.h"
#include "mind/client/MindClient.h"
#include "mind/client/MindHttp.h"
#include "support/FakeService.h"
#include "support/OptionalTextMetaType.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// What a call returned, as text: a record re-encoded, a list as an array of them, scalars as
// they are; "<undecodable>" when the reply did not decode.
template <typename T> QByteArray summary(const T &value)
{
    // The order of the branches matters: QStringList, QString and QByteArray can be iterated too,
    // so they must be taken before the last branch, which treats what is left as a list of
    // encodable elements.
    if constexpr (json::Record<T>) {
        return MindClient::encodeRecordText(value);
    } else if constexpr (std::is_same_v<T, QStringList>) {
        // Tags "a" and "b" give "a,b", which a list holding the single text "a,b" would give as
        // well.
        return value.join(u',').toUtf8();
    } else if constexpr (std::is_same_v<T, QString>) {
        return value.toUtf8();
    } else if constexpr (std::is_same_v<T, QByteArray>) {
        return value;
    } else if constexpr (std::is_integral_v<T>) {
        return QByteArray::number(value);
    } else if constexpr (requires { value.has_value(); }) {
        // An optional is unwrapped and its content summarised by its own type, so a filled one
        // reads the same as the plain value; an empty one gives "none".
        return value ? summary(*value) : QByteArray("none");
    } else {
        // An empty list gives "[]". The elements are joined without the envelope they came in,
        // which is why rows for such calls expect list(x) where the reply was items(x).
        QJsonArray array;
        for (const auto &element : value)
            array.append(json::encode(element));
        return QJsonDocument(array).toJson(QJsonDocument::Compact);
    }
}

using Call = std::function<QCoro::Task<QByteArray>(QString base, QString token)>;

// The task is taken by value, so this coroutine's frame owns it while it waits; it can't be
// copied, hence the moves.
template <typename T> QCoro::Task<QByteArray> summarized(QCoro::Task<T> task)
{
    // Awaiting a void task yields nothing that summary() could take, so completion itself is
    // reported as "ok". Rows for deletes that return nothing must expect that word.
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        co_return QByteArray("ok");
    } else {
        co_return summary(co_await std::move(task));
    }
}

// The call is made by a plain function, so that its arguments are no coroutine's temporaries.
#define MIND_CALL(expr) Call([=](QString base, QString token) { return summarized(MindClient::expr); })

} // namespace

// The macro has to stand at global scope, so the unnamed namespace is closed before it and opened
// again after it. It has to come before the first use of Call as a column type or in QFETCH.
Q_DECLARE_METATYPE(Call)

namespace {

// The reply texts below are compared byte for byte with the re-encoded result, so they are compact
// and their keys stand in alphabetical order, the order QJsonObject keeps. A key added out of
// order would fail rows that decode correctly.
const QByteArray kNotebook = R"({"created_at":"c","id":"n1","title":"Work","updated_at":"u"})";
const QByteArray kFolder = R"({"created_at":"c","id":"f1","name":"Home","updated_at":"u"})";
const QByteArray kCover = "{\"status\":\"ready\",\"url\":\"https://cdn.example/c.jpg\"}";
const QByteArray kSource
    = R"({"created_at":"c","id":"s1","notebook_id":"n1","status":"ready","title":"Page","type":"url","updated_at":"u"})";
const QByteArray kMessage = R"({"content":"Hi","created_at":"c","id":"m1","role":"user"})";
const QByteArray kAnswer = R"({"answer":"Yes","message_id":"m2"})";
const QByteArray kHighlight = R"({"color":"blue","created_at":"c","created_from":"dictate","id":"h","kind":"manual",)"
                              R"("notebook_id":"n","quote":"q","updated_at":"u"})";
const QByteArray kArtifact = R"({"created_at":"c","id":"a1","notebook_id":"n1","title":"Map","type":"mind_map"})";
const QByteArray kJob = R"({"artifact_type":"audio_overview","attempts":0,"created_at":"c","id":"j","notebook_id":"n",)"
                        R"("opts":{},"plan":"p","status":"queued","updated_at":"u","user_id":"u"})";
const QByteArray kFeed
    = R"({"created_at":"c","enabled":false,"feed_url":"feed.example/rss","id":"f","notebook_id":"n","updated_at":"u"})";
const QByteArray kWatch = R"({"cadence":"daily","created_at":"c","enabled":true,"id":"w","last_status":"",)"
                          R"("notebook_id":"n","target_uri":"folder:local:/d","updated_at":"u","watch_kind":"folder"})";

// Plain text joining: the element must already be valid JSON. items(kFolder) is {"items":[...]}
// with the folder inside.
QByteArray items(const QByteArray &element)
{
    return "{\"items\":[" + element + "]}";
}

// The form summary() gives a returned list of one element, used as the expectation for calls that
// strip the envelope.
QByteArray list(const QByteArray &element)
{
    return "[" + element + "]";
}

// Must run before the first row() of a data slot. The order and types here must match the values
// streamed in row(), and the names must match the QFETCH lines in checkEndpoint().
void columns()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("decoded");
}

// A row: the call, the request it must make (path under the base, query as sent, exact body or
// none), the 200 reply it gets and what it returns ("=" the reply itself, "" undecodable).
void row(const char *name, Call call, const QByteArray &method, const char *path, const char *query,
    const QByteArray &body, const QByteArray &reply, const QByteArray &decoded = "=")
{
    // "=" is replaced by the reply here, so checkEndpoint() sees the expected text itself. An
    // empty text passes through and means undecodable there; a row with an empty reply therefore
    // can't rely on the default and has to name its result, as the deletes do with "ok".
    QTest::newRow(name) << call << method << QString::fromUtf8(path) << QString::fromUtf8(query) << body << reply
                        << (decoded == "=" ? reply : decoded);
}

// Runs the call to its end and hands back the Error it threw, so that callers can compare domain,
// code and message in the slot itself.
Error thrownError(const Call &call, const QString &base)
{
    try {
        runTask(call(base, QStringLiteral("tok")));
    } catch (const Error &e) {
        return e;
    }
    // Reached when the call succeeded. The domain "none" and code 0 match none of the expectations
    // of the callers, so a missing error shows up as a failed comparison.
    return Error(QStringLiteral("none"), 0, QString());
}

// A failed QVERIFY or QCOMPARE returns from this function, not from the slot, so the slots call it
// as their last and only step. The call of a row runs three times here, once for the 200 reply and
// once for each failure, so it must be repeatable.
void checkEndpoint()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, decoded);

    FakeService service;
    QVERIFY(service.start());
    // The route takes whatever path the call asks for, so a wrong path still gets its reply and is
    // then reported by the path comparison below, with both values shown.
    service.addRoute(method, QStringLiteral("/*"), FakeResponse::raw(200, reply, "application/json"));
    // The base ends in a slash and the expected paths begin with one, so the join is checked too:
    // "/v1/" and "/mind/notebooks" must give "/v1/mind/notebooks" without a doubled slash.
    const QString base = service.baseUrl(QStringLiteral("/v1/")).toString();
    QByteArray got;
    try {
        got = runTask(call(base, QStringLiteral("tok")));
    } catch (const MindClient::DecodingError &) {
        // A decoding failure is an expected result for some rows and becomes text here. Other
        // exceptions are not caught and end the check.
        got = "<undecodable>";
    }
    // An empty expectation is turned into the marker, so a row marked undecodable fails if the
    // call returns anything, an empty text included.
    QCOMPARE(got, decoded.isEmpty() ? QByteArray("<undecodable>") : decoded);

    // Rules out repeated or additional requests, also after a reply that didn't decode, and guards
    // first() below against an empty list.
    QCOMPARE(service.requests().size(), 1);
    const RecordedRequest request = service.requests().first();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, QStringLiteral("/v1") + path);
    // The query is compared in encoded form and with its order, so a key sent with an empty value
    // ("q=") differs from a key left out ("").
    QCOMPARE(request.query.query(QUrl::FullyEncoded), query);
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
    // No body also means no Content-Type. A row with "{}" is different: it expects two bytes and
    // the JSON type, as "reprocess" does, while "duplicate" is a POST that sends nothing.
    if (body.isEmpty()) {
        QVERIFY(request.header("Content-Type").isEmpty());
        QVERIFY(request.body.isEmpty());
    } else {
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.body, body);
    }

    // A failure status gives the service's text, or "HTTP <status>" without one.
    const std::tuple<int, QByteArray, QString> failures[] = {{409, R"({"error":"nope"})", QStringLiteral("nope")},
        {400, R"({"detail":"nope"})", QStringLiteral("HTTP 400")}};
    // These statuses apply to each row, whatever it calls. 404 can't simply be added:
    // fetchLastResearchPlan() returns none for it instead of throwing, so the "last plan" row
    // would fail.
    for (const auto &[status, failure, message] : failures) {
        // A new service for each status keeps the success route, which answers the same method and
        // paths, out of the way.
        FakeService failing;
        QVERIFY(failing.start());
        failing.addRoute(method, QStringLiteral("/*"), FakeResponse::raw(status, failure, "application/json"));
        // The base has no "/v1/" part this time, as just the error is looked at, not the path.
        const Error error = thrownError(call, failing.baseUrl().toString());
        QCOMPARE(error.domain(), QStringLiteral("MindClient"));
        QCOMPARE(error.code(), status);
        QCOMPARE(error.message(), message);
    }
}

} // namespace

// QtTest runs a slot once for each row its _data slot added, so the two names must stay paired.
class TestMindEndpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void notebooks_data()
    {
        columns();
        // MIND_CALL captures locals by copy when the row is made. The record must therefore be
        // filled before it is used in a row, and may go out of scope before the call runs.
        MindClient::Notebook plain;
        plain.id = QStringLiteral("n1");
        plain.title = QStringLiteral("Work");
        // The title goes out with its blanks. The null icon is left out, while the description is
        // sent as an empty text although the call doesn't take one.
        row("create", MIND_CALL(createNotebook(base, token, QStringLiteral(" T "), QString())), "POST",
            "/mind/notebooks", "", R"({"description":"","title":" T "})", kNotebook);
        row("create with icon", MIND_CALL(createNotebook(base, token, QStringLiteral("T"), QStringLiteral("📓"))),
            "POST", "/mind/notebooks", "", R"({"description":"","icon":"📓","title":"T"})", kNotebook);
        // The null filter between "all" and "recent" adds no key, and the others keep a fixed
        // order.
        row("list filtered",
            MIND_CALL(listNotebooks(
                base, token, QStringLiteral("all"), QString(), QStringLiteral("recent"), QStringLiteral("f1"))),
            "GET", "/mind/notebooks", "scope=all&sort=recent&folder_id=f1", "", items(kNotebook));
        // A null list is accepted and read as empty. The call returns the whole record, so the
        // expectation keeps the envelope, unlike the folder list.
        row("list items null", MIND_CALL(listNotebooks(base, token)), "GET", "/mind/notebooks", "", "",
            R"({"items":null})", R"({"items":[]})");
        // The team list lies beside "/mind" under the base, not below it.
        row("team", MIND_CALL(listTeamNotebooks(base, token)), "GET", "/team/mind/notebooks", "", "", items(kNotebook));
        row("detail undecodable", MIND_CALL(notebookDetail(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1", "", "", "{}", "");
        row("delete", MIND_CALL(deleteNotebook(base, token, QStringLiteral("n1"))), "DELETE", "/mind/notebooks/n1", "",
            "", "", "ok");
        // Pinning is a PUT of the notebook's texts together with the flag: the title is sent
        // again, the missing description becomes "" and the missing icon is left out.
        row("pin without description or icon", MIND_CALL(setNotebookPinned(base, token, plain, true)), "PUT",
            "/mind/notebooks/n1", "", R"({"description":"","pinned":true,"title":"Work"})", kNotebook);
        row("unpin", MIND_CALL(setNotebookPinned(base, token, plain, false)), "PUT", "/mind/notebooks/n1", "",
            R"({"description":"","pinned":false,"title":"Work"})", kNotebook);
        row("archive", MIND_CALL(setNotebookArchived(base, token, QStringLiteral("n1"), true)), "POST",
            "/mind/notebooks/n1/archive", "", R"({"archived":true})", kNotebook);
        row("duplicate", MIND_CALL(duplicateNotebook(base, token, QStringLiteral("n1"))), "POST",
            "/mind/notebooks/n1/duplicate", "", "", kNotebook);
        // The field the record doesn't know is dropped and nothing is required, so {"x":1} decodes
        // and re-encodes as "{}".
        row("analyze", MIND_CALL(analyzeNotebook(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/analyze", "", "", R"({"x":1})", "{}");
        // An empty search text is still sent, as "q=". The recommendations below differ: an empty
        // notebook id leaves its key out altogether.
        row("search empty", MIND_CALL(globalSearch(base, token, QString())), "GET", "/mind/search", "q=", "", "{}",
            "[]");
        row("recommendations for none", MIND_CALL(recommendations(base, token, QString())), "GET",
            "/mind/recommendations", "", "", "{}", "[]");
        row("recommendations", MIND_CALL(recommendations(base, token, QStringLiteral("n1"))), "GET",
            "/mind/recommendations", "notebook_id=n1", "", R"({"items":[]})", "[]");
        // The reply must survive decoding and re-encoding unchanged, down to the chunks nested in
        // a source.
        row("offline pack", MIND_CALL(fetchOfflinePack(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/offline-pack", "", "",
            R"({"generated_at":"g","notebook_id":"n1","pack_bytes":12,"read_only_offline":true,)"
            R"("sources":[{"chunk_lite":[{"chunk_id":"c","excerpt":"e"}],"id":"s","status":"ready","title":"T",)"
            R"("type":"url"}],"studio_offline":false})");
        // The same kind of reply without pack_bytes is refused; the size doesn't fall back to 0.
        row("offline pack without size", MIND_CALL(fetchOfflinePack(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/offline-pack", "", "",
            R"({"generated_at":"g","notebook_id":"n1","read_only_offline":true,"sources":[],"studio_offline":false})",
            "");
    }
    void notebooks() { checkEndpoint(); }

    void library_data()
    {
        columns();
        MindClient::NotebookACLEntry member;
        member.user_id = QStringLiteral("u1");
        member.role = QStringLiteral("viewer");
        row("folders", MIND_CALL(listNotebookFolders(base, token)), "GET", "/mind/notebook-folders", "", "",
            items(kFolder), list(kFolder));
        // Here a reply without "items" is an error, while the theme, chat and source lists read a
        // missing or empty list their own way; the rule belongs to each call and has to be checked
        // for each.
        row("folders need items", MIND_CALL(listNotebookFolders(base, token)), "GET", "/mind/notebook-folders", "", "",
            "{}", "");
        // Null icon and parent texts are left out of the body, where a given value adds its key as
        // in the next row.
        row("create folder", MIND_CALL(createNotebookFolder(base, token, QStringLiteral("Home"), QString(), QString())),
            "POST", "/mind/notebook-folders", "", R"({"name":"Home"})", kFolder);
        row("create subfolder",
            MIND_CALL(
                createNotebookFolder(base, token, QStringLiteral("Home"), QStringLiteral("🏠"), QStringLiteral("f0"))),
            "POST", "/mind/notebook-folders", "", R"({"icon":"🏠","name":"Home","parent_id":"f0"})", kFolder);
        // The folder id is trimmed, so " f1 " is sent as "f1".
        row("move trimmed", MIND_CALL(moveNotebookToFolder(base, token, QStringLiteral("n1"), QStringLiteral(" f1 "))),
            "POST", "/mind/notebooks/n1/move", "", R"({"folder_id":"f1"})", kNotebook);
        // Two blanks trim to nothing, and an empty folder id drops the key: the body is "{}", not
        // {"folder_id":""}.
        row("move out", MIND_CALL(moveNotebookToFolder(base, token, QStringLiteral("n1"), QStringLiteral("  "))),
            "POST", "/mind/notebooks/n1/move", "", "{}", kNotebook);
        // The version beside the list is ignored and the bare list returned.
        row("themes", MIND_CALL(listFolderThemes(base, token)), "GET", "/mind/folder-themes", "", "",
            R"({"items":[],"version":3})", "[]");
        // No value and an empty value are different requests: std::nullopt sends "{}", an empty
        // text sends the key with "". Merging the two cases in the client would fail one of these
        // rows.
        row("theme none", MIND_CALL(patchNotebookFolderTheme(base, token, QStringLiteral("f1"), std::nullopt)), "PATCH",
            "/mind/notebook-folders/f1", "", "{}", kFolder);
        row("theme empty", MIND_CALL(patchNotebookFolderTheme(base, token, QStringLiteral("f1"), QString())), "PATCH",
            "/mind/notebook-folders/f1", "", R"({"theme_id":""})", kFolder);
        row("theme auto", MIND_CALL(autoNotebookFolderTheme(base, token, QStringLiteral("f1"))), "POST",
            "/mind/notebook-folders/f1/theme/auto", "", "", kFolder);
        row("theme regenerate", MIND_CALL(regenerateNotebookFolderTheme(base, token, QStringLiteral("f1"))), "POST",
            "/mind/notebook-folders/f1/theme/regenerate", "", "", kFolder);
        row("cover", MIND_CALL(fetchNotebookCover(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/cover", "", "", kCover);
        row("cover generate", MIND_CALL(generateNotebookCover(base, token, QStringLiteral("n1"))), "POST",
            "/mind/notebooks/n1/cover/generate", "", "", kCover);
        // Unlike deleting a notebook, this delete returns a record, so its reply is decoded and
        // compared.
        row("cover delete", MIND_CALL(deleteNotebookCover(base, token, QStringLiteral("n1"))), "DELETE",
            "/mind/notebooks/n1/cover", "", "", R"({"status":"none"})");
        // "locked" alone is enough for this record; the next row shows that the notebook id alone
        // is not.
        row("lock", MIND_CALL(notebookLockState(base, token, QStringLiteral("n1"))), "GET", "/mind/notebooks/n1/lock",
            "", "", R"({"locked":true})");
        row("lock needs locked", MIND_CALL(notebookLockState(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/lock", "", "", R"({"notebook_id":"n1"})", "");
        // Passwords are not trimmed, in contrast to folder ids: the blanks around "pw" are part of
        // what is sent.
        row("set password", MIND_CALL(setNotebookPassword(base, token, QStringLiteral("n1"), QStringLiteral(" pw "))),
            "PUT", "/mind/notebooks/n1/password", "", R"({"password":" pw "})",
            R"({"locked":true,"notebook_id":"n1"})");
        // A DELETE with a body. The empty password is sent as a key with "", not left out.
        row("clear password", MIND_CALL(clearNotebookPassword(base, token, QStringLiteral("n1"), QString())), "DELETE",
            "/mind/notebooks/n1/password", "", R"({"password":""})", R"({"locked":false})");
        // A wrong password comes as a 200 reply with "ok" false. It is returned as a result for
        // the caller to look at, not thrown.
        row("verify password",
            MIND_CALL(verifyNotebookPassword(base, token, QStringLiteral("n1"), QStringLiteral("x"))), "POST",
            "/mind/notebooks/n1/password/verify", "", R"({"password":"x"})", R"({"locked":true,"ok":false})");
        row("acl", MIND_CALL(fetchNotebookACL(base, token, QStringLiteral("n1"))), "GET", "/mind/notebooks/n1/acl", "",
            "", R"({"access_mode":"team","items":[],"my_role":"owner"})");
        // The reply lists no members although one was sent, so the result is shown to come from
        // the reply and not from the arguments.
        row("put acl",
            MIND_CALL(putNotebookACL(base, token, QStringLiteral("n1"), QStringLiteral("restricted"), {member})), "PUT",
            "/mind/notebooks/n1/acl", "", R"({"access_mode":"restricted","items":[{"role":"viewer","user_id":"u1"}]})",
            R"({"access_mode":"restricted","items":[],"my_role":"owner"})");
        // An empty member list is still written as "items":[], so the key is present in the body
        // in both cases.
        row("put empty acl", MIND_CALL(putNotebookACL(base, token, QStringLiteral("n1"), QStringLiteral("team"), {})),
            "PUT", "/mind/notebooks/n1/acl", "", R"({"access_mode":"team","items":[]})",
            R"({"access_mode":"team","items":[],"my_role":"owner"})");
        row("team", MIND_CALL(fetchTeam(base, token)), "GET", "/team", "", "",
            R"({"members":[],"role":"admin","team_id":"t"})");
    }
    void library() { checkEndpoint(); }

    void chat_data()
    {
        columns();
        // The fields are set by position; the bodies below show the order: message, persona
        // prompt, persona id, learning flag, source ids. Inserting a field in ChatQuestion would
        // shift them.
        MindClient::ChatQuestion plain {QStringLiteral(" why? "), QString(), QStringLiteral(" "), false, {}};
        // Sets what the other question leaves empty, and puts an empty id into the source list.
        MindClient::ChatQuestion learning {
            QStringLiteral("q"), QStringLiteral("be brief"), QString(), true, {QStringLiteral("s1"), QString()}};
        row("history", MIND_CALL(chatHistory(base, token, QStringLiteral("n1"))), "GET", "/mind/notebooks/n1/chat", "",
            "", items(kMessage), list(kMessage));
        // No "items" reads as an empty history, not as an error.
        row("history empty", MIND_CALL(chatHistory(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/chat", "", "", "{}", "[]");
        // Keys are dropped for empty values, not for blank ones: the null prompt, the false flag
        // and the empty source list are missing, while the persona id " " is sent as it is.
        row("one-shot", MIND_CALL(sendChat(base, token, QStringLiteral("n1"), plain)), "POST",
            "/mind/notebooks/n1/chat", "", R"({"message":" why? ","persona_id":" "})", kAnswer);
        // The learning flag goes out twice, in the query and in the body. The list is not filtered
        // either: the empty source id stays in it.
        row("one-shot learning", MIND_CALL(sendChat(base, token, QStringLiteral("n1"), learning)), "POST",
            "/mind/notebooks/n1/chat", "learning=1",
            R"({"learning":true,"message":"q","persona_prompt":"be brief","source_ids":["s1",""]})", kAnswer);
        // An answer without message_id doesn't count as decoded, even though the text is there.
        row("one-shot without message id", MIND_CALL(sendChat(base, token, QStringLiteral("n1"), plain)), "POST",
            "/mind/notebooks/n1/chat", "", R"({"message":" why? ","persona_id":" "})", R"({"answer":"a"})", "");
    }
    void chat() { checkEndpoint(); }

    void sources_data()
    {
        columns();
        // The input is trimmed and recognised as a link. Its title is then the link itself, and
        // the given title "Mine" is not used.
        row("add link ignores override",
            MIND_CALL(addSource(
                base, token, QStringLiteral("n1"), QStringLiteral(" https://a.example/x "), QStringLiteral("Mine"))),
            "POST", "/mind/notebooks/n1/sources", "",
            "{\"title\":\"https://a.example/x\",\"type\":\"url\",\"url\":\"https://a.example/x\"}", kSource);
        // The video host is recognised in capitals too, but the link is sent as typed, not in
        // lower case.
        row("add video",
            MIND_CALL(addSource(base, token, QStringLiteral("n1"), QStringLiteral("HTTPS://YOUTU.BE/abc"), QString())),
            "POST", "/mind/notebooks/n1/sources", "",
            "{\"title\":\"HTTPS://YOUTU.BE/abc\",\"type\":\"youtube\",\"url\":\"HTTPS://YOUTU.BE/abc\"}", kSource);
        // Input that is no link becomes a text source. Text and title are both trimmed, the line
        // break at the end included.
        row("add text with override",
            MIND_CALL(addSource(
                base, token, QStringLiteral("n1"), QStringLiteral(" some words\n"), QStringLiteral("  Title  "))),
            "POST", "/mind/notebooks/n1/sources", "", R"({"text":"some words","title":"Title","type":"text"})",
            kSource);
        // A title of blanks trims to nothing and gets the fixed name, the same as no title in the
        // next row.
        row("add text untitled",
            MIND_CALL(addSource(base, token, QStringLiteral("n1"), QStringLiteral("w"), QStringLiteral("   "))), "POST",
            "/mind/notebooks/n1/sources", "", R"({"text":"w","title":"Untitled source","type":"text"})", kSource);
        // A source with status "failed" is returned like any other. Turning it into an error is
        // the separate step throwIfSourceFailed(), checked at the end. The QByteArray copy is
        // needed because replace() changes its object and kSource is const.
        row("add returns a failed source",
            MIND_CALL(addSource(base, token, QStringLiteral("n1"), QStringLiteral("w"), std::nullopt)), "POST",
            "/mind/notebooks/n1/sources", "", R"({"text":"w","title":"Untitled source","type":"text"})",
            QByteArray(kSource).replace("\"ready\"", "\"failed\""));
        row("list", MIND_CALL(listNotebookSources(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/sources", "", "", items(kSource), list(kSource));
        row("list empty", MIND_CALL(listNotebookSources(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/sources", "", "", "{}", "[]");
        row("body", MIND_CALL(fetchSourceBody(base, token, QStringLiteral("s1"))), "GET", "/mind/sources/s1/body", "",
            "", R"({"body":"text","source_id":"s1","updated_at":"u"})");
        row("reprocess", MIND_CALL(reprocessSource(base, token, QStringLiteral("s1"))), "POST",
            "/mind/sources/s1/reprocess", "", "{}", kSource);
        row("tags", MIND_CALL(autoTagSource(base, token, QStringLiteral("s1"))), "POST", "/mind/sources/s1/auto-tag",
            "", "{}", R"({"tags":["a","b"]})", "a,b");
        // Missing tags are an error and are not read as an empty list.
        row("tags required", MIND_CALL(autoTagSource(base, token, QStringLiteral("s1"))), "POST",
            "/mind/sources/s1/auto-tag", "", "{}", "{}", "");
        // False leaves the key out instead of sending 0; true in the next row sends
        // "include_dismissed=1". That row's "{}" also shows that the edges need "items".
        row("edges", MIND_CALL(listNotebookEdges(base, token, QStringLiteral("n1"), false)), "GET",
            "/mind/notebooks/n1/edges", "", "", R"({"items":[]})", "[]");
        row("edges dismissed", MIND_CALL(listNotebookEdges(base, token, QStringLiteral("n1"), true)), "GET",
            "/mind/notebooks/n1/edges", "include_dismissed=1", "", "{}", "");
        // The limit is passed on as given: a negative number is neither clamped nor dropped.
        row("related", MIND_CALL(fetchRelatedSources(base, token, QStringLiteral("s1"), -2)), "GET",
            "/mind/sources/s1/related", "limit=-2", "", "{}", "");
        // Both analysis calls use one path and differ in the method and the body alone. An array
        // where an object is expected is undecodable for both.
        row("analysis now", MIND_CALL(postArticleAnalysis(base, token, QStringLiteral("s1"))), "POST",
            "/mind/sources/s1/article-analysis", "", "{}", "[]", "");
        row("analysis stored", MIND_CALL(fetchArticleAnalysis(base, token, QStringLiteral("s1"))), "GET",
            "/mind/sources/s1/article-analysis", "", "", "[]", "");
    }
    void sources() { checkEndpoint(); }

    void study_data()
    {
        columns();
        // Just three fields are set, and the body of the "highlight" row must hold exactly these;
        // unset ones are not sent as empty texts.
        MindClient::HighlightCreateBody highlight;
        highlight.kind = QStringLiteral("manual");
        highlight.quote = QStringLiteral("q");
        highlight.created_from = QStringLiteral("dictate");
        row("citation", MIND_CALL(fetchCitationPreview(base, token, QStringLiteral("n1"), QStringLiteral("c1"))), "GET",
            "/mind/notebooks/n1/chunks/c1/preview", "", "", "{}", "");
        // The false flag is written out here, whereas a false learning flag in a chat question is
        // dropped. The notebook id travels in the body, not in the path.
        row("actions", MIND_CALL(extractActions(base, token, QStringLiteral("n1"), QStringLiteral("t"), false)), "POST",
            "/mind/extract-actions", "", R"({"notebook_id":"n1","persist":false,"text":"t"})", "{}", "[]");
        row("highlight", MIND_CALL(createHighlight(base, token, QStringLiteral("n1"), highlight)), "POST",
            "/mind/notebooks/n1/highlights", "", R"({"created_from":"dictate","kind":"manual","quote":"q"})",
            kHighlight);
        // The list stands under "highlights" instead of "items", and the next row shows that the
        // key is required.
        row("highlights", MIND_CALL(listHighlights(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/highlights", "", "", "{\"highlights\":[" + kHighlight + "]}", list(kHighlight));
        row("highlights required", MIND_CALL(listHighlights(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/highlights", "", "", "{}", "");
        row("delete highlight", MIND_CALL(deleteHighlight(base, token, QStringLiteral("h"))), "DELETE",
            "/mind/highlights/h", "", "", "", "ok");
        // The goal keeps its leading blanks.
        row("plan", MIND_CALL(researchPlan(base, token, QStringLiteral("n1"), QStringLiteral("  goal"))), "POST",
            "/mind/notebooks/n1/research/plan", "", R"({"goal":"  goal"})", "{}", "");
        // A 200 reply that holds no plan is a decoding error. None is the answer to a 404, which
        // lastResearchPlanIsNoneOn404() checks.
        row("last plan", MIND_CALL(fetchLastResearchPlan(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/research/plan", "", "", "{}", "");
        row("coverage", MIND_CALL(researchCoverageGap(base, token, QStringLiteral("n1"), QStringLiteral("g"))), "POST",
            "/mind/notebooks/n1/research/coverage-gap", "", R"({"goal":"g"})", "[]", "");
        // A reply with nothing but the query is accepted and nothing is added to it when it is
        // encoded again.
        row("search", MIND_CALL(researchSearch(base, token, QStringLiteral("n1"), QStringLiteral("q"), 8)), "POST",
            "/mind/notebooks/n1/research", "", R"({"max_results":8,"query":"q"})", R"({"query":"q"})");
        // Titles are sent as an object keyed by the link, next to the plain list of links.
        row("ingest",
            MIND_CALL(researchIngest(base, token, QStringLiteral("n1"), {QStringLiteral("https://a")},
                {{QStringLiteral("https://a"), QStringLiteral("A")}}, true)),
            "POST", "/mind/notebooks/n1/research/ingest", "",
            "{\"auto_briefing\":true,\"titles\":{\"https://a\":\"A\"},\"urls\":[\"https://a\"]}", R"({"count":0})");
        row("board", MIND_CALL(getThinkingBoard(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/thinking-board", "", "", "[]", "");
        row("tutor", MIND_CALL(listTutorSessions(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/tutor/sessions", "", "", R"({"items":[]})", "[]");
        row("tutor required", MIND_CALL(listTutorSessions(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/tutor/sessions", "", "", "{}", "");
    }
    void study() { checkEndpoint(); }

    void artifacts_data()
    {
        columns();
        // One field is set, so the PATCH body holds the title alone and other fields of the
        // artifact are not mentioned.
        MindClient::ArtifactPatch retitle;
        retitle.title = QStringLiteral("New");
        row("job", MIND_CALL(fetchArtifactJob(base, token, QStringLiteral("n1"), QStringLiteral("j"))), "GET",
            "/mind/notebooks/n1/artifacts/jobs/j", "", "", kJob);
        row("cancel job", MIND_CALL(cancelArtifactJob(base, token, QStringLiteral("n1"), QStringLiteral("j"))), "POST",
            "/mind/notebooks/n1/artifacts/jobs/j/cancel", "", "", kJob);
        row("get", MIND_CALL(getArtifact(base, token, QStringLiteral("a1"))), "GET", "/mind/artifacts/a1", "", "",
            kArtifact);
        // Artifacts read a missing "items" as an empty list, while tutor sessions above refuse the
        // same reply.
        row("list", MIND_CALL(listArtifacts(base, token, QStringLiteral("n1"))), "GET", "/mind/notebooks/n1/artifacts",
            "", "", "{}", "[]");
        row("delete", MIND_CALL(deleteArtifact(base, token, QStringLiteral("a1"))), "DELETE", "/mind/artifacts/a1", "",
            "", "", "ok");
        // The call returns just the note's id, yet the reply must carry a status as well: the next
        // row has the id and still doesn't decode.
        row("save as note", MIND_CALL(saveArtifactAsNote(base, token, QStringLiteral("a1"))), "POST",
            "/mind/artifacts/a1/save-as-note", "", "", R"({"note_id":"no1","status":"ok"})", "no1");
        row("save as note needs status", MIND_CALL(saveArtifactAsNote(base, token, QStringLiteral("a1"))), "POST",
            "/mind/artifacts/a1/save-as-note", "", "", R"({"note_id":"no1"})", "");
        row("note bare", MIND_CALL(createStudioNote(base, token, QStringLiteral("n1"))), "POST",
            "/mind/notebooks/n1/artifacts", "", R"({"type":"note"})", kArtifact);
        // Two empty texts are not the same as none given: "body_text" is sent as "", the other
        // text is dropped. The row before passes neither and sends the type alone.
        row("note empty texts", MIND_CALL(createStudioNote(base, token, QStringLiteral("n1"), QString(), QString())),
            "POST", "/mind/notebooks/n1/artifacts", "", R"({"body_text":"","type":"note"})", kArtifact);
        row("patch", MIND_CALL(patchArtifact(base, token, QStringLiteral("a1"), retitle)), "PATCH",
            "/mind/artifacts/a1", "", R"({"title":"New"})", kArtifact);
        row("convert", MIND_CALL(convertArtifactToSource(base, token, QStringLiteral("a1"))), "POST",
            "/mind/artifacts/a1/convert-to-source", "", "", "[]", "");
        row("share", MIND_CALL(shareArtifact(base, token, QStringLiteral("a1"))), "POST", "/mind/artifacts/a1/share",
            "", "", "[]", "");
        // Slide 0 is a real index and must be sent; a check for zero in place of a check for a
        // missing value would lose it. The empty text is left out.
        row("regen slide 0", MIND_CALL(regenVideoAudio(base, token, QStringLiteral("a1"), 0, QString())), "POST",
            "/mind/artifacts/a1/regen-audio", "", R"({"slide_index":0})", kArtifact);
        // With neither argument given the body is "{}", so the request still has the JSON type.
        row("regen nothing", MIND_CALL(regenVideoAudio(base, token, QStringLiteral("a1"))), "POST",
            "/mind/artifacts/a1/regen-audio", "", "{}", kArtifact);
        // An empty question is sent as such, while the second empty text adds no key.
        row("ask", MIND_CALL(askInteractiveAudio(base, token, QStringLiteral("n1"), QString(), QString())), "POST",
            "/mind/notebooks/n1/interactive-audio/ask", "", R"({"question":""})", "[]", "");
    }
    void artifacts() { checkEndpoint(); }

    void ingest_data()
    {
        columns();
        MindClient::AppleNotesItem note;
        note.title = QStringLiteral("T");
        note.body = QStringLiteral("B");
        MindClient::FolderManifestEntry entry;
        entry.relative_path = QStringLiteral("a.md");
        entry.content_fingerprint = QStringLiteral("fp");
        row("feeds", MIND_CALL(listRSSFeeds(base, token)), "GET", "/mind/rss", "", "", items(kFeed), list(kFeed));
        row("feeds empty", MIND_CALL(listRSSFeeds(base, token)), "GET", "/mind/rss", "", "", "{}", "[]");
        // The empty title is part of the body here. The podcast call further down takes no title
        // and sends none.
        row("subscribe", MIND_CALL(subscribeRSS(base, token, QStringLiteral("n1"), QStringLiteral("u"), QString())),
            "POST", "/mind/notebooks/n1/rss", "", R"({"feed_url":"u","title":""})", kFeed);
        row("unsubscribe", MIND_CALL(deleteRSSFeed(base, token, QStringLiteral("f"))), "DELETE", "/mind/rss/f", "", "",
            "", "ok");
        // The count is returned as a number, so its text is "0". The "poll needs ingested" row
        // makes sure that a missing count isn't mistaken for this zero.
        row("poll", MIND_CALL(pollRSSFeed(base, token, QStringLiteral("f"))), "POST", "/mind/rss/f/poll", "", "{}",
            R"({"ingested":0})", "0");
        row("poll needs ingested", MIND_CALL(pollRSSFeed(base, token, QStringLiteral("f"))), "POST", "/mind/rss/f/poll",
            "", "{}", "{}", "");
        row("podcast", MIND_CALL(subscribePodcast(base, token, QStringLiteral("n1"), QStringLiteral("u"))), "POST",
            "/mind/notebooks/n1/podcast/subscribe", "", R"({"feed_url":"u"})", kFeed);
        row("podcast poll", MIND_CALL(pollPodcast(base, token, QStringLiteral("f"))), "POST", "/mind/podcast/f/poll",
            "", "{}", R"({"ingested":4})", "4");
        // The integration token goes into the body, which is why listing pages is a POST; the path
        // and query stay free of it.
        row("notion pages", MIND_CALL(listNotionPages(base, token, QStringLiteral("secret"))), "POST",
            "/mind/notion/pages", "", R"({"integration_token":"secret"})", "{}", "[]");
        row("notion import",
            MIND_CALL(
                importNotionPage(base, token, QStringLiteral("n1"), QStringLiteral("secret"), QStringLiteral("p"))),
            "POST", "/mind/notebooks/n1/notion/import", "", R"({"integration_token":"secret","page_id":"p"})", kSource);
        // An empty file list is sent as "files":[] and the request is still made.
        row("obsidian import", MIND_CALL(importObsidianFiles(base, token, QStringLiteral("n1"), {})), "POST",
            "/mind/notebooks/n1/obsidian/import", "", R"({"files":[]})", items(kSource), list(kSource));
        // The literal is split because "d" is a hex digit: written in one piece, the escape \x04
        // would swallow the letters after it. The bytes come back unchanged although no archive
        // follows, so the client looks at the signature and not at the content.
        row("vault", MIND_CALL(downloadObsidianVaultZip(base, token, QStringLiteral("n1"), false)), "GET",
            "/mind/notebooks/n1/obsidian/export.zip", "", "",
            QByteArray("PK\x03\x04"
                       "damaged"));
        // The two letters alone are enough to pass, the shortest body that does.
        row("vault with attachments", MIND_CALL(downloadObsidianVaultZip(base, token, QStringLiteral("n1"), true)),
            "GET", "/mind/notebooks/n1/obsidian/export.zip", "attachments=1", "", "PK");
        row("transcript", MIND_CALL(fetchYouTubeTranscript(base, token, QStringLiteral("v"))), "GET",
            "/mind/youtube/transcript", "url=v", "", "{}", "");
        row("apple notes", MIND_CALL(importAppleNotes(base, token, QStringLiteral("n1"), {note})), "POST",
            "/mind/notebooks/n1/apple-notes/import", "", R"({"items":[{"body":"B","title":"T"}]})", "{}", "[]");
        row("site", MIND_CALL(analyzeSite(base, token, QStringLiteral("n1"), QStringLiteral("site.example"))), "POST",
            "/mind/notebooks/n1/sources/site-analyze", "", R"({"base_url":"site.example"})", "{}", "");
        // This call returns the record with its envelope, while the one for a single notebook,
        // next, returns the bare list.
        row("watches", MIND_CALL(listWatches(base, token)), "GET", "/mind/watches", "", "", items(kWatch));
        row("notebook watches", MIND_CALL(listNotebookWatches(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/watches", "", "", items(kWatch), list(kWatch));
        row("notebook watches required", MIND_CALL(listNotebookWatches(base, token, QStringLiteral("n1"))), "GET",
            "/mind/notebooks/n1/watches", "", "", "{}", "");
        // The entry has just its path and fingerprint set, and the body holds no other keys.
        row("manifest", MIND_CALL(uploadFolderManifest(base, token, QStringLiteral("w"), {entry})), "POST",
            "/mind/watches/w/folder-manifest", "",
            R"({"entries":[{"content_fingerprint":"fp","relative_path":"a.md"}]})", "{}", "");
    }
    void ingest() { checkEndpoint(); }

    // An id is one segment whatever it holds: dots never climb out of the notebook's path.
    void idsStayOneSegment_data()
    {
        // These rows compare the request target as it was sent, since an escaped slash can't be
        // told from a real one once a path is decoded.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("dots inside stay") << MIND_CALL(chatHistory(base, token, QStringLiteral("a..b")))
                                          << QByteArray("GET") << QByteArray("/v1/mind/notebooks/a..b/chat");
        // The slash becomes %2F, so "../x" remains one segment below "notebooks" and has no ".."
        // segment in front of a slash.
        QTest::newRow("slash escaped") << MIND_CALL(deleteNotebook(base, token, QStringLiteral("../x")))
                                       << QByteArray("DELETE") << QByteArray("/v1/mind/notebooks/..%2Fx");
    }

    void idsStayOneSegment()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        FakeService service;
        QVERIFY(service.start());
        service.addRoute(method, QStringLiteral("/*"), FakeResponse::raw(200, "[]", "application/json"));
        // Whatever Error the call makes of the "[]" reply is dropped: the request has been
        // recorded by then, and its target is all that is checked.
        try {
            runTask(call(service.baseUrl(QStringLiteral("/v1/")).toString(), QStringLiteral("tok")));
        } catch (const Error &) {
        }
        QCOMPARE(service.requests().size(), 1);
        QCOMPARE(service.requests().first().target, target);
    }

    // A list of hundreds of megabytes is refused with its reason, not held and decoded.
    void aReplyOverTheCapIsRefused()
    {
        FakeService service;
        QVERIFY(service.start());
        // The text is well-formed JSON of a notebook list, so nothing but its size gives a reason
        // to refuse it.
        QByteArray huge = "{\"items\":[{\"id\":\"n1\",\"title\":\"";
        // The title alone fills the cap; the 30 bytes before it and the 4 after it put the reply
        // 34 bytes over.
        huge += QByteArray(MindHttp::kMaxReplyBytes, 'x') + "\"}]}";
        service.addRoute("GET", QStringLiteral("/*"), FakeResponse::raw(200, huge, "application/json"));
        // Lets go of this slot's hold on the large text before the transfer starts.
        huge.clear();
        const Error error = thrownError(MIND_CALL(listNotebooks(base, token)), service.baseUrl().toString());
        // The refusal comes in the UrlError domain, not in "MindClient", which the failure
        // statuses use.
        QCOMPARE(error.domain(), QLatin1String(UrlError::kDomain));
        QCOMPARE(error.code(), int(UrlError::Code::dataLengthExceedsMaximum));
        // The message names the size in words, so a change of kMaxReplyBytes means a change here
        // too.
        QVERIFY(error.message().contains(u"32 MB"));
    }

    // Long audio texts are taken out of a list before it is parsed and put back: each comes back
    // whole, in its own artifact, and what stands around it is read as before.
    void longAudioTextsComeBackWhole_data()
    {
        QTest::addColumn<QList<QByteArray>>("audios"); // as written in the reply
        QTest::addColumn<QList<QByteArray>>("expected"); // as the records keep them
        QTest::addColumn<QByteArray>("colon");
        // Makes base64 text of a given size from a repeatable byte pattern. The step 7 runs
        // through all 256 byte values, so groups starting with a byte such as 0xFC occur; its
        // upper six bits are all ones and encode as "/", which the row with escapes depends on.
        const auto base64 = [](char seed, qsizetype bytes) {
            QByteArray raw(bytes, Qt::Uninitialized);
            for (qsizetype i = 0; i < bytes; ++i)
                raw[i] = char(seed + i * 7);
            return raw.toBase64();
        };
        // Both sizes are multiples of 3, so the texts have no padding: 98304 bytes give 131072
        // characters and 1572864 bytes give 2097152. Different seeds and lengths make a swap
        // between artifacts visible.
        const QByteArray a = base64('a', 96 * 1024), b = base64('b', 1536 * 1024);
        QTest::newRow("two long, one past a megabyte")
            << QList<QByteArray> {a, b} << QList<QByteArray> {a, b} << QByteArray(":");
        // JSON allows white space on both sides of the colon, so the key must be found with it
        // too.
        QTest::newRow("blanks around the colon")
            << QList<QByteArray> {a} << QList<QByteArray> {a} << QByteArray(" \n: ");
        // "\/" is a legal way to write "/" in JSON. The record must hold the plain form, so this
        // text can't be copied over as it stands in the reply. The second, unescaped text shows
        // that the two kinds mix in one list.
        QByteArray escaped = a;
        escaped.replace('/', "\\/");
        QTest::newRow("a long one with escapes stays in place")
            << QList<QByteArray> {escaped, b} << QList<QByteArray> {a, b} << QByteArray(":");
        QTest::newRow("a short one") << QList<QByteArray> {"UklGRg=="} << QList<QByteArray> {"UklGRg=="}
                                     << QByteArray(":");
    }
    void longAudioTextsComeBackWhole()
    {
        QFETCH(QList<QByteArray>, audios);
        QFETCH(QList<QByteArray>, expected);
        QFETCH(QByteArray, colon);
        // Built by joining text instead of through QJsonDocument, which would normalise the blanks
        // and escapes the rows are about.
        QByteArray list = "{\"items\":[";
        for (qsizetype i = 0; i < audios.size(); ++i) {
            if (i > 0)
                list += ',';
            // The key's name as a value and inside a text must not be taken for the key.
            list += "{\"id\":\"a" + QByteArray::number(i)
                + "\",\"notebook_id\":\"n1\",\"type\":\"audio_overview\",\"title\":\"audio_base64\",\"body_json\":{"
                  "\"script\":"
                  "\"say \\\"audio_base64\\\": \\\"x\\\"\",\"audio_base64\""
                + colon + "\"" + audios.at(i) + "\",\"audio_mime\":\"audio/wav\"},\"created_at\":\"t\"}";
        }
        list += "]}";
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("GET", QStringLiteral("/*"), FakeResponse::raw(200, list, "application/json"));
        const QList<MindClient::Artifact> artifacts = runTask(MindClient::listArtifacts(
            service.baseUrl(QStringLiteral("/v1/")).toString(), QStringLiteral("tok"), QStringLiteral("n1")));
        // Checked first because the loop reads expected by the index of the artifact.
        QCOMPARE(artifacts.size(), expected.size());
        for (qsizetype i = 0; i < artifacts.size(); ++i) {
            const MindClient::Artifact &artifact = artifacts.at(i);
            // The ids count up with the position, so this also proves that the order is kept.
            QCOMPARE(artifact.id, QStringLiteral("a") + QString::number(i));
            QCOMPARE(artifact.title, QStringLiteral("audio_base64"));
            // Has to come before the dereferences below: each optional on the way to the audio
            // text must be set.
            QVERIFY(!artifact.unreadable && artifact.body_json && artifact.body_json->audio_base64);
            // The script holds what looks like the key, a colon and a value, all in escaped
            // quotes. It must come back untouched, which fails if the search matches inside a
            // text.
            QCOMPARE(artifact.body_json->script, std::optional(QStringLiteral("say \"audio_base64\": \"x\"")));
            QCOMPARE(artifact.body_json->audio_base64->base64Text(), expected.at(i));
            QCOMPARE(artifact.body_json->audioMimeResolved(), QStringLiteral("audio/wav"));
        }
    }

    // Nothing is sent for an id that names no item: the card's delete of ".." would delete
    // "/mind" with the user's token.
    void idsNamingNoItemAreRefusedBeforeSending_data()
    {
        QTest::addColumn<Call>("call");
        QTest::newRow("delete ..") << MIND_CALL(deleteNotebook(base, token, QStringLiteral("..")));
        QTest::newRow("chat of .") << MIND_CALL(chatHistory(base, token, QStringLiteral(".")));
        QTest::newRow("delete empty") << MIND_CALL(deleteNotebook(base, token, QString()));
    }

    void idsNamingNoItemAreRefusedBeforeSending()
    {
        QFETCH(Call, call);
        FakeService service;
        QVERIFY(service.start());
        // Both methods used by the rows are answered with 200, so a request sent by mistake would
        // be recorded instead of failing for want of a route.
        service.addRoute("DELETE", QStringLiteral("/*"), FakeResponse::raw(200, "", "application/json"));
        service.addRoute("GET", QStringLiteral("/*"), FakeResponse::raw(200, "[]", "application/json"));
        const Error error = thrownError(call, service.baseUrl().toString());
        // The error is made by the client itself; its code tells it apart from a service's status.
        QCOMPARE(error.code(), int(UrlError::Code::badURL));
        // The point of the check: the error must come before sending, not after. An error alone
        // would not prove that nothing was deleted.
        QVERIFY(service.requests().isEmpty());
    }

    void vaultWithoutSignatureIsRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        // Shorter than the two letters needed, so the length has to be looked at before the
        // content.
        QTest::newRow("one byte") << QByteArray("P");
        QTest::newRow("other") << QByteArray("<html>");
    }

    void vaultWithoutSignatureIsRefused()
    {
        QFETCH(QByteArray, body);
        FakeService service;
        QVERIFY(service.start());
        service.addRoute("GET", QStringLiteral("/*"), FakeResponse::raw(200, body, "application/zip"));
        try {
            runTask(MindClient::downloadObsidianVaultZip(
                service.baseUrl().toString(), QStringLiteral("t"), QStringLiteral("n"), false));
            // Reached when the damaged reply was accepted; without it such a call would pass
            // unnoticed.
            QFAIL("no error");
        } catch (const Error &e) {
            QCOMPARE(e.domain(), QStringLiteral("MindClient"));
            // The service answered 200, so this 500 is set by the client and is no HTTP status it
            // received.
            QCOMPARE(e.code(), 500);
            QCOMPARE(e.message(), QStringLiteral("invalid obsidian zip"));
        }
    }

    void lastResearchPlanIsNoneOn404()
    {
        FakeService service;
        QVERIFY(service.start());
        // The body is no JSON, so the status has to decide before the reply is decoded.
        service.addRoute("GET", QStringLiteral("/*"), FakeResponse::raw(404, "not json", "text/plain"));
        const auto plan = runTask(
            MindClient::fetchLastResearchPlan(service.baseUrl().toString(), QStringLiteral("t"), QStringLiteral("n")));
        QVERIFY(!plan);
    }

    void sourceCheckThrowsForFailedSources_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<QString>>("errorMessage");
        QTest::addColumn<QString>("thrown");
        // The status is compared without regard to case, and the message is trimmed before it is
        // thrown.
        QTest::newRow("FAILED trimmed") << QStringLiteral("FAILED") << std::optional<QString>(QStringLiteral(" bad\n"))
                                        << QStringLiteral("bad");
        QTest::newRow("failed bare") << QStringLiteral("failed") << std::optional<QString>()
                                     << QStringLiteral("source processing failed");
        // "Error" counts as failed like "failed" does. A message of blanks trims to nothing and
        // gets the same fixed text as a missing one.
        QTest::newRow("error blank") << QStringLiteral("Error") << std::optional<QString>(QStringLiteral("  "))
                                     << QStringLiteral("source processing failed");
        // An empty expected text stands for no exception. The message is set on purpose: the
        // status decides, not the presence of a message.
        QTest::newRow("processing") << QStringLiteral("processing") << std::optional<QString>(QStringLiteral("x"))
                                    << QString();
    }

    void sourceCheckThrowsForFailedSources()
    {
        QFETCH(QString, status);
        QFETCH(std::optional<QString>, errorMessage);
        QFETCH(QString, thrown);
        MindClient::Source source;
        source.status = status;
        source.error_message = errorMessage;
        // Both ways out are checked. Returning normally is right for an empty expectation alone;
        // throwing must give the trimmed or fixed text under code 422. No service is needed, since
        // the check works on the record.
        try {
            MindClient::throwIfSourceFailed(source);
            QVERIFY(thrown.isEmpty());
        } catch (const Error &e) {
            QCOMPARE(e.domain(), QStringLiteral("MindClient"));
            QCOMPARE(e.code(), 422);
            QCOMPARE(e.message(), thrown);
        }
    }
};

// The include after this line is needed because a class with Q_OBJECT is defined in a .cpp file:
// the code moc generates has to be compiled here, after the full class definition.
MURMELA_TEST_GUILESS_MAIN(TestMindEndpoints)
#include "tst_mindendpoints.moc"
