/*
 * Drives the classify banner and the routing banner of the notes editor through proposals put by
 * hand into their pending stores. Those stores are keyed by note id and shared by the whole
 * process, as is the installed assist environment, so what one test leaves behind the next one can
 * see. A test stores a proposal, builds a banner for that note id, then applies or dismisses it
 * and checks both the widgets and the store. Applying a classification writes to a fixture
 * database, while applying a routing goes to a scripted object that records what it was sent.
 */
#include <QtTest>

#include <QLabel>
#include <QPromise>
#include <QPushButton>

#include "base/Error.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/services/NotesAssistEnvironment.h"
#include "notes/ui/editor/MindRouting.h"
#include "notes/ui/editor/MindRoutingBanner.h"
#include "notes/ui/editor/NoteClassifyBanner.h"
#include "notes/ui/editor/NotesRetryRow.h"
#include "../NotesTestSupport.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using murmela::test::NotesFixture;
using murmela::test::runTask;
using Suggestion = NotesClassifyPending::Suggestion;
using Route = MindRoutingPending::Suggestion;

// Lets QFETCH carry a suggestion as a test column through QVariant. The macro specialises a Qt
// template, so it has to stand outside any namespace and name the type in full.
Q_DECLARE_METATYPE(murmela::NotesClassifySuggestion)

