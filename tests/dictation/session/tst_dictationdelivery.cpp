#include <atomic>
#include <thread>

#include <QSemaphore>
#include <QTest>

#include "account/AuthStore.h"
#include "base/MurmelaLog.h"
#include "dictation/insertion/ClipboardMonitor.h"
#include "dictation/insertion/ContextCollector.h"
#include "dictation/insertion/DictationTargetTracker.h"
#include "dictation/insertion/PasteTargetTracker.h"
#include "dictation/insertion/TextInsertionService.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationDelivery.h"
#include "dictation/session/DictationRuntimeGuard.h"
#include "dictation/session/LastTranscriptStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/ConfigStore.h"
#include "platform/Pasteboard.h"
#include "storage/LocalDatabase.h"
#include "SessionFakes.h"
#include "support/FakeDesktop.h"
#include "support/LoggedText.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"

using namespace murmela;

namespace {

using murmela::test::t;

// The notice of text left on the clipboard, with the paste keys in it.
QString pasteNotice()
{
    return AppLanguageStore::fillPlaceholders(t(u"notify.copiedFallback.body"), {QStringLiteral("Ctrl+V")});
}

// A desktop held in memory with one editor in front, and a coordinator between deliveries.
struct DeliveryRig : test::SessionTestEnvironment, test::DeliveryDesktop
{
    DeliveryRig()
    {
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>(home.filePath(QStringLiteral(".murmela"))));
        configStore.emplace();
        authStore = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));
        auto hudOwned = std::make_unique<test::FakeRecordingHUD>();
        hud = hudOwned.get();
        coordinator = std::make_unique<DictationCoordinator>(*configStore, *authStore, nullptr,
            DictationCoordinator::Collaborators {std::move(hudOwned), std::make_unique<test::FakeSessionSteps>()});
        tracker.install();
        targets.captureDictationTargetFromFrontmost();
    }
    ~DeliveryRig()
    {
        coordinator.reset();
        LocalDatabase::replaceShared(nullptr);
    }

    void deliver(const QString &text, quint64 session)
    {
        test::runTask(delivery.deliverPolishedText(*coordinator, text, configStore->config(), session, false, {}));
    }

    DictationDelivery delivery {insertion, targets};
    std::optional<ConfigStore> configStore;
    std::unique_ptr<AuthStore> authStore;
    test::FakeRecordingHUD *hud = nullptr;
    std::unique_ptr<DictationCoordinator> coordinator;
};

} // namespace

