/*
 * Drives the draft controller for team notes through autosave, failed saves, navigation, rebinding
 * and discarding. The controller compares the draft with a baseline, publishes its dirty state to
 * a registry, and saves through a callback that came with the bound note. Here that callback
 * belongs to a fake saver, which records the call and suspends until the test answers it, so a
 * save can be held in flight for as long as a check needs. Each test starts with note n1 bound,
 * title T and body B, and an autosave delay of 30 ms. Tests that must answer a save while another
 * coroutine waits start that coroutine by hand and let the QTRY macros run the event loop.
 */
#include <QtTest>

#include <memory>

#include "account/TeamNotesDraftController.h"
#include "base/Latch.h"
#include "foundation/navigation/UiText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::DirtyState;
using murmela::DirtyStateRegistry;
using murmela::Latch;
using murmela::NavigationBlockReason;
using murmela::NavigationPrepareResult;
using murmela::NavigationSection;
using murmela::TeamNoteItem;
using murmela::TeamNotesDraftController;
using murmela::test::runTask;
using Kind = murmela::DirtyState::Kind;

namespace {

// The tests vary just the id, title and body; the other members are fixed filler.
TeamNoteItem note(const QString &id, const QString &title, const QString &body)
{
    return TeamNoteItem {id, QStringLiteral("f1"), title, body, QStringLiteral("u1"), std::nullopt, {}, {}};
}

// A save callback whose answers the test gives, one save at a time.
struct FakeSaver
{
    // The latch is shared between this record and the suspended callback, so it stays valid when
    // the list grows and moves its elements.
    struct Call
    {
        QString noteID;
        QString title;
        QString body;
        std::shared_ptr<Latch> answer;
    };
    QList<Call> calls;

    // QCoro::Task starts running when called, so the call is on the list before the controller
    // gets the task back. The note id is bound into the callback, which lets a test see whose
    // callback received a text. After the wait the coroutine uses its own latch result and no
    // captured variable.
    TeamNotesDraftController::SaveCallback callbackFor(const QString &noteID)
    {
        return [this, noteID](QString title, QString body) -> QCoro::Task<bool> {
            auto answer = std::make_shared<Latch>();
            calls.append({noteID, title, body, answer});
            co_return co_await answer->wait() == 1;
        };
    }

    // Fires 1 for a saved note and 2 for a refused one; the callback turns anything but 1 into
    // false. The index is the position in calls, so the call must have been recorded first.
    void answer(int index, bool saved) { calls[index].answer->fire(saved ? 1 : 2); }
};

} // namespace

