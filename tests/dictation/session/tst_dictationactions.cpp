/*
 * Tests what the coordinator does between dictations: pasting the last transcript, inserting a
 * clipboard entry, and sending selected text through a workflow or a transform. ActionsRig joins a
 * real DictationCoordinator and real DictationActions to a desktop held in memory and a fake of
 * the service, so one call on the coordinator can be followed to the field, the pasteboard, the
 * notices and the history. The last transcript and the shared database belong to the whole
 * process: the first test needs the transcript store still empty, and a rig swaps the database in
 * and out. Outcomes that come through the event loop are awaited with QTRY macros.
 */
#include <QTest>

#include "account/AuthStore.h"
#include "dictation/cloud/CloudEngineClient.h"
#include "dictation/cloud/CloudTestSupport.h"
#include "dictation/session/DictationActions.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationDelivery.h"
#include "dictation/session/LastTranscriptStore.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/ConfigStore.h"
#include "storage/LocalDatabase.h"
#include "SessionFakes.h"
#include "support/FakeTokens.h"
#include "support/LoggedText.h"
#include "support/TestMain.h"
#include "support/UiText.h"

using namespace murmela;
using namespace std::chrono_literals;

// Lets a data table column carry a list of transforms. The macro specialises a Qt template, so it
// has to stand outside the anonymous namespace below and name the type in full.
Q_DECLARE_METATYPE(QList<murmela::CustomTransform>)

namespace {

using murmela::test::t;

// The name and prompt are derived from the id, so a test can predict them: id "T" gives the name
// "make T", which answerReplacesTheSelection later expects as the raw text of the history entry.
CustomTransform transform(const QString &id, bool enabled, std::optional<HotkeyBinding> shortcut)
{
    CustomTransform item;
    item.id = id;
    item.name = QStringLiteral("make ") + id;
    item.prompt = QStringLiteral("Rewrite as ") + id;
    item.enabled = enabled;
    item.shortcut = shortcut;
    return item;
}

// An editor in front over a desktop held in memory, a coordinator between sessions with the
// real actions, and the service's transform call answered by a fake.
struct ActionsRig : test::SessionTestEnvironment, test::DeliveryDesktop
{
    // The order of the steps matters: the database, the service address and the token file are in
    // place before the stores that depend on them, and the coordinator comes after the actions it
    // is handed.
    explicit ActionsRig(bool signedIn = false)
    {
        // The database lies in the rig's temporary home, so the history a test reads back holds
        // just what that test caused.
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>(home.filePath(QStringLiteral(".murmela"))));
        configStore.emplace();
        configStore->config().apiBaseURL = service.base();
        service.http.addRoute("GET", QStringLiteral("/v1/auth/me"), test::FakeResponse::json(200, QJsonObject {}));
        // Saved before the AuthStore is built and its restore awaited, so that a test starts with
        // the sign-in state settled. Without the file the store has nothing to restore and the rig
        // counts as signed out.
        if (signedIn)
            AuthTokenStorage::saveToFile(
                {test::fakeAccessToken(3600), QStringLiteral("r1"), QStringLiteral("me@x.org")});
        authStore = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));
        test::runTask(authStore->restored());
        actions = std::make_unique<DictationActions>(delivery, insertion, targets, cloud, test::immediateActions());
        // The coordinator takes ownership of the HUD, so the plain pointer for the tests is taken
        // before the move. It is valid as long as the coordinator lives.
        auto hudOwned = std::make_unique<test::FakeRecordingHUD>();
        hud = hudOwned.get();
        DictationCoordinator::Collaborators collaborators;
        collaborators.hud = std::move(hudOwned);
        collaborators.steps = std::make_unique<test::FakeSessionSteps>();
        collaborators.targets = &targets;
        collaborators.actions = actions.get();
        // There is no key source here and start() is not called: the tests call the actions
        // directly, and shortcuts are looked at as registrations rather than pressed.
        coordinator
            = std::make_unique<DictationCoordinator>(*configStore, *authStore, nullptr, std::move(collaborators));
        // Reads the member at the time of the call, so a test may change the workflows after the
        // rig is built.
        coordinator->enabledWorkflows = [this] { return workflows; };
        coordinator->appendToMind = [this](const QString &text) { mind << text; };
        tracker.install();
        targets.captureDictationTargetFromFrontmost();
        // The reply is built here from the present value of the answer. Changing the member later
        // would alter what the tests expect but not what the service sends.
        service.http.addRoute("POST", QStringLiteral("/v1/dictation/transform"),
            test::FakeResponse::json(200, QJsonObject {{QStringLiteral("transformed_text"), answer}}));
    }
    // The coordinator goes first, explicitly. Its callbacks use the workflows and the mind list,
    // which are declared after it and would otherwise be destroyed before it, and the shared
    // database is taken away once nothing in the rig can still write to it.
    ~ActionsRig()
    {
        coordinator.reset();
        LocalDatabase::replaceShared(nullptr);
    }

    // The two leading blanks are deliberate test data: the field and the history keep them, while
    // the text appended to the mind arrives without them.
    QString answer = QStringLiteral("  Bonjour à tous.");
    test::CloudService service;
    // Declared before the delivery, whose initialiser takes it; members are initialised in the
    // order they are declared. The actions share the same client.
    std::shared_ptr<CloudEngineClient> cloud = std::make_shared<CloudEngineClient>();
    DictationDelivery delivery {insertion, targets, cloud};
    std::unique_ptr<DictationActions> actions;
    std::optional<ConfigStore> configStore;
    std::unique_ptr<AuthStore> authStore;
    test::FakeRecordingHUD *hud = nullptr;
    std::unique_ptr<DictationCoordinator> coordinator;
    // Applied by its id "wf-1"; its title "To French" is what the history entry shows as raw text.
    QList<DictationCoordinator::VoiceWorkflow> workflows {
        {QStringLiteral("wf-1"), QStringLiteral("To French"), QStringLiteral("Translate to French"), false, true}};
    QStringList mind;
};

} // namespace

