/*
 * Drives a shortcut recorder widget with key events on an X display and checks what it records,
 * shows, refuses and lets go of. recording() builds a shown, active recorder and clicks its chip
 * to start it; play() then sends a list of steps, often built by tapKeys(), through the one
 * keyboard that initTestCase() creates for the whole run. Key events arrive asynchronously, so a
 * test waits for the outcome with the QTRY_ macros before it reads the recorder and the signal
 * spy. A test must release the keys it presses, since the display's key state carries over to the
 * next one.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QtTest>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/HotkeyBinding.h"
#include "foundation/ui/HotkeyRecorderView.h"
#include "platform/KeyEventSource.h"
#include "platform/linux/X11KeyEventSource.h"
#include "support/DesktopSession.h"
#include "support/TestMain.h"
#include "support/XTestKeyboard.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

using namespace murmela;

namespace {

constexpr quint64 kShift = HotkeyModifier::Shift;
constexpr quint64 kControl = HotkeyModifier::Control;
constexpr quint64 kFn = HotkeyModifier::Function;

// One key going down (+) or up (-), by keysym.
struct Step
{
    unsigned long keysym;
    bool down;
};
using Steps = QList<Step>;

// Presses the held keys in the order given, taps the key, then releases the held ones in reverse.
// With Control and Shift held and K tapped this gives six steps: Control down, Shift down, K down,
// K up, Shift up, Control up. An empty list gives a bare tap of two steps.
Steps tapKeys(std::initializer_list<unsigned long> held, unsigned long key)
{
    Steps steps;
    for (unsigned long modifier : held)
        steps.append({modifier, true});
    steps.append({key, true});
    steps.append({key, false});
    for (auto it = std::rbegin(held); it != std::rend(held); ++it)
        steps.append({*it, false});
    return steps;
}

} // namespace

// QFETCH and QTest::addColumn carry these types through QVariant, which needs them known as
// metatypes.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(murmela::KeyEvent)
Q_DECLARE_METATYPE(HotkeyBinding)
Q_DECLARE_METATYPE(std::optional<HotkeyBinding>)

class TestHotkeyRecorderView : public QObject
{
    Q_OBJECT

private:
    // Exists from initTestCase() to cleanupTestCase(); key() uses it without a null check.
    std::unique_ptr<test::XTestKeyboard> m_keyboard;

    // Each key waits until the server has it.
    void key(unsigned long keysym, bool down)
    {
        // A failure here returns from key() alone: the test is marked failed, but the caller
        // carries on with its next step.
        QVERIFY2(m_keyboard->key(keysym, down), "the test display's keyboard lacks a key");
    }

    void play(const Steps &steps)
    {
        for (const Step &step : steps) {
            key(step.keysym, step.down);
            // Each key reaches the application before the next, as a person's would.
            QTest::qWait(20);
        }
    }

    // A shown, active recorder that is recording.
    std::unique_ptr<HotkeyRecorderView> recording(HotkeyTrigger trigger, HotkeyRecorderView::Validator validate = {})
    {
        // The current binding and the default are the same one, so a test that records nothing can
        // compare with the Fn binding, and the reset button starts out hidden.
        auto recorder = std::make_unique<HotkeyRecorderView>(HotkeyBinding::fromLegacy(HotkeyMode::Fn), trigger,
            HotkeyBinding::fromLegacy(HotkeyMode::Fn), nullptr, std::move(validate));
        recorder->resize(320, 120);
        recorder->show();
        recorder->activateWindow();
        // Keys sent to a window that is not active would not reach the recorder. Null tells the
        // caller so, which is why the tests verify the pointer before using it.
        if (!QTest::qWaitForWindowActive(recorder.get()))
            return nullptr;
        recorder->chip()->click();
        return recorder;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // On an X display of its own: keys pressed there reach no other test, nor theirs this one.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_keyboard = std::make_unique<test::XTestKeyboard>();
        // Without a working keyboard no key would arrive, so the run stops here with the
        // keyboard's own reason instead of failing in each test.
        QVERIFY2(m_keyboard->error().isEmpty(), qPrintable(m_keyboard->error()));
    }
    void cleanupTestCase() { m_keyboard.reset(); }

    void recordsWhatIsPressed_data()
    {
        QTest::addColumn<int>("trigger");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<std::optional<HotkeyBinding>>("expected"); // none: nothing is recorded
        QTest::addColumn<QString>("label");
        // The trigger travels as an int, which needs no metatype, and is cast back when the
        // recorder is made.
        const int tap = int(HotkeyTrigger::Tap), hold = int(HotkeyTrigger::Hold);
        using K = HotkeyHoldKind;
        // Control is pressed first, yet the label puts Shift first: the modifiers are kept as a
        // bit mask, which holds no press order.
        QTest::newRow("chord") << tap << tapKeys({XK_Control_L, XK_Shift_L}, XK_k)
                               << std::optional(HotkeyBinding {K::Chord, 40, kControl | kShift, HotkeyTrigger::Tap})
                               << QStringLiteral("Shift+Ctrl+K");
        // Of several modifiers held together, the last one pressed becomes the key and the earlier
        // one goes into the mask: Right Alt is key 61 and Ctrl is the mask.
        QTest::newRow("modifier held with a right modifier")
            << hold << Steps {{XK_Control_L, true}, {XK_Alt_R, true}, {XK_Alt_R, false}, {XK_Control_L, false}}
            << std::optional(HotkeyBinding {K::ModifierOnly, 61, kControl, HotkeyTrigger::Hold})
            << QStringLiteral("Ctrl+Right Alt");
        // The two Shift keys are told apart by key code, 60 for the right one and 56 for the left,
        // and the mask stays 0: a modifier that is itself the key is not repeated there.
        QTest::newRow("right shift alone") << hold << Steps {{XK_Shift_R, true}, {XK_Shift_R, false}}
                                           << std::optional(HotkeyBinding {K::ModifierOnly, 60, 0, HotkeyTrigger::Hold})
                                           << QStringLiteral("Right Shift");
        QTest::newRow("left shift alone") << hold << Steps {{XK_Shift_L, true}, {XK_Shift_L, false}}
                                          << std::optional(HotkeyBinding {K::ModifierOnly, 56, 0, HotkeyTrigger::Hold})
                                          << QStringLiteral("Left Shift");
        QTest::newRow("a modifier alone is no tap shortcut")
            << tap << Steps {{XK_Alt_R, true}, {XK_Alt_R, false}} << std::optional<HotkeyBinding>() << QString();
        // The right Control key counts as the Fn modifier, so the mask is kFn without kControl,
        // though the label still says Right Ctrl.
        QTest::newRow("right ctrl is fn in a chord")
            << tap << tapKeys({XK_Control_R}, XK_space)
            << std::optional(HotkeyBinding {K::Chord, 49, kFn, HotkeyTrigger::Tap})
            << QStringLiteral("Right Ctrl+Space");
        // Esc cancels only when pressed bare; with Ctrl held it is a key like others and gets
        // recorded.
        QTest::newRow("ctrl esc is a chord")
            << tap << tapKeys({XK_Control_L}, XK_Escape)
            << std::optional(HotkeyBinding {K::Chord, 53, kControl, HotkeyTrigger::Tap}) << QStringLiteral("Ctrl+Esc");
        QTest::newRow("esc alone cancels")
            << hold << tapKeys({}, XK_Escape) << std::optional<HotkeyBinding>() << QString();
    }
    void recordsWhatIsPressed()
    {
        QFETCH(int, trigger);
        QFETCH(Steps, steps);
        QFETCH(std::optional<HotkeyBinding>, expected);
        QFETCH(QString, label);
        auto recorder = recording(HotkeyTrigger(trigger));
        QVERIFY(recorder);
        QVERIFY(recorder->isRecording());
        // Attached once the recording runs, so that nothing emitted while the recorder was set up
        // is counted.
        QSignalSpy changed(recorder.get(), &HotkeyRecorderView::bindingChanged);
        play(steps);
        // A recorded binding has to show in four places: one signal, the stored binding, its
        // display name and the chip's text, with the recording over.
        if (expected) {
            QTRY_COMPARE(changed.count(), 1);
            QCOMPARE(recorder->binding(), *expected);
            QCOMPARE(recorder->binding().displayName(), label);
            QVERIFY(!recorder->isRecording());
            QCOMPARE(recorder->chip()->text(), label);
            return;
        }
        // Esc ends a recording that nothing ended; a commit would have been handled before it.
        if (recorder->isRecording())
            play(tapKeys({}, XK_Escape));
        QTRY_VERIFY(!recorder->isRecording());
        QCOMPARE(changed.count(), 0);
        // Still the binding that recording() put in, so neither the refused modifier nor the
        // cancelling Esc replaced it.
        QCOMPARE(recorder->binding(), HotkeyBinding::fromLegacy(HotkeyMode::Fn));
    }

    void rightCtrlHeldAloneIsTheFnKey()
    {
        auto recorder = recording(HotkeyTrigger::Tap);
        QVERIFY(recorder);
        // Setting a binding does not end the recording, as the key pressed next is still recorded.
        // The spy comes after this call so that it counts the recording's change alone.
        recorder->setBinding({HotkeyHoldKind::Chord, 49, kControl, HotkeyTrigger::Tap});
        QSignalSpy changed(recorder.get(), &HotkeyRecorderView::bindingChanged);
        key(XK_Control_R, true);
        // The change must come while the key is still down, with no release needed. It must not
        // come at the press itself either: the row with Right Ctrl and Space presses Space 20 ms
        // later and expects a chord.
        QTRY_COMPARE(changed.count(), 1);
        key(XK_Control_R, false);
        QCOMPARE(recorder->binding(), (HotkeyBinding {HotkeyHoldKind::FunctionKey, 0, 0, HotkeyTrigger::Tap}));
        QCOMPARE(recorder->binding().displayName(), QStringLiteral("Right Ctrl"));
    }

    void heldModifiersAreNamedWhileRecording()
    {
        auto recorder = recording(HotkeyTrigger::Hold);
        QVERIFY(recorder);
        QCOMPARE(recorder->hint()->text(),
            AppLanguageStore::fillPlaceholders(
                AppLanguageStore::shared().t(u"settings.shortcuts.recordingHint"), {QStringLiteral("Esc")}));
        key(XK_Control_L, true);
        key(XK_Alt_L, true);
        // While keys are held the chip names the modifiers without their side and ends in an
        // ellipsis. The side appears once the recording is done: the same keys then read Ctrl+Left
        // Alt, the last one pressed being the key.
        QTRY_COMPARE(recorder->chip()->text(), QStringLiteral("Ctrl+Alt+…"));
        key(XK_Alt_L, false);
        key(XK_Control_L, false);
        // Nothing is recorded until the modifiers are let go, because another key could still turn
        // them into a chord.
        QTRY_VERIFY(!recorder->isRecording());
        QCOMPARE(recorder->binding().displayName(), QStringLiteral("Ctrl+Left Alt"));
    }

    void aRefusalReturnsToTheOldKeyAndTheNextIsCheckedAfresh()
    {
        int checks = 0;
        // Refuses K, key 40, and accepts other keys, counting how often it is asked. The count
        // shows whether a chord reached the recorder at all.
        auto recorder = recording(HotkeyTrigger::Tap, [&](const HotkeyBinding &candidate) -> std::optional<QString> {
            ++checks;
            if (candidate.keyCode == 40)
                return QStringLiteral("taken");
            return std::nullopt;
        });
        QVERIFY(recorder);
        const HotkeyBinding before = recorder->binding();
        QSignalSpy changed(recorder.get(), &HotkeyRecorderView::bindingChanged);
        play(tapKeys({XK_Control_L}, XK_k));
        QTRY_COMPARE(checks, 1);
        // A refusal ends the recording and leaves its reason to be read; the binding and the chip
        // go back to what they were, and no change is signalled.
        QCOMPARE(recorder->validationMessage(), std::optional<QString>(QStringLiteral("taken")));
        QVERIFY(!recorder->isRecording());
        QCOMPARE(recorder->binding(), before);
        QCOMPARE(recorder->chip()->text(), before.displayName());
        QCOMPARE(changed.count(), 0);
        // The keyboard is free again: a key pressed now is nobody's recording.
        play(tapKeys({XK_Control_L}, XK_j));
        // play() runs the event loop for 20 ms after each key, so a chord wrongly taken here would
        // already have raised the count to 2.
        QCOMPARE(checks, 1);
        recorder->chip()->click();
        QVERIFY(recorder->isRecording());
        // Starting again clears the old reason, so a message never outlives the attempt it belongs
        // to.
        QCOMPARE(recorder->validationMessage(), std::nullopt);
        play(tapKeys({XK_Control_L}, XK_j));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(checks, 2);
        QCOMPARE(recorder->binding().keyCode, quint16(38));
    }

    // The keyboard's listener hears nothing of a chord tried in the recorder, refused or taken,
    // not even its release after the recording ended: the first key it hears is the next one.
    void globalShortcutsHearNothingWhileRecording_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("refused") << true;
        QTest::newRow("taken") << false;
    }

    void globalShortcutsHearNothingWhileRecording()
    {
        QFETCH(bool, refused);
        // QSignalSpy stores the signal's arguments as QVariant, so the event type has to be
        // registered before the spy is made.
        qRegisterMetaType<KeyEvent>();
        X11KeyEventSource source;
        // Listening starts before the recorder does, so a key of the chord that leaked through
        // would be the first entry in the spy.
        QVERIFY(source.acquire());
        QSignalSpy heard(&source, &KeyEventSource::keyEvent);
        int checks = 0;
        auto recorder = recording(HotkeyTrigger::Tap, [&](const HotkeyBinding &) -> std::optional<QString> {
            ++checks;
            return refused ? std::optional<QString>(QStringLiteral("taken")) : std::nullopt;
        });
        QVERIFY(recorder);
        // Held down past the end of the recording, as a person lets go after the chip changed.
        key(XK_Control_L, true);
        key(XK_k, true);
        // The order matters: the recording has to be over before K and Control are released, or
        // the test would not cover releases that come after its end.
        QTRY_COMPARE(checks, 1);
        QTRY_VERIFY(!recorder->isRecording());
        key(XK_k, false);
        key(XK_Control_L, false);
        play(tapKeys({}, XK_j));
        QTRY_VERIFY(!heard.isEmpty());
        // The first event heard must be J going down, key 38. A leaked press of K would show key
        // 40 here, and a leaked release would fail on the type.
        const auto first = heard.first().first().value<KeyEvent>();
        QCOMPARE(first.type, KeyEvent::Type::KeyDown);
        QCOMPARE(first.keyCode, quint16(38));
        source.relinquish();
    }

    // Starting a second recorder ends the first: the next chord is the second one's only.
    void oneRecorderRecordsAtATime()
    {
        auto first = recording(HotkeyTrigger::Tap);
        QVERIFY(first);
        // A child of the first recorder, so both share one window and the switch cannot be put
        // down to a window losing focus. Declared after its parent, it is destroyed first and
        // leaves the parent's child list, so it is not deleted twice.
        HotkeyRecorderView second(HotkeyBinding::fromLegacy(HotkeyMode::Fn), HotkeyTrigger::Tap,
            HotkeyBinding::fromLegacy(HotkeyMode::Fn), first.get());
        second.move(0, 60);
        second.show();
        QVERIFY(first->isRecording());
        QSignalSpy firstChanged(first.get(), &HotkeyRecorderView::bindingChanged);
        QSignalSpy secondChanged(&second, &HotkeyRecorderView::bindingChanged);
        second.chip()->click();
        QVERIFY(second.isRecording());
        // Checked without waiting: the first recorder has to stop within the click that starts the
        // second. Both chips would otherwise claim the same keys.
        QVERIFY(!first->isRecording());
        QCOMPARE(first->chip()->text(), HotkeyBinding::fromLegacy(HotkeyMode::Fn).displayName());
        play(tapKeys({XK_Control_L}, XK_j));
        QTRY_COMPARE(secondChanged.count(), 1);
        QCOMPARE(firstChanged.count(), 0);
        QCOMPARE(second.binding().keyCode, quint16(38));
    }

    // A key that types a character would be taken from every application as a global shortcut:
    // refused with the reason, the validator not even asked; a key with a modifier, a function key
    // or a modifier held alone is taken.
    void keysThatTypeAreRefused_data()
    {
        QTest::addColumn<int>("trigger");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QString>("refusedKey"); // empty: taken
        const int tap = int(HotkeyTrigger::Tap), hold = int(HotkeyTrigger::Hold);
        QTest::newRow("a letter") << hold << tapKeys({}, XK_a) << QStringLiteral("A");
        QTest::newRow("a digit") << tap << tapKeys({}, XK_5) << QStringLiteral("5");
        QTest::newRow("space") << hold << tapKeys({}, XK_space) << QStringLiteral("Space");
        // The expected name comes from the binding itself, so this row and the next do not fix how
        // a sign or Return is written.
        QTest::newRow("a sign") << tap << tapKeys({}, XK_comma)
                                << HotkeyBinding {HotkeyHoldKind::Chord, 43, 0}.displayName();
        QTest::newRow("return") << tap << tapKeys({}, XK_Return)
                                << HotkeyBinding {HotkeyHoldKind::Chord, 36, 0}.displayName();
        // Shift does not make a letter safe to take, since Shift+A still types a character; Ctrl
        // or Alt does.
        QTest::newRow("shift and a letter") << tap << tapKeys({XK_Shift_L}, XK_a) << QStringLiteral("Shift+A");
        QTest::newRow("ctrl and a letter") << tap << tapKeys({XK_Control_L}, XK_a) << QString();
        QTest::newRow("alt and space") << hold << tapKeys({XK_Alt_L}, XK_space) << QString();
        QTest::newRow("a function key") << tap << tapKeys({}, XK_F5) << QString();
        QTest::newRow("a modifier alone") << hold << Steps {{XK_Alt_R, true}, {XK_Alt_R, false}} << QString();
    }
    void keysThatTypeAreRefused()
    {
        QFETCH(int, trigger);
        QFETCH(Steps, steps);
        QFETCH(QString, refusedKey);
        int checks = 0;
        auto recorder = recording(HotkeyTrigger(trigger), [&](const HotkeyBinding &) -> std::optional<QString> {
            ++checks;
            return std::nullopt;
        });
        QVERIFY(recorder);
        const HotkeyBinding before = recorder->binding();
        QSignalSpy changed(recorder.get(), &HotkeyRecorderView::bindingChanged);
        play(steps);
        // Refused or taken, the recording ends, so one wait serves both cases. The counts after it
        // are read at once, as the signal and the validator call belong to that ending.
        QTRY_VERIFY(!recorder->isRecording());
        if (refusedKey.isEmpty()) {
            QCOMPARE(changed.count(), 1);
            QCOMPARE(checks, 1);
            QVERIFY(!recorder->binding().typesCharacter());
            return;
        }
        QCOMPARE(recorder->validationMessage(),
            std::optional(AppLanguageStore::fillPlaceholders(
                AppLanguageStore::shared().t(u"settings.shortcuts.typesCharacter"), {refusedKey})));
        // The check for typed characters comes before the validator, which therefore is never
        // asked about such a key.
        QCOMPARE(checks, 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(recorder->binding(), before);
    }

    // A recorder whose window loses the keyboard, or that the user leaves for another field or a
    // click elsewhere, records nothing more and lets go of the keyboard: what is typed next goes
    // where the user typed it, and the old binding stays.
    void aRecorderLeftRecordsNothingAndLetsTheKeyboardGo_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("another window takes the focus") << QStringLiteral("window");
        QTest::newRow("another field of its window") << QStringLiteral("field");
        QTest::newRow("a click elsewhere in its window") << QStringLiteral("click");
    }
    void aRecorderLeftRecordsNothingAndLetsTheKeyboardGo()
    {
        QFETCH(QString, leave);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // Owned by the window through its parent, as are the caption and the field; the plain
        // pointers hold until the window goes out of scope at the end of the test.
        auto *recorder = new HotkeyRecorderView(HotkeyBinding::fromLegacy(HotkeyMode::Fn), HotkeyTrigger::Hold,
            HotkeyBinding::fromLegacy(HotkeyMode::Fn), &window);
        auto *caption = new QLabel(QStringLiteral("Dictation hotkey"), &window);
        auto *field = new QLineEdit(&window);
        layout->addWidget(recorder);
        layout->addWidget(caption);
        layout->addWidget(field);
        window.resize(360, 240);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy changed(recorder, &HotkeyRecorderView::bindingChanged);
        recorder->chip()->click();
        QVERIFY(recorder->isRecording());
        // Makes sure the keyboard really is grabbed first; otherwise the check below that the grab
        // is gone would prove nothing.
        QCOMPARE(QWidget::keyboardGrabber(), recorder);

        // Declared outside the branch because typedInto may point to it until the last checks.
        QLineEdit other;
        QLineEdit *typedInto = field;
        if (leave == u"window") {
            // Placed 20 pixels to the right of the first window so that the two do not overlap.
            other.move(window.geometry().right() + 20, window.y());
            other.show();
            other.setFocus();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            typedInto = &other;
        } else if (leave == u"field") {
            QTest::mouseClick(field, Qt::LeftButton);
        } else {
            // A label takes no focus on a click, so the recorder has to notice the click itself
            // and stop at once. The field is then given the focus by hand, so that the key typed
            // below has somewhere to land.
            QTest::mouseClick(caption, Qt::LeftButton);
            QVERIFY(!recorder->isRecording());
            field->setFocus();
        }
        QTRY_VERIFY(!recorder->isRecording());
        // Both holds must be gone: Qt's keyboard grab, which would keep keys from the field, and
        // the pause on global shortcut delivery, which would leave shortcuts dead.
        QCOMPARE(QWidget::keyboardGrabber(), nullptr);
        QVERIFY(!KeyEventSource::deliveryPaused());
        // Focus can arrive later than the end of the recording, and a key sent before it would
        // miss the field.
        QTRY_VERIFY(typedInto->hasFocus());
        play(tapKeys({}, XK_b));
        QTRY_COMPARE(typedInto->text(), QStringLiteral("b"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(recorder->binding(), HotkeyBinding::fromLegacy(HotkeyMode::Fn));
        QCOMPARE(recorder->chip()->text(), HotkeyBinding::fromLegacy(HotkeyMode::Fn).displayName());
    }

    void theResetButtonAndASecondClick()
    {
        auto recorder = recording(HotkeyTrigger::Hold);
        QVERIFY(recorder);
        // isHidden() tells whether the button itself was hidden, whatever the state of its window.
        // It is hidden while the binding equals the default, and shown once the two differ.
        QVERIFY(recorder->resetButton()->isHidden());
        // A second click on the chip stops the recording and keeps the old binding.
        recorder->chip()->click();
        QVERIFY(!recorder->isRecording());
        recorder->setBinding({HotkeyHoldKind::ModifierOnly, 61, 0, HotkeyTrigger::Hold});
        QVERIFY(!recorder->resetButton()->isHidden());
        QSignalSpy changed(recorder.get(), &HotkeyRecorderView::bindingChanged);
        recorder->resetButton()->click();
        // Resetting signals the change like a recording does, and does so within the click, so no
        // wait is needed.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(recorder->binding(), HotkeyBinding::fromLegacy(HotkeyMode::Fn));
        QVERIFY(recorder->resetButton()->isHidden());
    }
};

MURMELA_TEST_OWN_DISPLAY_MAIN(TestHotkeyRecorderView)
#include "tst_hotkeyrecorderview.moc"
