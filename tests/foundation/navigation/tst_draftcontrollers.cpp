/*
 * Checks the two controllers that keep drafts when the user leaves a section. The voice controller
 * copies the filters of its bound library model into UserDefaults and puts them into the next
 * model bound. The self-bio controller hands the text to a save callback and treats it as unsaved
 * until that callback is answered. Both report to a DirtyStateRegistry that must outlive them, and
 * each test gets a temporary home so that stored values do not carry over.
 */
#include <QSignalSpy>
#include <QTest>

#include "support/TempHome.h"
#include "support/TestMain.h"
#include "base/UserDefaults.h"
#include "foundation/navigation/SelfBioDraftController.h"
#include "foundation/navigation/VoiceDraftController.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// Setters only write the public fields, so a test can play the user by changing fields directly
// and see what bind() put into them.
class FakeVoiceModel final : public VoiceLibraryDraftModel
{
public:
    QString searchText() const override { return search; }
    void setSearchText(const QString &text) override { search = text; }
    bool filterPinned() const override { return pinned; }
    void setFilterPinned(bool on) override { pinned = on; }
    bool filterWithAudio() const override { return audio; }
    void setFilterWithAudio(bool on) override { audio = on; }
    bool filterToday() const override { return today; }
    void setFilterToday(bool on) override { today = on; }
    std::optional<QString> selectedID() const override { return selected; }
    void setSelectedID(const std::optional<QString> &id) override { selected = id; }

    QString search;
    bool pinned = false;
    bool audio = false;
    bool today = false;
    std::optional<QString> selected;
};

UserDefaults &defaults()
{
    return UserDefaults::shared();
}

} // namespace