class TestDictationDelivery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The delivery's end (at quit) waits for an insertion still running on its worker, which
    // uses the insertion service and the pasteboard that go right after it.
    void endWaitsForTheInsertionInFlight()
    {
        DeliveryRig rig;
        rig.accessibility.acceptsInsert = true;
        QSemaphore entered;
        QSemaphore letGo;
        QSemaphore deliveryGone;
        std::atomic<bool> insertionLeft = false;
        rig.accessibility.onInsert = [&] {
            entered.release();
            letGo.acquire();
            insertionLeft = true;
        };
        auto delivery = std::make_unique<DictationDelivery>(rig.insertion, rig.targets);
        QCoro::Task<InsertionResult> paste = delivery->pasteTextOffMain(
            QStringLiteral("Hi"), PasteMethod::Accessibility, std::nullopt, std::nullopt, 0);
        QVERIFY(entered.tryAcquire(1, 10000));
        // The worker goes on once the delivery is gone, or, when the end waits for it, after a
        // while: either way the order of the two is what the test reads.
        std::thread releaser([&] {
            deliveryGone.tryAcquire(1, 1000);
            letGo.release();
        });
        delivery.reset();
        const bool leftBeforeTheEnd = insertionLeft;
        deliveryGone.release();
        releaser.join();
        QVERIFY(leftBeforeTheEnd);
        test::runTask(std::move(paste));
    }

    // The text lands in the focused field, the session counts as delivered, and the result is
    // booked in the history.
    void textLandsInTheFieldAndInTheHistory()
    {
        DeliveryRig rig;
        rig.accessibility.acceptsInsert = true;
        rig.coordinator->dictationSessionID = 3;
        RecordingToTranscribe recording;
        recording.session = 3;
        recording.config = rig.configStore->config();
        recording.appName = QStringLiteral("Editor");
        TranscriptionOutcome outcome;
        outcome.raw = QStringLiteral("see you soon");
        outcome.polished = QStringLiteral("See you soon.");
        outcome.engine = QStringLiteral("local");
        test::runTask(rig.delivery.insertResult(*rig.coordinator, recording, outcome));

        QCOMPARE(rig.accessibility.field->value, QStringLiteral("Dear Ann, See you soon."));
        QCOMPARE(rig.coordinator->pasteDeliveredSessionID, std::optional<quint64>(3));
        QVERIFY(!rig.coordinator->pasteDeliveryInFlightSessionID);
        QCOMPARE(LastTranscriptStore::text(), QStringLiteral("See you soon."));
        QVERIFY(rig.notifications->titles.isEmpty());
        const QList<HistoryEntry> history = LocalDatabase::shared().recentHistory(5);
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().polishedText, QStringLiteral("See you soon."));
        QCOMPARE(history.first().engine, QStringLiteral("local"));
        const QString log = test::loggedText();
        QVERIFY(log.contains(QLatin1String("Text delivered to org.example.Editor (13 chars)")));
        QVERIFY(!log.contains(QLatin1String("(13 chars): ")));
        QVERIFY(log.contains(QLatin1String("[dictation_timeline] stt_ms=")));
        // In through the accessibility interface: the user's clipboard was never written.
        QCOMPARE(rig.pasteboard.writes, 0);
    }

    // A paste into a window that shows no text is not called delivered: the user is told that
    // the text is on the clipboard.
    void anUncheckedPasteIsNoDelivery()
    {
        DeliveryRig rig;
        rig.accessibility.field.reset();
        rig.keyboard.onPaste = [] {};
        rig.coordinator->dictationSessionID = 6;
        rig.deliver(QStringLiteral("Where did it go?"), 6);
        QCOMPARE(rig.keyboard.pastes.size(), 1);
        QCOMPARE(rig.pasteboard.text(), QStringLiteral("Where did it go?"));
        QCOMPARE(rig.notifications->titles, QStringList {t(u"notify.pasteUnverified.title")});
        QCOMPARE(rig.notifications->bodies, QStringList {pasteNotice()});
        const QString log = test::loggedText();
        QVERIFY(!log.contains(QLatin1String("Text delivered")));
        QVERIFY(log.contains(
            QStringLiteral("Text pasted to org.example.Editor (16 chars), not verified — left on the clipboard")));
        QVERIFY(log.contains(QLatin1String("outcome=paste_unverified")));
    }

    // A dictation over a selection counts as delivered only once the field reads back with it in
    // the selection's place; one that the field never shows is on the clipboard with the notice.
    void aReplacementIsDeliveredOnlyOnceReadBack_data()
    {
        QTest::addColumn<bool>("drops");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("read back") << false << QStringLiteral("Dear Ann, Goodbye.") << QStringList();
        QTest::newRow("taken, never shown")
            << true << QStringLiteral("Dear Ann, hello") << QStringList {t(u"notify.pasteUnverified.title")};
    }
    void aReplacementIsDeliveredOnlyOnceReadBack()
    {
        QFETCH(bool, drops);
        QFETCH(QString, field);
        QFETCH(QStringList, titles);
        DeliveryRig rig;
        rig.accessibility.acceptsInsert = true;
        rig.accessibility.dropsInsert = drops;
        rig.accessibility.setField(QStringLiteral("Dear Ann, hello"), 10, 5);
        rig.coordinator->dictationSessionID = 8;
        test::runTask(rig.delivery.deliverPolishedText(*rig.coordinator, QStringLiteral("Goodbye."),
            rig.configStore->config(), 8, true, TextSelectionSnapshot {QStringLiteral("hello"), 10, 5}));
        QCOMPARE(rig.accessibility.field->value, field);
        QCOMPARE(rig.notifications->titles, titles);
        QCOMPARE(test::loggedText().contains(QLatin1String("Text delivered")), !drops);
        QCOMPARE(rig.pasteboard.text(), drops ? QStringLiteral("Goodbye.") : QString());
    }

    // The field in front already has the focus: nothing is activated or raised before the text goes in.
    void aFrontmostTargetIsNotActivatedAgain()
    {
        DeliveryRig rig;
        rig.accessibility.acceptsInsert = true;
        rig.coordinator->dictationSessionID = 8;
        QCOMPARE(rig.targets.targetWindowNumber(), std::optional<qint64>(7));
        rig.deliver(QStringLiteral("Hello."), 8);
        QCOMPARE(rig.accessibility.field->value, QStringLiteral("Dear Ann, Hello."));
        QVERIFY(rig.workspace.activated.isEmpty());
    }

    // A session that moved on, or one already delivered, is dropped without touching the
    // clipboard; a second delivery of the same session never reaches the field.
    void staleAndRepeatedDeliveriesAreDropped()
    {
        DeliveryRig rig;
        rig.accessibility.acceptsInsert = true;
        rig.coordinator->dictationSessionID = 5;
        rig.deliver(QStringLiteral("Old."), 4);
        QCOMPARE(rig.pasteboard.writes, 0);
        QCOMPARE(rig.accessibility.field->value, QStringLiteral("Dear Ann, "));

        rig.deliver(QStringLiteral("New."), 5);
        rig.deliver(QStringLiteral("New."), 5);
        QCOMPARE(rig.accessibility.field->value, QStringLiteral("Dear Ann, New."));
        const QString log = test::loggedText();
        QVERIFY(log.contains(QLatin1String("Skipping paste for stale session 4")));
        QVERIFY(log.contains(QLatin1String("Skipping paste for stale session 5")));
    }

    // When nothing takes the text it stays on the clipboard and the user is told.
    void failedInsertionLeavesTheTextOnTheClipboard()
    {
        DeliveryRig rig;
        rig.coordinator->dictationSessionID = 1;
        rig.deliver(QStringLiteral("Lost words."), 1);
        QCOMPARE(rig.pasteboard.text(), QStringLiteral("Lost words."));
        QVERIFY(rig.monitor.ignoreNextChange);
        QCOMPARE(rig.notifications->titles, QStringList {t(u"notify.insertFailed.title")});
        QCOMPARE(rig.notifications->bodies, QStringList {pasteNotice()});
        QVERIFY(!rig.coordinator->pasteDeliveredSessionID);
        QVERIFY(test::loggedText().contains(QStringLiteral("Insert failed — text on clipboard (11 chars), ax=true")));
    }

    // Cancel in the desktop's keyboard dialog ends the delivery: the text is on the clipboard, one
    // dialog was shown, and the notice says access was refused and names the keys that paste
    // there (Ctrl+Shift+V in a terminal). The next dictation asks again.
    // The dialog may take the focus as it comes up (GNOME's does, and its answers may come in
    // either order): the keys are still those of the target that had it. The runtime guard,
    // which reads the log for paste failures, says nothing more about one already told.
    void aRefusedKeyboardEndsTheDeliveryWithATrueNotice_data()
    {
        QTest::addColumn<QString>("front");
        QTest::addColumn<bool>("dialogTakesFocus");
        QTest::addColumn<QString>("keys");
        QTest::newRow("an editor") << QStringLiteral("org.example.Editor") << false << QStringLiteral("Ctrl+V");
        QTest::newRow("a terminal") << QStringLiteral("org.gnome.Terminal") << false << QStringLiteral("Ctrl+Shift+V");
        QTest::newRow("a terminal, the dialog in front")
            << QStringLiteral("org.gnome.Terminal") << true << QStringLiteral("Ctrl+Shift+V");
        QTest::newRow("an editor, the dialog in front")
            << QStringLiteral("org.example.Editor") << true << QStringLiteral("Ctrl+V");
    }
    void aRefusedKeyboardEndsTheDeliveryWithATrueNotice()
    {
        QFETCH(QString, front);
        QFETCH(bool, dialogTakesFocus);
        QFETCH(QString, keys);
        DeliveryRig rig;
        rig.editor.appId = front;
        rig.workspace.running = {rig.editor};
        rig.workspace.front = rig.editor;
        rig.targets.captureDictationTargetFromFrontmost();
        rig.keyboard.refuses = true;
        rig.keyboard.canType = true;
        rig.keyboard.onPaste = [] {};
        if (dialogTakesFocus) {
            rig.keyboard.onDialog = [&rig] {
                const RunningApplication shell {QStringLiteral("org.gnome.Shell"), QStringLiteral("Shell"), 17, 3};
                rig.workspace.running = {rig.editor, shell};
                rig.workspace.front = shell;
                rig.accessibility.field.reset();
            };
        }
        DictationRuntimeGuard guard;
        guard.start(rig.coordinator.get());
        rig.coordinator->dictationSessionID = 1;
        rig.deliver(QStringLiteral("Kept words."), 1);
        QCOMPARE(rig.keyboard.dialogs, 1);
        QVERIFY(rig.keyboard.pastes.isEmpty() && rig.keyboard.typed.isEmpty());
        QCOMPARE(rig.pasteboard.text(), QStringLiteral("Kept words."));
        QCOMPARE(rig.notifications->titles, QStringList {t(u"notify.keyboardRefused.title")});
        QCOMPARE(rig.notifications->bodies,
            QStringList {AppLanguageStore::fillPlaceholders(t(u"notify.keyboardRefused.body"), {keys})});
        MurmelaLog::flush();
        guard.check();
        QCOMPARE(rig.notifications->titles.size(), 1);

        rig.coordinator->dictationSessionID = 2;
        rig.deliver(QStringLiteral("More words."), 2);
        QCOMPARE(rig.keyboard.dialogs, 2);
    }

    // What the field reads after a delivery: a selection made after the press is replaced, not
    // typed after; words the field already holds go in again (they were said again).
    void fieldAfterDelivery_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("logged");
        QTest::newRow("a live selection is replaced")
            << u"Dear Ann, hi"_qs << qint64(10) << qint64(2) << u"Hello."_qs << u"Dear Ann, Hello."_qs
            << u"Late selection capture for replace (2 chars, len=2)"_qs;
        QTest::newRow("words already in the field go in again")
            << u"Dear Ann, Thanks."_qs << qint64(17) << qint64(0) << u"Thanks."_qs << u"Dear Ann, Thanks. Thanks."_qs
            << u"Text delivered to org.example.Editor (7 chars)"_qs;
    }

    void fieldAfterDelivery()
    {
        DeliveryRig rig;
        rig.accessibility.acceptsInsert = true;
        QFETCH(QString, field);
        QFETCH(qint64, start);
        QFETCH(qint64, length);
        rig.accessibility.setField(field, start, length);
        rig.coordinator->dictationSessionID = 2;
        QFETCH(QString, text);
        rig.deliver(text, 2);
        QTEST(rig.accessibility.field->value, "expected");
        QCOMPARE(rig.coordinator->pasteDeliveredSessionID, std::optional<quint64>(2));
        QFETCH(QString, logged);
        QVERIFY2(test::loggedText().contains(logged), qPrintable(logged));
    }

    // A voice note takes the text instead of the field.
    void aVoiceNoteTakesTheText()
    {
        DeliveryRig rig;
        rig.accessibility.acceptsInsert = true;
        rig.coordinator->dictationSessionID = 1;
        QList<std::optional<QString>> notes;
        rig.coordinator->isNoteCapture = true;
        rig.coordinator->noteCaptureHandler = [&notes](const std::optional<QString> &text, auto stored) {
            notes << text;
            stored(true);
        };
        rig.deliver(QStringLiteral("Buy milk."), 1);
        QCOMPARE(notes, QList<std::optional<QString>> {QStringLiteral("Buy milk.")});
        QCOMPARE(rig.accessibility.field->value, QStringLiteral("Dear Ann, "));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestDictationDelivery)
#include "tst_dictationdelivery.moc"
