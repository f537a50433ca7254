/*
 * Tests how a note's text becomes a proposal of folder and tags, and how that proposal is carried
 * out. classify() asks the service and falls back to heuristic(), a local word match, when it gets
 * no usable answer. The response then goes to apply() for folders and tags that exist, to
 * applyAutoCreate() for ones to be made, or to publishSuggestion(), which leaves a proposal in
 * NotesClassifyPending and announces it. AssistRig supplies the database, fake service and token
 * of each test; the heuristic and publishing tests pass made-up folders and tags instead.
 */
#include <QtTest>

#include "notes/services/NotesClassifyPending.h"
#include "notes/services/NotesClassifyService.h"
#include "support/LoggedText.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

#include "notes/NotesAssistTestSupport.h"

using namespace murmela;
using test::AssistRig;
using test::FakeResponse;
using test::runTask;
using Response = NotesClassifyService::Response;

namespace {

// Ids are "f-" plus the name, so the tables can state the expected folder directly: Work becomes
// f-Work. The initialiser is positional and has to follow the field order of NoteFolder.
QList<NoteFolder> foldersNamed(const QStringList &names)
{
    QList<NoteFolder> folders;
    for (const QString &name : names)
        folders.append(
            NoteFolder {QStringLiteral("f-") + name, std::nullopt, name, QStringLiteral("folder"), 0, false, {}});
    return folders;
}

// Like foldersNamed(), with "t-" plus the slug as the id; the slug also serves as the display
// name.
QList<NoteTag> tagsWithSlugs(const QStringList &slugs)
{
    QList<NoteTag> tags;
    for (const QString &slug : slugs)
        tags.append(NoteTag {QStringLiteral("t-") + slug, slug, slug, std::nullopt, {}});
    return tags;
}

const QString kPath = AssistRig::path(NotesClassifyService::kPath);

} // namespace

class TestNotesClassifyService : public QObject
{
    Q_OBJECT

    std::unique_ptr<AssistRig> m_rig;

private Q_SLOTS:
    void init() { m_rig = std::make_unique<AssistRig>(); }
    void cleanup() { m_rig.reset(); }

    void heuristic_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("slugs");
        // An empty folder in a row means that none is proposed, because the test turns an absent
        // id into an empty string before comparing.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<double>("confidence");

