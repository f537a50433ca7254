/*
 * Runs the background structuring and the summary of saved notes against a rig with a fake
 * service, a recorded sync and a notes database, then checks what became of the note. The
 * structuring tests set the folder mode, save a capture and run the coroutine on its id. Results
 * are read from the stored note, from the proposals waiting under its id and from the
 * notifications the spies have seen. Tests about changes made meanwhile hold the service's
 * responses, alter the note while the request is pending and then release them.
 */
#include <QtTest>

#include "notes/records/NoteTitleHeuristics.h"
#include "notes/capture/NotesCaptureIngest.h"
#include "notes/capture/NotesCaptureStructuring.h"
#include "notes/services/NotesClassifyService.h"
#include "notes/capture/NotesSmartCaptureService.h"
#include "notes/services/NotesStructureService.h"
#include "notes/services/NotesSummaryService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

#include "notes/NotesAssistTestSupport.h"

using namespace murmela;
using test::AssistRig;
using test::FakeResponse;
using test::NotificationSpy;
using test::runTask;
using Mode = NotesAutoFolderMode;

// addColumn and QFETCH go by a column's meta type, so the enum is declared as one before the data
// tables use it.
Q_DECLARE_METATYPE(NotesAutoFolderMode)

namespace {

const QString kSmartPath = AssistRig::path(NotesSmartCaptureService::kPath);
const QString kStructurePath = AssistRig::path(NotesStructureService::kPath);
const QString kClassifyPath = AssistRig::path(NotesClassifyService::kPath);
const QString kSummaryPath = AssistRig::path(NotesSummaryService::kPath);
// Without any service answer this text ends up as title and body "Meeting with the client" and one
// checklist item, "send the deck". The modes test tells the local result by that title.
const QString kText = u"Meeting with the client\n- send the deck"_qs;
const QString kInbox = QString::fromLatin1(NotesDatabase::kInboxID);

// The canned answers differ in title and folder so that a result shows its source: "Smart title"
// and "Clients" come from the combined request, "Service title" and "Business" from the two
// separate ones. Keep them distinct when changing one.
const QByteArray kSmartAnswer = R"({"structure":{"title":"Smart title","blocks":[{"type":"paragraph","text":"smart"}]},
    "classify":{"tag_ids":[],"create_folder":{"name":"Clients"}}})";
const QByteArray kStructureAnswer = R"({"title":"Service title","note_type":"business",
    "blocks":[{"type":"paragraph","text":"service"}]})";
const QByteArray kClassifyAnswer
    = R"({"tag_ids":[],"create_folder":{"name":"Business"},"create_tags":[{"slug":"deck"}]})";

} // namespace

// QtTest calls init() and cleanup() around each data row as well as each plain test, so the rig is
// new each time and no request count carries over from one row to the next.
class TestNotesCaptureStructuring : public QObject
{
    Q_OBJECT

    std::unique_ptr<AssistRig> m_rig;

    // A capture as the capture results save it.
    NoteItem capture(const QString &text = kText)
    {
        const NotesCaptureSaveResult result = NotesCaptureIngest(*m_rig->db).saveVoiceCapture(text, kInbox);
        // QVERIFY leaves a function with a bare return, which does not compile in one that returns
        // a NoteItem. A failed save therefore ends the whole run here.
        if (!result.note)
            qFatal("capture not saved");
        return *result.note;
    }

    // Gives an empty string for an id that has no folder, which matches none of the expected
    // folder names.
    QString folderName(const QString &id)
    {
        for (const NoteFolder &folder : m_rig->db->folders())
            if (folder.id == id)
                return folder.name;
        return QString();
    }

