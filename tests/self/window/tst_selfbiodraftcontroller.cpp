/*
 * Checks which bio edits reach the save callback, and what state and text the controller holds
 * while a save runs, fails or succeeds. The tests play the service: the callback given to bind()
 * receives a SaveDone, which the test keeps and calls later, with nullopt for success or an error
 * text for failure. The usual order is bind, updateDraft, prepareForNavigation, then the answer.
 */
#include <QTest>

#include "base/UserDefaults.h"
#include "self/window/SelfBioDraftController.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

// The Self bio's edits, saved through the service as leaving the section does.
class TestSelfBioDraftController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init and cleanup around each data row, so the rows don't share a home.
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void selfBioSavesOnlyADirtyNonBlankDraft_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("bindSave");
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("dirty") << u"  I write code. "_s << true << QStringList {u"I write code."_s};
        QTest::newRow("blank") << u"   "_s << true << QStringList {};
        QTest::newRow("no callback") << u"I write code."_s << false << QStringList {};
        QTest::newRow("unchanged") << u"old bio"_s << true << QStringList {};
        // Compared without its outer blanks: " old bio\n" trims to the bound "old bio", so there
        // is no change to save.
        QTest::newRow("unchanged but for blanks") << u" old bio\n"_s << true << QStringList {};
    }

    void selfBioSavesOnlyADirtyNonBlankDraft()
    {
        QFETCH(QString, draft);
        QFETCH(bool, bindSave);
        QFETCH(QStringList, saved);
        DirtyStateRegistry registry;
        SelfBioDraftController controller(registry);
        QStringList calls;
        QList<DirtyState> seen;
        connect(&controller, &SectionSaveCoordinator::dirtyStateChanged, this,
            [&](const DirtyState &state) { seen.append(state); });
        SelfBioDraftController::SaveDone answer;
        if (bindSave) {
            controller.bind(u"old bio"_s, [&](const QString &bio, SelfBioDraftController::SaveDone done) {
                calls.append(bio);
                // Kept instead of called, which holds the controller in its saving state until the
                // test answers.
                answer = std::move(done);
            });
        }
        int companion = 0;
        controller.setCompanionDraftSaver([&] { ++companion; });
        // Drops any state reported while binding, so the list compared below starts at the edit.
        seen.clear();
        controller.updateDraft(draft);

        // Navigation may proceed in each row, even while the save is still unanswered.
        QCOMPARE(controller.prepareForNavigation(), NavigationPrepareResult::proceed());
        QCOMPARE(calls, saved);
        // The companion's draft is saved once whatever the bio's state, also when the bio itself
        // has nothing to save.
        QCOMPARE(companion, 1);
        if (!saved.isEmpty()) {
            // Saving until the service answers: a quit now keeps the text for the next run.
            QCOMPARE(controller.dirtyState(), DirtyState::saving());
            QCOMPARE(SelfBioDraftController::unsavedBio(), saved.first());
            answer(std::nullopt);
            QCOMPARE(seen, (QList<DirtyState> {DirtyState::dirty(), DirtyState::saving(), DirtyState::clean()}));
            QCOMPARE(controller.baseline(), saved.first());
            QCOMPARE(registry.states().value(NavigationSection::SelfSection), DirtyState::clean());
            QCOMPARE(SelfBioDraftController::unsavedBio(), std::nullopt);
        }
    }

    void selfBioStaysUnsavedUntilTheServiceConfirms()
    {
        DirtyStateRegistry registry;
        SelfBioDraftController controller(registry);
        SelfBioDraftController::SaveDone answer;
        controller.bind(u"old bio"_s, [&](const QString &, SelfBioDraftController::SaveDone done) { answer = done; });
        controller.updateDraft(u"new bio"_s);
        controller.prepareForNavigation();
        answer(u"HTTP 500"_s);
        QCOMPARE(controller.dirtyState(), DirtyState::saveFailed(u"HTTP 500"_s));
        // A failed save leaves the baseline alone, so "new bio" still differs from it and stays
        // unsaved.
        QCOMPARE(controller.baseline(), u"old bio"_s);

        // The view goes and the next reload offers the text again, until a bind takes it.
        controller.unbind();
        QCOMPARE(SelfBioDraftController::unsavedBio(), u"new bio"_s);
        int saves = 0;
        // Binding the old text proves nothing was stored, so the kept edit survives; binding "new
        // bio" below shows that the service has it, and the kept copy goes.
        controller.bind(u"old bio"_s, [&](const QString &, SelfBioDraftController::SaveDone) { ++saves; });
        QCOMPARE(SelfBioDraftController::unsavedBio(), u"new bio"_s);
        controller.bind(u"new bio"_s, [&](const QString &, SelfBioDraftController::SaveDone) { ++saves; });
        QCOMPARE(SelfBioDraftController::unsavedBio(), std::nullopt);

        // A bio cleared completely is dirty, and nothing is saved for it.
        controller.updateDraft(u"  \n"_s);
        QCOMPARE(controller.dirtyState(), DirtyState::dirty());
        controller.prepareForNavigation();
        // Neither the two binds nor the blank draft led to a save.
        QCOMPARE(saves, 0);
        QCOMPARE(controller.dirtyState(), DirtyState::dirty());
    }

private:
    static UserDefaults &defaults() { return UserDefaults::shared(); }

    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestSelfBioDraftController)
#include "tst_selfbiodraftcontroller.moc"
