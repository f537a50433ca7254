/*
 * Checks how the text of a note becomes a title, blocks and reminders, and how that result is
 * written to a stored note. heuristic() is tested alone, on plain strings. structure() runs
 * against the fake service of the rig and must give the heuristic's blocks whenever the service
 * can't be used or its answer can't be read. apply() then works on the rig's database and reminder
 * scheduler, and its outcome says whether the note was changed. Each test and each data row gets a
 * new rig.
 */
#include <QtTest>

#include "base/Dates.h"
#include "notes/records/NoteTitleHeuristics.h"
#include "notes/services/NotesStructureService.h"
#include "support/LoggedText.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

#include "notes/NotesAssistTestSupport.h"

using namespace murmela;
using test::AssistRig;
using test::FakeResponse;
using test::runTask;
using StructureResponse = NotesStructureService::Response;
using Outcome = NotesStructureService::ApplyOutcome;

namespace {

// Used both to register the fake answer and to look up the requests, so the two can't drift apart.
const QString kStructureEndpoint = AssistRig::path(NotesStructureService::kPath);

// The blocks as "paragraph:<text>" and "checklist:<item>|<item>".
QStringList shape(const StructureResponse &response)
{
    // Item IDs and checked flags are left out on purpose: two results count as the same shape even
    // if their items carry different IDs. A block without items or text still leaves its type and
    // a colon.
    QStringList result;
    for (const NotesStructureService::Block &block : response.blocks) {
        if (block.type == u"checklist"_qs) {
            QStringList items;
            for (const NoteChecklistItem &item : block.items.value_or(NoteChecklist {}))
                items.append(item.text);
            result.append(u"checklist:"_qs + items.join(u'|'));
        } else {
            result.append(block.type + u':' + block.text.value_or(QString()));
        }
    }
    return result;
}

// Builds an unchecked item with its last, optional member unset, for both the response and the
// expected checklist.
NoteChecklistItem item(const QString &id, const QString &text)
{
    return NoteChecklistItem {id, text, false, std::nullopt};
}

} // namespace

class TestNotesStructureService : public QObject
{
    Q_OBJECT

    std::unique_ptr<AssistRig> m_rig;

    // Keeps the order in which the database returns the rows; the reminder test compares against
    // that order.
    QStringList reminderTexts(const QString &noteID)
    {
        QStringList texts;
        for (const NoteReminderRow &row : m_rig->db->reminders(noteID))
            texts.append(row.text);
        return texts;
    }

private Q_SLOTS:
    // QtTest runs this before every test function and every data row. The reminder target is a
    // preference, so it is set each time rather than left to whatever ran before.
    void init()
    {
        m_rig = std::make_unique<AssistRig>();
        ReminderPreferencesStore::setTarget(ReminderTarget::murmelaOnly);
    }
    // The test object lives until the last test has run, so the rig is dropped here and not with
    // it.
    void cleanup() { m_rig.reset(); }

    void heuristic_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("blocks");