// Qt Test runs the slots in the order they are declared, so a new test that delivers or stores a
// transcript must come after the first one.
class TestDictationActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First of all: the store of the last transcript is empty only until something is delivered.
    void pasteLastWithNothingStoredSaysSo()
    {
        ActionsRig rig;
        // The field would take an insertion, so an unchanged field at the end shows that none was
        // tried, not that one was refused.
        rig.accessibility.acceptsInsert = true;
        rig.coordinator->pasteLastTranscript();
        QCOMPARE(rig.notifications->titles, QStringList {t(u"notify.pasteLastEmpty.title")});
        QCOMPARE(rig.accessibility.field->value, u"Dear Ann, "_qs);
    }

    void registrationsFollowTheConfiguration_data()
    {
        // One binding serves transforms A, B and D in the last row. A and D are both expected, so
        // sharing a shortcut does not remove a registration; B drops out for being disabled and C
        // for having no shortcut.
        const HotkeyBinding tapT {HotkeyHoldKind::Chord, 17, HotkeyModifier::Control, HotkeyTrigger::Tap};
        QTest::addColumn<bool>("handsFree");
        QTest::addColumn<bool>("showHUD");
        QTest::addColumn<QList<CustomTransform>>("transforms");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("defaults") << false << true << QList<CustomTransform> {}
                                  << QStringList {u"paste_last"_qs, u"clipboard_library"_qs, u"hud_toggle_menu"_qs};
        QTest::newRow("hands-free on, HUD off")
            << true << false << QList<CustomTransform> {}
            << QStringList {u"hands_free"_qs, u"paste_last"_qs, u"clipboard_library"_qs};
        QTest::newRow("only enabled transforms with a shortcut, in stored order")
            << false << false
            << QList<CustomTransform> {transform(u"A"_qs, true, tapT), transform(u"B"_qs, false, tapT),
                   transform(u"C"_qs, true, std::nullopt), transform(u"D"_qs, true, tapT)}
            << QStringList {u"paste_last"_qs, u"clipboard_library"_qs, u"transform_A"_qs, u"transform_D"_qs};
    }
    // Writes the configuration to disk and then resets the copy in memory, so the expected ids can
    // come only from the file. With hands-free on, for example, the defaults left in memory would
    // not yield "hands_free".
    void registrationsFollowTheConfiguration()
    {
        QFETCH(bool, handsFree);
        QFETCH(bool, showHUD);
        QFETCH(QList<CustomTransform>, transforms);
        QFETCH(QStringList, ids);
        ActionsRig rig;
        AppConfig &config = rig.configStore->config();
        config.handsFreeEnabled = handsFree;
        config.showRecordingHUD = showHUD;
        config.customTransforms.items = transforms;
        // Slots without a binding take the defaults.
        config.pasteLastHotkey.reset();
        config.clipboardLibraryHotkey.reset();
        rig.configStore->persist();
        config = AppConfig::defaults(); // the restart reads the file
        rig.coordinator->restartActionShortcuts();
        const QList<TapShortcutMonitor::Registration> list = rig.coordinator->tapShortcuts().registrations();
        QStringList got;
        for (const auto &registration : list)
            got << registration.id;
        QCOMPARE(got, ids);
        // Dereferences the search result without checking for the end. That holds because the
        // comparison above has already left the test if an id were absent, and each row expects
        // both ids asked for below.
        const auto bindingOf = [&list](const QString &id) {
            return std::find_if(list.begin(), list.end(), [&id](const auto &r) { return r.id == id; })->binding;
        };
        QCOMPARE(bindingOf(u"paste_last"_qs), AppConfig::defaultPasteLastHotkey());
        QCOMPARE(bindingOf(u"clipboard_library"_qs), AppConfig::defaultClipboardLibraryHotkey());
    }

    void pasteLast_data()
    {
        QTest::addColumn<bool>("processing");
        QTest::addColumn<bool>("accepts");
        QTest::addColumn<bool>("drops");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("titles");
        // In through the accessibility interface: the clipboard stays the user's (empty here).
        QTest::addColumn<bool>("landed");
        QTest::newRow("inserted") << false << true << false << u"Dear Ann, See you at noon."_qs << QString()
                                  << QStringList() << false;
        // A refused insertion leaves the field as it was and puts the text on the clipboard. The
        // notice's body must name the paste-last shortcut, which the test checks separately for
        // the rows that do not accept.
        QTest::newRow("refused: left on the clipboard with the shortcut named")
            << false << false << false << u"Dear Ann, "_qs << u"See you at noon."_qs
            << QStringList {t(u"notify.pasteLastCopied.title")} << false;
        // Here the insertion call is accepted but the field does not change. The result is the
        // same clipboard text under a different notice, since the insertion could not be
        // confirmed.
        QTest::newRow("taken but never shown: on the clipboard, not checked")
            << false << true << true << u"Dear Ann, "_qs << u"See you at noon."_qs
            << QStringList {t(u"notify.pasteUnverified.title")} << false;
        QTest::newRow("while a dictation is processed: skipped")
            << true << true << false << u"Dear Ann, "_qs << QString() << QStringList() << false;
        // Only the dictation's records are still being written: nothing more goes into the field.
        QTest::newRow("after the processed dictation's text landed: inserted")
            << true << true << false << u"Dear Ann, See you at noon."_qs << QString() << QStringList() << true;
    }
    // Runs one paste against a field that accepts, refuses or silently drops the text, and
    // compares three outcomes together: field, clipboard and notices.
    void pasteLast()
    {
        QFETCH(bool, processing);
        QFETCH(bool, accepts);
        QFETCH(bool, drops);
        QFETCH(QString, field);
        QFETCH(QString, clipboard);
        QFETCH(QStringList, titles);
        QFETCH(bool, landed);
        // The store outlives the rig, so each row sets its own text and does not depend on what an
        // earlier test left there.
        LastTranscriptStore::update(u"See you at noon."_qs);
        ActionsRig rig;
        rig.accessibility.acceptsInsert = accepts;
        rig.accessibility.dropsInsert = drops;
        // Set directly, without a session having run; the paste looks at the flag and at the
        // delivered session's number.
        rig.coordinator->isProcessing = processing;
        // Marks the current session's text as already delivered. With both numbers equal, the
        // processing flag alone no longer holds the paste back.
        if (landed)
            rig.coordinator->pasteDeliveredSessionID = rig.coordinator->dictationSessionID;
        rig.coordinator->pasteLastTranscript();
        QTRY_COMPARE(rig.notifications->titles, titles);
        QTRY_COMPARE(rig.accessibility.field->value, field);
        QCOMPARE(rig.pasteboard.text(), clipboard);
        if (!accepts)
            QCOMPARE(rig.notifications->bodies.first(),
                AppLanguageStore::fillPlaceholders(
                    t(u"notify.pasteLastCopied.body"), {AppConfig::defaultPasteLastHotkey().displayName()}));
        if (processing && !landed)
            QVERIFY(test::loggedText().contains(u"Paste last skipped — dictation delivery in flight"_qs));
    }

    // Covers both sides of trimming: a text of blanks alone ends up as nothing and must not touch
    // the clipboard, and "  ticket 42 \n" goes in as "ticket 42".
    void clipboardEntryIsInsertedTrimmed()
    {
        ActionsRig rig;
        rig.accessibility.acceptsInsert = true;
        rig.coordinator->insertClipboardText(u" \n "_qs, u"entry-1"_qs);
        // Counts writes instead of comparing the text, because a write that was later restored
        // would leave the same text behind.
        QCOMPARE(rig.pasteboard.writes, 0);
        rig.coordinator->insertClipboardText(u"  ticket 42 \n"_qs);
        QTRY_COMPARE(rig.accessibility.field->value, u"Dear Ann, ticket 42"_qs);
        QVERIFY(rig.notifications->titles.isEmpty());
    }

    void selectionActionIsTurnedAway_data()
    {
        QTest::addColumn<bool>("workflow");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("only blanks selected") << true << u"wf-1"_qs << u"  \n "_qs << true << false
                                              << QStringList {t(u"notify.commandNoSelection.title")};
        QTest::newRow("signed out") << false << u"T"_qs << u"hello"_qs << false << false
                                    << QStringList {t(u"notify.commandSignIn.title")};
        // The id does not exist, yet the busy notice is expected: the check for a running
        // recording comes before the look-up. When idle, an unknown id ends without a notice, as
        // the next row shows for a workflow.
        QTest::newRow("recording: busy, even for an unknown transform")
            << false << u"nope"_qs << u"hello"_qs << true << true << QStringList {t(u"notify.busy.title")};
        QTest::newRow("unknown workflow: nothing")
            << true << u"nope"_qs << u"hello"_qs << true << false << QStringList();
        QTest::newRow("disabled transform: nothing")
            << false << u"OFF"_qs << u"hello"_qs << true << false << QStringList();
    }
    // Whatever the reason for turning the action away, it must leave no trace: the selection
    // stays, no history entry is written, and no request reaches the service. The field accepts
    // insertions, so an unchanged text is not due to a refusal.
    void selectionActionIsTurnedAway()
    {
        QFETCH(bool, workflow);
        QFETCH(QString, id);
        QFETCH(QString, selection);
        QFETCH(bool, signedIn);
        QFETCH(bool, recording);
        QFETCH(QStringList, titles);
        ActionsRig rig(signedIn);
        rig.configStore->config().customTransforms.items
            = {transform(u"T"_qs, true, std::nullopt), transform(u"OFF"_qs, false, std::nullopt)};
        rig.accessibility.acceptsInsert = true;
        rig.accessibility.setField(selection, 0, selection.size());
        rig.coordinator->isRecording = recording;
        if (workflow)
            rig.coordinator->applyWorkflow(id);
        else
            rig.coordinator->applyTransformShortcut(id);
        QTRY_COMPARE(rig.notifications->titles, titles);
        // The flag must fall again on these early exits too; left standing, it would make the
        // coordinator look busy to the next action.
        QTRY_VERIFY(!rig.coordinator->isProcessing);
        QCOMPARE(rig.accessibility.field->value, selection);
        QVERIFY(LocalDatabase::shared().recentHistory(5).isEmpty());
        QVERIFY(rig.service.http.requests("POST", u"/v1/dictation/transform"_qs).isEmpty());
    }

    void answerReplacesTheSelection_data()
    {
        QTest::addColumn<bool>("workflow");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("rawText");
        QTest::addColumn<QStringList>("mind");
        QTest::newRow("workflow") << true << u"cloud-workflow"_qs << u"To French"_qs
                                  << QStringList {u"Bonjour à tous."_qs};
        QTest::newRow("transform shortcut") << false << u"cloud-transform"_qs << u"make T"_qs << QStringList();
    }
    // Follows one selection to the service and back. Workflow and transform share the path and
    // differ in the engine name, in the raw text of the history and in whether the answer is also
    // appended to the mind.
    void answerReplacesTheSelection()
    {
        QFETCH(bool, workflow);
        QFETCH(QString, engine);
        QFETCH(QString, rawText);
        QFETCH(QStringList, mind);
        ActionsRig rig(true);
        rig.configStore->config().customTransforms.items = {transform(u"T"_qs, true, std::nullopt)};
        rig.accessibility.acceptsInsert = true;
        // The selection starts at 10 and is 9 long: "Dear Ann, " has ten characters and "hello
        // all" nine. The answer replaces just that part, so the blank after the comma and the
        // answer's own two make three in the expected text.
        rig.accessibility.setField(u"Dear Ann, hello all"_qs, 10, 9);
        if (workflow)
            rig.coordinator->applyWorkflow(u"wf-1"_qs);
        else
            rig.coordinator->applyTransformShortcut(u"T"_qs);
        // Checked without waiting: the action claims the coordinator before it returns, while the
        // request is still under way.
        QVERIFY(rig.coordinator->isProcessing);
        QTRY_COMPARE(rig.accessibility.field->value, u"Dear Ann,   Bonjour à tous."_qs);
        QVERIFY(!rig.coordinator->isProcessing);
        const auto requests = rig.service.http.requests("POST", u"/v1/dictation/transform"_qs);
        QCOMPARE(requests.size(), 1);
        // The selected text has to be in the request body, which shows that the selection was read
        // from the field and sent.
        QVERIFY(requests.first().body.contains("hello all"));
        const QList<HistoryEntry> history = LocalDatabase::shared().recentHistory(5);
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().engine, engine);
        // For these actions the raw text is the title of the workflow or the name of the
        // transform, not the text that was selected.
        QCOMPARE(history.first().rawText, rawText);
        QCOMPARE(history.first().polishedText, rig.answer);
        QTRY_COMPARE(rig.mind, mind);
        QVERIFY(rig.notifications->titles.isEmpty());
    }

    // A transform's answer that the field never shows is not reported as delivered: it is on the
    // clipboard with the notice.
    void anAnswerNobodyReadBackIsNotDelivered()
    {
        ActionsRig rig(true);
        rig.configStore->config().customTransforms.items = {transform(u"T"_qs, true, std::nullopt)};
        rig.accessibility.acceptsInsert = true;
        // Together with the line above, the insertion reports success but the field keeps its old
        // text, so reading it back finds no answer.
        rig.accessibility.dropsInsert = true;
        rig.accessibility.setField(u"Dear Ann, hello all"_qs, 10, 9);
        rig.coordinator->applyTransformShortcut(u"T"_qs);
        QTRY_COMPARE(rig.notifications->titles, QStringList {t(u"notify.pasteUnverified.title")});
        QCOMPARE(rig.pasteboard.text(), rig.answer);
        const QString log = test::loggedText();
        QVERIFY(!log.contains(u"Text delivered"_qs));
        QVERIFY(log.contains(u"outcome=paste_unverified"_qs));
    }

    // While a test handler is set, the answer goes to it instead of the field. The handler is
    // dropped after one use, so the next transform would write into the field again.
    void transformAnswerGoesToTheTestHandlerOnly()
    {
        ActionsRig rig(true);
        rig.configStore->config().customTransforms.items = {transform(u"T"_qs, true, std::nullopt)};
        rig.accessibility.acceptsInsert = true;
        rig.accessibility.setField(u"hello all"_qs, 0, 9);
        QStringList heard;
        rig.coordinator->testResultHandler
            = [&heard](const std::optional<QString> &text) { heard << text.value_or(u"-"_qs); };
        rig.coordinator->applyTransformShortcut(u"T"_qs);
        QTRY_VERIFY(!rig.coordinator->isProcessing);
        QCOMPARE(heard, QStringList {rig.answer});
        QVERIFY(!rig.coordinator->testResultHandler);
        QCOMPARE(rig.accessibility.field->value, u"hello all"_qs);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestDictationActions)
#include "tst_dictationactions.moc"
