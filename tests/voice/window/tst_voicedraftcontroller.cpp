/*
 * Checks that a voice library model's search, filters and selection survive in the user defaults
 * between one bound model and the next. Binding copies stored values into the model, and preparing
 * for navigation writes the bound model back and marks the Voice section clean in the registry.
 * The tests drive both steps with a fake model and read the defaults directly. They share the
 * defaults, so each starts with a new temporary home.
 */
#include <QTest>

#include "base/UserDefaults.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "voice/window/VoiceDraftController.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// Holds the state in public fields without announcing changes. A test that edits a field has to
// report the edit itself through changeState.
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

} // namespace

// The voice library's search, filters and selection kept across navigation and launches.
class TestVoiceDraftController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first test expects no stored keys at all, so nothing may be left over from another test.
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void voiceStoresTheBoundModelAndRestoresIt()
    {
        DirtyStateRegistry registry;
        VoiceDraftController controller(registry);

        // Library never opened: nothing stored.
        QCOMPARE(controller.prepareForNavigation(), NavigationPrepareResult::proceed());
        QVERIFY(defaults().keys().isEmpty());

        FakeVoiceModel model;
        controller.bind(model);
        QCOMPARE(model.search, QString());
        model.search = u"standup, notes"_s;
        model.audio = true;
        model.selected = u"v-1"_s;
        // The state goes to the registry under Voice, where prepareForNavigation later replaces it
        // with clean.
        controller.changeState(DirtyState::dirty());
        QCOMPARE(registry.states().value(NavigationSection::Voice), DirtyState::dirty());

        QCOMPARE(controller.prepareForNavigation(), NavigationPrepareResult::proceed());
        QCOMPARE(registry.states().value(NavigationSection::Voice), DirtyState::clean());
        QCOMPARE(defaults().stringValue(u"voice.draft.search"_s), u"standup, notes"_s);
        QCOMPARE(defaults().boolValue(u"voice.draft.filterAudio"_s), true);
        QCOMPARE(defaults().stringValue(u"voice.draft.selectedID"_s), u"v-1"_s);

        FakeVoiceModel next;
        // Starts with the opposite of the stored value, to show that a stored false overwrites a
        // true and is not taken for a missing key.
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
        // Binding may have brought "old" back into the model, so the selection is cleared before
        // storing. Having none must remove the key, or the next bind would select "old" again.
        model->selected.reset();
        controller.prepareForNavigation();
        QVERIFY(!defaults().contains(u"voice.draft.selectedID"_s));

        FakeVoiceModel next;
        // With no stored selection, bind leaves the model's own one alone.
        next.selected = u"mine"_s;
        controller.bind(next);
        QCOMPARE(next.selected, std::optional<QString>(u"mine"_s));

        // A released model is not written.
        FakeVoiceModel *gone = new FakeVoiceModel;
        controller.bind(*gone);
        // The model dies without being unbound. The key is removed next, so its return would show
        // that prepareForNavigation had still written something.
        delete gone;
        defaults().remove(u"voice.draft.search"_s);
        QCOMPARE(controller.prepareForNavigation(), NavigationPrepareResult::proceed());
        QVERIFY(!defaults().contains(u"voice.draft.search"_s));
    }

private:
    static UserDefaults &defaults() { return UserDefaults::shared(); }

    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestVoiceDraftController)
#include "tst_voicedraftcontroller.moc"
