/*
 * Checks the SelfClient JSON records against literal texts: what decodes, what is refused and what
 * is written back. A map leads from a record's name to a function that decodes and encodes that
 * type, so one data-driven test covers many types by name. Its rows hold an input and an expected
 * output, with short marks for "unchanged" and "refused". Further tests start from C++ values
 * instead and compare the bodies they encode to, look at the text of a decoding error, at a change
 * made by a factory function, and at equality and hashing. Nothing here talks to a service.
 */
#include <QtTest>

#include <functional>

#include <QJsonDocument>

#include "account/AccountHttp.h"
#include "base/Error.h"
#include "self/records/SelfBriefRecords.h"
#include "self/records/SelfChatRecords.h"
#include "self/records/SelfCoding.h"
#include "self/records/SelfContextRecords.h"
#include "self/records/SelfLifeRecords.h"
#include "self/records/SelfStateRecords.h"
#include "self/SelfFixtures.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::SelfClient;
using namespace murmela::test::self;

namespace {

using Reencode = std::function<std::optional<QByteArray>(const QByteArray &)>;

// The record decoded and written again, or none when it does not decode.
template <typename T> std::optional<QByteArray> reencode(const QByteArray &text)
{
    // Only Error becomes the empty result, so a row that expects a refusal cannot pass on some
    // other exception. A throw from encode would count as a refusal too, since both calls stand
    // inside the try.
    try {
        return encode(decode<T>(text));
    } catch (const Error &) {
        return std::nullopt;
    }
}

// Types are looked up by text because a data row can carry a string but not a template argument. A
// new record type needs an entry here before a row may name it, and the key must match the row's
// text exactly, case included.
const QMap<QString, Reencode> &records()
{
    // Built on the first call and kept for the rest of the run, which is what keeps the returned
    // reference valid.
    static const QMap<QString, Reencode> table {
        {QStringLiteral("ChatHistory"), reencode<ChatHistory>},
        {QStringLiteral("ChatResponse"), reencode<ChatResponse>},
        {QStringLiteral("Persona"), reencode<Persona>},
        {QStringLiteral("Brief"), reencode<Brief>},
        {QStringLiteral("BriefTemplatesResponse"), reencode<BriefTemplatesResponse>},
        {QStringLiteral("BriefSourceAPI"), reencode<BriefSourceAPI>},
        {QStringLiteral("BriefSectionAPI"), reencode<BriefSectionAPI>},
        {QStringLiteral("LifeStatus"), reencode<LifeStatus>},
        {QStringLiteral("LifeScriptsSnapshot"), reencode<LifeScriptsSnapshot>},
        {QStringLiteral("LifeScriptDryRunResult"), reencode<LifeScriptDryRunResult>},
        {QStringLiteral("LifeCaptureNoteResult"), reencode<LifeCaptureNoteResult>},
        {QStringLiteral("WeeklyInsight"), reencode<WeeklyInsight>},
        {QStringLiteral("ContextSnapshot"), reencode<ContextSnapshot>},
        {QStringLiteral("EpisodeListResponse"), reencode<EpisodeListResponse>},
        {QStringLiteral("DeleteEpisodeResp"), reencode<DeleteEpisodeResp>},
        {QStringLiteral("LiveIngestResponse"), reencode<LiveIngestResponse>},
        {QStringLiteral("CoPilotResp"), reencode<CoPilotResp>},
        {QStringLiteral("StateDiffResponse"), reencode<StateDiffResponse>},
        {QStringLiteral("SelfStateChange"), reencode<SelfStateChange>},
        {QStringLiteral("SelfStateSnapshot"), reencode<SelfStateSnapshot>},
    };
    return table;
}

// A complete citation, spliced into one history row and one reply row that both expect it back
// unchanged.
const QByteArray kCitation = R"({"index":1,"chunk_id":"c","source_id":"s","source_title":"T","excerpt":"e"})";
// An action with its icon; the row that leaves the icon out expects the whole reply to be refused.
const QByteArray kAction
    = R"({"id":"a1","label":"Remind","icon":"bell","type":"remind_me","at":"2025-03-04T09:00:00Z"})";
// The least persona and life status, open for more keys.
const QByteArray kPersonaHead = kPersona.chopped(1);
// chopped(1) takes off one byte, so the fixture must end with its closing brace. With a newline
// after it, the brace would stay in and the rows that append keys would no longer be JSON. The
// same goes for the persona.
const QByteArray kLifeHead = kLife.chopped(1);
// Two raw literals joined by the compiler. The comma between trigger and actions stands at the end
// of the first, so the break cannot be moved without minding it.
const QByteArray kScript = R"({"id":"s1","name":"N","enabled":true,"trigger":{"kind":"cron","cron":"0 9 * * *"},)"
                           R"("actions":[{"kind":"notify","title":"t"}],"updated_at":"u"})";

} // namespace

