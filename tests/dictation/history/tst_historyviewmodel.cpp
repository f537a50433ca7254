/*
 * Checks HistoryViewModel without a window, over a real local database, a recording notes writer
 * and a fake HTTP service reached through MindHistoryHandover. model() puts these together; a test
 * then calls the view model and reads its entries and messages, or counts the posts made at the
 * shared NotificationCenter. The Mind calls are coroutines that runTask drives to their end,
 * whereas beginSendToMind returns at once and its message is waited for. Where one route is added
 * twice, the answers are served in the order they were added.
 */
#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>

#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "app/mind/MindHistoryHandover.h"
#include "mind/TestMindHost.h"
#include "storage/LocalDatabase.h"
#include "dictation/history/HistoryViewModel.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "RecordingNotesWriter.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// Looks the wording up by key, so the checks hold in whichever language the store has and survive
// a rewording.
QString text(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// A notebook as the service lists it. The timestamps are filler, since the tests look at how many
// notebooks arrive and not at their dates.
QJsonObject notebookJson(const QString &id, const QString &title)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title},
        {QStringLiteral("created_at"), QStringLiteral("t")}, {QStringLiteral("updated_at"), QStringLiteral("t")}};
}

// Notifications of different names leave the centre through one signal with the name as its first
// argument, so the spy's plain size would count unrelated posts too.
int postsOf(const QSignalSpy &spy, const QString &name)
{
    int count = 0;
    for (const QList<QVariant> &arguments : spy)
        count += arguments.at(0).toString() == name ? 1 : 0;
    return count;
}

} // namespace

// The fixture owns what the view model only refers to: the database, the notes writer and the
// hand-over. Each test holds its view model in a local variable, so it is gone before cleanup()
// takes the database away.
class TestHistoryViewModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<LocalDatabase> m_db;
    std::unique_ptr<FakeService> m_service;
    TestMindHost m_host;
    RecordingNotesWriter m_notes;

    // Kept here because the view model is given a bare pointer to it. The next call of model()
    // replaces it, so a view model made earlier must be gone by then.
    std::unique_ptr<MindHistoryHandover> m_handover;

    // The view model over the application's hand-over to `host` (nullptr: no Mind access).
    std::unique_ptr<HistoryViewModel> model(MindHost *host)
    {
        // Built before the view model, which takes its address on the next line.
        m_handover = std::make_unique<MindHistoryHandover>(host);
        return std::make_unique<HistoryViewModel>(*m_db, m_notes, m_handover.get());
    }

    // Adds rows through the database, as a dictation would, oldest first. The numbering starts at
    // 0 on each call, so a second call repeats texts but not ids.
    void insert(int count)
    {
        for (int i = 0; i < count; ++i)
            m_db->insertHistory(QStringLiteral("local"), QStringLiteral("Editor"), QStringLiteral("raw %1").arg(i),
                QStringLiteral("polished %1").arg(i));
    }