    // With smartAnswers false the combined route answers 503, which brings on the fallback to the
    // other two routes. Those answer 200 in both cases, so a test that expects them unused has to
    // check their request counts.
    void serve(bool smartAnswers)
    {
        m_rig->service.addRoute("POST", kSmartPath,
            smartAnswers ? FakeResponse::raw(200, kSmartAnswer, "application/json")
                         : FakeResponse::json(503, QJsonObject {}));
        m_rig->service.addRoute("POST", kStructurePath, FakeResponse::raw(200, kStructureAnswer, "application/json"));
        m_rig->service.addRoute("POST", kClassifyPath, FakeResponse::raw(200, kClassifyAnswer, "application/json"));
    }

private Q_SLOTS:
    void init()
    {
        m_rig = std::make_unique<AssistRig>();
        ReminderPreferencesStore::setTarget(ReminderTarget::murmelaOnly);
    }
    void cleanup() { m_rig.reset(); }

    void modes_data()
    {
        QTest::addColumn<NotesAutoFolderMode>("mode");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("smartAnswers");
        QTest::addColumn<QString>("title");
        // Where the note ends, and the folder a waiting proposal names ("" for none).
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("proposed");
        // The expected number of POSTs in the order combined, structure, classify. {1, 1, 1} means
        // that the combined request failed and both separate ones followed, {0, 1, 0} that only
        // the structure was asked for.
        QTest::addColumn<QList<int>>("requests");

        const QString heuristicTitle = u"Meeting with the client"_qs;
        // The routes would answer in the signed-out rows too, so the zeros show that nothing is
        // sent without a sign-in, not that a request failed.
        QTest::newRow("signed out, off") << Mode::off << false << true << heuristicTitle << u"Inbox"_qs << QString()
                                         << QList<int> {0, 0, 0};
        // "Work" occurs in none of the canned answers and no request is made, so this proposal is
        // worked out locally.
        QTest::newRow("signed out, suggest")
            << Mode::suggest << false << true << heuristicTitle << u"Inbox"_qs << u"Work"_qs << QList<int> {0, 0, 0};
        // With folders off no classification is needed: the structure request goes out alone and
        // the note stays in the Inbox.
        QTest::newRow("signed in, off") << Mode::off << true << true << u"Service title"_qs << u"Inbox"_qs << QString()
                                        << QList<int> {0, 1, 0};
        // Gets the same single answer as the last row. Confirm mode leaves the note in the Inbox
        // with "Clients" waiting as a proposal, whereas auto create files it there and leaves
        // nothing waiting.
        QTest::newRow("confirm, smart answers") << Mode::autoCreateConfirm << true << true << u"Smart title"_qs
                                                << u"Inbox"_qs << u"Clients"_qs << QList<int> {1, 0, 0};
        QTest::newRow("auto create, smart fails") << Mode::autoCreate << true << false << u"Service title"_qs
                                                  << u"Business"_qs << QString() << QList<int> {1, 1, 1};
        QTest::newRow("auto create, smart answers") << Mode::autoCreate << true << true << u"Smart title"_qs
                                                    << u"Clients"_qs << QString() << QList<int> {1, 0, 0};
    }

