/*
 * Drives ComposeDraftController directly, with a DirtyStateRegistry and the stored defaults as the
 * two places where its effects show. A draft set on the controller is compared with a baseline by
 * fingerprint, and the outcome is published to the registry under the Compose section.
 * prepareForNavigation stores the draft and moves the baseline to it; restoreAsBaseline goes the
 * other way, from the store to the draft.
 */
#include <QTest>

#include "base/UserDefaults.h"
#include "compose/window/ComposeDraftController.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

// The compose draft kept across navigation and launches.
class TestComposeDraftController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test needs its own home: the first two store a draft, and the later ones expect to
    // start from the defaults.
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void composePersistsItsDraft()
    {
        // Declared before the controller, which takes it by reference, so that it is destroyed
        // after it.
        DirtyStateRegistry registry;
        ComposeDraftController compose(registry);
        // The fields are intent, profile, instruction, thread and text, in that order.
        const ComposeDraft draft {u"reply"_s, u"work"_s, u"shorter"_s, u"thread-1"_s, u"Thanks, see you"_s};
        compose.setDraft(draft);
        QCOMPARE(registry.dirtyState(NavigationSection::Compose), DirtyState::dirty());
        QCOMPARE(compose.prepareForNavigation(), NavigationPrepareResult::proceed());
        QCOMPARE(ComposeDraftController::storedDraft(), draft);
        QCOMPARE(registry.states().value(NavigationSection::Compose), DirtyState::clean());
    }

    // The compose draft is dirty while it differs from the baseline by fingerprint.
    void composeDirtyFollowsTheFingerprint()
    {
        DirtyStateRegistry registry;
        ComposeDraftController compose(registry);
        ComposeDraft draft = compose.draft();
        // Five fields need four separators, so the empty form reads "reply", "email" and three
        // empty places, joined by U+001E.
        QCOMPARE(compose.fingerprint(), QStringList({u"reply"_s, u"email"_s, {}, {}, {}}).join(QChar(0x1E)));
        QCOMPARE(compose.baselineFingerprint(), compose.fingerprint());

        draft.text = u"x"_s;
        compose.setDraft(draft);
        QCOMPARE(registry.dirtyState(NavigationSection::Compose), DirtyState::dirty());
        // Taking the edit back by hand is enough to be clean: the state follows the content, not
        // the number of edits.
        draft.text.clear();
        compose.setDraft(draft);
        QCOMPARE(registry.dirtyState(NavigationSection::Compose), DirtyState::clean());

        // The separators fix each field's place: the same text in another field is another draft.
        ComposeDraft moved = draft;
        moved.instruction = u"Be brief"_s;
        ComposeDraft other = draft;
        other.thread = u"Be brief"_s;
        // Here "Be brief" stands in the third place of one fingerprint and in the fourth of the
        // other; joined without separators the two would be equal.
        QVERIFY(ComposeDraftController::fingerprint(moved) != ComposeDraftController::fingerprint(other));

        compose.setDraft(moved);
        compose.prepareForNavigation();
        QCOMPARE(compose.baselineFingerprint(), ComposeDraftController::fingerprint(moved));
        // Set but not stored, so the store still holds the draft with the instruction, which the
        // restore brings back.
        compose.setDraft(other);
        QCOMPARE(compose.dirtyState(), DirtyState::dirty());
        // Restoring takes what is stored as the baseline: clean again.
        compose.restoreAsBaseline();
        QCOMPARE(compose.draft(), moved);
        QCOMPARE(registry.dirtyState(NavigationSection::Compose), DirtyState::clean());
    }

    void composeStartsFromItsInitialDraft()
    {
        DirtyStateRegistry registry;
        // Empty stored intent and profile are passed over; empty other texts are taken.
        defaults().setValue(u"compose.draft.intent"_s, QString());
        defaults().setValue(u"compose.draft.thread"_s, QString());
        ComposeDraftController compose(registry);
        // The empty stored intent gives way to "reply", and the profile, which has no stored value
        // here, starts as "email".
        QCOMPARE(compose.draft(), (ComposeDraft {u"reply"_s, u"email"_s, {}, {}, {}}));
        QCOMPARE(compose.dirtyState(), DirtyState::clean());
    }

private:
    static UserDefaults &defaults() { return UserDefaults::shared(); }

    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestComposeDraftController)
#include "tst_composedraftcontroller.moc"