private Q_SLOTS:
    // Gives each test an empty database, a service without routes or recorded requests, and a host
    // and notes writer back at their defaults.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_db = std::make_unique<LocalDatabase>();
        QVERIFY(m_db->isAvailable());
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_host = TestMindHost();
        // Requests go to this test's own service, with paths under /v1, which is why the routes
        // below begin with it.
        m_host.base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        m_notes = RecordingNotesWriter();
    }

    void cleanup()
    {
        // Same order as the set-up in reverse: the database closes before the home it was opened
        // in goes.
        m_db.reset();
        m_home.reset();
    }

    void showsTheNewestThirtyAndFollowsNewDictations()
    {
        // Rows "polished 0" to "polished 31" are stored. The newest thirty are 31 down to 2, so
        // the two oldest stay out of the list.
        insert(32);
        auto vm = model(&m_host);
        vm->reload();
        QCOMPARE(vm->entries().size(), 30);
        QCOMPARE(vm->entries().first().polishedText, QStringLiteral("polished 31"));
        QVERIFY(vm->entries().first().id > vm->entries().last().id);
        // The new row is called "polished 0" again because insert() restarts its count. It comes
        // first without another reload(), and the list stays at thirty by letting its oldest row
        // go.
        insert(1);
        QCOMPARE(vm->entries().first().polishedText, QStringLiteral("polished 0"));
        QCOMPARE(vm->entries().size(), 30);
    }

    void deletingRowsDeletesExactlyThoseAndAnnouncesEach()
    {
        insert(5);
        auto vm = model(&m_host);
        vm->reload();
        // The ids are noted before deleting, since the indexes mean other rows afterwards.
        const qint64 first = vm->entries().at(0).id;
        const qint64 third = vm->entries().at(2).id;
        // The spy starts after the inserts, so only what the deletion posts is counted.
        QSignalSpy posted(&NotificationCenter::shared(), &NotificationCenter::posted);
        // Indexes refer to the list as it stands at the call. Of "polished 4" down to "polished
        // 0", index 0 is 4 and index 2 is 2; 3, 1 and 0 remain.
        vm->deleteAt({2, 0});
        QCOMPARE(postsOf(posted, QStringLiteral("murmela.historyDidChange")), 2);
        QCOMPARE(vm->entries().size(), 3);
        for (const HistoryEntry &entry : vm->entries())
            QVERIFY(entry.id != first && entry.id != third);
    }

    void copyPutsThePolishedTextOnly()
    {
        auto vm = model(&m_host);
        HistoryEntry entry;
        entry.rawText = QStringLiteral("raw");
        entry.polishedText = QStringLiteral("Polished.");
        vm->copy(entry);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Polished."));
        // With no polished text the clipboard ends up empty. Copying does not fall back to the raw
        // text, unlike saving as a note.
        entry.polishedText.clear();
        vm->copy(entry);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    void saveAsNoteSaysWhetherANoteWasMade()
    {
        auto vm = model(&m_host);
        QSignalSpy posted(&NotificationCenter::shared(), &NotificationCenter::posted);
        HistoryEntry entry;
        entry.rawText = QStringLiteral("  raw words ");
        // Polished text of nothing but whitespace counts as none, so the raw text is saved
        // instead, with its outer spaces kept.
        entry.polishedText = QStringLiteral(" \n");
        vm->saveAsNote(entry);
        QCOMPARE(m_notes.captures.value(0), qMakePair(QStringLiteral("  raw words "), NotesWriter::kInboxFolderID));
        QCOMPARE(postsOf(posted, QStringLiteral("murmela.notesDidChange")), 1);
        QCOMPARE(vm->noteMessage(), std::optional(text(u"history.savedAsNote")));

        // The writer records a capture before it refuses it, so the text can still be checked.
        // Polished text arrives trimmed, " Done. " as "Done.", and the count of posts stays at 1
        // because no note was made.
        m_notes.fail = true;
        entry.polishedText = QStringLiteral(" Done. ");
        vm->saveAsNote(entry);
        QCOMPARE(m_notes.captures.value(1).first, QStringLiteral("Done."));
        QCOMPARE(postsOf(posted, QStringLiteral("murmela.notesDidChange")), 1);
        QCOMPARE(vm->noteMessage(), std::optional(text(u"history.saveAsNoteFailed")));

        // Refused but kept in the outbox: told as kept, or the user saves it twice.
        m_notes.keep = true;
        vm->saveAsNote(entry);
        QCOMPARE(postsOf(posted, QStringLiteral("murmela.notesDidChange")), 1);
        QCOMPARE(vm->noteMessage(), std::optional(text(u"notes.outboxQueued.body")));
        m_notes.keep = false;

        // Nothing to save: no note, no notification.
        entry.rawText = QStringLiteral("\t");
        entry.polishedText.clear();
        vm->saveAsNote(entry);
        // Three captures: the one that succeeded, the refused one and the one kept for later. The
        // blank entry never reached the writer.
        QCOMPARE(m_notes.captures.size(), 3);
    }

    // The click returns while the database is busy; the note is announced and the outcome told
    // once the notes store has answered, and not before.
    void saveAsNoteWaitsOnTheQueueNotTheClick()
    {
        // Holds the database's queue shut with a semaphore, so the capture must line up behind it.
        // This shows that saveAsNote returns first and tells its outcome later.
        auto vm = model(&m_host);
        m_notes.queued = true;
        QSignalSpy posted(&NotificationCenter::shared(), &NotificationCenter::posted);
        QSignalSpy told(vm.get(), &HistoryViewModel::messagesChanged);
        HistoryEntry entry;
        entry.polishedText = QStringLiteral("Call the dentist.");
        auto gate = std::make_shared<QSemaphore>(0);
        // The task starts at once and its job blocks the queue until the gate opens. The job holds
        // its own share of the semaphore, which therefore lives as long as the job needs it.
        QCoro::Task<void> holding = MurmelaSQLiteGate::awaitSync([gate] { gate->acquire(); });
        // A failed check returns from the test early. Without this guard the queue would stay
        // blocked for whatever uses it next.
        auto opened = qScopeGuard([&] { gate->release(); });
        vm->saveAsNote(entry);
        QVERIFY(m_notes.captures.isEmpty());
        QCOMPARE(postsOf(posted, QStringLiteral("murmela.notesDidChange")), 0);
        QCOMPARE(told.size(), 0);
        QCOMPARE(vm->noteMessage(), std::nullopt);

        // The guard is called off first, so the gate is released once and not again at the end of
        // the test.
        opened.dismiss();
        gate->release();
        test::runTask(std::move(holding));
        // Each round sends an empty job through the queue and then handles pending events, which
        // lets the capture finish and its continuation run on this thread. Three rounds are the
        // limit, so an outcome that never comes fails the checks below instead of hanging the
        // test.
        for (int round = 0; round < 3 && told.isEmpty(); ++round) {
            test::runTask(MurmelaSQLiteGate::awaitSync([] {}));
            QCoreApplication::processEvents();
        }
        QCOMPARE(m_notes.captures.size(), 1);
        QCOMPARE(postsOf(posted, QStringLiteral("murmela.notesDidChange")), 1);
        QCOMPARE(told.size(), 1);
        QCOMPARE(vm->noteMessage(), std::optional(text(u"history.savedAsNote")));
        m_notes.queued = false;
    }

    void theAbsentNotesStoreReportsFailure()
    {
        MindHistoryHandover handover(&m_host);
        // Uses the writer the application falls back on instead of the recording one. It makes no
        // note here, and the user has to be told so.
        HistoryViewModel vm(*m_db, NotesWriter::installed(), &handover);
        HistoryEntry entry;
        entry.polishedText = QStringLiteral("words");
        vm.saveAsNote(entry);
        QCOMPARE(vm.noteMessage(), std::optional(text(u"history.saveAsNoteFailed")));
    }

    void signedOutOpensThePickerAndAsksToSignIn()
    {
        insert(1);
        // Signed out takes two forms: no Mind host at all, and a host without a token. Both open
        // the picker and give the same message, and neither sends a request.
        for (bool withHost : {false, true}) {
            m_host.token.reset();
            // The view model lives for one round, so it is gone when the next call of model()
            // replaces the hand-over.
            auto vm = model(withHost ? &m_host : nullptr);
            vm->reload();
            vm->beginSendToMind(vm->entries().first());
            QVERIFY(vm->mindPickerEntry());
            QTRY_COMPARE(vm->mindMessage(), std::optional(text(u"mind.signInRequired")));
            QVERIFY(vm->mindNotebooks().isEmpty());
        }
        QCOMPARE(m_service->requests().size(), 0);
    }

    void notebooksLoadAndFailuresKeepTheList()
    {
        m_service->addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("items"),
                    QJsonArray {notebookJson(QStringLiteral("n1"), QStringLiteral("Work"))}}}));
        // Second answer for the same path: the first load gets the notebook, the next one this
        // error.
        m_service->addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(500, QJsonObject {{QStringLiteral("error"), QStringLiteral("busy")}}));
        insert(1);
        auto vm = model(&m_host);
        vm->reload();
        runTask(vm->loadMindNotebooks());
        QCOMPARE(vm->mindNotebooks().size(), 1);
        QCOMPARE(m_service->requests().first().header("Authorization"), QByteArray("Bearer tok"));
        // A failed reload shows the service's own error text and leaves the notebook loaded before
        // in place. Cancelling the picker is what empties the list.
        runTask(vm->loadMindNotebooks());
        QCOMPARE(vm->mindMessage(), std::optional(QStringLiteral("busy")));
        QCOMPARE(vm->mindNotebooks().size(), 1);
        vm->cancelPicker();
        QVERIFY(vm->mindNotebooks().isEmpty());
    }

    // Follows two hand-overs of one row. The first succeeds and closes the picker; the second is
    // turned down with 409 and leaves it open, so the user can try again or cancel.
    void pipelineHandOverIsBusyThenClosesOrStaysOpen()
    {
        m_service->addRoute("POST", QStringLiteral("/v1/mind/pipeline/history"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("source_id"), QStringLiteral("s")},
                    {QStringLiteral("notebook_id"), QStringLiteral("n1")},
                    {QStringLiteral("history_id"), QStringLiteral("h")}})
                .withDelay(50));
        m_service->addRoute("POST", QStringLiteral("/v1/mind/pipeline/history"),
            FakeResponse::json(409, QJsonObject {{QStringLiteral("error"), QStringLiteral("already filed")}}));
        m_service->addRoute("GET", QStringLiteral("/v1/mind/notebooks"), FakeResponse::json(200, QJsonObject()));
        insert(1);
        auto vm = model(&m_host);
        vm->reload();
        const HistoryEntry row = vm->entries().first();
        vm->beginSendToMind(row);
        // Started after the picker opened, so it counts the hand-over alone: one change to busy
        // and one back. The highlight tried in between adds none.
        QSignalSpy busy(vm.get(), &HistoryViewModel::mindBusyChanged);
        auto task = vm->sendToMind(QStringLiteral("n1"));
        QVERIFY(vm->mindBusy());
        // A second hand-over while one runs does nothing.
        runTask(vm->sendAsHighlight(QStringLiteral("n1")));
        runTask(std::move(task));
        QCOMPARE(busy.count(), 2);
        QVERIFY(!vm->mindBusy());
        QVERIFY(!vm->mindPickerEntry());
        QCOMPARE(vm->mindMessage(), std::optional(text(u"history.sentToMind")));
        QCOMPARE(m_host.syncCalls, 1);
        const auto posts = m_service->requests("POST", QStringLiteral("/v1/mind/pipeline/history"));
        // The service knows the row by its id behind a fixed prefix: a row with id 7 would be sent
        // as "hist_mac_7".
        QCOMPARE(posts.first().jsonBody().value(QStringLiteral("history_id")).toString(),
            QStringLiteral("hist_mac_%1").arg(row.id));
        QCOMPARE(posts.first().jsonBody().value(QStringLiteral("create_note")).toBool(), true);

        // Opening the picker again clears the message of the last hand-over, so an old success
        // cannot be read as the outcome of the new one.
        vm->beginSendToMind(row);
        QVERIFY(!vm->mindMessage());
        runTask(vm->sendToMind(QStringLiteral("n1")));
        QVERIFY(vm->mindPickerEntry());
        QVERIFY(!vm->mindBusy());
        QCOMPARE(vm->mindMessage(), std::optional(QStringLiteral("already filed")));
    }

    // The entry is built by hand and never stored, so the hand-over works from the entry it was
    // given and not from a database row.
    void highlightHandOverUsesRawTextWhenNothingPolished()
    {
        m_service->addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200,
                QJsonObject {
                    {QStringLiteral("items"), QJsonArray {notebookJson(QStringLiteral("n1"), QStringLiteral("A"))}}}));
        m_service->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/highlights"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("id"), QStringLiteral("h")},
                    {QStringLiteral("notebook_id"), QStringLiteral("n1")},
                    {QStringLiteral("kind"), QStringLiteral("manual")}, {QStringLiteral("quote"), QStringLiteral("q")},
                    {QStringLiteral("color"), QStringLiteral("blue")},
                    {QStringLiteral("created_from"), QStringLiteral("dictate")},
                    {QStringLiteral("created_at"), QStringLiteral("t")},
                    {QStringLiteral("updated_at"), QStringLiteral("t")}}));
        auto vm = model(&m_host);
        HistoryEntry entry;
        entry.id = 4;
        entry.rawText = QStringLiteral("raw only");
        vm->beginSendToMind(entry);
        runTask(vm->sendAsHighlight(QStringLiteral("n1")));
        QCOMPARE(vm->mindMessage(), std::optional(text(u"history.sentHighlightToMind")));
        QVERIFY(!vm->mindPickerEntry());
        const auto posts = m_service->requests("POST", QStringLiteral("/v1/mind/notebooks/n1/highlights"));
        QCOMPARE(posts.first().jsonBody().value(QStringLiteral("quote")).toString(), QStringLiteral("raw only"));

        // With neither polished nor raw text there is nothing to quote. The picker stays open with
        // an error, and the busy state has to end here as well.
        entry.rawText = QStringLiteral(" ");
        vm->beginSendToMind(entry);
        runTask(vm->sendAsHighlight(QStringLiteral("n1")));
        QCOMPARE(vm->mindMessage(), std::optional(text(u"mind.saveInsight.error")));
        QVERIFY(vm->mindPickerEntry());
        QVERIFY(!vm->mindBusy());
    }

    // Rows are identified by id and not by their text. Equal entries must also hash alike, or Qt's
    // hash containers would treat them as different.
    void entriesWithTheSameIdAreEqual()
    {
        HistoryEntry a;
        a.id = 3;
        a.polishedText = QStringLiteral("a");
        HistoryEntry b;
        b.id = 3;
        b.polishedText = QStringLiteral("b");
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
    }
};

// The clipboard checks need a QGuiApplication, so this takes the macro with a GUI application and
// not the guiless one.
MURMELA_TEST_MAIN(TestHistoryViewModel)
#include "tst_historyviewmodel.moc"