    void modes()
    {
        QFETCH(NotesAutoFolderMode, mode);
        QFETCH(bool, signedIn);
        QFETCH(bool, smartAnswers);
        QFETCH(QString, title);
        QFETCH(QString, folder);
        QFETCH(QString, proposed);
        QFETCH(QList<int>, requests);
        SmartNotesPreferencesStore::setAutoFolder(mode);
        m_rig->signedIn = signedIn;
        m_rig->install();
        serve(smartAnswers);
        // The spies are set up before the capture is saved, so an announcement made by the save
        // itself would be counted as well.
        NotificationSpy changed("murmela.notesDidChange");
        NotificationSpy suggested(NotesClassifyPending::kSuggestedNotification);
        const NoteItem note = capture();

        runTask(NotesCaptureStructuring::structureCapturedNote(note.id, kText));

        // The local note is the copy from before the structuring, so the outcome has to be read
        // from the database again.
        const NoteItem stored = *m_rig->db->note(note.id);
        QCOMPARE(stored.title, title);
        QCOMPARE(folderName(stored.folderID), folder);
        const auto suggestion = NotesClassifyPending::shared().peek(note.id);
        QCOMPARE(suggestion ? suggestion->folderName : QString(), proposed);
        QCOMPARE(suggested.objects.size(), proposed.isEmpty() ? 0 : 1);
        // Saving, retitling and filing together announce the note exactly once, also in the rows
        // where the title and the folder both change.
        QCOMPARE(changed.objects, QStringList {note.id});
        QCOMPARE((QList<int> {m_rig->service.count("POST", kSmartPath), m_rig->service.count("POST", kStructurePath),
                     m_rig->service.count("POST", kClassifyPath)}),
            requests);
        // first() needs a recorded request, and this is the only row that sends one to the
        // classify route.
        if (mode == Mode::autoCreate && !smartAnswers) {
            // The classification was asked with the structure's note type, and its tag made.
            QCOMPARE(m_rig->service.requests("POST", kClassifyPath).first().jsonBody().value(u"note_type").toString(),
                u"business"_qs);
            QCOMPARE(stored.tagIDs.size(), 1);
        }
        if (title == u"Meeting with the client"_qs) {
            QCOMPARE(stored.body, u"Meeting with the client"_qs);
            QCOMPARE(stored.checklist.size(), 1);
            QCOMPARE(stored.checklist.first().text, u"send the deck"_qs);
        }
        // No row sets notesInCloud, so none may start a sync pass; syncAfterStructuring covers the
        // cloud notes.
        QVERIFY(m_rig->sync->passes.isEmpty());
    }

    // The structure lands up to half a minute after the capture; what the user typed meanwhile
    // stays, and the structure waits for the editor to offer it.
    void structureOfAnEditedNoteWaitsAsAProposal()
    {
        SmartNotesPreferencesStore::setAutoFolder(Mode::off);
        serve(true);
        NotificationSpy proposed(NotesStructurePending::kSuggestedNotification);
        const NoteItem note = capture();
        // From here on the service takes requests but keeps its answers back. The coroutine
        // suspends at its request, and control returns to the test with the structuring half done.
        m_rig->service.holdResponses();
        QCoro::Task<void> structuring = NotesCaptureStructuring::structureCapturedNote(note.id, kText);
        // Runs the event loop until the request has reached the service, so that the edit below
        // surely falls between the request and its answer.
        QTRY_COMPARE(m_rig->service.heldCount(), 1);

        NoteItem edited = *m_rig->db->note(note.id);
        edited.body = u"my own words"_qs;
        QVERIFY(m_rig->db->updateNote(edited));
        m_rig->service.releaseHeld();
        // A QCoro task can be moved but not copied. It has to run to its end before the database
        // is read, or the checks would see the state before the answer was handled.
        runTask(std::move(structuring));

        const NoteItem stored = *m_rig->db->note(note.id);
        QCOMPARE(stored.body, u"my own words"_qs);
        // The edit touched only the body, yet the service's title is not taken over either: the
        // structure waits as a whole.
        QCOMPARE(stored.title, note.title);
        const auto waiting = NotesStructurePending::shared().peek(note.id);
        QVERIFY(waiting);
        QCOMPARE(waiting->title, u"Service title"_qs);
        QCOMPARE(proposed.objects, QStringList {note.id});
    }

    // Filing that the user did meanwhile is theirs: the proposal waits instead of moving the note.
    void autoCreateOfAMovedNoteWaitsAsAProposal()
    {
        SmartNotesPreferencesStore::setAutoFolder(Mode::autoCreate);
        serve(true);
        const NoteItem note = capture();
        m_rig->service.holdResponses();
        QCoro::Task<void> structuring = NotesCaptureStructuring::structureCapturedNote(note.id, kText);
        QTRY_COMPARE(m_rig->service.heldCount(), 1);
        QVERIFY(m_rig->db->moveNote(note.id, QString::fromLatin1(NotesDatabase::kPersonalFolderID)));
        // Counted after the move and just before the release, so a folder created for the late
        // answer would show as a difference.
        const int foldersBefore = int(m_rig->db->folders().size());
        m_rig->service.releaseHeld();
        runTask(std::move(structuring));

        const NoteItem stored = *m_rig->db->note(note.id);
        QCOMPARE(stored.folderID, QString::fromLatin1(NotesDatabase::kPersonalFolderID));
        // The text was not touched by the move, so the structure is in.
        QCOMPARE(stored.title, u"Smart title"_qs);
        QCOMPARE(int(m_rig->db->folders().size()), foldersBefore);
        QCOMPARE(NotesClassifyPending::shared().peek(note.id)->folderName, u"Clients"_qs);
    }

