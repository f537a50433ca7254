/*
 * Checks the state store behind the hotkey health display: its starting values, how refreshes
 * reread permissions through injected probes, and which setters emit change signals. The tests
 * build their own store, so they share nothing except in the last one, which swaps the store
 * returned by shared() and relies on scope exit to undo it.
 */
#include <QSignalSpy>
#include <QTest>

#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "support/TestMain.h"

using namespace murmela;

class TestHotkeyHealthStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsAsTheFunctionKeyWithNoCapture()
    {
        HotkeyHealthStore store;
        QCOMPARE(store.bindingDisplayName(), QStringLiteral("Right Ctrl"));
        QVERIFY(!store.eventTapActive());
        QVERIFY(!store.globalCaptureActive());
        QCOMPARE(store.dictationPhase(), DictationPhase::Idle);
        QCOMPARE(store.tapRecoveryCount(), 0);
        QVERIFY(!store.lastHotkeyEventAt());
        QVERIFY(!store.lastDiagnosticEvent());
    }

    void everyRefreshRereadsBothPermissions()
    {
        HotkeyHealthStore store;
        bool accessibility = true;
        bool microphone = true;
        // The probes capture the two locals by reference, so changing a local changes what the
        // next refresh reads. Setting the probes is enough for both getters to report true, with
        // no refresh call.
        store.setPermissionProbes([&] { return accessibility; }, [&] { return microphone; });
        QVERIFY(store.accessibilityTrusted());
        QVERIFY(store.micAuthorized());
        QSignalSpy trustChanged(&store, &HotkeyHealthStore::accessibilityTrustedChanged);

        accessibility = false;
        store.refreshPermissions();
        QVERIFY(!store.accessibilityTrusted());
        QCOMPARE(trustChanged.count(), 1);

        microphone = false;
        // refreshCapture() must reread the permissions as well as store its three arguments: no
        // refreshPermissions() call follows the change to the microphone flag.
        store.refreshCapture(QStringLiteral("Ctrl+Alt+N"), true, true);
        QVERIFY(!store.micAuthorized());
        QCOMPARE(store.bindingDisplayName(), QStringLiteral("Ctrl+Alt+N"));
        QVERIFY(store.eventTapActive());
        QVERIFY(store.globalCaptureActive());
        // Unchanged values are not announced again.
        QCOMPARE(trustChanged.count(), 1);
    }

    void phasesKeepTheirRawTexts()
    {
        QCOMPARE(toRaw(DictationPhase::AwaitingMic), QStringLiteral("awaitingMic"));
        QCOMPARE(
            fromRaw<DictationPhase>(QStringLiteral("preparingModel")), std::optional(DictationPhase::PreparingModel));
        HotkeyHealthStore store;
        QSignalSpy phaseChanged(&store, &HotkeyHealthStore::dictationPhaseChanged);
        store.setDictationPhase(DictationPhase::Recording);
        // The second call sets the phase already held, so the spy must stay at one signal.
        store.setDictationPhase(DictationPhase::Recording);
        QCOMPARE(phaseChanged.count(), 1);
    }

    void sharedCanBeReplaced()
    {
        // Take this address before the swap, since shared() returns the replacement while that
        // lives.
        HotkeyHealthStore &builtIn = HotkeyHealthStore::shared();
        {
            HotkeyHealthStore replacement;
            HotkeyHealthStore::replaceShared(&replacement);
            QCOMPARE(&HotkeyHealthStore::shared(), &replacement);
        }
        // A replacement that goes away hands back the built-in store.
        QCOMPARE(&HotkeyHealthStore::shared(), &builtIn);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestHotkeyHealthStore)
#include "tst_hotkeyhealthstore.moc"
