#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/hotkeys/ui/HotkeyHealthSection.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/TestMain.h"

using namespace murmela;

class TestHotkeyHealthSection : public QObject
{
    Q_OBJECT

private:
    static QString t(QStringView key) { return AppLanguageStore::shared().t(key); }

    // The value shown in the row titled by `key`, or none when the row is absent.
    static std::optional<QString> rowValue(const HotkeyHealthSection &section, QStringView key)
    {
        for (QWidget *row : section.findChildren<QWidget *>(t(key))) {
            if (auto *value = row->findChild<QLabel *>(QStringLiteral("value")))
                return value->text();
        }
        return std::nullopt;
    }

private Q_SLOTS:
    void lastEventReadsRelativeToNow_data()
    {
        QTest::addColumn<qint64>("msBefore"); // -1: no event yet
        QTest::addColumn<QString>("expected");
        const auto seconds = [](int n) {
            return t(u"settings.shortcuts.health.secondsAgo").replace(QStringLiteral("%d"), QString::number(n));
        };
        const auto minutes = [](int n) {
            return t(u"settings.shortcuts.health.minutesAgo").replace(QStringLiteral("%d"), QString::number(n));
        };
        QTest::newRow("never") << qint64(-1) << t(u"settings.shortcuts.health.never");
        QTest::newRow("0.9 s") << qint64(900) << t(u"settings.shortcuts.health.justNow");
        QTest::newRow("1.5 s") << qint64(1500) << t(u"settings.shortcuts.health.justNow");
        QTest::newRow("in the future") << qint64(-5000) << t(u"settings.shortcuts.health.justNow");
        QTest::newRow("2 s") << qint64(2000) << seconds(2);
        QTest::newRow("59.9 s") << qint64(59900) << seconds(59);
        QTest::newRow("60 s") << qint64(60000) << minutes(1);
        QTest::newRow("125 s") << qint64(125000) << minutes(2);
    }
    void lastEventReadsRelativeToNow()
    {
        QFETCH(qint64, msBefore);
        QFETCH(QString, expected);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);
        const std::optional<QDateTime> last
            = msBefore == -1 ? std::nullopt : std::optional<QDateTime>(now.addMSecs(-msBefore));
        QCOMPARE(HotkeyHealthSection::lastEventLabel(last, now), expected);
    }

    void rowsFollowTheStore()
    {
        HotkeyHealthStore store;
        bool trusted = false;
        int probes = 0;
        store.setPermissionProbes(
            [&] {
                ++probes;
                return trusted;
            },
            [] { return true; });
        store.setEventTapActive(false);
        store.setGlobalCaptureActive(true);
        store.setBindingDisplayName(QStringLiteral("Right Alt"));
        int repairs = 0;
        HotkeyHealthSection section([&] { ++repairs; }, &store);
        section.show();
        // Shown: the permissions are read at once and then every second.
        QVERIFY(probes >= 1);
        QVERIFY(section.isTicking());

        // Accessibility not trusted: the tap row is optional whatever the tap does.
        QCOMPARE(rowValue(section, u"settings.shortcuts.health.ax"),
            QStringLiteral("✕ ") + t(u"settings.shortcuts.health.missing"));
        QCOMPARE(rowValue(section, u"settings.shortcuts.health.eventTap"),
            QStringLiteral("⊖ ") + t(u"settings.shortcuts.health.optional"));
        QCOMPARE(rowValue(section, u"settings.shortcuts.health.mic"),
            QStringLiteral("✓ ") + t(u"settings.shortcuts.health.ok"));
        // Trusted: an inactive tap is missing.
        trusted = true;
        store.refreshPermissions();
        QCOMPARE(rowValue(section, u"settings.shortcuts.health.eventTap"),
            QStringLiteral("✕ ") + t(u"settings.shortcuts.health.missing"));
        store.setEventTapActive(true);
        QCOMPARE(rowValue(section, u"settings.shortcuts.health.eventTap"),
            QStringLiteral("✓ ") + t(u"settings.shortcuts.health.ok"));

        QCOMPARE(rowValue(section, u"settings.shortcuts.health.unbound"), std::nullopt);
        store.setUnapprovedShortcuts({QStringLiteral("Right Ctrl"), QStringLiteral("Esc")});
        QCOMPARE(rowValue(section, u"settings.shortcuts.health.unbound"), QStringLiteral("Right Ctrl, Esc"));

        QCOMPARE(rowValue(section, u"settings.shortcuts.health.desktopTrigger"), std::nullopt);
        store.setDesktopTrigger(QStringLiteral("Ctrl"));
        QCOMPARE(rowValue(section, u"settings.shortcuts.health.desktopTrigger"), QStringLiteral("Ctrl"));

        // A desktop that binds no shortcuts: the way that works there is offered.
        QVERIFY(!section.findChild<QLabel *>(QStringLiteral("shortcutsUnavailable")));
        store.setShortcutsUnavailable(true);
        auto *unavailable = section.findChild<QLabel *>(QStringLiteral("shortcutsUnavailable"));
        QVERIFY(unavailable);
        QVERIFY(unavailable->text().contains(QStringLiteral("murmela --toggle-dictation")));
        // No key to hold there: the test prompt naming one goes.
        const auto prompts = section.findChildren<QLabel *>();
        QVERIFY(std::none_of(prompts.begin(), prompts.end(),
            [](QLabel *label) { return label->isVisible() && label->text().contains(QStringLiteral("Right Alt")); }));
        store.setShortcutsUnavailable(false);

        // A cancel key the desktop leaves to the other applications: said, with what cancels.
        QVERIFY(!section.findChild<QLabel *>(QStringLiteral("cancelKeyUnbound")));
        store.setCancelKeyUnbound(true);
        auto *cancelKey = section.findChild<QLabel *>(QStringLiteral("cancelKeyUnbound"));
        QVERIFY(cancelKey);
        QCOMPARE(cancelKey->text(),
            AppLanguageStore::fillPlaceholders(
                t(u"settings.shortcuts.health.cancelKeyAlone"), {QStringLiteral("Esc")}));
        store.setCancelKeyUnbound(false);
        QVERIFY(!section.findChild<QLabel *>(QStringLiteral("cancelKeyUnbound")));

        // A desktop that ends a hold at any other key: no cancel key is offered for a hold, the
        // HUD's Cancel is; the unbound key's note says the same and suggests no key for a hold.
        store.setHoldEndsAtOtherKeys(true);
        auto *duringHold = section.findChild<QLabel *>(QStringLiteral("cancelDuringHold"));
        QVERIFY(duringHold);
        QCOMPARE(duringHold->text(), t(u"settings.shortcuts.health.cancelDuringHold"));
        store.setCancelKeyUnbound(true);
        QVERIFY(!section.findChild<QLabel *>(QStringLiteral("cancelDuringHold")));
        QVERIFY(section.findChild<QLabel *>(QStringLiteral("cancelKeyUnbound")));
        store.setCancelKeyUnbound(false);
        store.setHoldEndsAtOtherKeys(false);
        QVERIFY(!section.findChild<QLabel *>(QStringLiteral("cancelDuringHold")));

        QCOMPARE(rowValue(section, u"settings.shortcuts.health.recoveries"), std::nullopt);
        store.incrementTapRecoveryCount();
        QCOMPARE(rowValue(section, u"settings.shortcuts.health.recoveries"), QStringLiteral("1"));

        store.setDictationPhase(DictationPhase::Recording);
        QCOMPARE(
            rowValue(section, u"settings.shortcuts.health.phase"), t(u"settings.shortcuts.health.phase.recording"));
        QCOMPARE(rowValue(section, u"settings.shortcuts.health.lastEvent"), t(u"settings.shortcuts.health.never"));
        store.setLastHotkeyEventAt(QDateTime::currentDateTime().addSecs(-30));
        // The next tick measures against its own time.
        const int before = probes;
        QTRY_VERIFY(probes > before);
        QVERIFY(rowValue(section, u"settings.shortcuts.health.lastEvent") != t(u"settings.shortcuts.health.never"));

        // The key to try is the one the desktop bound ("Ctrl" above), not the one asked for.
        const auto labels = section.findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *label) {
            return label->text()
                == AppLanguageStore::fillPlaceholders(
                    t(u"settings.shortcuts.health.testPrompt"), {QStringLiteral("Ctrl")});
        }));
        // One button shows; the desktop shortcut's offer stays hidden where the desktop binds keys.
        auto buttons = section.findChildren<QPushButton *>();
        buttons.removeIf([](QPushButton *button) { return !button->isVisible(); });
        QCOMPARE(buttons.size(), 1);
        buttons.first()->click();
        QCOMPARE(repairs, 1);

        section.hide();
        QVERIFY(!section.isTicking());
    }

    // The key the prompt asks to hold is the one that works: the desktop's after a change in its
    // settings, and none where the desktop did not bind it or its shortcut service is gone.
    void thePromptNamesTheKeyThatWorks_data()
    {
        QTest::addColumn<QString>("desktopTrigger");
        QTest::addColumn<bool>("unbound");
        QTest::addColumn<bool>("interrupted");
        QTest::addColumn<QString>("named"); // empty: no prompt
        QTest::newRow("as configured") << QString() << false << false << QStringLiteral("Ctrl+Alt+Space");
        QTest::newRow("changed in the desktop")
            << QStringLiteral("Ctrl+Alt+D") << false << false << QStringLiteral("Ctrl+Alt+D");
        QTest::newRow("held by another client") << QString() << true << false << QString();
        QTest::newRow("its service gone") << QStringLiteral("Ctrl+Alt+D") << false << true << QString();
    }
    void thePromptNamesTheKeyThatWorks()
    {
        QFETCH(QString, desktopTrigger);
        QFETCH(bool, unbound);
        QFETCH(bool, interrupted);
        QFETCH(QString, named);
        HotkeyHealthStore store;
        store.setBindingDisplayName(QStringLiteral("Ctrl+Alt+Space"));
        store.setCaptureAnswered(true);
        HotkeyHealthSection section({}, &store);
        section.show();
        store.setDesktopTrigger(desktopTrigger);
        store.setDictationKey(true, unbound, interrupted);
        auto *prompt = section.findChild<QLabel *>(QStringLiteral("testPrompt"));
        QVERIFY(prompt);
        QCOMPARE(prompt->isVisible(), !named.isEmpty());
        if (!named.isEmpty())
            QCOMPARE(prompt->text(),
                AppLanguageStore::fillPlaceholders(t(u"settings.shortcuts.health.testPrompt"), {named}));
    }
};

MURMELA_TEST_MAIN(TestHotkeyHealthSection)
#include "tst_hotkeyhealthsection.moc"