        // Prose comes first and the tasks follow in one checklist, although the lines stood the
        // other way round. The markers "- " and "1. " are cut off.
        QTest::newRow("markers and prose")
            << u"- milk\n1. call mom\nThe weekend plan"_qs
            << QStringList {u"paragraph:The weekend plan"_qs, u"checklist:milk|call mom"_qs};
        // Only a single digit before the dot makes a marker, and no word here marks a task, so the
        // line stays prose.
        QTest::newRow("10. is no marker") << u"10. chapters read"_qs << QStringList {u"paragraph:10. chapters read"_qs};
        // "buy" makes this line a task, but "10." is still no marker and therefore isn't removed.
        QTest::newRow("10. with a task word keeps its number")
            << u"10. buy stamps"_qs << QStringList {u"checklist:10. buy stamps"_qs};
        // A digit and a dot count as a marker even with no space after them: "1." goes and "5
        // litres of water" remains.
        QTest::newRow("1.5 loses its first two characters")
            << u"1.5 litres of water"_qs << QStringList {u"checklist:5 litres of water"_qs};
        QTest::newRow("task words keep their words")
            << u"I need to pay rent"_qs << QStringList {u"checklist:I need to pay rent"_qs};
        // A task word that closes the line doesn't count, while "10. buy stamps" above has text
        // after it and does. The Russian rows below show the same with "нужно".
        QTest::newRow("buy at the end is no task")
            << u"Things to buy"_qs << QStringList {u"paragraph:Things to buy"_qs};
        QTest::newRow("Russian task words")
            << u"Напомнить маме\nмне нужно идти\nничего не нужно"_qs
            << QStringList {u"paragraph:ничего не нужно"_qs, u"checklist:Напомнить маме|мне нужно идти"_qs};
        QTest::newRow("blank lines skipped, lines trimmed")
            << u"  first line \n\n\t• soap\n"_qs << QStringList {u"paragraph:first line"_qs, u"checklist:soap"_qs};
        // No line is left after trimming, so the text itself becomes the paragraph, white space
        // included. structure() trims first and gives an empty paragraph for such a text.
        QTest::newRow("only blanks") << u" \n\t "_qs << QStringList {u"paragraph: \n\t "_qs};
    }

    void heuristic()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, blocks);
        const StructureResponse response = NotesStructureService::heuristic(text);
        QCOMPARE(shape(response), blocks);
        // The heuristic doesn't choose a note type. Its reminders are an empty list and not an
        // unset optional, a difference the next comparison would notice.
        QVERIFY(!response.noteType);
        QCOMPARE(response.reminders, std::optional(QList<NotesStructureService::Reminder> {}));
        QCOMPARE(response.title, NoteTitleHeuristics::title(text));
    }

    void serviceAnswerIsTaken()
    {
        // This preference is expected to reach the service as "note_type_hint", which the last
        // check reads from the request.
        SmartNotesPreferencesStore::setDefaultType(NotesDefaultType::meeting);
        m_rig->service.addRoute("POST", kStructureEndpoint,
            FakeResponse::raw(200,
                R"({"note_type":"meeting","title":"Standup","blocks":[{"type":"paragraph","text":"Notes"}],
                    "reminders":[{"text":"Send minutes","remind_at":"2026-03-02T15:00:00Z"}]})",
                "application/json"));
        const StructureResponse response = runTask(NotesStructureService::structure(
            u" standup notes \n"_qs, m_rig->apiBaseURL, m_rig->token, u"en"_qs, u"Europe/Berlin"_qs));
        QCOMPARE(response.title, u"Standup"_qs);
        QCOMPARE(response.noteType, std::optional(u"meeting"_qs));
        QCOMPARE(response.reminders->size(), 1);
        const auto requests = m_rig->service.requests("POST", kStructureEndpoint);
        QCOMPARE(requests.size(), 1);
        // Ties the rig's token to the literal "token-1", which the rows of the failure test pass
        // as well.
        QCOMPARE(requests[0].header("Authorization"), QByteArray("Bearer token-1"));
        const QJsonObject body = requests[0].jsonBody();
        // The surrounding white space is removed before the text is sent: " standup notes \n" goes
        // out as "standup notes".
        QCOMPARE(body.value(u"text").toString(), u"standup notes"_qs);
        QCOMPARE(body.value(u"timezone").toString(), u"Europe/Berlin"_qs);
        QCOMPARE(body.value(u"note_type_hint").toString(), u"meeting"_qs);
    }

    void failuresFallBackToTheHeuristic_data()
    {
        // AssistFailure declares the columns, so the values of each row must match them in number,
        // type and order.
        test::AssistFailure::addColumns();

        const QByteArray valid = R"({"title":"T","blocks":[]})";
        // The body is valid, so the status alone has to cause the fallback. In the next row status
        // and body are both good, and only the 3000 sets it apart.
        QTest::newRow("refused") << u"token-1"_qs << true << 401 << valid << 0 << 1 << false;
        QTest::newRow("timed out") << u"token-1"_qs << true << 200 << valid << 3000 << 1 << true;
        // A title is required even when the blocks can be read.
        QTest::newRow("no title") << u"token-1"_qs << true << 200 << QByteArray(R"({"blocks":[]})") << 0 << 1 << true;
        // One item without "checked" makes the whole answer unusable; the item isn't skipped or
        // given a default.
        QTest::newRow("item without checked")
            << u"token-1"_qs << true << 200
            << QByteArray(R"({"title":"T","blocks":[{"type":"checklist","items":[{"id":"a","text":"x"}]}]})") << 0 << 1
            << true;
        // A valid answer is prepared here and in the offline row too, so the fallback can't come
        // from the answer itself.
        QTest::newRow("no token") << QString() << true << 200 << valid << 0 << 0 << false;
        QTest::newRow("offline") << u"token-1"_qs << false << 200 << valid << 0 << 0 << false;
    }

    void failuresFallBackToTheHeuristic()
    {
        // Has to exist before structure() is called, because it supplies the token of the current
        // row; verify() follows once the call is done.
        const test::AssistFailure failure(*m_rig, kStructureEndpoint, NotesStructureService::kLogPrefix);
        const QString text = u"Pick up the parcel\n- stamps"_qs;
        const StructureResponse response
            = runTask(NotesStructureService::structure(text, m_rig->apiBaseURL, failure.token, u"en"_qs, u"UTC"_qs));
        // The valid answer has no blocks and so an empty shape, while "- stamps" gives the
        // heuristic at least one item. An answer taken by mistake would therefore show up here.
        QCOMPARE(shape(response), shape(NotesStructureService::heuristic(text)));
        // "parcel" is a word of the note's text above; change the two together or this check loses
        // its meaning.
        failure.verify(u"parcel"_qs);
    }

    void blankTextIsStructuredAsEmptyWithoutARequest()
    {
        const StructureResponse response = runTask(
            NotesStructureService::structure(u"  \n "_qs, m_rig->apiBaseURL, m_rig->token, u"en"_qs, u"UTC"_qs));
        // The paragraph is empty because the text was trimmed, unlike the "only blanks" row of
        // heuristic(), which keeps the white space.
        QCOMPARE(shape(response), QStringList {u"paragraph:"_qs});
        QCOMPARE(m_rig->service.requests().size(), 0);
    }

    void applyReplacesTheTextAndKeepsTheRest()
    {
        const NoteTag tag = *m_rig->db->createTag(u"errands"_qs);
        // The folder and the tag are there only so that the end of the test can show that apply()
        // leaves them as they were.
        const NoteItem note = m_rig->note(
            u"Old title"_qs, u"old body that goes"_qs, QLatin1String(NotesDatabase::kWorkFolderID), {tag.id});
        StructureResponse response;
        response.title = u"Errands"_qs;
        // Text and checklist blocks alternate to show how they are sorted out. Text blocks become
        // lines of the body, and the empty paragraph gives the blank line in "Saturday\n\nthen
        // home". The items of both checklists join into the note's one checklist, "milk" before
        // "bread".
        response.blocks = {{u"checklist"_qs, std::nullopt, NoteChecklist {item(u"a"_qs, u"milk"_qs)}},
            {u"heading"_qs, u"Saturday"_qs, std::nullopt}, {u"paragraph"_qs, QString(), std::nullopt},
            {u"checklist"_qs, std::nullopt, NoteChecklist {item(u"b"_qs, u"bread"_qs)}},
            {u"paragraph"_qs, u"then home"_qs, std::nullopt}};
        QCOMPARE(NotesStructureService::apply(response, note.id), Outcome::applied);
        const NoteItem stored = *m_rig->db->note(note.id);
        QCOMPARE(stored.title, u"Errands"_qs);
        QCOMPARE(stored.body, u"Saturday\n\nthen home"_qs);
        QCOMPARE(stored.checklist, (NoteChecklist {item(u"a"_qs, u"milk"_qs), item(u"b"_qs, u"bread"_qs)}));
        QCOMPARE(stored.folderID, note.folderID);
        QCOMPARE(stored.tagIDs, note.tagIDs);
        // The response left its reminders unset, which must be accepted and store nothing.
        QVERIFY(reminderTexts(note.id).isEmpty());
    }

    // The reminders go through the reminder service: stored as the service stores them, and
    // armed, so that they fire at their time.
    void remindersReachTheReminderService()
    {
        const NoteItem note = m_rig->note(u"Call"_qs, u"call the bank"_qs);
        StructureResponse response;
        response.title = u"Bank"_qs;
        response.blocks = {{u"paragraph"_qs, u"call the bank"_qs, std::nullopt}};
        // The middle reminder has a time that can't be parsed. It alone is dropped: the reminders
        // before and after it are stored, and the outcome is still applied.
        response.reminders = QList<NotesStructureService::Reminder> {{u"Call the bank"_qs, u"2026-03-02T15:00:00Z"_qs},
            {u"Unreadable"_qs, u"tomorrow-ish"_qs}, {u"Follow up"_qs, u"2026-03-03T08:30:00Z"_qs}};
        QCOMPARE(NotesStructureService::apply(response, note.id), Outcome::applied);

        QCOMPARE(reminderTexts(note.id), (QStringList {u"Call the bank"_qs, u"Follow up"_qs}));
        const QList<NoteReminderRow> rows = m_rig->db->reminders(note.id);
        // The row ID ends the notification identifier, so equal IDs would give two reminders the
        // same identifier.
        QVERIFY(rows[0].id != rows[1].id);
        // Arming may finish after apply() has returned, so this waits for both requests before
        // their identifiers are read.
        QTRY_COMPARE(m_rig->scheduler->pending().size(), 2);
        QStringList armed;
        for (const auto &pending : m_rig->scheduler->pending())
            armed.append(pending.request.identifier);
        for (const NoteReminderRow &row : rows)
            QVERIFY(armed.contains(QLatin1String(NotesDatabase::kReminderNotificationPrefix) + row.id));
        // Compared as points in time, so the stored text may write the same moment in another
        // format.
        QCOMPARE(Dates::fromIso8601(rows[0].remindAt), Dates::fromIso8601(u"2026-03-02T15:00:00Z"_qs));
    }

    void applyLeavesAChangedGoneOrEmptiedNoteAlone()
    {
        // Stands for the note as it was when structuring began. Given as the third argument of
        // apply(), it is compared with what is stored by then.
        const NoteItem captured = m_rig->note(u"Captured"_qs, u"as captured"_qs);
        StructureResponse response;
        response.title = u"Structured"_qs;
        response.blocks = {{u"paragraph"_qs, u"structured"_qs, std::nullopt}};
        response.reminders = QList<NotesStructureService::Reminder> {{u"Later"_qs, u"2026-03-02T15:00:00Z"_qs}};

        // Same ID, other body: the user has gone on writing in the meantime.
        NoteItem edited = captured;
        edited.body = u"the user's words"_qs;
        QVERIFY(m_rig->db->updateNote(edited));
        QCOMPARE(NotesStructureService::apply(response, captured.id, captured), Outcome::noteChanged);
        QCOMPARE(m_rig->db->note(captured.id)->body, u"the user's words"_qs);
        // A refused response must leave no part of itself behind, and that includes its reminder.
        QVERIFY(reminderTexts(captured.id).isEmpty());

        // What is stored now is what the next comparison expects.
        QCOMPARE(NotesStructureService::apply(response, captured.id, *m_rig->db->note(captured.id)), Outcome::applied);

        // A blank title and no blocks leave nothing to store. The note must survive this, although
        // no captured state is passed to protect it.
        StructureResponse empty;
        empty.title = u"  "_qs;
        QCOMPARE(NotesStructureService::apply(empty, captured.id), Outcome::notSaved);
        QVERIFY(m_rig->db->note(captured.id));

        // Comes last because the cases above need the note. A missing note is reported even when
        // no captured state is given.
        QVERIFY(m_rig->db->deleteNote(captured.id));
        QCOMPARE(NotesStructureService::apply(response, captured.id), Outcome::noteGone);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesStructureService)
#include "tst_notesstructureservice.moc"
