#include <QtTest>

#include <memory>

#include "foundation/MurmelaNotifier.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "foundation/navigation/UiText.h"
#include "notes/store/NotesDraftController.h"
#include "notes/store/NotesDraftFile.h"
#include "notes/NotesDraftControllerTestAccess.h"
#include "notes/NotesTestSupport.h"
#include "platform/UserNotificationCenter.h"
#include "storage/MurmelaSQLiteGate.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::DirtyState;
using murmela::DirtyStateRegistry;
using murmela::NavigationPrepareResult;
using murmela::NavigationSection;
using murmela::NoteChecklistItem;
using murmela::NoteItem;
using murmela::NotesDraftController;
using Kind = murmela::DirtyState::Kind;

namespace {

using murmela::NotesDraftControllerTestAccess;

// Longer than any test runs: the autosave fires only when the test fires it.
constexpr std::chrono::hours kNeverOnItsOwn {1};

NoteItem note(const QString &id, const QString &body = QStringLiteral("body"))
{
    NoteItem item;
    item.id = id;
    item.folderID = QStringLiteral("f1");
    item.title = QStringLiteral("Title ") + id;
    item.body = body;
    item.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    item.updatedAt = item.createdAt;
    return item;
}

// A save operation standing for the notes store: records what it was given and answers as told.
struct FakeStore
{
    QList<NoteItem> saved;
    int attempts = 0;
    bool answer = true;

    NotesDraftController::SaveOperation operation()
    {
        return [this](const NoteItem &item) {
            ++attempts;
            if (answer)
                saved.append(item);
            return answer;
        };
    }
};

// The same store saving on the database's queue: what reached the queue, and what the main thread
// took of the answers, in order.
struct QueuedStore
{
    QList<NoteItem> written;
    QList<NoteItem> taken;
    bool answer = true;
    // Notes it refuses whatever `answer` says.
    QStringList refusing;

    NotesDraftController::QueuedSaveOperation operation()
    {
        return [this](const NoteItem &item) -> NotesDraftController::SaveAnswer {
            Q_ASSERT(murmela::MurmelaSQLiteGate::isCurrent());
            const bool saved = answer && !refusing.contains(item.id);
            if (saved)
                written.append(item);
            return [this, item, saved] {
                if (saved)
                    taken.append(item);
                return saved;
            };
        };
    }
};

// Holds the database's queue until open() (or its end), so that what is queued waits behind it.
class QueueHold final
{
public:
    QueueHold()
        : m_task(murmela::MurmelaSQLiteGate::awaitSync([gate = m_gate] { gate->acquire(); }))
    {
    }
    ~QueueHold()
    {
        murmela::NotesDraftControllerTestAccess::setSaveWaitHook(nullptr);
        if (!std::exchange(m_open, true))
            m_gate->release();
        murmela::test::runTask(std::move(m_task));
    }
    QueueHold(const QueueHold &) = delete;
    QueueHold &operator=(const QueueHold &) = delete;

    // Opens the queue as a flush begins to wait for the save on its way, and only then.
    void openWhenAFlushWaits()
    {
        murmela::NotesDraftControllerTestAccess::setSaveWaitHook([this] {
            if (!std::exchange(m_open, true))
                m_gate->release();
        });
    }
    bool isOpen() const { return m_open; }
    void open()
    {
        if (!std::exchange(m_open, true))
            m_gate->release();
    }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>(0);
    QCoro::Task<void> m_task;
    bool m_open = false;
};

// Lets every answer of the queue land on the main thread.
void settleQueue()
{
    for (int round = 0; round < 4; ++round) {
        murmela::test::runTask(murmela::MurmelaSQLiteGate::awaitSync([] {}));
        QCoreApplication::processEvents();
    }
}

class NoticeCenter final : public murmela::UserNotificationCenter
{
public:
    QList<murmela::UserNotificationRequest> requests;
    void add(const murmela::UserNotificationRequest &request) override { requests.append(request); }
};

// Gathers what reaches the desktop for as long as it lives.
struct NoticeWatch
{
    NoticeWatch() { murmela::MurmelaNotifier::setCenter(center); }
    ~NoticeWatch() { murmela::MurmelaNotifier::setCenter(nullptr); }
    NoticeWatch(const NoticeWatch &) = delete;
    NoticeWatch &operator=(const NoticeWatch &) = delete;
    std::shared_ptr<NoticeCenter> center = std::make_shared<NoticeCenter>();
};

QString saveFailedText()
{
    return murmela::uiText(QStringLiteral("notes.saveFailed"));
}

} // namespace

