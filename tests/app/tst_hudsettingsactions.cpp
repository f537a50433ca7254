/*
 * Checks the callbacks that the settings window uses to change the recording HUD.
 * HudSettingsActions::fill puts them into a SettingsActions; when called they update the
 * ConfigStore and then drive the HUD through the DictationCoordinator. The coordinator is given a
 * HUD that only notes its calls, so each test can compare what was stored with what was shown, and
 * in which order. Everything is rebuilt in a new temporary home for each test row.
 */
#include <QtTest>

#include "account/AuthStore.h"
#include "app/settings/HudSettingsActions.h"
#include "base/UserDefaults.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/RecordingHUD.h"
#include "foundation/WindowFrameStore.h"
#include "foundation/config/ConfigStore.h"
#include "settings/SettingsActions.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// A HUD that writes down what the settings callbacks ask of it.
class RecordedHUD final : public RecordingHUD
{
public:
    // One entry for each noted call, oldest first, with its arguments in the text. The tests rely
    // on the order, often on the last one or two entries.
    QStringList calls;

    // The overrides with empty bodies are there because the interface demands them; they leave no
    // entry in the list.
    void show(const QString &, const QString &, bool, const std::optional<QString> &, bool) override { }
    void setStatus(const QString &) override { }
    void setEngineLabel(const QString &) override { }
    void setPartialPreview(const QString &) override { }
    void showError(const QString &, double) override { }
    void attachRecorder(AudioRecorder *) override { }
    void detachRecorder() override { }
    void showTranscribingAnchor() override { }
    void presentIdle() override { calls << QStringLiteral("idle"); }
    void restoreIdleIfEnabled() override { }
    void hideCompletely() override { calls << QStringLiteral("hide"); }
    void returnToAnchor(bool, bool, bool) override { calls << QStringLiteral("anchor"); }
    void toggleHoverMenu() override { }
    void applyHudConfig(const HudConfig &config) override
    {
        calls << QStringLiteral("apply ") + toRaw(config.anchorPreset);
    }
    void applyAnchorPreset(HudAnchorPreset preset) override { calls << QStringLiteral("preset ") + toRaw(preset); }
    void loadSavedPosition(std::optional<double> x, std::optional<double> y) override
    {
        // A missing coordinate is written as -1, so a saved origin reads "load 40,50" and an
        // absent one "load -1,-1".
        calls << QStringLiteral("load %1,%2").arg(x.value_or(-1)).arg(y.value_or(-1));
    }
    void revealForPositioning() override { calls << QStringLiteral("reveal"); }
    void nudgePosition(double dx, double dy) override { calls << QStringLiteral("nudge %1,%2").arg(dx).arg(dy); }
    bool hudEnabled() const override { return enabled; }
    // Kept as a flag and not added to calls, so switching the HUD on does not come between the
    // entries a test expects side by side.
    void setHudEnabled(bool value) override { enabled = value; }

    bool enabled = true;
};

} // namespace

