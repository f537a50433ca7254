#include <QFile>
#include <QTest>
#include <QTimeZone>

#include "account/AuthStore.h"
#include "base/MurmelaLog.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationDiagnostics.h"
#include "dictation/session/DictationRuntimeGuard.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/ConfigStore.h"
#include "SessionFakes.h"
#include "support/FakeKeyEventSource.h"
#include "support/LoggedText.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

const QString kGuardLine
    = QStringLiteral("DictationRuntimeGuard: recent paste failure — check Accessibility target focus");
const QString kRestartLine = QStringLiteral("DictationRuntimeGuard: event tap missing — restarting hotkey capture");

// A coordinator without a keyboard (so its capture is never active) and a guard on a clock the
// test moves.
struct GuardRig : test::SessionTestEnvironment
{
    explicit GuardRig(KeyEventSource *keyboard = nullptr)
    {
        configStore.emplace();
        authStore = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));
        coordinator = std::make_unique<DictationCoordinator>(*configStore, *authStore, keyboard,
            DictationCoordinator::Collaborators {
                std::make_unique<test::FakeRecordingHUD>(), std::make_unique<test::FakeSessionSteps>()});
        guard.now = [this] { return clock; };
        guard.start(coordinator.get());
    }
    ~GuardRig() { coordinator.reset(); }

    void advance(qint64 seconds) { clock = clock.addSecs(seconds); }
    qsizetype logged(const QString &line) const { return test::loggedText().count(line); }

    std::optional<ConfigStore> configStore;
    std::unique_ptr<AuthStore> authStore;
    std::unique_ptr<DictationCoordinator> coordinator;
    DictationRuntimeGuard guard;
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc());
};

// Appends short lines until the guard's cut of the log falls on a continuation byte.
bool cutInsideACharacter()
{
    for (int i = 0; i < 30; ++i) {
        MurmelaLog::flush();
        QFile file(MurmelaLog::logFilePath());
        if (!file.open(QIODevice::ReadOnly) || file.size() <= DictationRuntimeGuard::kTailBytes)
            return false;
        file.seek(file.size() - DictationRuntimeGuard::kTailBytes);
        const QByteArray first = file.read(1);
        if (!first.isEmpty() && (quint8(first.at(0)) & 0xC0) == 0x80)
            return true;
        MurmelaLog::info(i % 2 ? QStringLiteral("ы") : QStringLiteral("ыa"));
    }
    return false;
}

} // namespace

class TestDictationRuntimeGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "[paste_failed]" with no detail and with an empty one; the store hears each as given.
    void diagnosticsWriteOneMessage()
    {
        test::SessionTestEnvironment environment;
        DictationDiagnostics::log(DictationDiagnosticEvent::pasteFailed);
        QTRY_COMPARE(environment.health.lastDiagnosticEvent(), std::optional(QStringLiteral("paste_failed")));
        QCOMPARE(environment.health.lastDiagnosticDetail(), std::optional<QString>());
        DictationDiagnostics::log(DictationDiagnosticEvent::pasteOk, QString());
        QTRY_COMPARE(environment.health.lastDiagnosticEvent(), std::optional(QStringLiteral("paste_ok")));
        QCOMPARE(environment.health.lastDiagnosticDetail(), std::optional(QString()));
        DictationDiagnostics::log(DictationDiagnosticEvent::pasteDone, QStringLiteral("12ms"));
        const QString log = test::loggedText();
        QVERIFY(log.contains(QLatin1String("[paste_failed]\n")));
        QVERIFY(log.contains(QLatin1String("[paste_ok]\n")));
        QVERIFY(log.contains(QLatin1String("[paste_done] 12ms\n")));
    }

    // The tail is cut at a byte count: a cut inside a Cyrillic letter still lets the failure be
    // seen, and only the last 40 lines count.
    void tailStartsAtACharacterBoundary_data()
    {
        QTest::addColumn<int>("skip");
        QTest::newRow("cut before a letter") << 0;
        QTest::newRow("cut inside a letter") << 1;
    }
    void tailStartsAtACharacterBoundary()
    {
        QFETCH(int, skip);
        const QByteArray bytes = QStringLiteral("Привет мир\nInsert failed — text on clipboard\n").toUtf8();
        const QStringList lines = DictationRuntimeGuard::tailLines(bytes.mid(skip));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(1), QStringLiteral("Insert failed — text on clipboard"));
        QVERIFY(DictationRuntimeGuard::tailLines(QByteArray("ok\n\xff\xfe\n")).isEmpty());
        QByteArray many;
        for (int i = 0; i < 50; ++i)
            many += "line " + QByteArray::number(i) + "\n";
        const QStringList last = DictationRuntimeGuard::tailLines(many);
        QCOMPARE(last.size(), 40);
        QCOMPARE(last.first(), QStringLiteral("line 11"));
    }

    // One notice for a failure in view, the next only after five minutes.
    void aPasteFailureIsToldOncePerFiveMinutes()
    {
        GuardRig rig;
        // Cyrillic text fills the log; short lines after the failure move the byte cut until it
        // falls inside a letter.
        for (int i = 0; i < 400; ++i)
            MurmelaLog::info(QStringLiteral("Вставка текста в приложение номер %1").arg(i));
        DictationDiagnostics::log(DictationDiagnosticEvent::pasteFailed, QStringLiteral("org.example.Editor"));
        QVERIFY(cutInsideACharacter());
        const QString title = AppLanguageStore::shared().t(u"notify.insertFailed.title");

        const qsizetype before = rig.logged(kGuardLine);
        rig.guard.check();
        QCOMPARE(rig.notifications->titles, QStringList {title});
        QCOMPARE(rig.logged(kGuardLine), before + 1);
        rig.advance(300);
        rig.guard.check();
        QCOMPARE(rig.notifications->titles.size(), 1);
        rig.advance(1);
        rig.guard.check();
        QCOMPARE(rig.notifications->titles.size(), 2);
    }

    // A failure already told is not told again: by the delivery that met it (which named the
    // keys of its target), or by the run that logged it before this one started. One nobody told
    // after those still is.
    void aToldFailureIsNotToldAgain_data()
    {
        QTest::addColumn<bool>("byAnEarlierRun");
        QTest::newRow("told by the delivery") << false;
        QTest::newRow("logged by an earlier run") << true;
    }
    void aToldFailureIsNotToldAgain()
    {
        QFETCH(bool, byAnEarlierRun);
        GuardRig rig;
        DictationDiagnostics::log(DictationDiagnosticEvent::pasteFailed, QStringLiteral("org.gnome.Terminal"));
        MurmelaLog::info(QStringLiteral("Insert failed — text on clipboard (11 chars), ax=true"));
        const qint64 logged = QDateTime::currentMSecsSinceEpoch();
        // The guard of the next run starts after the lines' millisecond.
        DictationRuntimeGuard nextRun;
        nextRun.now = rig.guard.now;
        if (byAnEarlierRun) {
            QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > logged);
            nextRun.start(rig.coordinator.get());
        } else {
            DictationRuntimeGuard::notePasteFailureTold();
        }
        DictationRuntimeGuard &guard = byAnEarlierRun ? nextRun : rig.guard;
        const qint64 told = QDateTime::currentMSecsSinceEpoch();
        MurmelaLog::flush();
        guard.check();
        QVERIFY(rig.notifications->titles.isEmpty());

        QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > told);
        DictationDiagnostics::log(DictationDiagnosticEvent::pasteFailed, QStringLiteral("org.example.Editor"));
        MurmelaLog::flush();
        guard.check();
        QCOMPARE(rig.notifications->titles, QStringList {AppLanguageStore::shared().t(u"notify.insertFailed.title")});
    }

    // The tap is restarted when gone, at most every 12 s, and never while the user dictates or
    // the coordinator processes.
    void aMissingTapIsRestartedWhenIdle()
    {
        GuardRig rig;
        const qsizetype before = rig.logged(kRestartLine);
        rig.coordinator->hotkeyWantsRecording = true;
        rig.guard.ensureEventTap();
        QCOMPARE(rig.logged(kRestartLine), before);
        rig.coordinator->hotkeyWantsRecording = false;
        rig.coordinator->isProcessing = true;
        rig.guard.check();
        QCOMPARE(rig.logged(kRestartLine), before);
        rig.coordinator->isProcessing = false;
        rig.guard.check();
        QCOMPARE(rig.logged(kRestartLine), before + 1);
        rig.advance(12);
        rig.guard.check();
        QCOMPARE(rig.logged(kRestartLine), before + 1);
        rig.advance(33);
        rig.guard.check();
        QCOMPARE(rig.logged(kRestartLine), before + 2);
    }

    // A desktop without global shortcuts starts dictation with its own shortcut: capture waits
    // for it, with no tap, and the guard leaves it alone check after check.
    void captureByTheDesktopsShortcutIsLeftAlone()
    {
        test::FakeKeyEventSource keyboard;
        keyboard.setCanOpen(false);
        keyboard.setOffersNoShortcuts(true);
        GuardRig rig(&keyboard);
        rig.coordinator->restartHotkey();
        QVERIFY(rig.coordinator->hotkey().isWaitingForDesktop());
        QVERIFY(!rig.coordinator->hotkey().hasEventTap());
        const qsizetype before = rig.logged(kRestartLine);
        for (int i = 0; i < 3; ++i) {
            rig.guard.check();
            rig.advance(45);
        }
        QCOMPARE(rig.logged(kRestartLine), before);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestDictationRuntimeGuard)
#include "tst_dictationruntimeguard.moc"