class TestNotesDraftController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<murmela::test::TempHome>();
        m_registry = std::make_unique<DirtyStateRegistry>();
        m_store = std::make_unique<FakeStore>();
        m_controller = std::make_unique<NotesDraftController>(kNeverOnItsOwn, *m_registry);
    }

    void cleanup()
    {
        m_controller.reset();
        m_store.reset();
        m_registry.reset();
        m_home.reset();
    }

    void registersForTheNotesSection()
    {
        QCOMPARE(m_registry->coordinator(NavigationSection::Notes), m_controller.get());
        QCOMPARE(m_controller->sectionId(), NavigationSection::Notes);
    }

    // Typing saves nothing while it goes on; once it settles, one save takes the last text.
    void autosaveOnceTheEditsSettle()
    {
        NotesDraftController controller(std::chrono::milliseconds(20), *m_registry);
        controller.bind(note(QStringLiteral("n1")), m_store->operation());
        NoteItem edited = note(QStringLiteral("n1"));
        for (const QString &typed : {QStringLiteral("b"), QStringLiteral("bo"), QStringLiteral("bod!")}) {
            edited.body = typed;
            controller.updateDraft(edited);
        }
        QCOMPARE(controller.dirtyState().kind(), Kind::Dirty);
        QCOMPARE(m_registry->dirtyState(NavigationSection::Notes).kind(), Kind::Dirty);
        QVERIFY(controller.isAutosavePending());
        QCOMPARE(m_store->attempts, 0);

        QTRY_COMPARE(m_store->saved.size(), 1);
        QCOMPARE(m_store->saved.first(), edited);
        QVERIFY(controller.dirtyState().isClean());
        QCOMPARE(m_registry->dirtyState(NavigationSection::Notes).kind(), Kind::Clean);
        QCOMPARE(controller.baseline(), std::optional(edited));
        // Nothing else is pending, so no second save can follow.
        QVERIFY(!controller.isAutosavePending());
    }

    void typeAndUndoStaysClean()
    {
        const NoteItem bound = note(QStringLiteral("n1"));
        m_controller->bind(bound, m_store->operation());
        NoteItem edited = bound;
        edited.body += QStringLiteral("x");
        m_controller->updateDraft(edited);
        QVERIFY(m_controller->isAutosavePending());
        m_controller->updateDraft(bound);
        QVERIFY(m_controller->dirtyState().isClean());
        QVERIFY(!m_controller->isAutosavePending());
        QVERIFY(m_controller->flush());
        QCOMPARE(m_store->attempts, 0);
    }

    // Every field the user can change makes the draft dirty and is saved; updatedAt alone,
    // which the save stamps, does not.
    void everyFieldOfTheNoteCounts_data()
    {
        QTest::addColumn<NoteItem>("edited");
        QTest::addColumn<bool>("dirty");
        const NoteItem bound = note(QStringLiteral("n1"));
        auto with = [&bound](auto change) {
            NoteItem edited = bound;
            change(edited);
            return edited;
        };
        QTest::newRow("title") << with([](NoteItem &n) { n.title = QStringLiteral("New"); }) << true;
        QTest::newRow("body") << with([](NoteItem &n) { n.body = QStringLiteral("new"); }) << true;
        QTest::newRow("blocks") << with([](NoteItem &n) { n.blocksJSON = QStringLiteral("[{\"type\":\"p\"}]"); })
                                << true;
        QTest::newRow("folder") << with([](NoteItem &n) { n.folderID = QStringLiteral("f2"); }) << true;
        QTest::newRow("pinned") << with([](NoteItem &n) { n.pinned = true; }) << true;
        QTest::newRow("checklist only") << with([](NoteItem &n) {
            n.checklist.append(NoteChecklistItem {QStringLiteral("c1"), QStringLiteral("milk"), false, std::nullopt});
        }) << true;
        QTest::newRow("tags") << with([](NoteItem &n) { n.tagIDs = {QStringLiteral("t1")}; }) << true;
        QTest::newRow("updatedAt only") << with([](NoteItem &n) { n.updatedAt = n.updatedAt.addSecs(60); }) << false;
    }

    void everyFieldOfTheNoteCounts()
    {
        QFETCH(NoteItem, edited);
        QFETCH(bool, dirty);
        m_controller->bind(note(QStringLiteral("n1")), m_store->operation());
        m_controller->updateDraft(edited);
        QCOMPARE(m_controller->dirtyState().kind(), dirty ? Kind::Dirty : Kind::Clean);
        QCOMPARE(m_controller->isAutosavePending(), dirty);
        if (!dirty)
            return;
        NotesDraftControllerTestAccess::fireAutosave(*m_controller);
        QCOMPARE(m_store->saved, QList {edited});
        QVERIFY(m_controller->dirtyState().isClean());
    }

    void updateDraftBeforeBindChangesNothing()
    {
        m_controller->updateDraft(note(QStringLiteral("n1"), QStringLiteral("typed")));
        QCOMPARE(m_controller->draft(), std::optional(note(QStringLiteral("n1"), QStringLiteral("typed"))));
        QVERIFY(m_controller->dirtyState().isClean());
        QVERIFY(!m_controller->isAutosavePending());
        QVERIFY(m_controller->flush());
        QCOMPARE(m_store->attempts, 0);
    }

    // A failed autosave is tried again when the section is left; a second failure refuses with
    // the message, and once the store answers, leaving proceeds.
    void failedAutosaveIsRetriedByNavigation()
    {
        m_store->answer = false;
        m_controller->bind(note(QStringLiteral("n1")), m_store->operation());
        const NoteItem edited = note(QStringLiteral("n1"), QStringLiteral("typed"));
        m_controller->updateDraft(edited);
        NotesDraftControllerTestAccess::fireAutosave(*m_controller);
        QCOMPARE(m_controller->dirtyState(), DirtyState::saveFailed(saveFailedText()));
        QCOMPARE(m_registry->dirtyState(NavigationSection::Notes), DirtyState::saveFailed(saveFailedText()));
        QCOMPARE(m_controller->draft(), std::optional(edited));
        QCOMPARE(m_controller->baseline(), std::optional(note(QStringLiteral("n1"))));

        QCOMPARE(m_registry->prepareForNavigation(NavigationSection::Notes),
            NavigationPrepareResult::failed(saveFailedText()));
        QCOMPARE(m_store->attempts, 2);

        m_store->answer = true;
        QCOMPARE(m_registry->prepareForNavigation(NavigationSection::Notes), NavigationPrepareResult::proceed());
        QCOMPARE(m_store->saved, QList {edited});
        QVERIFY(m_controller->dirtyState().isClean());
    }

    // A save the store refused is tried again by itself, in its editor or after it was left, and
    // the desktop hears of it once, until the save goes through.
    void aRefusedSaveIsTriedAgainByItself_data()
    {
        QTest::addColumn<bool>("left");
        QTest::newRow("in its editor") << false;
        QTest::newRow("after its editor was left") << true;
    }
    void aRefusedSaveIsTriedAgainByItself()
    {
        QFETCH(bool, left);
        const auto center = std::make_shared<NoticeCenter>();
        murmela::MurmelaNotifier::setCenter(center);
        DirtyStateRegistry registry;
        NotesDraftController controller(kNeverOnItsOwn, registry, nullptr, std::chrono::milliseconds(10));
        m_store->answer = false;
        controller.bind(note(QStringLiteral("n1")), m_store->operation());
        const NoteItem edited = note(QStringLiteral("n1"), QStringLiteral("typed"));
        controller.updateDraft(edited);
        NotesDraftControllerTestAccess::fireAutosave(controller);
        if (left)
            QVERIFY(!controller.unbind());
        QVERIFY(controller.isRetryPending());
        QTRY_VERIFY(m_store->attempts >= 4);
        QCOMPARE(center->requests.size(), 1);
        QCOMPARE(center->requests.first().title, murmela::uiText(QStringLiteral("notes.saveFailedNotice.title")));
        m_store->answer = true;
        QTRY_VERIFY(controller.dirtyState().isClean());
        QCOMPARE(m_store->saved, QList {edited});
        QVERIFY(!controller.isRetryPending());
        QCOMPARE(center->requests.size(), 1);
        murmela::MurmelaNotifier::setCenter(nullptr);
    }

    // Binding another note drops the pending edit of the first unless it was saved before.
    void bindToASecondNote_data()
    {
        QTest::addColumn<bool>("unbindFirst");
        QTest::newRow("bound over") << false;
        QTest::newRow("unbound first") << true;
    }

    void bindToASecondNote()
    {
        QFETCH(bool, unbindFirst);
        m_controller->bind(note(QStringLiteral("n1")), m_store->operation());
        const NoteItem edited = note(QStringLiteral("n1"), QStringLiteral("typed"));
        m_controller->updateDraft(edited);
        if (unbindFirst)
            QVERIFY(m_controller->unbind());
        m_controller->bind(note(QStringLiteral("n2")), m_store->operation());
        QVERIFY(m_controller->dirtyState().isClean());
        QVERIFY(!m_controller->isAutosavePending());
        QCOMPARE(m_controller->baseline(), std::optional(note(QStringLiteral("n2"))));
        QVERIFY(m_controller->flush());
        QCOMPARE(m_store->saved, unbindFirst ? QList {edited} : QList<NoteItem> {});
    }

    // Leaving a note whose save failed keeps its text: the failure stays shown, every later
    // flush tries it again, and it comes back when the note is opened again.
    void unbindAfterAFailedSaveKeepsTheDraft()
    {
        const NoteItem edited = leaveAfterAFailedSave();
        QCOMPARE(m_controller->dirtyState(), DirtyState::saveFailed(saveFailedText()));
        QCOMPARE(m_registry->dirtyState(NavigationSection::Notes), DirtyState::saveFailed(saveFailedText()));
        QCOMPARE(m_controller->unsavedDrafts(), QList {edited});
        QCOMPARE(m_controller->draft(), std::nullopt);

        // Another note opened meanwhile shows the failure too, and its own edits still save.
        m_store->answer = true;
        FakeStore second;
        m_controller->bind(note(QStringLiteral("n2")), second.operation());
        QCOMPARE(m_controller->dirtyState().kind(), Kind::SaveFailed);
        m_store->answer = false;
        QVERIFY(!m_controller->flush());
        QCOMPARE(second.attempts, 0);
        QVERIFY(!m_controller->unbind());

        // Opened again, the note shows the unsaved text; the next flush saves it.
        m_controller->bind(note(QStringLiteral("n1")), m_store->operation());
        QCOMPARE(m_controller->draft(), std::optional(edited));
        QVERIFY(m_controller->unsavedDrafts().isEmpty());
        QCOMPARE(m_controller->dirtyState().kind(), Kind::SaveFailed);
        m_store->answer = true;
        QVERIFY(m_controller->flush());
        QCOMPARE(m_store->saved, QList {edited});
        QVERIFY(m_controller->dirtyState().isClean());
    }

    // An editor gone without leaving: nothing is saved, nothing of its save operation runs any
    // more, and navigation is not held up; the text comes back with its note's next editor.
    void aReleasedEditorsDraftWaitsForItsNote_data()
    {
        QTest::addColumn<bool>("failedFirst");
        QTest::newRow("typed, not yet saved") << false;
        QTest::newRow("left after a failed save") << true;
    }
    void aReleasedEditorsDraftWaitsForItsNote()
    {
        QFETCH(bool, failedFirst);
        const int owner = 0;
        const NoteItem edited = note(QStringLiteral("n1"), QStringLiteral("typed"));
        m_store->answer = !failedFirst;
        m_controller->bind(note(QStringLiteral("n1")), m_store->operation(), &owner);
        m_controller->updateDraft(edited);
        if (failedFirst)
            QVERIFY(!m_controller->unbind());
        const int attempts = m_store->attempts;
        m_controller->release(&owner);
        QVERIFY(!m_controller->isAutosavePending());
        QVERIFY(!m_controller->flush());
        QCOMPARE(m_store->attempts, attempts);
        QVERIFY(m_controller->prepareForNavigation().isProceed());
        QCOMPARE(m_controller->unsavedDrafts(), QList {edited});

        m_store->answer = true;
        m_controller->bind(note(QStringLiteral("n1")), m_store->operation());
        QCOMPARE(m_controller->draft(), std::optional(edited));
        QVERIFY(m_controller->flush());
        QCOMPARE(m_store->saved, QList {edited});
    }

    void keptDraftIsSavedByTheNextFlush()
    {
        const NoteItem edited = leaveAfterAFailedSave();
        m_store->answer = true;
        QVERIFY(m_controller->flush());
        QCOMPARE(m_store->saved, QList {edited});
        QVERIFY(m_controller->unsavedDrafts().isEmpty());
        QCOMPARE(m_registry->dirtyState(NavigationSection::Notes).kind(), Kind::Clean);
    }

    // An emptied note goes to the trash, so the store cannot read it back and answers false:
    // that answer stands, the draft is not reported saved.
    void emptiedNoteTakesTheStoresAnswer()
    {
        murmela::test::NotesFixture fixture;
        const NoteItem stored = fixture.note(QStringLiteral("Groceries"), QStringLiteral("milk"));
        auto saveNote = [&fixture](const NoteItem &item) {
            return fixture.db->updateNote(item) && fixture.db->note(item.id).has_value();
        };
        m_controller->bind(stored, saveNote);
        NoteItem emptied = stored;
        emptied.title.clear();
        emptied.body.clear();
        m_controller->updateDraft(emptied);
        QVERIFY(!m_controller->flush());
        QCOMPARE(m_controller->dirtyState(), DirtyState::saveFailed(saveFailedText()));
        QCOMPARE(fixture.db->note(stored.id), std::nullopt);
    }

    // The quit step saves the shared controller's dirty draft and reports a failed one.
    void quitFlushSavesTheSharedDraft()
    {
        NotesDraftController &shared = NotesDraftController::shared();
        murmela::NavigationOrchestrator orchestrator(*m_registry);
        NotesDraftController::installQuitFlushStep(orchestrator);
        QVERIFY(orchestrator.hasQuitFlushStep(murmela::QuitFlushStep::Notes));

        shared.bind(note(QStringLiteral("n1")), m_store->operation());
        const NoteItem edited = note(QStringLiteral("n1"), QStringLiteral("typed at quit"));
        shared.updateDraft(edited);
        orchestrator.flushAllDraftsOnTerminate();
        QCOMPARE(m_store->saved, QList {edited});
        QVERIFY(shared.dirtyState().isClean());
        QVERIFY(!shared.isAutosavePending());

        m_store->answer = false;
        const NoteItem later = note(QStringLiteral("n1"), QStringLiteral("not saved"));
        shared.updateDraft(later);
        orchestrator.flushAllDraftsOnTerminate();
        QCOMPARE(shared.dirtyState(), DirtyState::saveFailed(saveFailedText()));
        QCOMPARE(shared.draft(), std::optional(later));
        m_store->answer = true;
        QVERIFY(shared.unbind());
    }

    // Bound with a queued save, the autosave returns while the database is busy; the draft stays
    // held (nothing is "saved") until the queue answers. What is typed meanwhile is saved by the
    // next save, after the answer, so the newest text is written last; a refusal keeps the draft,
    // tells the user and is tried again.
    void aQueuedAutosaveHoldsTheDraftUntilItsAnswer_data()
    {
        QTest::addColumn<bool>("typedMeanwhile");
        QTest::addColumn<bool>("refused");
        QTest::newRow("saved") << false << false;
        QTest::newRow("typed while on its way") << true << false;
        QTest::newRow("refused") << false << true;
        QTest::newRow("refused, typed while on its way") << true << true;
    }

    void aQueuedAutosaveHoldsTheDraftUntilItsAnswer()
    {
        QFETCH(bool, typedMeanwhile);
        QFETCH(bool, refused);
        const NoticeWatch notices;
        const auto &center = notices.center;
        QueuedStore queued;
        queued.answer = !refused;
        bindQueued(queued);
        const NoteItem first = note(QStringLiteral("n1"), QStringLiteral("first"));
        const NoteItem second = note(QStringLiteral("n1"), QStringLiteral("second"));
        m_controller->updateDraft(first);
        {
            QueueHold hold;
            NotesDraftControllerTestAccess::fireAutosave(*m_controller);
            QVERIFY(m_controller->isSaveOnItsWay());
            QCOMPARE(m_controller->dirtyState().kind(), Kind::Saving);
            QVERIFY(queued.written.isEmpty());
            if (typedMeanwhile) {
                m_controller->updateDraft(second);
                // Its own autosave waits for the answer: one save at a time.
                NotesDraftControllerTestAccess::fireAutosave(*m_controller);
            }
            QCOMPARE(m_controller->baseline(), std::optional(note(QStringLiteral("n1"))));
            QCOMPARE(m_controller->draft(), std::optional(typedMeanwhile ? second : first));
        }
        settleQueue();
        QVERIFY(!m_controller->isSaveOnItsWay());
        QCOMPARE(m_store->attempts, 0);
        if (refused) {
            QVERIFY(queued.written.isEmpty());
            QCOMPARE(m_controller->draft(), std::optional(typedMeanwhile ? second : first));
            QCOMPARE(m_controller->dirtyState(), DirtyState::saveFailed(saveFailedText()));
            QVERIFY(m_controller->isRetryPending());
            QCOMPARE(center->requests.size(), 1);
            return;
        }
        const QList<NoteItem> expected = typedMeanwhile ? QList {first, second} : QList {first};
        QCOMPARE(queued.written, expected);
        QCOMPARE(queued.taken, expected);
        QCOMPARE(m_controller->baseline(), std::optional(expected.last()));
        QVERIFY(m_controller->dirtyState().isClean());
        QVERIFY(center->requests.isEmpty());
    }

    // Text typed while a queued save is on its way never lands before it: a navigation sends it
    // to the queue behind it, without waiting; the quit's flush waits for the answer first.
    void aFlushWaitsForTheSaveOnItsWay_data()
    {
        QTest::addColumn<bool>("atQuit");
        QTest::newRow("a navigation") << false;
        QTest::newRow("at quit") << true;
    }

    void aFlushWaitsForTheSaveOnItsWay()
    {
        QFETCH(bool, atQuit);
        QueuedStore queued;
        NotesDraftController &controller = atQuit ? NotesDraftController::shared() : *m_controller;
        NotesDraftControllerTestAccess::unquit(controller);
        murmela::NavigationOrchestrator orchestrator(*m_registry);
        if (atQuit)
            NotesDraftController::installQuitFlushStep(orchestrator);
        controller.bind(note(QStringLiteral("n1")), m_store->operation(), nullptr, queued.operation());
        const NoteItem first = note(QStringLiteral("n1"), QStringLiteral("first"));
        const NoteItem second = note(QStringLiteral("n1"), QStringLiteral("second"));
        controller.updateDraft(first);
        QueueHold hold;
        NotesDraftControllerTestAccess::fireAutosave(controller);
        QVERIFY(controller.isSaveOnItsWay());
        controller.updateDraft(second);
        hold.openWhenAFlushWaits();
        if (atQuit) {
            orchestrator.flushAllDraftsOnTerminate();
        } else {
            QVERIFY(controller.prepareForNavigation().isProceed());
            QVERIFY(!hold.isOpen());
            QVERIFY(queued.written.isEmpty());
            hold.open();
            settleQueue();
            QCOMPARE(queued.written, (QList {first, second}));
            QCOMPARE(queued.taken, (QList {first, second}));
            QVERIFY(m_store->saved.isEmpty());
            QVERIFY(controller.dirtyState().isClean());
            return;
        }
        QVERIFY(hold.isOpen());
        QVERIFY(!controller.isSaveOnItsWay());
        QCOMPARE(queued.written, QList {first});
        QCOMPARE(queued.taken, QList {first});
        QCOMPARE(m_store->saved, QList {second});
        QVERIFY(controller.dirtyState().isClean());
        settleQueue();
        QCOMPARE(queued.taken, QList {first});
        if (atQuit)
            controller.unbind();
    }

    // A save asked for at once (the Save button, a ticked line, a picture, the canvas) and the
    // leaving of a note, typed in the autosave's wait or not, go to the database's queue: the call returns while the
    // database is busy, nothing runs on the main thread, nothing is called saved before the answer, and navigation goes
    // on meanwhile. A refusal keeps the text, tells the user once and is tried again.
    void aSaveAskedAtOnceWaitsForNothing_data()
    {
        QTest::addColumn<bool>("leave");
        QTest::addColumn<bool>("navigate");
        QTest::addColumn<bool>("refused");
        QTest::newRow("save now") << false << false << false;
        QTest::newRow("save now, refused") << false << false << true;
        QTest::newRow("leaving the note") << true << false << false;
        QTest::newRow("leaving the note, refused") << true << false << true;
        // Another note chosen within the autosave's wait: the guard asks first, then the editor goes.
        QTest::newRow("choosing another note") << true << true << false;
        QTest::newRow("choosing another note, refused") << true << true << true;
    }

    void aSaveAskedAtOnceWaitsForNothing()
    {
        QFETCH(bool, leave);
        QFETCH(bool, navigate);
        QFETCH(bool, refused);
        const NoticeWatch notices;
        const auto &center = notices.center;
        QueuedStore queued;
        queued.answer = !refused;
        bindQueued(queued);
        const NoteItem typed = note(QStringLiteral("n1"), QStringLiteral("typed"));
        m_controller->updateDraft(typed);
        {
            QueueHold hold;
            hold.openWhenAFlushWaits();
            if (navigate) {
                QCOMPARE(m_controller->dirtyState().kind(), Kind::Dirty);
                QVERIFY(m_controller->prepareForNavigation().isProceed());
                QVERIFY(m_controller->isSaveOnItsWay());
            }
            if (leave) {
                QVERIFY(!m_controller->unbind());
                QCOMPARE(m_controller->draft(), std::nullopt);
                QCOMPARE(m_controller->unsavedDrafts(), QList {typed});
            } else {
                m_controller->saveNow();
            }
            QVERIFY(!m_controller->isAutosavePending());
            QVERIFY(m_controller->isSaveOnItsWay());
            QCOMPARE(m_controller->dirtyState().kind(), Kind::Saving);
            QVERIFY(m_controller->prepareForNavigation().isProceed());
            QVERIFY(!hold.isOpen());
            QVERIFY(queued.written.isEmpty());
        }
        settleQueue();
        QCOMPARE(m_store->attempts, 0);
        if (refused) {
            QVERIFY(queued.written.isEmpty());
            QCOMPARE(m_controller->dirtyState(), DirtyState::saveFailed(saveFailedText()));
            if (leave)
                QCOMPARE(m_controller->unsavedDrafts(), QList {typed});
            else
                QCOMPARE(m_controller->draft(), std::optional(typed));
            QCOMPARE(center->requests.size(), 1);
            queued.answer = true;
            NotesDraftControllerTestAccess::fireRetry(*m_controller);
            settleQueue();
            QCOMPARE(m_store->attempts, 0);
        }
        QCOMPARE(queued.written, QList {typed});
        QCOMPARE(queued.taken, QList {typed});
        QVERIFY(m_controller->unsavedDrafts().isEmpty());
        QVERIFY(m_controller->dirtyState().isClean());
        QVERIFY(!m_controller->isRetryPending());
        QCOMPARE(center->requests.size(), refused ? 1 : 0);
        if (!leave)
            QCOMPARE(m_controller->baseline(), std::optional(typed));
    }

    // A note left while its autosave is on its way: the next note is bound at once; the same note
    // opened again shows the text on its way, which answers for it, written once.
    void leavingANoteWhileItsSaveIsOnItsWay_data()
    {
        QTest::addColumn<bool>("sameNoteAgain");
        QTest::newRow("another note next") << false;
        QTest::newRow("the same note again") << true;
    }

    void leavingANoteWhileItsSaveIsOnItsWay()
    {
        QFETCH(bool, sameNoteAgain);
        QueuedStore queued;
        m_controller->bind(note(QStringLiteral("n1")), m_store->operation(), nullptr, queued.operation());
        const NoteItem typed = note(QStringLiteral("n1"), QStringLiteral("typed"));
        m_controller->updateDraft(typed);
        {
            QueueHold hold;
            hold.openWhenAFlushWaits();
            NotesDraftControllerTestAccess::fireAutosave(*m_controller);
            m_controller->unbind();
            const NoteItem next = note(sameNoteAgain ? QStringLiteral("n1") : QStringLiteral("n2"));
            m_controller->bind(next, m_store->operation(), nullptr, queued.operation());
            QVERIFY(!hold.isOpen());
            QCOMPARE(m_controller->draft(), std::optional(sameNoteAgain ? typed : next));
            QCOMPARE(m_controller->dirtyState().kind(), Kind::Saving);
        }
        settleQueue();
        QCOMPARE(queued.written, QList {typed});
        QCOMPARE(queued.taken, QList {typed});
        QCOMPARE(m_store->attempts, 0);
        QVERIFY(m_controller->unsavedDrafts().isEmpty());
        QVERIFY(m_controller->dirtyState().isClean());
        if (sameNoteAgain)
            QCOMPARE(m_controller->baseline(), std::optional(typed));
    }

    // Drafts of notes left go to the queue oldest first, one at a time; one the store keeps
    // refusing holds up neither the next nor the note on show, and waits for the next run.
    void keptDraftsGoOldestFirstAndARefusalHoldsNoneUp()
    {
        QueuedStore queued;
        queued.refusing = {QStringLiteral("n1")};
        const NoteItem first = note(QStringLiteral("n1"), QStringLiteral("first"));
        const NoteItem second = note(QStringLiteral("n2"), QStringLiteral("second"));
        const NoteItem third = note(QStringLiteral("n3"), QStringLiteral("third"));
        {
            QueueHold hold;
            m_controller->bind(note(QStringLiteral("n1")), m_store->operation(), nullptr, queued.operation());
            m_controller->updateDraft(first);
            m_controller->unbind();
            m_controller->bind(note(QStringLiteral("n2")), m_store->operation(), nullptr, queued.operation());
            m_controller->updateDraft(second);
            m_controller->unbind();
            m_controller->bind(note(QStringLiteral("n3")), m_store->operation(), nullptr, queued.operation());
            m_controller->updateDraft(third);
            m_controller->saveNow();
        }
        settleQueue();
        QCOMPARE(queued.written, (QList {second, third}));
        QCOMPARE(m_controller->unsavedDrafts(), QList {first});
        QCOMPARE(m_controller->baseline(), std::optional(third));
        QCOMPARE(m_controller->dirtyState(), DirtyState::saveFailed(saveFailedText()));
        QCOMPARE(m_store->attempts, 0);

        queued.refusing.clear();
        NotesDraftControllerTestAccess::fireRetry(*m_controller);
        settleQueue();
        QCOMPARE(queued.written, (QList {second, third, first}));
        QVERIFY(m_controller->unsavedDrafts().isEmpty());
        QVERIFY(m_controller->dirtyState().isClean());
    }

    // What waits for a queued save (the summary) hears when it landed, and whether it saved.
    void aWaitForTheQueuedSaveEndsWithItsAnswer_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("saved") << false;
        QTest::newRow("refused") << true;
    }

    void aWaitForTheQueuedSaveEndsWithItsAnswer()
    {
        QFETCH(bool, refused);
        QueuedStore queued;
        queued.answer = !refused;
        m_controller->bind(note(QStringLiteral("n1")), m_store->operation(), nullptr, queued.operation());
        m_controller->updateDraft(note(QStringLiteral("n1"), QStringLiteral("typed")));
        std::optional<QCoro::Task<bool>> waiting;
        {
            QueueHold hold;
            m_controller->saveNow();
            waiting.emplace(m_controller->whenSaved());
            QVERIFY(!waiting->isReady());
        }
        settleQueue();
        QVERIFY(waiting->isReady());
        QCOMPARE(murmela::test::runTask(std::move(*waiting)), !refused);
    }

    // A save on its way that never answers in time is not counted as saved at quit: its draft
    // goes to the drafts file with the rest.
    void aQuitCountsASaveThatDoesNotAnswerAsUnsaved()
    {
        QueuedStore queued;
        NotesDraftController &shared = NotesDraftController::shared();
        NotesDraftControllerTestAccess::unquit(shared);
        murmela::NavigationOrchestrator orchestrator(*m_registry);
        const QString file = m_home->path() + QStringLiteral("/drafts.json");
        NotesDraftController::installQuitFlushStep(orchestrator, file);
        shared.bind(note(QStringLiteral("n1")), m_store->operation(), nullptr, queued.operation());
        const NoteItem typed = note(QStringLiteral("n1"), QStringLiteral("typed"));
        shared.updateDraft(typed);
        {
            QueueHold hold;
            NotesDraftControllerTestAccess::fireAutosave(shared);
            // The wait runs out at once: the queue stays held through the whole flush.
            NotesDraftControllerTestAccess::setSaveWaitHook([] {});
            NotesDraftControllerTestAccess::setSaveWait(shared, std::chrono::milliseconds(0));
            orchestrator.flushAllDraftsOnTerminate();
            NotesDraftControllerTestAccess::setSaveWait(shared, NotesDraftController::kSaveOnItsWayWait);
            QVERIFY(queued.written.isEmpty());
            QVERIFY(m_store->saved.isEmpty());
            const QList<NoteItem> kept = murmela::NotesDraftFile::read(file);
            QCOMPARE(kept.size(), 1);
            QCOMPARE(kept.first().id, typed.id);
            QCOMPARE(kept.first().body, typed.body);
        }
        settleQueue();
        QCOMPARE(queued.taken, QList {typed});
        QVERIFY(shared.unbind());
    }

private:
    // Binds n1 with the main thread's save and the queued one of `queued`.
    void bindQueued(QueuedStore &queued)
    {
        m_controller->bind(note(QStringLiteral("n1")), m_store->operation(), nullptr, queued.operation());
    }

    // Edits n1 while the store fails, then leaves it; answers the edited note.
    NoteItem leaveAfterAFailedSave()
    {
        m_store->answer = false;
        m_controller->bind(note(QStringLiteral("n1")), m_store->operation());
        const NoteItem edited = note(QStringLiteral("n1"), QStringLiteral("typed"));
        m_controller->updateDraft(edited);
        const bool left = m_controller->unbind();
        if (left)
            qFatal("unbind answered saved though the store failed");
        return edited;
    }

    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<DirtyStateRegistry> m_registry;
    std::unique_ptr<FakeStore> m_store;
    std::unique_ptr<NotesDraftController> m_controller;
};

MURMELA_TEST_GUILESS_MAIN(TestNotesDraftController)
#include "tst_notesdraftcontroller.moc"