class TestHudSettingsActions : public QObject
{
    Q_OBJECT

private:
    // Declared first and so destroyed last, after the objects that may still use files in it.
    std::unique_ptr<test::TempHome> m_home;
    std::optional<ConfigStore> m_store;
    std::unique_ptr<AuthStore> m_auth;
    // Not owned: the coordinator holds the HUD, and this pointer is valid only from init() until
    // cleanup() resets the coordinator.
    RecordedHUD *m_hud = nullptr;
    std::unique_ptr<DictationCoordinator> m_coordinator;
    SettingsActions m_actions;

private Q_SLOTS:
    void init()
    {
        // The home must exist before the store and the sign-in data are created, or they would
        // look in the real one.
        m_home = std::make_unique<test::TempHome>();
        m_store.emplace();
        // The file backend keeps the tokens in the temporary home and the test independent of a
        // system keyring.
        m_auth = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));
        auto hud = std::make_unique<RecordedHUD>();
        // Taken before the move below, which leaves the local unique_ptr null.
        m_hud = hud.get();
        m_coordinator = std::make_unique<DictationCoordinator>(
            *m_store, *m_auth, nullptr, DictationCoordinator::Collaborators {std::move(hud), nullptr});
        // Drops the callbacks of the previous test, which were bound to a store that no longer
        // exists.
        m_actions = {};
        // The coordinator is passed as a function, which also allows for there being none, as the
        // last case here shows.
        HudSettingsActions::fill(m_actions, *m_store, [this] { return m_coordinator.get(); });
    }

    void cleanup()
    {
        // Runs against the order of creation: the coordinator was built on the store and the
        // sign-in data, and all of them on the home.
        m_coordinator.reset();
        m_auth.reset();
        m_store.reset();
        m_home.reset();
    }

    void aNewRecordIsStoredThenApplied()
    {
        HudConfig config;
        config.micScale = 1.3;
        config.anchorPreset = HudAnchorPreset::TopCenter;
        m_actions.onHudConfigChange(config);
        QCOMPARE(m_store->config().hudConfig, config);
        // A second store starts from the file, so equality here cannot come from the first store's
        // memory.
        QCOMPARE(ConfigStore().config().hudConfig, config); // written to the file
        // endsWith() on a list compares the whole last entry, so nothing may follow the apply
        // call.
        QVERIFY(m_hud->calls.endsWith(QStringLiteral("apply topCenter")));
    }

    void presetsForgetOrRestoreTheSavedOrigin_data()
    {
        QTest::addColumn<HudAnchorPreset>("preset");
        QTest::addColumn<bool>("originsKept");
        QTest::addColumn<QString>("hudCall");
        QTest::newRow("custom restores") << HudAnchorPreset::Custom << true << QStringLiteral("load 40,50");
        QTest::newRow("a preset forgets")
            << HudAnchorPreset::BottomLeft << false << QStringLiteral("preset bottomLeft");
    }

    void presetsForgetOrRestoreTheSavedOrigin()
    {
        QFETCH(HudAnchorPreset, preset);
        QFETCH(bool, originsKept);
        QFETCH(QString, hudCall);
        // The origin is kept in two places, here and by screen in the WindowFrameStore. Both are
        // filled so that the test can see them kept or forgotten together.
        m_store->config().recordingHUDOriginX = 40;
        m_store->config().recordingHUDOriginY = 50;
        WindowFrameStore::saveHudOrigin(QPointF(40, 50), QStringLiteral("screen_1"));
        m_actions.onHudAnchorPresetChange(preset);
        QCOMPARE(m_store->config().hudConfig.anchorPreset, preset);
        QCOMPARE(m_store->config().recordingHUDOriginX.has_value(), originsKept);
        QCOMPARE(WindowFrameStore::loadHudOriginsByScreen().isEmpty(), !originsKept);
        QVERIFY2(m_hud->calls.contains(hudCall), qPrintable(m_hud->calls.join(u' ')));
        // Whichever preset was chosen, the HUD is sent back to its anchor last, after the new
        // place has been set.
        QCOMPARE(m_hud->calls.last(), QStringLiteral("anchor"));
    }

    // A reset acts like choosing the BottomCenter preset: the saved origin of 40,50 is dropped and
    // the HUD receives that preset.
    void resetAnchorsAtTheBottomCentre()
    {
        m_store->config().recordingHUDOriginX = 40;
        m_store->config().recordingHUDOriginY = 50;
        m_actions.onHudResetPosition();
        QCOMPARE(m_store->config().hudConfig.anchorPreset, HudAnchorPreset::BottomCenter);
        QVERIFY(!m_store->config().recordingHUDOriginY);
        QVERIFY(m_hud->calls.contains(QStringLiteral("preset bottomCenter")));
    }

    void movingASwitchedOffHUDSwitchesItOn_data()
    {
        QTest::addColumn<bool>("nudge");
        QTest::newRow("reveal") << false;
        QTest::newRow("nudge") << true;
    }

    void movingASwitchedOffHUDSwitchesItOn()
    {
        QFETCH(bool, nudge);
        // Starts from a HUD that is off in the store and on screen alike, so both have to change
        // back.
        m_actions.onShowRecordingHUDChange(false);
        QVERIFY(!m_store->config().showRecordingHUD);
        QVERIFY(!m_hud->enabled);
        QCOMPARE(m_hud->calls.last(), QStringLiteral("hide"));
        if (nudge)
            m_actions.onHudNudgePosition(0, -16);
        else
            m_actions.onHudRevealForPositioning();
        QVERIFY(m_store->config().showRecordingHUD);
        QVERIFY(m_hud->enabled);
        // The HUD has to return to its anchor before it is moved or revealed. For the nudge row
        // the last two entries are "anchor" and "nudge 0,-16".
        QCOMPARE(m_hud->calls.mid(m_hud->calls.size() - 2),
            (QStringList {QStringLiteral("anchor"), nudge ? QStringLiteral("nudge 0,-16") : QStringLiteral("reveal")}));
    }

    void withoutACoordinatorOnlyTheStoreChanges()
    {
        SettingsActions actions;
        // Uses the same store, but the function gives no coordinator, so the callbacks have to
        // cope with null.
        HudSettingsActions::fill(actions, *m_store, [] { return nullptr; });
        // Removes what building the coordinator in init() may have noted, so that an empty list at
        // the end has meaning.
        m_hud->calls.clear();
        actions.onHudResetPosition();
        actions.onHudNudgePosition(16, 0);
        // Comes after the nudge, since moving a HUD can switch it on and would undo this.
        actions.onShowRecordingHUDChange(false);
        QCOMPARE(m_store->config().hudConfig.anchorPreset, HudAnchorPreset::BottomCenter);
        QVERIFY(!m_store->config().showRecordingHUD);
        QVERIFY(m_hud->calls.isEmpty());
    }
};

MURMELA_TEST_MAIN(TestHudSettingsActions)
#include "tst_hudsettingsactions.moc"
