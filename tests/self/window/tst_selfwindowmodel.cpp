/*
 * Runs the self window's model against a fixture that plays the service, and compares the model's
 * state, the recorded requests and the shared stores with what is expected. A test scripts the
 * answers first, takes a model from the fixture, and only then reloads or sends, because the
 * answers are consumed by those calls. runTask() is used where the finished result matters,
 * detach() where the test has to look at the model while a reply is still out. Drafts and
 * notifications live outside the model in shared objects, which is how a second model finds what
 * an earlier one left.
 */
#include <QtTest>

#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/UiText.h"
#include "self/window/SelfCompanionDraftStore.h"
#include "self/window/SelfSyncStatus.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "SelfWindowFixture.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

// Keeps no members: every test function builds its fixture as a local ahead of the model, so the
// model is destroyed first and never outlives the fixture it came from.
class TestSelfWindowModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Three answers go in, in the order brief, history, persona, and the other columns say what
    // the model shows afterwards. A row has to stream its values in the order the columns are
    // added.
    void reloads_data()
    {
        QTest::addColumn<FakeResponse>("brief");
        QTest::addColumn<FakeResponse>("history");
        QTest::addColumn<FakeResponse>("persona");
        // The error kind travels as an int so that -1 can stand for an empty optional; reloads()
        // casts the model's kind the same way before comparing.
        QTest::addColumn<int>("block"); // -1: none
        QTest::addColumn<int>("noteLines");
        QTest::addColumn<bool>("bioBound");
        QTest::addColumn<QString>("firstNote"); // in plain words: never the service's
        using F = SelfWindowFixture;
        const FakeResponse unauthorized = F::failure(401, "unauthorized");
        // Builds the expected line from two keys: the reason is looked up first and then fills the
        // placeholder in the section's sentence.
        auto note = [](QStringView key, QStringView reason) {
            return AppLanguageStore::fillPlaceholders(uitext::t(key), {uitext::t(reason)});
        };
        // A refusal of the request as it was, told with its status.
        const QString refused = AppLanguageStore::fillPlaceholders(uitext::t(u"request.error.refused"), {u"400"_s});
        // Here the reason is itself a filled sentence: 400 goes into the refusal text, and that
        // text goes into the section's line.
        auto refusedNote
            = [&refused](QStringView key) { return AppLanguageStore::fillPlaceholders(uitext::t(key), {refused}); };
        QTest::newRow("all answered") << F::brief() << F::history() << F::persona() << -1 << 0 << true << QString();
        // Both failures leave a note, the brief's first, but only the 401 blocks the window,
        // although it came second. The bio stays unbound even though the persona was answered.
        QTest::newRow("generic then unauthorized")
            << F::failure(400, "boom") << unauthorized << F::persona() << int(SelfErrorKind::unauthorized) << 2 << false
            << refusedNote(u"self.error.briefLoad");
        // The disabled account wins over the later 401 as the block and leaves no note of its own,
        // so the single line is the one about the history.
        QTest::newRow("disabled then unauthorized") << F::failure(403, "Self disabled for this account") << unauthorized
                                                    << F::persona() << int(SelfErrorKind::disabled) << 1 << false
                                                    << note(u"self.error.chatHistoryLoad", u"self.error.unauthorized");
        // A lost persona costs the bio and one note, but does not block the window.
        QTest::newRow("the persona fails") << F::brief() << F::history() << F::failure(400, "nope") << -1 << 1 << false
                                           << refusedNote(u"self.error.personaLoad");
    }
    void reloads()
    {
        QFETCH(FakeResponse, brief);
        QFETCH(FakeResponse, history);
        QFETCH(FakeResponse, persona);
        QFETCH(int, block);
        QFETCH(int, noteLines);
        QFETCH(bool, bioBound);
        QFETCH(QString, firstNote);
        SelfWindowFixture rig;
        rig.answerReload(brief, history, persona);
        auto model = rig.model();
        runTask(model->reload());

        // Comparing has_value() first also protects the dereference below: a mismatch leaves the
        // function before an empty optional could be read.
        QCOMPARE(model->blockKind().has_value(), block >= 0);
        if (block >= 0)
            QCOMPARE(int(*model->blockKind()), block);
        // No notes at all and an empty text count as the same here.
        const QString notes = model->sectionNotes().value_or(QString());
        // The empty case needs its own branch, because splitting an empty string gives one empty
        // part and would count as one line.
        QCOMPARE(notes.isEmpty() ? 0 : int(notes.split(u'\n').size()), noteLines);
        // That one empty part is also why constFirst() is valid without notes; it then equals the
        // row's empty firstNote.
        QCOMPARE(notes.split(u'\n').constFirst(), firstNote);
        QCOMPARE(rig.bio.isBound(), bioBound);
        // Loading has ended and the session is known in all four rows, also after a 401.
        QVERIFY(!model->loading());
        QVERIFY(model->knownSession());
    }

    void signedOutChangesNothing()
    {
        SelfWindowFixture rig;
        rig.signedIn = false;
        auto model = rig.model();
        // The spy is connected before the reload, so a signal sent at its very start would be
        // counted too.
        QSignalSpy changed(model.get(), &SelfWindowModel::changed);
        runTask(model->reload());
        QCOMPARE(changed.count(), 0);
        QVERIFY(rig.service.requests().isEmpty());
        QVERIFY(!model->knownSession());
    }

    // A history read while a reply streams (a window opened during the send) shows, with the
    // message being sent kept last and its reply after it.
    void aHistoryArrivingWhileAReplyStreamsKeepsTheMessageLast()
    {
        SelfWindowFixture rig;
        rig.answerReload(SelfWindowFixture::brief(),
            SelfWindowFixture::history({SelfWindowFixture::message(u"s-1"_s, u"user"_s, u"from another device"_s)}),
            SelfWindowFixture::persona());
        // The stream carries the partial text Hel and then the whole reply Hello. The last compare
        // expects Hello once, so the full reply takes the place of the partial one and is not
        // added to it.
        rig.service.addRoute("POST", u"/self/chat"_s,
            FakeResponse::events({"data: {\"delta\":\"Hel\"}", "data: " + SelfWindowFixture::reply(u"Hello"_s)}));
        // Set before the send; otherwise the reply could be over before the reload below runs, and
        // nothing would overlap.
        rig.service.holdResponsesTo("POST", u"/self/chat"_s);
        auto model = rig.model();
        model->setChatInput(u"Hi there"_s);
        detach(model->sendChat(), u"send"_s);
        // Waits until the request has reached the service, so that the reload really falls in the
        // middle of the send.
        QTRY_VERIFY(!rig.service.heldRequests().isEmpty());
        QVERIFY(model->busy());

        runTask(model->reload());
        // Reads the messages anew at each call, so the same lambda serves before and after the
        // reply is released.
        const auto contents = [&] {
            QStringList texts;
            for (const SelfClient::ChatMessage &message : model->messages())
                texts.append(message.content);
            return texts;
        };
        QCOMPARE(contents(), (QStringList {u"from another device"_s, u"Hi there"_s}));

        rig.service.releaseHeld();
        QTRY_VERIFY(!model->busy());
        QCOMPARE(contents(), (QStringList {u"from another device"_s, u"Hi there"_s, u"Hello"_s}));
    }

    void aBioIsCleanOnlyOnceTheServiceStoredIt()
    {
        SelfWindowFixture rig;
        rig.answerReload(SelfWindowFixture::brief(), SelfWindowFixture::history(), SelfWindowFixture::persona());
        // The handler captures this by reference and reads it at each PUT, so setting it to true
        // later turns the failing service into a storing one without a new route.
        bool storing = false;
        rig.service.setHandler("PUT", u"/self/persona"_s, [&storing](const RecordedRequest &) {
            return storing ? SelfWindowFixture::persona(u"I write code and music."_s)
                           : SelfWindowFixture::failure(500, "store down");
        });
        {
            // The inner block stands for one window: the model dies at its end, and the check
            // behind the block expects the bio to be unbound by then.
            auto model = rig.model();
            runTask(model->reload());
            QVERIFY(rig.bio.isBound());
            model->setBioInput(u"I write code and music."_s);
            QCOMPARE(rig.bio.dirtyState(), DirtyState::dirty());
            // Leaving the section starts the save; it is not clean while it runs, nor after it failed.
            rig.bio.prepareForNavigation();
            // Compared without waiting, so prepareForNavigation() has to enter the saving state
            // before it returns.
            QCOMPARE(rig.bio.dirtyState(), DirtyState::saving());
            QTRY_COMPARE(rig.bio.dirtyState().kind(), DirtyState::Kind::SaveFailed);
            // The note gives the status 500 in the app's own words; the service's text, store
            // down, does not appear.
            QCOMPARE(model->sectionNotes(),
                std::optional(
                    AppLanguageStore::fillPlaceholders(uitext::t(u"request.error.serviceFault"), {u"500"_s})));
        }
        QVERIFY(!rig.bio.isBound());

        // The next window offers the unsaved bio over the service's.
        auto next = rig.model();
        runTask(next->reload());
        QCOMPARE(next->bioInput(), u"I write code and music."_s);
        QCOMPARE(rig.bio.dirtyState(), DirtyState::dirty());

        // Has to change before savePersona(), whose PUT is the request that reads it.
        storing = true;
        runTask(next->savePersona());
        QCOMPARE(rig.bio.dirtyState(), DirtyState::clean());
        // A draft left behind here would be offered again by the next window although the service
        // already has it.
        QCOMPARE(SelfBioDraftController::unsavedBio(), std::nullopt);
        QCOMPARE(rig.service.requests().last().jsonBody(), (QJsonObject {{u"bio"_s, u"I write code and music."_s}}));
    }

    void theChatDraftOutlivesARestart()
    {
        SelfWindowFixture rig;
        rig.answerReload(SelfWindowFixture::brief(), SelfWindowFixture::history(), SelfWindowFixture::persona());
        // This model is a temporary that is gone at the end of the statement, so the draft has to
        // be stored by then without a separate save.
        rig.model()->setChatInput(u"  half a thought "_s);
        // A new process: nothing in memory, the stored draft trimmed.
        SelfCompanionDraftStore::setMemoryDraft(QString());
        auto model = rig.model();
        runTask(model->reload());
        QCOMPARE(model->chatInput(), u"half a thought"_s);

        // Text typed in the field is never replaced by a stored draft.
        model->setChatInput(u"typed"_s);
        // Leaves the store as it was before the first reload, a stored draft and none in memory.
        // The only difference is that the field now has text.
        SelfCompanionDraftStore::save(u"older"_s);
        SelfCompanionDraftStore::setMemoryDraft(QString());
        runTask(model->reload());
        QCOMPARE(model->chatInput(), u"typed"_s);
    }

    void syncBacklogCountsChangesAndQueuedRequests_data()
    {
        QTest::addColumn<QByteArray>("queueFile"); // empty: none
        QTest::addColumn<int>("backlog");
        QTest::addColumn<bool>("offlineLine");
        // 2 pending changes and 3 array elements make 5.
        QTest::newRow("two pending and three queued")
            << QByteArray(R"([{"id":"1"},{"id":"2"},{"id":"3"}])") << 5 << true;
        // An unreadable queue adds nothing and hides nothing: 2 + 0 = 2.
        QTest::newRow("a malformed queue file") << QByteArray("[{not json") << 2 << true;
        QTest::newRow("no queue file") << QByteArray() << 2 << true;
    }
    void syncBacklogCountsChangesAndQueuedRequests()
    {
        QFETCH(QByteArray, queueFile);
        QFETCH(int, backlog);
        QFETCH(bool, offlineLine);
        SelfWindowFixture rig;
        rig.extra.pendingChanges = [] { return 2; };
        if (!queueFile.isEmpty()) {
            // Opening a file for writing creates the file but not its folders, so they are made
            // first.
            QDir().mkpath(QFileInfo(SelfSyncStatus::queueFilePath()).absolutePath());
            QFile file(SelfSyncStatus::queueFilePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is closed and flushed when it goes out of scope at the end of this block,
            // before the model reads the queue.
            file.write(queueFile);
        }
        auto model = rig.model();
        QCOMPARE(model->syncBacklog(), backlog);
        const std::optional<QString> line = SelfSyncStatus::statusLine(model->syncBacklog(), std::nullopt);
        QCOMPARE(line.has_value(), offlineLine);
        // The line has a value here: all three rows expect one, and the compare above leaves the
        // function otherwise.
        QVERIFY(line->contains(QString::number(backlog)));
        // One waiting reads in the singular.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        // The expected text is English, which is why the language is set just before.
        QCOMPARE(SelfSyncStatus::statusLine(1, std::nullopt), std::optional(u"1 change waiting to sync"_s));
        // Nothing waiting: the last sync's time, or no line at all.
        QCOMPARE(SelfSyncStatus::statusLine(0, std::nullopt), std::nullopt);
        // The line depends on the current time, so only its presence is checked.
        QVERIFY(SelfSyncStatus::statusLine(0, QDateTime::currentDateTime()).has_value());
    }

    void aTextSentFromElsewhereReloadsWhenIdle()
    {
        SelfWindowFixture rig;
        rig.answerReload(SelfWindowFixture::brief(), SelfWindowFixture::history(), SelfWindowFixture::persona());
        rig.service.addRoute(
            "POST", u"/self/chat"_s, FakeResponse::events({"data: " + SelfWindowFixture::reply(u"Hello"_s)}));
        rig.service.holdResponsesTo("POST", u"/self/chat"_s);
        auto model = rig.model();
        // Counts the requests for the brief, which serve as the trace of a reload.
        const auto briefs = [&rig] {
            const QList<RecordedRequest> requests = rig.service.requests();
            return std::count_if(requests.cbegin(), requests.cend(),
                [](const RecordedRequest &request) { return request.path == u"/self/brief"; });
        };
        const QString sent = QString::fromLatin1(SelfWindowModel::kChatSent);
        model->setChatInput(u"Hi"_s);
        detach(model->sendChat(), u"send"_s);
        QTRY_VERIFY(!rig.service.heldRequests().isEmpty());
        // A reload asks for its session at once: none is asked while the reply is out.
        const int asked = rig.sessionsAsked;
        NotificationCenter::shared().post(sent);
        QCOMPARE(rig.sessionsAsked, asked);
        rig.service.releaseHeld();
        QTRY_VERIFY(!model->busy());
        // The notification that came during the send is dropped, not kept for later: the end of
        // the reply brings no reload.
        QCOMPARE(briefs(), 0);

        NotificationCenter::shared().post(sent);
        QTRY_COMPARE(briefs(), 1);
        // Lets the reload finish, so that it is not still running when the model and fixture are
        // destroyed.
        QTRY_VERIFY(!model->loading());
    }

    void theOutboxCountFollowsItsNotifications()
    {
        SelfWindowFixture rig;
        // Read through the reference at each count, so changing it alters the next answer but
        // tells the model nothing.
        int queued = 12;
        rig.extra.outboxPendingCount = [&queued] { return queued; };
        auto model = rig.model();
        model->refreshOutboxCount();
        QCOMPARE(model->outboxPendingCount(), 12);
        queued = 1;
        // No refresh is called this time. The compare follows at once, so the model has to recount
        // while the notification is being delivered.
        NotificationCenter::shared().post(QString::fromLatin1(SelfWindowModel::kMindOutboxChanged));
        QCOMPARE(model->outboxPendingCount(), 1);
    }
};

// The class is declared in a source file, so its moc output is included below; without it the
// meta-object would be missing at link time.
MURMELA_TEST_GUILESS_MAIN(TestSelfWindowModel)
#include "tst_selfwindowmodel.moc"