    // The note is deleted while an answer that asks for a new folder is on its way. The late
    // answer must neither create that folder nor leave a proposal under an id that no longer has a
    // note.
    void goneNoteIsLeftAlone()
    {
        SmartNotesPreferencesStore::setAutoFolder(Mode::autoCreate);
        serve(true);
        NotificationSpy changed("murmela.notesDidChange");
        const NoteItem note = capture();
        m_rig->service.holdResponses();
        QCoro::Task<void> structuring = NotesCaptureStructuring::structureCapturedNote(note.id, kText);
        QTRY_COMPARE(m_rig->service.heldCount(), 1);
        QVERIFY(m_rig->db->deleteNote(note.id));
        const int foldersBefore = int(m_rig->db->folders().size());
        m_rig->service.releaseHeld();
        runTask(std::move(structuring));

        QCOMPARE(int(m_rig->db->folders().size()), foldersBefore);
        QVERIFY(!NotesClassifyPending::shared().peek(note.id));
        QVERIFY(!NotesStructurePending::shared().peek(note.id));
        // One entry for the save, the deletion and the late answer taken together.
        QCOMPARE(changed.objects, QStringList {note.id});
    }

    // Passes and assistance requests are expected separately because they depend on different
    // things. Local notes give a request without a pass, a refused token gives a pass without a
    // request, and signed out there is neither.
    void syncAfterStructuring_data()
    {
        QTest::addColumn<bool>("inCloud");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("tokenRefused");
        QTest::addColumn<bool>("passFails");
        QTest::addColumn<int>("passes");
        QTest::addColumn<int>("assistRequests");

        QTest::newRow("local notes") << false << true << false << false << 0 << 1;
        QTest::newRow("cloud, signed out") << true << false << false << false << 0 << 0;
        QTest::newRow("cloud, signed in") << true << true << false << false << 1 << 1;
        // A refused token means signed out for the assistance, yet the stored token still syncs.
        QTest::newRow("cloud, token refused") << true << true << true << false << 1 << 0;
        // A failed pass is not tried a second time, and the note is still announced once.
        QTest::newRow("cloud, pass fails") << true << true << false << true << 1 << 1;
    }

    void syncAfterStructuring()
    {
        QFETCH(bool, inCloud);
        QFETCH(bool, signedIn);
        QFETCH(bool, tokenRefused);
        QFETCH(bool, passFails);
        QFETCH(int, passes);
        QFETCH(int, assistRequests);
        // With folders off only the structure route is asked, so its count alone stands for the
        // assistance requests.
        SmartNotesPreferencesStore::setAutoFolder(Mode::off);
        serve(true);
        m_rig->notesInCloud = inCloud;
        m_rig->signedIn = signedIn;
        if (tokenRefused)
            m_rig->token.clear();
        m_rig->sync->fails = passFails;
        m_rig->install();
        NotificationSpy changed("murmela.notesDidChange");
        const NoteItem note = capture();

        runTask(NotesCaptureStructuring::structureCapturedNote(note.id, kText));

        QCOMPARE(m_rig->service.count("POST", kStructurePath), assistRequests);
        QCOMPARE(int(m_rig->sync->passes.size()), passes);
        // The pass gets the base URL and the stored token, also in the row where the rig's token
        // was cleared. The guard is needed because first() must not be called on the empty list of
        // the other rows.
        if (passes > 0)
            QCOMPARE(m_rig->sync->passes.first(), qMakePair(m_rig->apiBaseURL, u"stored-token"_qs));
        QCOMPARE(changed.objects, QStringList {note.id});
    }