// QtTest runs the private slots, and a slot ending in _data fills the table for the slot of the
// same name without the ending. The two must agree on column names and types, because QFETCH looks
// a column up by name at run time.
class TestSelfRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What a record reads and writes back: "=" the same text, "" a decoding failure.
    void roundTrips_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        // Streams the values in the order the columns were added. Input and output are both
        // QByteArray, so swapping them would still compile and turn the row's meaning round.
        const auto row = [](const char *name, const char *record, const QByteArray &input, const QByteArray &output) {
            QTest::newRow(name) << QString::fromLatin1(record) << input << output;
        };
        row("history {}", "ChatHistory", "{}", "=");
        // Null for an optional key reads as absent, and an absent key is not written, so the items
        // key is gone from the result.
        row("history items null", "ChatHistory", R"({"items":null})", "{}");
        row("history of one message", "ChatHistory",
            R"({"items":[{"id":"m","role":"user","mode":"plan","content":"c","created_at":"t","citations":[)"
                + kCitation + "]}]}",
            "=");
        // The first message is complete and the second lacks created_at. The list is not thinned
        // to the good one: a single bad item refuses the whole history.
        row("history: a message without created_at fails all", "ChatHistory",
            R"({"items":[{"id":"m","role":"user","content":"c","created_at":"t"},{"id":"n","role":"user","content":"c"}]})",
            "");
        // A key the record does not know, here future, is no error, but it is lost on the way
        // back.
        row("reply, least", "ChatResponse", R"({"answer":"a","mode":"reflect","message_id":"m","future":1})",
            R"({"answer":"a","mode":"reflect","message_id":"m"})");
        // context_used is false and must come back as false: a flag set to false is not the same
        // as a flag that is not set.
        row("reply with actions", "ChatResponse",
            R"({"answer":"a","mode":"m","message_id":"i","context_used":false,"suggested_questions":["q"],)"
            R"("suggested_actions":[)"
                + kAction + "],\"citations\":[" + kCitation + "]}",
            "=");
        row("reply without message_id", "ChatResponse", R"({"answer":"a","mode":"m"})", "");
        row("reply: an action without icon", "ChatResponse",
            R"({"answer":"a","mode":"m","message_id":"i","suggested_actions":[{"id":"x","label":"l","type":"t"}]})",
            "");
        // Here the key is required, so null is refused, unlike the null items of a history.
        row("reply: answer null", "ChatResponse", R"({"answer":null,"mode":"m","message_id":"i"})", "");
        row("persona, slots null", "Persona", kPersonaHead + R"(,"slots":null})", kPersonaHead + "}");
        // A slot may lack its bio, which then stays missing in the output. The next row shows that
        // system_prompt is not optional in the same way.
        row("persona, a slot without bio", "Persona",
            kPersonaHead + R"(,"temperature":1,"slots":[{"id":"s","name":"n","system_prompt":"p"}]})",
            kPersonaHead + R"(,"temperature":1.0,"slots":[{"id":"s","name":"n","system_prompt":"p"}]})");
        row("persona, a slot without system_prompt", "Persona", kPersonaHead + R"(,"slots":[{"id":"s","name":"n"}]})",
            "");
        row("persona without locale", "Persona", R"({"bio":"b","roles":[],"goals":[],"values":[],"updated_at":"u"})",
            "");
        row("brief, least", "Brief", R"({"generated_at":"g","mode":"m","summary":"s"})", "=");
        row("brief with sections", "Brief",
            R"({"generated_at":"g","mode":"m","summary":"s","words_this_week":120,"sections":{"a":"x","b":"y"}})", "=");
        row("brief without mode", "Brief", R"({"generated_at":"g","summary":"s"})", "");
        // Section values must be texts; the number 1 is not turned into "1".
        row("brief: a section that is no text", "Brief",
            R"({"generated_at":"g","mode":"m","summary":"s","sections":{"a":1}})", "");
        row("templates, empty lists", "BriefTemplatesResponse", R"({"builtin":[],"custom":[],"items":[]})", "=");
        // An empty items list is accepted, a missing one is refused. The sources inside a template
        // are looser: null reads as absent and is dropped.
        row("templates without items", "BriefTemplatesResponse", R"({"builtin":[],"custom":[]})", "");
        row("templates {}", "BriefTemplatesResponse", "{}", "");
        row("template sources null", "BriefTemplatesResponse",
            R"({"builtin":[{"id":"t","name":"n","description":"d","sources":null}],"custom":[],"items":[]})",
            R"({"builtin":[{"id":"t","name":"n","description":"d"}],"custom":[],"items":[]})");
        row("template without description", "BriefTemplatesResponse",
            R"({"builtin":[],"custom":[{"id":"t","name":"n"}],"items":[]})", "");
        row("calendar source", "BriefSourceAPI", R"({"type":"calendar","today":true})", "=");
        // A number with a zero fraction still counts as whole, so 120.0 reads as 120. The next
        // row's 120.5 has no whole value and is refused, not rounded.
        row("max_words 120.0", "BriefSectionAPI", R"({"type":"summary","max_words":120.0})",
            R"({"type":"summary","max_words":120})");
        row("max_words 120.5", "BriefSectionAPI", R"({"type":"summary","max_words":120.5})", "");
        row("life, least", "LifeStatus", kLifeHead + "}", "=");
        // The duration of 5000000000 is above 4294967295, the most an unsigned 32-bit number
        // holds, so a narrower field would lose it.
        row("life with stats", "LifeStatus",
            kLifeHead
                + R"(,"sync_stats":{"notes_upserted":1,"history_upserted":2,"notes_skipped":0,"history_skipped":0,)"
                  R"("duration_ms":5000000000},"life_sections":{"people":[{"id":"p","kind":"person","name":"Ann"}]}})",
            "=");
        row("life without cloud_sync", "LifeStatus",
            R"({"enabled":true,"sync_notes":false,"sync_history":true,"source_count":4})", "");
        // Once sync_stats is given it must be complete: the missing duration refuses the whole
        // status instead of reading as 0. The source breakdown without other, in the next row, is
        // treated alike.
        row("life: stats without duration", "LifeStatus",
            kLifeHead
                + R"(,"sync_stats":{"notes_upserted":1,"history_upserted":2,"notes_skipped":0,"history_skipped":0}})",
            "");
        row("life: breakdown without other", "LifeStatus",
            kLifeHead + R"(,"source_breakdown":{"note_ref":1,"history_ref":1,"recap":0,"pdf":0,"file":0}})", "");
        // The text "4" is not converted to the number 4; a value of the wrong kind refuses the
        // record.
        row("life: source_count as text", "LifeStatus",
            R"({"enabled":true,"sync_notes":false,"sync_history":true,"cloud_sync":false,"source_count":"4"})", "");
        row("scripts", "LifeScriptsSnapshot", R"({"version":3,"items":[)" + kScript + "]}", "=");
        row("scripts without items", "LifeScriptsSnapshot", R"({"version":3})", "");
        row("scripts: a trigger without kind", "LifeScriptsSnapshot",
            R"({"version":3,"items":[{"id":"s1","name":"N","enabled":true,"trigger":{},"actions":[],"updated_at":"u"}]})",
            "");
        // blocked_reason arrives as null and is expected to vanish on writing, so this row spells
        // its output out instead of using "=".
        row("dry run", "LifeScriptDryRunResult",
            R"({"event":{"kind":"manual"},"steps":[{"script_id":"s","script_name":"n","summary":"x","would_run":false,)"
            R"("blocked_reason":null}],"script_count":1})",
            R"({"event":{"kind":"manual"},"steps":[{"script_id":"s","script_name":"n","summary":"x","would_run":false}],)"
            R"("script_count":1})");
        row("dry run: a step without would_run", "LifeScriptDryRunResult",
            R"({"event":{"kind":"manual"},"steps":[{"script_id":"s","script_name":"n","summary":"x"}],"script_count":1})",
            "");
        row("note capture", "LifeCaptureNoteResult", R"({"ingested":false,"reason":"empty"})", "=");
        row("weekly insight", "WeeklyInsight",
            R"({"week_start":"a","week_end":"b","summary":"s","goals":[{"goal":"g","signal":"active",)"
            R"("matched_episodes":[{"id":"e"}],"match_count":1}]})",
            "=");
        row("weekly insight without summary", "WeeklyInsight", R"({"week_start":"a","week_end":"b"})", "");
        row("context {}", "ContextSnapshot", "{}", "=");
        row("context with GitHub", "ContextSnapshot",
            R"({"github":[{"id":123,"title":"t","type":"PR","url":"u","repo":"r"}],"summary":"s"})", "=");
        // The row above passes with the number 123; the same digits in quotes are refused.
        row("context: a GitHub id as text", "ContextSnapshot",
            R"({"github":[{"id":"123","title":"t","type":"PR","url":"u","repo":"r"}]})", "");
        row("episodes", "EpisodeListResponse",
            R"({"items":[{"id":"e","kind":"custom","title":"t","snippet":"s","occurred_at":"o"}],"limit":30})", "=");
        row("episodes without limit", "EpisodeListResponse", R"({"items":[]})", "");
        row("episodes: one without snippet", "EpisodeListResponse",
            R"({"items":[{"id":"e","kind":"note","title":"t","occurred_at":"o"}],"limit":30})", "");
        row("deletion {}", "DeleteEpisodeResp", "{}", "=");
        row("deletion with status", "DeleteEpisodeResp", R"({"status":"deleted"})", "=");
        // Nothing in this record is required, as the {} row shows, yet the outer value must still
        // be an object.
        row("deletion, an array", "DeleteEpisodeResp", "[]", "");
        row("live {}", "LiveIngestResponse", "{}", "=");
        row("co-pilot without draft", "CoPilotResp", "{}", "");
        // The version is 2^53 + 1. A double would round it to 9007199254740992, so it has to pass
        // through decoding and encoding as an integer.
        row("diff", "StateDiffResponse", R"({"state":{"version":9007199254740993},"applied":2})", "=");
        row("diff without applied", "StateDiffResponse", R"({"state":{}})", "=");
        row("diff without state", "StateDiffResponse", R"({"applied":2})", "");
        row("change, least", "SelfStateChange", R"({"type":"personaUpdate","timestamp":"t"})", "=");
        // The text "1" and the number 1 sit side by side, so a mix-up of kinds would show. Null, a
        // list and an object are refused as payload values in the rows below.
        row("change payload scalars", "SelfStateChange",
            R"({"type":"x","timestamp":"t","payload":{"a":"1","b":1,"c":true}})", "=");
        row("change without timestamp", "SelfStateChange", R"({"type":"x"})", "");
        row("change payload null", "SelfStateChange", R"({"type":"x","timestamp":"t","payload":{"a":null}})", "");
        row("change payload array", "SelfStateChange", R"({"type":"x","timestamp":"t","payload":{"a":[]}})", "");
        row("change payload object", "SelfStateChange", R"({"type":"x","timestamp":"t","payload":{"a":{}}})", "");
        row("snapshot {}", "SelfStateSnapshot", "{}", "=");
        row("snapshot version above 2^53", "SelfStateSnapshot", R"({"version":9007199254740993})", "=");
        row("snapshot: an open chat without id", "SelfStateSnapshot", R"({"open_chats":[{"mode":"m"}]})", "");
        row("snapshot preferences", "SelfStateSnapshot",
            R"({"active_persona_id":"p","open_chats":[{"id":"c","title":"t"}],"preferences":{"k":2.5}})", "=");
        // An empty input is not JSON. The empty output is the mark for a refusal and cannot clash
        // with a real result, since a written record has at least its braces.
        row("not JSON", "ChatHistory", "", "");
    }

    void roundTrips()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        // Checked first because value() gives an empty std::function for a missing key, and
        // calling that throws std::bad_function_call without naming the record.
        QVERIFY2(records().contains(record), qPrintable(record));
        const std::optional<QByteArray> written = records().value(record)(input);
        // If the record decoded after all, the failure message shows what was written.
        if (output.isEmpty()) {
            QVERIFY2(!written, written ? written->constData() : "");
            return;
        }
        QVERIFY(written);
        // Both sides go through canonical, so that form is compared and not the raw bytes. An "="
        // row is held against its own input.
        QCOMPARE(canonical(*written), canonical(output == "=" ? input : output));
    }

    // A value of another kind inside a state payload names itself, not only the key.
    void unsupportedValueSaysSo()
    {
        // The table above only sees that this input is refused; here the message is pinned as
        // well. Should decode return, QFAIL records the failure.
        try {
            decode<SelfStateChange>(R"({"type":"x","timestamp":"t","payload":{"a":null}})");
            QFAIL("decoded");
        } catch (const Error &error) {
            QCOMPARE(error.message(), QStringLiteral("unsupported json value"));
        }
        // Looks at the decoded number itself, so a lost last digit cannot be hidden by the writing
        // step.
        QCOMPARE(decode<SelfStateSnapshot>(R"({"version":9007199254740993})").version, 9007199254740993LL);
        const SelfStateChange scalars
            = decode<SelfStateChange>(R"({"type":"x","timestamp":"t","payload":{"text":"1","number":1,"flag":true}})");
        // payload is optional and may be dereferenced here only because the input has one. The
        // kinds stay apart: "1" is read as a text, 1 as the number 1.0.
        QCOMPARE(scalars.payload->value(QStringLiteral("text")).string(), QStringLiteral("1"));
        QCOMPARE(scalars.payload->value(QStringLiteral("number")).number(), 1.0);
        QCOMPARE(scalars.payload->value(QStringLiteral("flag")).boolean(), true);
    }

    // What the device sends: only what is set, an empty list as [], empty texts as "".
    void bodies_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");
        // The bodies are encoded while the table is filled, so an exception from encode would
        // surface here and not in bodies().
        PersonaPatch bioOnly;
        bioOnly.bio = QStringLiteral("b");
        QTest::newRow("persona patch, bio") << encode(bioOnly) << QByteArray(R"({"bio":"b"})");
        QTest::newRow("persona patch, nothing") << encode(PersonaPatch {}) << QByteArray("{}");
        // Setting enabled to false is not the same as leaving it unset: without the key, switching
        // off would send an empty patch.
        LifePatch off;
        off.enabled = false;
        QTest::newRow("life patch, enabled off") << encode(off) << QByteArray(R"({"enabled":false})");
        QTest::newRow("generate, no context")
            << encode(BriefGenerateRequest {QStringLiteral("t"), std::nullopt}) << QByteArray(R"({"template_id":"t"})");
        ContextIngestRequest calendarOnly;
        // The event's last two fields stay unset and are left out. mail holds an empty list and so
        // goes out as [], while the parts of the request that nobody touched do not appear at all.
        calendarOnly.calendar = QList<ContextCalendarEvent> {{QStringLiteral("Busy"), QStringLiteral("s"), {}, {}}};
        calendarOnly.mail = QList<ContextMailItem> {};
        QTest::newRow("context, calendar and no mail")
            << encode(calendarOnly) << QByteArray(R"({"calendar":[{"title":"Busy","start":"s"}],"mail":[]})");
        QTest::newRow("live, no session")
            << encode(LiveIngestBody {QStringLiteral("hi"), std::nullopt}) << QByteArray(R"({"transcript":"hi"})");
        // subject and draft are given as {} and still go out as "", unlike the unset session of
        // the live body, which leaves no key.
        QTest::newRow("co-pilot, empty texts")
            << encode(CoPilotBody {QStringLiteral("a@b"), {}, QStringLiteral("u"), {}})
            << QByteArray(R"({"to":"a@b","subject":"","user_input":"u","draft":""})");
        // Only kind is set in the event, so the rule of leaving unset fields out is checked inside
        // a nested record too.
        QTest::newRow("dry run of one script")
            << encode(LifeScriptDryRunRequest {QStringLiteral("s1"), {QStringLiteral("manual"), {}, {}}})
            << QByteArray(R"({"script_id":"s1","event":{"kind":"manual"}})");
        QTest::newRow("source ref, empty") << encode(CreateEpisodeSourceRef {}) << QByteArray("{}");
    }

    void bodies()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        QCOMPARE(canonical(written), canonical(expected));
    }

    void personaActivation()
    {
        const SelfStateChange change = SelfStateChange::personaActivate(QStringLiteral("p1"), QStringLiteral("d1"));
        const QJsonObject object = json::encode(change);
        // QJsonObject gives its keys sorted, so the expected list is alphabetical. Comparing the
        // whole list also shows that no further key is sent.
        QCOMPARE(object.keys(),
            (QStringList {QStringLiteral("device_id"), QStringLiteral("entity_id"), QStringLiteral("payload"),
                QStringLiteral("timestamp"), QStringLiteral("type")}));
        QCOMPARE(object.value(QLatin1String("type")).toString(), QStringLiteral("personaActivate"));
        QCOMPARE(object.value(QLatin1String("entity_id")).toString(), QStringLiteral("p1"));
        QCOMPARE(object.value(QLatin1String("payload")).toObject(),
            (QJsonObject {{QStringLiteral("active_persona_id"), QStringLiteral("p1")}}));
        // UTC with whole seconds, such as 2025-03-04T09:00:00Z; a fraction or an offset would fail
        // the match. The moment itself changes from run to run, so only its form is checked.
        QVERIFY(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)"))
                    .match(object.value(QLatin1String("timestamp")).toString())
                    .hasMatch());
        // Writing the change as text and reading it again must give one that compares equal.
        QCOMPARE(decode<SelfStateChange>(encode(change)), change);
    }

    // Goal rows share an identity by their goal, and differ as values by every field.
    void goalRowsCompareByEveryField()
    {
        const WeeklyInsightGoalRow a {QStringLiteral("run"), QStringLiteral("active"), std::nullopt, 1};
        // Starts as a copy, so the inequalities below come from match_count alone: first 1 against
        // 2, then 1 against unset.
        WeeklyInsightGoalRow b = a;
        QCOMPARE(qHash(a), qHash(b));
        b.match_count = 2;
        QCOMPARE(a.goal, b.goal);
        QVERIFY(!(a == b));
        b.match_count = std::nullopt;
        QVERIFY(!(a == b));
        // The rows differ only in match_count, so different hashes show that this field enters the
        // hash. Equal rows must hash alike, as checked at the start, or a QSet lookup would miss
        // them.
        QVERIFY(qHash(a) != qHash(b));
        const SelfAction action {
            QStringLiteral("a"), QStringLiteral("l"), QStringLiteral("i"), QStringLiteral("t"), {}, {}, {}, {}};
        SelfAction other = action;
        // One differing field is enough to make two actions unequal, even though their ids match.
        other.notebook = QStringLiteral("n");
        QVERIFY(!(action == other));
    }
};

// The class has Q_OBJECT and lives in a .cpp, so its moc code is included below, after the class
// it needs to see complete.
MURMELA_TEST_GUILESS_MAIN(TestSelfRecords)
#include "tst_selfrecords.moc"
