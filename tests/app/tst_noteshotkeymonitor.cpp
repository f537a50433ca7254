#include <QtTest>

#include "app/capture/NotesHotkeyMonitor.h"
#include "foundation/config/AppConfig.h"
#include "support/FakeKeyEventSource.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using E = KeyEvent::Type;

namespace {

constexpr quint64 kCtrlOpt = HotkeyModifier::Control | HotkeyModifier::Option;

} // namespace

class TestNotesHotkeyMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A script of key events and the callbacks it must give, in order.
    void keys_data()
    {
        QTest::addColumn<QList<KeyEvent>>("script");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("O opens notes") << QList<KeyEvent> {{E::KeyDown, 31, kCtrlOpt}, {E::KeyUp, 31, kCtrlOpt}}
                                       << QStringList {QStringLiteral("open")};
        QTest::newRow("S toggles the scratchpad") << QList<KeyEvent> {{E::KeyDown, 1, kCtrlOpt},
            {E::KeyUp, 1, kCtrlOpt}} << QStringList {QStringLiteral("scratchpad")};
        QTest::newRow("digit 3 held records into slot 3") << QList<KeyEvent> {{E::KeyDown, 20, kCtrlOpt},
            {E::KeyUp, 20, kCtrlOpt}} << QStringList {QStringLiteral("press 3"), QStringLiteral("release 3")};
        QTest::newRow("S and a second digit while a digit is held do nothing") << QList<KeyEvent> {
            {E::KeyDown, 20, kCtrlOpt}, {E::KeyDown, 1, kCtrlOpt}, {E::KeyDown, 19, kCtrlOpt},
            {E::KeyUp, 20, kCtrlOpt}} << QStringList {QStringLiteral("press 3"), QStringLiteral("release 3")};
        QTest::newRow("the default voice-note binding") << QList<KeyEvent> {{E::KeyDown, 45, kCtrlOpt},
            {E::KeyUp, 45, kCtrlOpt}} << QStringList {QStringLiteral("capture"), QStringLiteral("capture released")};
        QTest::newRow("without Option nothing")
            << QList<KeyEvent> {{E::KeyDown, 31, HotkeyModifier::Control}} << QStringList {};
    }

    void keys()
    {
        QFETCH(QList<KeyEvent>, script);
        test::TempHome home;
        test::FakeKeyEventSource source;
        NotesHotkeyMonitor monitor(&source);
        QStringList seen;
        monitor.onOpenNotes = [&seen] { seen.append(QStringLiteral("open")); };
        monitor.onToggleScratchpad = [&seen] { seen.append(QStringLiteral("scratchpad")); };
        monitor.onCapturePress = [&seen] { seen.append(QStringLiteral("capture")); };
        monitor.onCaptureRelease = [&seen] { seen.append(QStringLiteral("capture released")); };
        monitor.onDestinationCapturePress = [&seen](int slot) { seen.append(QStringLiteral("press %1").arg(slot)); };
        monitor.onDestinationCaptureRelease
            = [&seen](int slot) { seen.append(QStringLiteral("release %1").arg(slot)); };
        monitor.start(AppConfig::defaultVoiceNoteHotkey());
        for (const KeyEvent &event : std::as_const(script)) {
            source.send(event.type, event.keyCode, event.flags, event.isRepeat);
            // Past the monitors' debounces.
            QTest::qWait(80);
        }
        QFETCH(QStringList, calls);
        QTRY_COMPARE(seen, calls);
    }

    void withoutANotesStoreOnlyOpenAndScratchpadAreTaken()
    {
        test::TempHome home;
        test::FakeKeyEventSource source;
        NotesHotkeyMonitor monitor(&source);
        monitor.start(AppConfig::defaultVoiceNoteHotkey(), false);
        QList<quint16> keys;
        for (const ConsumedChord &chord : source.consumed())
            keys.append(chord.keyCode);
        std::sort(keys.begin(), keys.end());
        QCOMPARE(
            keys, (QList<quint16> {NotesHotkeyMonitor::kScratchpadKeyCode, NotesHotkeyMonitor::kOpenNotesKeyCode}));
        monitor.stop();
        QVERIFY(source.consumed().isEmpty());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesHotkeyMonitor)
#include "tst_noteshotkeymonitor.moc"