    // Puts NotesSyncUnavailable in the place of the rig's sync and reports a sign-in with cloud
    // notes, the conditions under which a pass is due. The structuring must still finish and the
    // note keep its one checklist item.
    void theSyncStandInRefusesQuietly()
    {
        SmartNotesPreferencesStore::setAutoFolder(Mode::off);
        m_rig->notesInCloud = true;
        m_rig->signedIn = false;
        m_rig->install();
        // Starts from the environment that install() has just set, so the members not replaced
        // below keep the rig's values.
        NotesAssistEnvironment environment = NotesAssistEnvironment::current();
        environment.syncRunner = NotesSyncUnavailable::make();
        environment.isLoggedIn = [] { return true; };
        environment.validAccessToken = [](QString) { return AssistRig::tokenFor(QString()); };
        NotesAssistEnvironment::install(std::move(environment));
        const NoteItem note = capture();
        runTask(NotesCaptureStructuring::structureCapturedNote(note.id, kText));
        QCOMPARE(m_rig->db->note(note.id)->checklist.size(), 1);
    }

    // In the first row "  Trip " and the body are joined by a line break and only the outer ends
    // are trimmed: the leading spaces and the last line break go, the space after "Trip" stays.
    // The new body is the marker, the summary, a blank line and the old body untrimmed.
    void summarizeNote_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("newBody");

        const QString marker = QString::fromUtf16(NotesSummaryService::kMarker);
        QTest::newRow("title and body") << u"  Trip "_qs << u"We went to the lake.\n"_qs
                                        << u"Trip \nWe went to the lake."_qs
                                        << marker + u"Lake day\n\nWe went to the lake.\n"_qs;
        // A title of blanks adds nothing to the text sent, not even the joining line break.
        QTest::newRow("blank title") << u" "_qs << u"Body only"_qs << u"Body only"_qs
                                     << marker + u"Lake day\n\nBody only"_qs;
    }

    void summarizeNote()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, sent);
        QFETCH(QString, newBody);
        m_rig->service.addRoute(
            "POST", kSummaryPath, FakeResponse::json(200, QJsonObject {{u"summary"_qs, u"Lake day"_qs}}));
        NotificationSpy changed("murmela.notesDidChange");
        const NoteItem note = m_rig->note(title, body);
        runTask(NotesCaptureStructuring::summarizeNote(note.id));
        QCOMPARE(m_rig->service.requests("POST", kSummaryPath).first().jsonBody().value(u"text").toString(), sent);
        QCOMPARE(m_rig->db->note(note.id)->body, newBody);
        QCOMPARE(changed.objects, QStringList {note.id});
    }

    // With a blank title and no body there is nothing to summarize. The item "milk" does not count
    // as text, so not a single request goes out.
    void summarizingNothingChangesNothing()
    {
        NotificationSpy changed("murmela.notesDidChange");
        NoteItem note = m_rig->note(u"Tasks"_qs);
        note.title = u"  "_qs;
        note.checklist = {NoteChecklistItem {u"i1"_qs, u"milk"_qs, false, std::nullopt}};
        QVERIFY(m_rig->db->updateNote(note));
        // Read back after the update, so the comparison covers the whole note as stored and not
        // the local copy.
        const NoteItem before = *m_rig->db->note(note.id);
        runTask(NotesCaptureStructuring::summarizeNote(note.id));
        QCOMPARE(*m_rig->db->note(note.id), before);
        QCOMPARE(m_rig->service.requests().size(), 0);
        // The note is announced although it did not change. The unknown id below adds no
        // announcement, so the size stays at 1.
        QCOMPARE(changed.objects, QStringList {note.id});

        runTask(NotesCaptureStructuring::summarizeNote(u"no-such-note"_qs));
        QCOMPARE(changed.objects.size(), 1);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesCaptureStructuring)
#include "tst_notescapturestructuring.moc"