        const QStringList workPersonal {u"Work"_qs, u"Personal"_qs};
        // Confidence has two values in these rows: 0.5 as soon as a folder or a tag matched, and
        // 0.0 when neither did.
        QTest::newRow("work words") << u"Call the client about the office lease"_qs << workPersonal << QStringList()
                                    << u"f-Work"_qs << QStringList() << 0.5;
        // The text names the Ideas folder and also mentions the family; a folder's own name
        // decides before the word lists are tried.
        QTest::newRow("a folder's name before the words")
            << u"Ideas for the family trip"_qs << QStringList {u"Work"_qs, u"Personal"_qs, u"Ideas"_qs} << QStringList()
            << u"f-Ideas"_qs << QStringList() << 0.5;
        // "Homework" contains both "home" and "work", so the result depends on trying the work
        // words first.
        QTest::newRow("homework is work first")
            << u"Homework for Monday"_qs << workPersonal << QStringList() << u"f-Work"_qs << QStringList() << 0.5;
        // A work word without a Work folder ends the search: the folder stays empty although
        // Personal exists and the text says "home". The tag is matched separately and still lifts
        // the confidence to 0.5.
        QTest::newRow("work word without a Work folder")
            << u"Office chores at home, #urgent"_qs << QStringList {u"Personal"_qs} << QStringList {u"urgent"_qs}
            << QString() << QStringList {u"t-urgent"_qs} << 0.5;
        QTest::newRow("Russian work word")
            << u"Встреча в понедельник"_qs << workPersonal << QStringList() << u"f-Work"_qs << QStringList() << 0.5;
        QTest::newRow("personal words") << u"Family dinner"_qs << workPersonal << QStringList() << u"f-Personal"_qs
                                        << QStringList() << 0.5;
        // Slugs are matched as substrings and without regard to case: "go" is found in "Going",
        // while "x" occurs nowhere in the text.
        QTest::newRow("slugs match inside words") << u"Going out"_qs << QStringList() << QStringList {u"go"_qs, u"x"_qs}
                                                  << QString() << QStringList {u"t-go"_qs} << 0.5;
        QTest::newRow("nothing") << u"Lorem ipsum"_qs << workPersonal << QStringList {u"urgent"_qs} << QString()
                                 << QStringList() << 0.0;
    }

    void heuristic()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, slugs);
        QFETCH(QString, folder);
        QFETCH(QStringList, tags);
        QFETCH(double, confidence);
        const Response response = NotesClassifyService::heuristic(text, foldersNamed(folders), tagsWithSlugs(slugs));
        QCOMPARE(response.folderID.value_or(QString()), folder);
        QCOMPARE(response.tagIDs, tags);
        QCOMPARE(response.confidence, std::optional(confidence));
        // The heuristic picks from the lists it is given and does not propose new folders or tags.
        QVERIFY(!response.createFolder && !response.createTags);
    }

    void serviceAnswerIsTaken()
    {
        // Gives the request a stored tag to carry, which the check on the body's tags needs.
        m_rig->db->createTag(u"urgent"_qs);
        // srv-folder and t1 are not in the database. classify() hands the service's ids on as they
        // are, and apply() is where unknown ones are left out.
        m_rig->service.addRoute("POST", kPath,
            FakeResponse::raw(200,
                R"({"folder_id":"srv-folder","tag_ids":["t1"],"confidence":0.9,
                    "create_folder":{"name":"Trips","icon":"airplane"},"create_tags":[{"slug":"travel"}]})",
                "application/json"));
        // The blanks and the line feed around the text must be gone in the request body, which
        // holds "plan the trip".
        const Response response = runTask(NotesClassifyService::classify(
            u"  plan the trip \n"_qs, m_rig->apiBaseURL, m_rig->token, u"de"_qs, u"personal"_qs));
        QCOMPARE(response.folderID, std::optional(u"srv-folder"_qs));
        QCOMPARE(response.tagIDs, QStringList {u"t1"_qs});
        QCOMPARE(response.createFolder->icon, std::optional(u"airplane"_qs));
        // The answer gives this tag no name, so a slug alone has to be enough for an entry of
        // create_tags.
        QCOMPARE(response.createTags->first().slug, u"travel"_qs);

        const auto requests = m_rig->service.requests("POST", kPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].header("Authorization"), QByteArray("Bearer token-1"));
        const QJsonObject body = requests[0].jsonBody();
        QCOMPARE(body.value(u"text").toString(), u"plan the trip"_qs);
        QCOMPARE(body.value(u"locale").toString(), u"de"_qs);
        QCOMPARE(body.value(u"note_type").toString(), u"personal"_qs);
        QCOMPARE(body.value(u"folders").toArray().size(), m_rig->db->folders().size());
        QCOMPARE(body.value(u"tags").toArray().first().toObject().value(u"slug").toString(), u"urgent"_qs);
    }

    // Every failure ends in the heuristic over the stored folders and tags; only a failed
    // exchange and an unreadable answer are logged.
    void failuresFallBackToTheHeuristic_data()
    {
        // The columns are declared by the shared helper, so the values in each row must keep its
        // order and types.
        test::AssistFailure::addColumns();

        QTest::newRow("refused") << u"token-1"_qs << true << 503 << QByteArray("{}") << 0 << 1 << false;
        // {"tag_ids":[]} with status 200 is a usable answer. In the rows that send it, the delay,
        // the missing token or being offline must therefore cause the fallback, not the body.
        QTest::newRow("timed out") << u"token-1"_qs << true << 200 << QByteArray(R"({"tag_ids":[]})") << 3000 << 1
                                   << true;
        // A folder alone is not an answer: without tag_ids the whole response counts as unreadable
        // and its folder_id is not used.
        QTest::newRow("no tag_ids") << u"token-1"_qs << true << 200 << QByteArray(R"({"folder_id":"x"})") << 0 << 1
                                    << true;
        QTest::newRow("no token") << QString() << true << 200 << QByteArray(R"({"tag_ids":[]})") << 0 << 0 << false;
        QTest::newRow("offline") << u"token-1"_qs << false << 200 << QByteArray(R"({"tag_ids":[]})") << 0 << 0 << false;
    }

    void failuresFallBackToTheHeuristic()
    {
        // Created before the call because it supplies the row's token, and kept until verify() can
        // check the outcome for the same text.
        const test::AssistFailure failure(*m_rig, kPath, NotesClassifyService::kLogPrefix);
        const QString text = u"Meeting with the client"_qs;
        const Response response
            = runTask(NotesClassifyService::classify(text, m_rig->apiBaseURL, failure.token, u"en"_qs, u"auto"_qs));
        // The expected value is computed from the same stored folders and tags, so this test needs
        // no change when the word lists do.
        QCOMPARE(response, NotesClassifyService::heuristic(text, m_rig->db->folders(), m_rig->db->tags()));
        failure.verify(text);
    }

    // Text of blanks only is answered locally with confidence 0.0 and no request, even though the
    // token and the address would allow one.
    void blankTextAsksNothing()
    {
        const Response response = runTask(
            NotesClassifyService::classify(u" \n\t"_qs, m_rig->apiBaseURL, m_rig->token, u"en"_qs, u"auto"_qs));
        QCOMPARE(response.confidence, std::optional(0.0));
        QVERIFY(!response.folderID && response.tagIDs.isEmpty());
        QCOMPARE(m_rig->service.requests().size(), 0);
    }

    void applyMovesAndAddsOnlyWhatIsKnown()
    {
        const NoteTag kept = *m_rig->db->createTag(u"kept"_qs);
        const NoteTag added = *m_rig->db->createTag(u"added"_qs);
        const NoteItem note = m_rig->note(u"Plan"_qs, u"body"_qs, QLatin1String(NotesDatabase::kInboxID), {kept.id});
        Response response;
        response.folderID = u"no-such-folder"_qs;
        // A mix of one new tag, one the note already has and one unknown id. Only the first may
        // change the note, and the unknown ids must not make apply() fail.
        response.tagIDs = {added.id, kept.id, u"no-such-tag"_qs};
        QVERIFY(NotesClassifyService::apply(response, note.id, m_rig->db->folders(), m_rig->db->tags()));
        const NoteItem stored = *m_rig->db->note(note.id);
        QCOMPARE(stored.folderID, QLatin1String(NotesDatabase::kInboxID));
        // Compared as sets, because the order of a note's tags is not part of what is checked
        // here.
        QCOMPARE(QSet<QString>(stored.tagIDs.begin(), stored.tagIDs.end()), (QSet<QString> {kept.id, added.id}));

        // The same response with a folder that exists now moves the note, which shows that the
        // unknown id alone kept it in the inbox.
        response.folderID = QLatin1String(NotesDatabase::kWorkFolderID);
        QVERIFY(NotesClassifyService::apply(response, note.id, m_rig->db->folders(), m_rig->db->tags()));
        QCOMPARE(m_rig->db->note(note.id)->folderID, QLatin1String(NotesDatabase::kWorkFolderID));

        // With the note deleted, apply() reports false even though the folder and tags in the
        // response are known.
        QVERIFY(m_rig->db->deleteNote(note.id));
        QVERIFY(!NotesClassifyService::apply(response, note.id, m_rig->db->folders(), m_rig->db->tags()));
    }

    void applyAutoCreateMakesWhatIsMissing()
    {
        const NoteTag urgent = *m_rig->db->createTag(u"urgent"_qs);
        const NoteItem note = m_rig->note(u"Trip"_qs, u"body"_qs);
        Response response;
        response.createFolder = NotesClassifyService::CreateFolderSpec {u"Trips"_qs, std::nullopt, u"airplane"_qs};
        // Slugs are trimmed and lower-cased before the look-up. " Urgent " and "urgent" both find
        // the existing tag, "travel" is new and the blank one is skipped, so four entries give the
        // note two tags and the database one more.
        response.createTags = QList<NotesClassifyService::CreateTagSpec> {{u" Urgent "_qs, std::nullopt},
            {u"travel"_qs, u"Travel"_qs}, {u"  "_qs, std::nullopt}, {u"urgent"_qs, std::nullopt}};
        const int tagsBefore = int(m_rig->db->tags().size());
        QVERIFY(NotesClassifyService::applyAutoCreate(response, note.id));

        const NoteItem stored = *m_rig->db->note(note.id);
        const auto folders = m_rig->db->folders();
        // The database chooses the new folder's id, so the folder has to be found by name.
        const auto trips
            = std::find_if(folders.cbegin(), folders.cend(), [](const NoteFolder &f) { return f.name == u"Trips"_qs; });
        QVERIFY(trips != folders.cend());
        QCOMPARE(trips->icon, u"airplane"_qs);
        QCOMPARE(stored.folderID, trips->id);
        // The existing tag is reused once; one tag is new.
        QCOMPARE(int(m_rig->db->tags().size()), tagsBefore + 1);
        QCOMPARE(stored.tagIDs.count(urgent.id), 1);
        QCOMPARE(stored.tagIDs.size(), 2);
    }

    void applyAutoCreateLeavesBlankNamesAndGoneNotesAlone()
    {
        const NoteItem note = m_rig->note(u"Trip"_qs, u"body"_qs);
        const int foldersBefore = int(m_rig->db->folders().size());
        Response blank;
        // The id is present but empty, which differs from an absent one. It must not be taken for
        // a folder, and the note stays in the inbox.
        blank.folderID = QString();
        blank.createFolder = NotesClassifyService::CreateFolderSpec {u"   "_qs, std::nullopt, std::nullopt};
        // Having nothing to do is still a success as long as the note exists; false is kept for a
        // note that is gone.
        QVERIFY(NotesClassifyService::applyAutoCreate(blank, note.id));
        QCOMPARE(int(m_rig->db->folders().size()), foldersBefore);
        QCOMPARE(m_rig->db->note(note.id)->folderID, QLatin1String(NotesDatabase::kInboxID));

        // A note trashed meanwhile gets no folder or tag made for it.
        QVERIFY(m_rig->db->deleteNote(note.id));
        Response response;
        response.createFolder = NotesClassifyService::CreateFolderSpec {u"Trips"_qs, std::nullopt, std::nullopt};
        response.createTags = QList<NotesClassifyService::CreateTagSpec> {{u"travel"_qs, std::nullopt}};
        // Counted after the deletion and just before the call, so the comparison below sees only
        // what applyAutoCreate() does.
        const int tagsBefore = int(m_rig->db->tags().size());
        QVERIFY(!NotesClassifyService::applyAutoCreate(response, note.id));
        QCOMPARE(int(m_rig->db->folders().size()), foldersBefore);
        QCOMPARE(int(m_rig->db->tags().size()), tagsBefore);
    }

    void publishSuggestionKeepsOneProposalPerNote()
    {
        // The spy has to exist before the first publish, or it would miss notifications.
        test::NotificationSpy spy(NotesClassifyPending::kSuggestedNotification);
        const QList<NoteFolder> folders = foldersNamed({u"Work"_qs});
        const QList<NoteTag> tags = tagsWithSlugs({u"urgent"_qs});
        // A response without folder or tags is neither kept nor announced, so the user is not
        // notified about an empty proposal.
        Response empty;
        NotesClassifyService::publishSuggestion(empty, u"n1"_qs, folders, tags);
        QVERIFY(!NotesClassifyPending::shared().peek(u"n1"_qs));
        QVERIFY(spy.objects.isEmpty());

        Response first;
        first.folderID = u"f-Work"_qs;
        // The ids are kept as they came, while slugs are listed only for known tags. Here two ids
        // stand beside one slug, so the two lists must not be paired by index.
        first.tagIDs = {u"unknown"_qs, u"t-urgent"_qs};
        NotesClassifyService::publishSuggestion(first, u"n1"_qs, folders, tags);
        const auto suggestion = NotesClassifyPending::shared().peek(u"n1"_qs);
        QVERIFY(suggestion);
        QCOMPARE(suggestion->folderName, u"Work"_qs);
        QCOMPARE(suggestion->tagIDs, first.tagIDs);
        QCOMPARE(suggestion->tagSlugs, QStringList {u"urgent"_qs});

        // The second proposal replaces the first for the same note. Its folder does not exist yet,
        // so the name comes from createFolder and the id is empty; that is how the two cases can
        // be told apart.
        Response second;
        second.createFolder = NotesClassifyService::CreateFolderSpec {u"Trips"_qs, std::nullopt, std::nullopt};
        NotesClassifyService::publishSuggestion(second, u"n1"_qs, folders, tags);
        QCOMPARE(NotesClassifyPending::shared().peek(u"n1"_qs)->folderName, u"Trips"_qs);
        QCOMPARE(NotesClassifyPending::shared().peek(u"n1"_qs)->folderID, QString());
        // Each notification carries the note's id. There are two for three calls, because the
        // empty response was not announced.
        QCOMPARE(spy.objects, (QStringList {u"n1"_qs, u"n1"_qs}));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesClassifyService)
#include "tst_notesclassifyservice.moc"
