#include <QTest>

#include "account/AuthStore.h"
#include "dictation/insertion/ContextCollector.h"
#include "dictation/insertion/DictationTargetTracker.h"
#include "dictation/insertion/PasteTargetTracker.h"
#include "dictation/insertion/TextInsertionService.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationDelivery.h"
#include "dictation/session/SelfTestPaste.h"
#include "foundation/config/ConfigStore.h"
#include "storage/LocalDatabase.h"
#include "SessionFakes.h"
#include "support/FakeDesktop.h"
#include "support/LoggedText.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace std::chrono_literals;

namespace {

// The paste run over a desktop held in memory, with every wait cut short.
struct SelfTestRig : test::SessionTestEnvironment, test::DeliveryDesktop
{
    // With `ownInFront`, only this application's window is there from the start.
    explicit SelfTestRig(bool ownInFront = false)
    {
        if (ownInFront) {
            workspace.running = {own};
            workspace.front = own;
        }
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>(home.filePath(QStringLiteral(".murmela"))));
        configStore.emplace();
        authStore = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));
        coordinator = std::make_unique<DictationCoordinator>(*configStore, *authStore, nullptr,
            DictationCoordinator::Collaborators {
                std::make_unique<test::FakeRecordingHUD>(), std::make_unique<test::FakeSessionSteps>()});
        coordinator->dictationSessionID = 4;
        accessibility.acceptsInsert = true;
        tracker.install();
    }
    ~SelfTestRig()
    {
        coordinator.reset();
        LocalDatabase::replaceShared(nullptr);
    }

    void run(const std::optional<QString> &forced, bool replaceSelection)
    {
        SelfTestPaste paste(*coordinator, delivery, targets, insertion, collector, QStringLiteral("murmela"));
        const SelfTestPaste::Waits waits {0ms, 8, 0ms, 0ms, 0ms};
        const QString text = QStringLiteral("Hi there.");
        test::runTask(paste.run(text, forced, replaceSelection, waits));
    }

    RunningApplication own {QStringLiteral("murmela"), QStringLiteral("Murmela"), 1, 2};
    DictationDelivery delivery {insertion, targets};
    std::optional<ConfigStore> configStore;
    std::unique_ptr<AuthStore> authStore;
    std::unique_ptr<DictationCoordinator> coordinator;
};

} // namespace

class TestSelfTestPaste : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The target is the window named on the command line, or the frontmost other application;
    // either way it is brought forward and the text lands in its field.
    void findsTheTargetAndDelivers_data()
    {
        QTest::addColumn<QString>("forced");
        QTest::addColumn<QString>("line");
        QTest::newRow("forced by name") << QStringLiteral("org.example.Editor")
                                        << QStringLiteral("Self-test paste target forced: 4");
        QTest::newRow("the frontmost application")
            << QString() << QStringLiteral("Self-test paste target: 4 (attempt 1)");
        QTest::newRow("\"unknown\" is not a name")
            << QStringLiteral("unknown") << QStringLiteral("Self-test paste target: 4 (attempt 1)");
    }
    void findsTheTargetAndDelivers()
    {
        QFETCH(QString, forced);
        QFETCH(QString, line);
        SelfTestRig rig;
        rig.run(forced.isEmpty() ? std::nullopt : std::optional(forced), false);
        QVERIFY(test::loggedText().contains(line));
        QCOMPARE(rig.targets.dictationTargetBundleId, std::optional(QStringLiteral("org.example.Editor")));
        QCOMPARE(rig.accessibility.field->value, QStringLiteral("Dear Ann, Hi there."));
    }

    // Only our own window in front and none before it: all eight captures find nothing, and the
    // text still goes where the focus is.
    void noTargetAfterEveryAttempt()
    {
        SelfTestRig rig(true);
        rig.run(std::nullopt, false);
        const QString log = test::loggedText();
        QVERIFY(!log.contains(QLatin1String("Self-test paste target")));
        QVERIFY(!rig.targets.dictationTargetBundleId);
        QVERIFY(log.contains(QLatin1String("Paste delivery starting")));
    }

    // With the replacement asked for, the run says when the target is ready, reads the selection
    // made meanwhile and replaces it.
    void replacesTheSelectionMadeMeanwhile()
    {
        SelfTestRig rig;
        rig.accessibility.setField(QStringLiteral("Dear Ann, old words"), 10, 9);
        rig.run(QStringLiteral("org.example.Editor"), true);
        const QString log = test::loggedText();
        const qsizetype ready = log.indexOf(QLatin1String("Self-test replacement target ready"));
        const qsizetype captured = log.indexOf(QLatin1String("Self-test replace selection captured (len=9, text=9)"));
        QVERIFY(ready >= 0);
        QVERIFY(captured > ready);
        QVERIFY(log.indexOf(QLatin1String("Paste delivery starting"), captured) > captured);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfTestPaste)
#include "tst_selftestpaste.moc"