class TestDraftControllers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around every test function and every data row, so each
    // row starts with a fresh home.
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void voiceStoresTheBoundModelAndRestoresIt()
    {
        DirtyStateRegistry registry;
        VoiceDraftController controller(registry);

        // Library never opened: nothing stored.
        QCOMPARE(controller.prepareForNavigation(), NavigationPrepareResult::proceed());
        // Without a bound model there is nothing to copy, and writing empty values would wipe what
        // an earlier run had stored.
        QVERIFY(defaults().keys().isEmpty());

        FakeVoiceModel model;
        controller.bind(model);
        QCOMPARE(model.search, QString());
        // The search text contains a comma and must come back as one string.
        model.search = u"standup, notes"_s;
        model.audio = true;
        model.selected = u"v-1"_s;
        controller.changeState(DirtyState::dirty());
        // changeState, unlike setDirtyState, reaches the published map at once, without a refresh.
        QCOMPARE(registry.states().value(NavigationSection::Voice), DirtyState::dirty());

        QCOMPARE(controller.prepareForNavigation(), NavigationPrepareResult::proceed());
        QCOMPARE(registry.states().value(NavigationSection::Voice), DirtyState::clean());
        QCOMPARE(defaults().stringValue(u"voice.draft.search"_s), u"standup, notes"_s);
        QCOMPARE(defaults().boolValue(u"voice.draft.filterAudio"_s), true);
        QCOMPARE(defaults().stringValue(u"voice.draft.selectedID"_s), u"v-1"_s);

        FakeVoiceModel next;
        // Starts pinned although false was stored, which shows that bind() overwrites flags in
        // both directions and does not merely switch them on.
        next.pinned = true;
        controller.bind(next);
        QCOMPARE(next.search, u"standup, notes"_s);
        QVERIFY(!next.pinned && next.audio && !next.today);
        QCOMPARE(next.selected, std::optional<QString>(u"v-1"_s));
        QCOMPARE(controller.boundModel(), &next);
    }

    void voiceWithoutSelectionRemovesTheStoredOne()
    {
        defaults().setValue(u"voice.draft.selectedID"_s, u"old"_s);
        DirtyStateRegistry registry;
        VoiceDraftController controller(registry);
        auto model = std::make_unique<FakeVoiceModel>();
        controller.bind(*model);
        // bind() restores the stored id into the model, so the selection is cleared afterwards.
        // Preparing must then delete the key; otherwise "old" would return at the next bind.
        model->selected.reset();
        controller.prepareForNavigation();
        QVERIFY(!defaults().contains(u"voice.draft.selectedID"_s));

        FakeVoiceModel next;
        // With no id stored, bind() leaves the model's own selection alone.
        next.selected = u"mine"_s;
        controller.bind(next);
        QCOMPARE(next.selected, std::optional<QString>(u"mine"_s));

        // A released model is not written.
        FakeVoiceModel *gone = new FakeVoiceModel;
        controller.bind(*gone);
        delete gone;
        // An earlier prepare may have stored this key. Removing it first means that its absence
        // below proves that nothing was written for the deleted model.
        defaults().remove(u"voice.draft.search"_s);
        QCOMPARE(controller.prepareForNavigation(), NavigationPrepareResult::proceed());
        QVERIFY(!defaults().contains(u"voice.draft.search"_s));
    }

    void selfBioSavesOnlyADirtyNonBlankDraft_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<bool>("bindSave");
        QTest::addColumn<QStringList>("saved");
        QTest::newRow("dirty") << u"  I write code. "_s << true << QStringList {u"I write code."_s};
        QTest::newRow("blank") << u"   "_s << true << QStringList {};
        QTest::newRow("no callback") << u"I write code."_s << false << QStringList {};
        QTest::newRow("unchanged") << u"old bio"_s << true << QStringList {};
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
        // Keeps the completion callback, so the test plays the service and decides when the save
        // is answered.
        SelfBioDraftController::SaveDone answer;
        if (bindSave) {
            controller.bind(u"old bio"_s, [&](const QString &bio, SelfBioDraftController::SaveDone done) {
                calls.append(bio);
                answer = std::move(done);
            });
        }
        int companion = 0;
        controller.setCompanionDraftSaver([&] { ++companion; });
        // Binding may have changed the state already; only the transitions from updateDraft on are
        // to be compared.
        seen.clear();
        controller.updateDraft(draft);

        // Navigation proceeds at once even though the save has not been answered, so leaving the
        // section does not wait for the service.
        QCOMPARE(controller.prepareForNavigation(), NavigationPrepareResult::proceed());
        QCOMPARE(calls, saved);
        // The companion saver runs once in every row, also when the bio itself needs no saving.
        QCOMPARE(companion, 1);
        if (!saved.isEmpty()) {
            // Saving until the service answers: a quit now keeps the text for the next run.
            QCOMPARE(controller.dirtyState(), DirtyState::saving());
            QCOMPARE(SelfBioDraftController::unsavedBio(), saved.first());
            // An empty optional reports success; a text, as in the next test, reports the error.
            answer(std::nullopt);
            QCOMPARE(seen, (QList<DirtyState> {DirtyState::dirty(), DirtyState::saving(), DirtyState::clean()}));
            // The baseline becomes the trimmed text that was sent, not the draft as typed.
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
        // A failed save leaves the baseline alone, so "new bio" still differs from it and remains
        // a draft to save.
        QCOMPARE(controller.baseline(), u"old bio"_s);

        // The view goes and the next reload offers the text again, until a bind takes it.
        controller.unbind();
        QCOMPARE(SelfBioDraftController::unsavedBio(), u"new bio"_s);
        int saves = 0;
        // Binding the old text means that the service still has the old bio, so the unsaved one is
        // kept. Only when the bound text equals it, two lines on, is it dropped.
        controller.bind(u"old bio"_s, [&](const QString &, SelfBioDraftController::SaveDone) { ++saves; });
        QCOMPARE(SelfBioDraftController::unsavedBio(), u"new bio"_s);
        controller.bind(u"new bio"_s, [&](const QString &, SelfBioDraftController::SaveDone) { ++saves; });
        QCOMPARE(SelfBioDraftController::unsavedBio(), std::nullopt);

        // A bio cleared completely is dirty, and nothing is saved for it.
        controller.updateDraft(u"  \n"_s);
        // Blank text differs from the baseline and is dirty, but is not sent. It stays dirty after
        // preparing, and the save counter stays 0.
        QCOMPARE(controller.dirtyState(), DirtyState::dirty());
        controller.prepareForNavigation();
        QCOMPARE(saves, 0);
        QCOMPARE(controller.dirtyState(), DirtyState::dirty());
    }

private:
    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestDraftControllers)
#include "tst_draftcontrollers.moc"