class TestTeamNotesDraftController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<murmela::test::TempHome>();
        m_registry = std::make_unique<DirtyStateRegistry>();
        m_saver = std::make_unique<FakeSaver>();
        m_controller = std::make_unique<TeamNotesDraftController>(std::chrono::milliseconds(30), *m_registry);
        // Nothing is dirty yet, so this bind has no earlier text to save and can run to its end
        // without an answer from the saver.
        QVERIFY(runTask(m_controller->bind(note(QStringLiteral("n1"), QStringLiteral("T"), QStringLiteral("B")),
            m_saver->callbackFor(QStringLiteral("n1")))));
    }

    // The controller goes first because it was given the registry and a callback that points into
    // the saver. The order is the reverse of the one in init.
    void cleanup()
    {
        m_controller.reset();
        m_saver.reset();
        m_registry.reset();
        m_home.reset();
    }

    void ownTextStaysClean()
    {
        m_controller->updateDraft(QStringLiteral("T"), QStringLiteral("B"));
        QVERIFY(m_controller->dirtyState().isClean());
        QVERIFY(!m_controller->isAutosavePending());
        m_controller->updateDraft(QStringLiteral("T"), QStringLiteral("B2"));
        QCOMPARE(m_controller->dirtyState().kind(), Kind::Dirty);
        QCOMPARE(m_registry->dirtyState(NavigationSection::Notes).kind(), Kind::Dirty);
        // Typing back to the baseline text makes the draft clean again and disarms the autosave.
        // The saver is checked at once, without waiting 30 ms, so it is the pending flag that
        // rules out a later save.
        m_controller->updateDraft(QStringLiteral("T"), QStringLiteral("B"));
        QVERIFY(m_controller->dirtyState().isClean());
        QVERIFY(!m_controller->isAutosavePending());
        QVERIFY(m_saver->calls.isEmpty());
    }

    // The three edits follow each other without a turn of the event loop, so no timer can fire
    // between them, and one save must carry the last text. The state stays Saving until the answer
    // comes, and the baseline moves to the saved text only then.
    void autosaveOnceAfterQuiet()
    {
        m_controller->updateDraft(QStringLiteral("T"), QStringLiteral("B1"));
        m_controller->updateDraft(QStringLiteral("T"), QStringLiteral("B12"));
        m_controller->updateDraft(QStringLiteral("T1"), QStringLiteral("B123"));
        QTRY_COMPARE(m_saver->calls.size(), 1);
        QCOMPARE(m_saver->calls.at(0).title, QStringLiteral("T1"));
        QCOMPARE(m_saver->calls.at(0).body, QStringLiteral("B123"));
        QCOMPARE(m_controller->dirtyState().kind(), Kind::Saving);
        m_saver->answer(0, true);
        QTRY_VERIFY(m_controller->dirtyState().isClean());
        QCOMPARE(m_controller->baselineBody(), QStringLiteral("B123"));
        QCOMPARE(m_saver->calls.size(), 1);
    }

    void failedSaveKeepsTheText()
    {
        m_controller->updateDraft(QStringLiteral("T"), QStringLiteral("typed"));
        QTRY_COMPARE(m_saver->calls.size(), 1);
        m_saver->answer(0, false);
        const QString failedText = murmela::uiText(QStringLiteral("notes.saveFailed"));
        QTRY_COMPARE(m_controller->dirtyState(), DirtyState::saveFailed(failedText));
        QCOMPARE(m_controller->draftBody(), QStringLiteral("typed"));
        // The baseline must stay at B: moving it to the refused text would make the unsaved draft
        // look clean.
        QCOMPARE(m_controller->baselineBody(), QStringLiteral("B"));
        QCOMPARE(m_controller->noteID(), std::optional(QStringLiteral("n1")));

        // Leaving tries again; a second failure answers failed with the same text.
        bool ended = false;
        // Starts as the opposite of what is expected, so a coroutine that ended without assigning
        // it would fail the comparison.
        NavigationPrepareResult result = NavigationPrepareResult::proceed();
        // The lambda is a named local because its coroutine still uses the captured references
        // after it resumes. Called as a temporary, it would be gone by then and leave them
        // dangling.
        auto leave = [&]() -> QCoro::Task<void> {
            result = co_await m_controller->prepareForNavigationAsync();
            ended = true;
        };
        // Not run through runTask, which would wait for the end while the save it depends on still
        // needs its answer from this function.
        auto leaving = leave();
        QTRY_COMPARE(m_saver->calls.size(), 2);
        QCOMPARE(m_saver->calls.at(1).body, QStringLiteral("typed"));
        m_saver->answer(1, false);
        QTRY_VERIFY(ended);
        QCOMPARE(result, NavigationPrepareResult::failed(failedText));
        QCOMPARE(m_controller->draftBody(), QStringLiteral("typed"));

        // A change after the failure still differs from the baseline: dirty, autosave armed.
        m_controller->updateDraft(QStringLiteral("T"), QStringLiteral("typed more"));
        QCOMPARE(m_controller->dirtyState().kind(), Kind::Dirty);
        QTRY_COMPARE(m_saver->calls.size(), 3);
        m_saver->answer(2, true);
        QTRY_VERIFY(m_controller->dirtyState().isClean());
    }

    void navigationWaitsForTheSaveInFlight()
    {
        m_controller->updateDraft(QStringLiteral("T"), QStringLiteral("in flight"));
        QTRY_COMPARE(m_saver->calls.size(), 1);
        QVERIFY(m_controller->isSaveInFlight());
        // Answered at once, without waiting for the save, and not as proceed.
        QCOMPARE(m_controller->prepareForNavigation(),
            NavigationPrepareResult::blocked(NavigationBlockReason::SaveInProgress));
        // The registry gives the same answer for the notes section, which shows that the
        // controller registered itself there.
        QCOMPARE(m_registry->prepareForNavigation(NavigationSection::Notes),
            NavigationPrepareResult::blocked(NavigationBlockReason::SaveInProgress));

        bool ended = false;
        NavigationPrepareResult result = NavigationPrepareResult::failed({});
        auto leave = [&]() -> QCoro::Task<void> {
            result = co_await m_controller->prepareForNavigationAsync();
            ended = true;
        };
        auto leaving = leave();
        // Gives the waiting coroutine a chance to end too early; it must still be suspended, as
        // the save has no answer yet.
        QCoreApplication::processEvents();
        QVERIFY(!ended);
        // Connected before the answer is given, or the signal could be missed. One signal and one
        // recorded call show that the waiting navigation joined the save in flight instead of
        // starting its own.
        QSignalSpy finished(m_controller.get(), &TeamNotesDraftController::saveFinished);
        m_saver->answer(0, true);
        QTRY_VERIFY(ended);
        QCOMPARE(result, NavigationPrepareResult::proceed());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(m_saver->calls.size(), 1);
        QCOMPARE(m_controller->prepareForNavigation(), NavigationPrepareResult::proceed());
    }

    // The synchronous question can't wait for a result, so it starts the save itself and answers
    // blocked; the caller has to ask again later. The call is checked without QTRY, since it must
    // be there on return. The autosave is disarmed, or the same text would be saved twice.
    void dirtyDraftStartsItsSaveWhenAskedSynchronously()
    {
        m_controller->updateDraft(QStringLiteral("T"), QStringLiteral("quit now"));
        QCOMPARE(m_controller->prepareForNavigation(),
            NavigationPrepareResult::blocked(NavigationBlockReason::SaveInProgress));
        QCOMPARE(m_saver->calls.size(), 1);
        QVERIFY(!m_controller->isAutosavePending());
        m_saver->answer(0, true);
        QTRY_VERIFY(m_controller->dirtyState().isClean());
    }

    void editsDuringASaveStayDirty()
    {
        m_controller->updateDraft(QStringLiteral("T"), QStringLiteral("first"));
        QTRY_COMPARE(m_saver->calls.size(), 1);
        m_controller->updateDraft(QStringLiteral("T"), QStringLiteral("second"));
        // The autosave armed meanwhile waits for the save in flight instead of overlapping it.
        QTRY_VERIFY(!m_controller->isAutosavePending());
        QCOMPARE(m_saver->calls.size(), 1);
        m_saver->answer(0, true);
        QTRY_COMPARE(m_saver->calls.size(), 2);
        // A successful save sets the baseline to the text that was sent, not to the draft as it
        // stands. Were it set to the draft, "second" would count as saved here without having been
        // sent.
        QCOMPARE(m_controller->baselineBody(), QStringLiteral("first"));
        QCOMPARE(m_saver->calls.at(1).body, QStringLiteral("second"));
        m_saver->answer(1, true);
        QTRY_VERIFY(m_controller->dirtyState().isClean());
        QCOMPARE(m_controller->baselineBody(), QStringLiteral("second"));
    }

    // Binding another note first saves the draft of the current one and gives up if that fails.
    // The same coroutine is run twice: refused the first time, saved the second time, when n2
    // takes over.
    void bindSavesTheOldNoteFirst()
    {
        m_controller->updateDraft(QStringLiteral("T"), QStringLiteral("old edits"));
        bool bound = true;
        bool ended = false;
        auto bindOther = [&]() -> QCoro::Task<void> {
            bound = co_await m_controller->bind(note(QStringLiteral("n2"), QStringLiteral("X"), QStringLiteral("Y")),
                m_saver->callbackFor(QStringLiteral("n2")));
            ended = true;
        };
        auto first = bindOther();
        QTRY_COMPARE(m_saver->calls.size(), 1);
        QCOMPARE(m_saver->calls.at(0).noteID, QStringLiteral("n1"));
        QCOMPARE(m_saver->calls.at(0).body, QStringLiteral("old edits"));
        m_saver->answer(0, false);
        QTRY_VERIFY(ended);
        // Refused: the old note, its text and its failure stay; nothing lands on n2.
        QVERIFY(!bound);
        QCOMPARE(m_controller->noteID(), std::optional(QStringLiteral("n1")));
        QCOMPARE(m_controller->draftBody(), QStringLiteral("old edits"));
        QCOMPARE(m_controller->dirtyState().kind(), Kind::SaveFailed);

        // Both runs share this flag; left true, the wait below would pass before the second bind
        // has ended.
        ended = false;
        auto second = bindOther();
        QTRY_COMPARE(m_saver->calls.size(), 2);
        m_saver->answer(1, true);
        QTRY_VERIFY(ended);
        QVERIFY(bound);
        QCOMPARE(m_controller->noteID(), std::optional(QStringLiteral("n2")));
        QCOMPARE(m_controller->draftTitle(), QStringLiteral("X"));
        QVERIFY(m_controller->dirtyState().isClean());
    }

    // A false result means the note is still bound with its text, so a caller must not close the
    // editor on the strength of having called unbind.
    void unbindKeepsAFailedDraft()
    {
        m_controller->updateDraft(QStringLiteral("T"), QStringLiteral("closing"));
        bool unbound = true;
        bool ended = false;
        auto close = [&]() -> QCoro::Task<void> {
            unbound = co_await m_controller->unbind();
            ended = true;
        };
        auto closing = close();
        QTRY_COMPARE(m_saver->calls.size(), 1);
        m_saver->answer(0, false);
        QTRY_VERIFY(ended);
        QVERIFY(!unbound);
        QCOMPARE(m_controller->noteID(), std::optional(QStringLiteral("n1")));
        QCOMPARE(m_controller->draftBody(), QStringLiteral("closing"));
    }

    // A deleted note's draft is dropped unsaved, even with its save in flight; another note's
    // draft is not touched.
    void discardDropsOnlyThatNotesDraft()
    {
        m_controller->updateDraft(QStringLiteral("T"), QStringLiteral("edit"));
        m_controller->discard(QStringLiteral("other"));
        QCOMPARE(m_controller->noteID(), std::optional(QStringLiteral("n1")));
        QCOMPARE(m_controller->dirtyState().kind(), Kind::Dirty);
        // Asked here for its side effect: it starts the save that is in flight when the note is
        // discarded.
        QVERIFY(!m_controller->prepareForNavigation().isProceed());
        QCOMPARE(m_saver->calls.size(), 1);
        m_controller->discard(QStringLiteral("n1"));
        QVERIFY(!m_controller->noteID());
        QVERIFY(!m_controller->isAutosavePending());
        QVERIFY(m_controller->dirtyState().isClean());
        // The late failure belongs to a note that is gone, so it must neither bring back a
        // SaveFailed state nor block the navigation checked below.
        m_saver->answer(0, false);
        QTRY_VERIFY(!m_controller->isSaveInFlight());
        QVERIFY(m_controller->dirtyState().isClean());
        QCOMPARE(m_controller->prepareForNavigation(), NavigationPrepareResult::proceed());
        QCOMPARE(m_saver->calls.size(), 1);
    }

    // A controller that was never bound has nowhere to save to. Its flush reports true and
    // navigation may proceed, yet the draft stays dirty, so true from flush doesn't prove that the
    // text was stored.
    void withoutCallbackFlushIsTrue()
    {
        TeamNotesDraftController unbound(std::chrono::milliseconds(30), *m_registry);
        unbound.updateDraft(QStringLiteral("a"), QStringLiteral("b"));
        QCOMPARE(unbound.dirtyState().kind(), Kind::Dirty);
        QVERIFY(runTask(unbound.flush()));
        QCOMPARE(unbound.dirtyState().kind(), Kind::Dirty);
        QCOMPARE(unbound.prepareForNavigation(), NavigationPrepareResult::proceed());
    }

private:
    // Members are destroyed in reverse order of declaration, which gives the same order as
    // cleanup; keep the controller last.
    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<DirtyStateRegistry> m_registry;
    std::unique_ptr<FakeSaver> m_saver;
    std::unique_ptr<TeamNotesDraftController> m_controller;
};

MURMELA_TEST_GUILESS_MAIN(TestTeamNotesDraftController)
#include "tst_teamnotesdraftcontroller.moc"