namespace {

// Expected texts are looked up in the same string table the banners use, so rewording a string
// does not break a test.
QString ui(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// A routing that takes notes or refuses them, as the test says.
class ScriptedRouting final : public MindRouting
{
public:
    // Offers nothing: the tests put their proposals straight into MindRoutingPending.
    QCoro::Task<void> maybeOffer(NoteItem, QList<NoteTag>, QString, QString) override { co_return; }
    // The order matters: the call is recorded first, then it waits at the gate, then it refuses or
    // answers. A test can therefore see in sent that a send is out while its answer is still held
    // back.
    QCoro::Task<QString> apply(QString noteID, QString notebookID, QString, QString token) override
    {
        sent.append({noteID, notebookID, token});
        if (gate) {
            // The local copy shares the future's state and lives in the coroutine frame, so
            // resetting or replacing gate during the wait does not touch what is being awaited.
            const QFuture<void> opened = *gate;
            co_await opened;
        }
        // Read after the gate has opened, so a test may still change the outcome while a send
        // waits. The message is the text the banner is expected to show.
        if (refuses)
            throw Error(QStringLiteral("Mind"), 503, QStringLiteral("The service is busy."));
        // A copy: the task takes what it returns.
        co_return QString(done);
    }
    bool refuses = false;
    // Answers only once it opens, when set.
    std::optional<QFuture<void>> gate;
    // What the banner says after a successful send. Left empty, the banner has nothing to tell and
    // hides instead.
    QString done;
    // One entry of note id, notebook id and token for each call, refused calls included.
    QList<QStringList> sent;
};

// Replaces the whole process-wide environment, so a second call in the same test switches between
// signed in and signed out. The database may stay null for the routing tests, which need just the
// token.
void signIn(bool signedIn, NotesDatabase *database = nullptr)
{
    NotesAssistEnvironment environment;
    environment.database = database;
    environment.apiBaseURL = [] { return QStringLiteral("https://api.example"); };
    // Captured by value, as the function is called long after signIn has returned. Signed out is
    // told by nullopt, not by an empty token.
    environment.storedAccessToken = [signedIn]() -> std::optional<QString> {
        if (!signedIn)
            return std::nullopt;
        return QStringLiteral("tok-1");
    };
    NotesAssistEnvironment::install(std::move(environment));
}

NoteFolder folder(const QString &id, const QString &name)
{
    NoteFolder made;
    made.id = id;
    made.name = name;
    return made;
}

NoteTag tag(const QString &id, const QString &slug)
{
    NoteTag made;
    made.id = id;
    made.slug = slug;
    return made;
}

// The values are picked for the display checks: 0.876 reads as 88%, and the mixed case of "RuLe"
// goes with a label lookup that ignores case.
Route route(const QString &noteID)
{
    return Route {
        QStringLiteral("nb-1"), QStringLiteral("Research"), noteID, 0.876, QStringLiteral("RuLe"), false, false};
}

} // namespace

// QtTest runs the private slots as tests, feeding each one that has a _data twin with its rows.
// The environment is reset after every run but the pending stores are not: a test that still holds
// a proposal at its end has to remove it itself.
class TestNoteSuggestionBanners : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fixes the language before the first test, so the label lookups do not depend on the settings
    // of the machine.
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }
    // Runs after every test function and every data row, failed ones too. The environment may hold
    // a plain pointer to a fixture database that was destroyed with the test, so it must not stay
    // installed.
    void cleanup() { NotesAssistEnvironment::install({}); }

    // The rows are read against one known folder, f-work "Work", and one known tag, t-q2 "q2". The
    // creates column says whether applying would make something that is not there yet.
    void classifyShowsWhatApplyDoes_data()
    {
        QTest::addColumn<Suggestion>("suggestion");
        QTest::addColumn<bool>("creates");
        QTest::addColumn<QString>("folderLabel");
        QTest::addColumn<QStringList>("chips");
        // "ideas" is not among the known tags, so it counts as a creation and still gets its chip.
        Suggestion newTag;
        newTag.createTags = {{QStringLiteral("ideas"), std::nullopt}};
        QTest::newRow("one new tag") << newTag << true << QString() << QStringList {QStringLiteral("ideas")};
        Suggestion existing;
        existing.folderID = QStringLiteral("f-work");
        existing.folderName = QStringLiteral("Work");
        existing.tagIDs = {QStringLiteral("t-q2")};
        existing.tagSlugs = {QStringLiteral("q2")};
        QTest::newRow("existing folder and tag")
            << existing << false << QStringLiteral("Work") << QStringList {QStringLiteral("q2")};
        // A folder id that matches no known folder gives an empty label and creates nothing. The
        // chip comes from the slug alone, as no tag id is given here.
        Suggestion unknown;
        unknown.folderID = QStringLiteral("f-gone");
        unknown.tagSlugs = {QStringLiteral("q2")};
        QTest::newRow("unknown folder") << unknown << false << QString() << QStringList {QStringLiteral("q2")};
        // Apply files into the folder of the id and creates none: the banner says so.
        Suggestion both;
        both.folderID = QStringLiteral("f-work");
        both.folderName = QStringLiteral("Work");
        both.createFolder = NotesClassifyService::CreateFolderSpec {QStringLiteral("Work"), QStringLiteral("work"), {}};
        QTest::newRow("existing folder also to create") << both << false << QStringLiteral("Work") << QStringList {};
        // With no folder id the folder really is new, so the label is the "new folder" text with
        // the name filled in rather than the bare name.
        Suggestion create;
        create.folderName = QStringLiteral("Trips");
        create.createFolder
            = NotesClassifyService::CreateFolderSpec {QStringLiteral("Trips"), QStringLiteral("trips"), {}};
        QTest::newRow("new folder") << create << true
                                    << AppLanguageStore::fillPlaceholders(
                                           ui(u"notes.classifyNewFolder"), {QStringLiteral("Trips")})
                                    << QStringList {};
        // Asking to create a tag whose slug is already known creates nothing: "q2" matches t-q2,
        // so creates stays false while the chip is shown.
        Suggestion knownSlug;
        knownSlug.createTags = {{QStringLiteral("q2"), std::nullopt}};
        QTest::newRow("tag to create that exists")
            << knownSlug << false << QString() << QStringList {QStringLiteral("q2")};
    }

    void classifyShowsWhatApplyDoes()
    {
        QFETCH(Suggestion, suggestion);
        QFETCH(bool, creates);
        QFETCH(QString, folderLabel);
        QFETCH(QStringList, chips);
        const QList<NoteFolder> folders {folder(QStringLiteral("f-work"), QStringLiteral("Work"))};
        const QList<NoteTag> tags {tag(QStringLiteral("t-q2"), QStringLiteral("q2"))};
        // The outcome is worked out from the three arguments, so neither a banner nor a database
        // is needed.
        const NoteClassifyBanner::Outcome outcome = NoteClassifyBanner::outcome(suggestion, folders, tags);
        QCOMPARE(outcome.creates, creates);
        QCOMPARE(outcome.folderLabel, folderLabel);
        QCOMPARE(outcome.chips, chips);
    }

    // Apply with an existing folder that is also named to create: the note goes into that folder,
    // no folder is made, the stored note comes back to the editor and the proposal is gone.
    void classifyApplyFilesIntoTheExistingFolder()
    {
        NotesFixture notes;
        signIn(true, notes.db.get());
        const std::optional<NoteFolder> work = notes.db->createFolder(QStringLiteral("Work"), std::nullopt);
        QVERIFY(work);
        const std::optional<NoteItem> note = notes.db->createNote(
            QStringLiteral("01900000-0000-7000-8000-000000000001"), QStringLiteral("Plan"), QStringLiteral("Body"));
        QVERIFY(note);
        // Counted after "Work" was made, so one folder too many after apply would show as a
        // difference.
        const int foldersBefore = int(notes.db->folders().size());
        Suggestion suggestion;
        suggestion.folderID = work->id;
        suggestion.folderName = QStringLiteral("Work");
        suggestion.createFolder
            = NotesClassifyService::CreateFolderSpec {QStringLiteral("Work"), QStringLiteral("work"), {}};
        // The new tag gives apply something to create beside the move, which is why the note
        // handed back must have exactly one tag.
        suggestion.createTags = {{QStringLiteral("ideas"), std::nullopt}};
        // Stored before the banner is built: the banner picks it up on construction, with no
        // notification.
        NotesClassifyPending::shared().store(note->id, suggestion);

        QList<NoteItem> taken;
        // The functions capture the fixture and the list by reference. Both are declared before
        // the banner and so outlive it.
        NoteClassifyBanner::Host host;
        host.noteID = note->id;
        host.folders = [&] { return notes.db->folders(false); };
        host.tags = [&] { return notes.db->tags(false); };
        host.takeNote = [&](const NoteItem &stored) { taken.append(stored); };
        host.database = notes.db.get();
        NoteClassifyBanner banner(host);
        QVERIFY(banner.suggestion());
        QCOMPARE(banner.findChild<QLabel *>(QStringLiteral("notes.classify.folder"))->text(), QStringLiteral("Work"));
        // The checks follow directly, with no event loop in between, so the classify apply has to
        // finish its work before it returns.
        banner.apply();
        QCOMPARE(int(notes.db->folders().size()), foldersBefore);
        QCOMPARE(notes.db->note(note->id)->folderID, work->id);
        QCOMPARE(taken.size(), 1);
        QCOMPARE(taken.first().folderID, work->id);
        QCOMPARE(taken.first().tagIDs.size(), 1);
        QVERIFY(!banner.suggestion());
        QVERIFY(!NotesClassifyPending::shared().peek(note->id));
    }

    // Dismiss drops the proposal; a proposal for another note leaves the banner alone.
    void classifyDismissAndOtherNotes()
    {
        NotesFixture notes;
        Suggestion suggestion;
        suggestion.tagSlugs = {QStringLiteral("a")};
        NoteClassifyBanner::Host host;
        // The folder, tag and takeNote functions stay unset, so showing and dismissing a proposal
        // has to work without them.
        host.noteID = QStringLiteral("n-1");
        host.database = notes.db.get();
        NoteClassifyBanner banner(host);
        QVERIFY(!banner.suggestion());
        NotesClassifyPending::shared().store(QStringLiteral("n-2"), suggestion);
        // The note id travels under "object". The store does hold a proposal by now, but for n-2,
        // so the banner of n-1 must stay empty.
        NotificationCenter::shared().post(QLatin1String(NotesClassifyPending::kSuggestedNotification),
            {{QStringLiteral("object"), QStringLiteral("n-2")}});
        QVERIFY(!banner.suggestion());
        NotesClassifyPending::shared().store(QStringLiteral("n-1"), suggestion);
        NotificationCenter::shared().post(QLatin1String(NotesClassifyPending::kSuggestedNotification),
            {{QStringLiteral("object"), QStringLiteral("n-1")}});
        QCOMPARE(banner.suggestion(), std::optional<Suggestion>(suggestion));
        banner.dismiss();
        QVERIFY(!NotesClassifyPending::shared().peek(QStringLiteral("n-1")));
        QVERIFY(NotesClassifyPending::shared().peek(QStringLiteral("n-2")));
        // Dismissing took away just the entry for n-1, so the one for n-2 has to be removed by
        // hand or it would outlive the test.
        NotesClassifyPending::shared().remove(QStringLiteral("n-2"));
    }

    void routingFigures_data()
    {
        QTest::addColumn<double>("confidence");
        QTest::addColumn<int>("percent");
        // 0.876 times 100 is 87.6, which rounds to 88.
        QTest::newRow("0.876") << 0.876 << 88;
        // Values outside 0 to 1 are clamped: 1.7 gives 100 and -0.2 gives 0.
        QTest::newRow("above one") << 1.7 << 100;
        QTest::newRow("negative") << -0.2 << 0;
        // NaN compares false with everything, so a plain clamp does not catch it, and turning it
        // into an int is undefined. It has to come out as 0.
        QTest::newRow("not a number") << std::nan("") << 0;
        // 0.125 is exact in binary, so this is a true tie: 12.5 goes up to 13, where rounding to
        // even would give 12.
        QTest::newRow("half") << 0.125 << 13;
    }

    void routingFigures()
    {
        QFETCH(double, confidence);
        QFETCH(int, percent);
        QCOMPARE(MindRoutingBanner::percent(confidence), percent);
    }

    void routingPreviewAndMatch()
    {
        // 300 characters are cut to 240 and an ellipsis is added, 241 in all.
        QCOMPARE(
            MindRoutingBanner::preview(QString(300, QLatin1Char('a'))), QString(240, QLatin1Char('a')) + QChar(0x2026));
        // Trimming comes before measuring: 243 raw characters shrink to exactly 240, which still
        // fits and gets no ellipsis.
        QCOMPARE(
            MindRoutingBanner::preview(QStringLiteral("  ") + QString(240, QLatin1Char('b')) + QStringLiteral("\n")),
            QString(240, QLatin1Char('b')));
        QVERIFY(MindRoutingBanner::preview(QStringLiteral(" \n ")).isEmpty());
        // The two known words are matched whatever their case. An unknown one is shown as it came,
        // and a null one gives an empty label.
        QCOMPARE(MindRoutingBanner::matchedLabel(QStringLiteral("RULE")), ui(u"notes.mindRouteMatchedRule"));
        QCOMPARE(MindRoutingBanner::matchedLabel(QStringLiteral("Ai")), ui(u"notes.mindRouteMatchedAi"));
        QCOMPARE(MindRoutingBanner::matchedLabel(QStringLiteral("Keyword")), QStringLiteral("Keyword"));
        QVERIFY(MindRoutingBanner::matchedLabel(QString()).isEmpty());
    }

    // The proposal goes only when the routing took the note; a refusal keeps it with the error and
    // a retry, which closes the banner once the routing takes it.
    void routingApplySuccessAndFailure()
    {
        signIn(true);
        const QString noteID = QStringLiteral("n-route");
        MindRoutingPending::shared().store(noteID, route(noteID));
        ScriptedRouting routing;
        routing.refuses = true;
        MindRoutingBanner::Host host;
        host.noteID = noteID;
        host.body = [] { return QStringLiteral("Notes about the paper"); };
        host.routing = &routing;
        MindRoutingBanner banner(host);
        // isVisible() is true only for a widget whose window is shown. Without this the later
        // checks that something is hidden would pass for the wrong reason.
        banner.show();
        QVERIFY(banner.isVisible());
        QCOMPARE(banner.findChild<QLabel *>(QStringLiteral("notes.mindRoute.percent"))->text(), QStringLiteral("88%"));

        // Runs the coroutine to its end, so the checks below see the settled state.
        runTask(banner.apply());
        QCOMPARE(routing.sent.size(), 1);
        QCOMPARE(routing.sent.first(), (QStringList {noteID, QStringLiteral("nb-1"), QStringLiteral("tok-1")}));
        QVERIFY(banner.suggestion());
        QVERIFY(MindRoutingPending::shared().peek(noteID));
        QCOMPARE(banner.applyError(), std::optional<QString>(QStringLiteral("The service is busy.")));
        auto *error = banner.findChild<NotesRetryRow *>(QStringLiteral("notes.mindRoute.error"));
        QVERIFY(error && error->isVisible());
        QCOMPARE(error->message(), QStringLiteral("The service is busy."));

        routing.refuses = false;
        // The click starts the send inside the banner and gives the test no task to run, hence the
        // wait for the proposal to go.
        error->retryButton()->click();
        QTRY_VERIFY(!banner.suggestion());
        QCOMPARE(routing.sent.size(), 2);
        QVERIFY(!MindRoutingPending::shared().peek(noteID));
        // The routing's done text is empty here, so no message keeps the banner open.
        QVERIFY(!banner.isVisible());
    }

    // A note the routing took stays told: the proposal goes and the banner keeps the routing's
    // word (saved, or waiting to be sent) until another note's proposal replaces it.
    void routingSaysWhatBecameOfTheNote()
    {
        signIn(true);
        const QString noteID = QStringLiteral("n-queued");
        MindRoutingPending::shared().store(noteID, route(noteID));
        ScriptedRouting routing;
        routing.done = QStringLiteral("Queued for Mind");
        MindRoutingBanner::Host host;
        host.noteID = noteID;
        host.routing = &routing;
        MindRoutingBanner banner(host);
        banner.show();
        runTask(banner.apply());
        QVERIFY(!banner.suggestion());
        QVERIFY(!MindRoutingPending::shared().peek(noteID));
        QVERIFY(banner.isVisible());
        auto *done = banner.findChild<QLabel *>(QStringLiteral("notes.mindRoute.done"));
        QVERIFY(done && done->isVisible());
        QCOMPARE(done->text(), QStringLiteral("Queued for Mind"));
        QVERIFY(!banner.findChild<QWidget *>(QStringLiteral("notes.mindRoute.card"))->isVisible());
        // Nothing is pending for this note any more, so reading the store again clears the message
        // and hides the banner.
        banner.reloadPending();
        QVERIFY(!banner.isVisible());
    }

    // Filled with another note while a send is out, the banner drops the answer for the note it
    // left (whose proposal still goes, as the routing took that note) and shows the next one's.
    void aSendForTheNoteLeftAnswersNothingHere()
    {
        signIn(true);
        const QString left = QStringLiteral("n-route-left");
        const QString next = QStringLiteral("n-route-next");
        MindRoutingPending::shared().store(left, route(left));
        MindRoutingPending::shared().store(next, route(next));
        ScriptedRouting routing;
        routing.done = QStringLiteral("Saved to Mind");
        QPromise<void> gate;
        // The future has to be started before finish() can complete it. Until then apply stays
        // suspended at the gate.
        gate.start();
        routing.gate = gate.future();
        MindRoutingBanner::Host host;
        host.noteID = left;
        host.routing = &routing;
        MindRoutingBanner banner(host);
        banner.show();
        // The task is kept in a variable so that the note can be changed while it is under way and
        // the same send run to its end afterwards.
        QCoro::Task<void> send = banner.apply();
        QTRY_COMPARE(routing.sent.size(), 1);

        // Must come before the gate opens: the answer then arrives when the banner already shows
        // the other note.
        banner.showNote(next);
        gate.finish();
        runTask(std::move(send));
        QVERIFY(!MindRoutingPending::shared().peek(left));
        QVERIFY(banner.suggestion());
        QCOMPARE(banner.suggestion()->noteID, next);
        QVERIFY(banner.doneText().isEmpty());
        QVERIFY(!banner.applyError());

        // With no gate the second send runs straight through, and its answer does belong to the
        // note on show.
        routing.gate.reset();
        runTask(banner.apply());
        QCOMPARE(routing.sent.last().first(), next);
        QCOMPARE(banner.doneText(), QStringLiteral("Saved to Mind"));
        QVERIFY(!MindRoutingPending::shared().peek(next));
    }

    // The stand-in never takes a note: the proposal stays with its message. Signed out, nothing
    // is sent at all.
    void routingStandInAndSignedOut()
    {
        const QString noteID = QStringLiteral("n-standin");
        MindRoutingPending::shared().store(noteID, route(noteID));
        MindRoutingUnavailable standIn;
        MindRoutingBanner::Host host;
        host.noteID = noteID;
        host.routing = &standIn;
        MindRoutingBanner banner(host);
        // Signing in after the banner was built, like signing out further down, shows that the
        // token is looked up when apply runs and not kept from construction.
        signIn(true);
        runTask(banner.apply());
        QVERIFY(banner.suggestion());
        QCOMPARE(banner.applyError(), std::optional<QString>(ui(u"notes.mindRouteUnavailable")));

        ScriptedRouting routing;
        host.routing = &routing;
        MindRoutingBanner signedOut(host);
        signIn(false);
        runTask(signedOut.apply());
        QVERIFY(routing.sent.isEmpty());
        QVERIFY(signedOut.suggestion());
        // Dismissing works signed out as well, and it clears the entry that both banners of this
        // test shared.
        signedOut.dismiss();
        QVERIFY(!MindRoutingPending::shared().peek(noteID));
    }

    // Already in the notebook: Send is disabled, the line says why.
    void routingAlreadyIngested()
    {
        const QString noteID = QStringLiteral("n-in");
        Route proposal = route(noteID);
        proposal.alreadyIngested = true;
        proposal.isSelfLifeNotebook = true;
        MindRoutingPending::shared().store(noteID, proposal);
        MindRoutingBanner::Host host;
        // No routing and no sign-in are set, as nothing is sent: the test looks at the widgets
        // alone.
        host.noteID = noteID;
        MindRoutingBanner banner(host);
        banner.show();
        QVERIFY(!banner.findChild<QPushButton *>(QStringLiteral("notes.mindRoute.apply"))->isEnabled());
        QVERIFY(banner.findChild<QLabel *>(QStringLiteral("notes.mindRoute.alreadyIngested"))->isVisible());
        QVERIFY(banner.findChild<QLabel *>(QStringLiteral("notes.mindRoute.selfLifeBanner"))->isVisible());
        // Nothing here applies or dismisses the proposal, so it has to be taken out of the shared
        // store by hand.
        MindRoutingPending::shared().remove(noteID);
    }
};

MURMELA_TEST_MAIN(TestNoteSuggestionBanners)
#include "tst_notesuggestionbanners.moc"
