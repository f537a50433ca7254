/*
 * Runs three table-driven checks on HotkeyBinding: whether a key event triggers a tap binding,
 * whether an event ends a hold, and which binding an event would record. Each _data() function
 * fills rows that Qt Test feeds one at a time to the function of the same name, where QFETCH reads
 * the columns back by name and type. The rows are plain values with no shared state, so their
 * order does not matter. A new row must stream its values in the order of the addColumn calls.
 */
#include <QTest>

#include "foundation/config/HotkeyBinding.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

using K = HotkeyHoldKind;
using T = HotkeyTrigger;
using E = KeyEvent::Type;

// Short names for the modifier masks, held as quint64 so that they can be or-ed with raw bits such
// as 0x8 in the rows below.
constexpr quint64 kShift = HotkeyModifier::Shift;
constexpr quint64 kControl = HotkeyModifier::Control;
constexpr quint64 kOption = HotkeyModifier::Option;
constexpr quint64 kCommand = HotkeyModifier::Command;
constexpr quint64 kFn = HotkeyModifier::Function;

} // namespace

class TestHotkeyMatching : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows pair a binding with one event and the expected verdict. Chord rows need a first
    // key-down, the same key code and at least the required modifiers; the modifier-only and
    // function-key rows look at the flags held during the key-down instead.
    void matchesTap_data()
    {
        QTest::addColumn<HotkeyBinding>("binding");
        QTest::addColumn<KeyEvent>("event");
        QTest::addColumn<bool>("matches");
        const HotkeyBinding cmdK {K::Chord, 40, kCommand, T::Tap};
        // Required modifiers are a subset test, not equality: Command is asked for, Command plus
        // Shift is held, and the chord still matches.
        QTest::newRow("chord, extra shift held") << cmdK << KeyEvent {E::KeyDown, 40, kCommand | kShift} << true;
        QTest::newRow("chord, modifier missing") << cmdK << KeyEvent {E::KeyDown, 40, kShift} << false;
        QTest::newRow("chord, other key") << cmdK << KeyEvent {E::KeyDown, 41, kCommand} << false;
        QTest::newRow("chord, key-up") << cmdK << KeyEvent {E::KeyUp, 40, kCommand} << false;
        // The fourth KeyEvent field marks an auto-repeat. Holding the key down must not fire the
        // tap again and again.
        QTest::newRow("chord, auto-repeat") << cmdK << KeyEvent {E::KeyDown, 40, kCommand, true} << false;
        // Key and modifiers agree here, so the Hold trigger alone makes matchesTap answer false.
        QTest::newRow("chord, hold trigger")
            << HotkeyBinding {K::Chord, 40, kCommand, T::Hold} << KeyEvent {E::KeyDown, 40, kCommand} << false;
        // The binding carries an extra 0x8 that the event lacks. A plain subset test would fail on
        // that bit, so it has to be masked out of the binding before the comparison.
        QTest::newRow("chord, low bits ignored")
            << HotkeyBinding {K::Chord, 40, kCommand | 0x8, T::Tap} << KeyEvent {E::KeyDown, 40, kCommand} << true;
        QTest::newRow("fnSpace from Right Ctrl")
            << HotkeyBinding {K::Chord, 49, kFn, T::Tap} << KeyEvent {E::KeyDown, 49, kFn | kControl} << true;
        QTest::newRow("fnSpace without fn")
            << HotkeyBinding {K::Chord, 49, kFn, T::Tap} << KeyEvent {E::KeyDown, 49, kControl} << false;
        // The event has key code 0 and only the Option flag, so the binding's code 61 is compared
        // by its modifier group. The flag does not tell left from right, hence either side
        // satisfies it.
        QTest::newRow("modifier-only right option, left held")
            << HotkeyBinding {K::ModifierOnly, 61, 0, T::Tap} << KeyEvent {E::KeyDown, 0, kOption} << true;
        QTest::newRow("modifier-only, required shift missing")
            << HotkeyBinding {K::ModifierOnly, 61, kShift, T::Tap} << KeyEvent {E::KeyDown, 0, kOption} << false;
        // Every flag bit is set, yet there is no match: code 57 belongs to no modifier group that
        // could be looked up in the flags.
        QTest::newRow("modifier-only caps lock never")
            << HotkeyBinding {K::ModifierOnly, 57, 0, T::Tap} << KeyEvent {E::KeyDown, 0, ~quint64(0)} << false;
        // Key code 3 differs from the binding's 0 and still matches, since a function-key binding
        // depends on the fn flag alone.
        QTest::newRow("function key held")
            << HotkeyBinding {K::FunctionKey, 0, 0, T::Tap} << KeyEvent {E::KeyDown, 3, kFn} << true;
        QTest::newRow("function key not held")
            << HotkeyBinding {K::FunctionKey, 0, 0, T::Tap} << KeyEvent {E::KeyDown, 3, kControl} << false;
    }
    void matchesTap()
    {
        QFETCH(HotkeyBinding, binding);
        QFETCH(KeyEvent, event);
        QFETCH(bool, matches);
        QCOMPARE(binding.matchesTap(event), matches);
    }

    // The column chordModifiersHeld is what the caller passes in about a chord's modifiers. It is
    // false in all fn and modifier-only rows, whose outcomes still differ, so those kinds are
    // judged from the event's flags.
    void matchesRelease_data()
    {
        QTest::addColumn<HotkeyBinding>("binding");
        QTest::addColumn<KeyEvent>("event");
        QTest::addColumn<bool>("chordModifiersHeld");
        QTest::addColumn<bool>("releases");
        // Built through fromLegacy, so these rows also depend on how the old modes map to
        // bindings.
        const HotkeyBinding fn = HotkeyBinding::fromLegacy(HotkeyMode::Fn);
        QTest::newRow("fn let go") << fn << KeyEvent {E::FlagsChanged, 63, 0} << false << true;
        QTest::newRow("fn still held") << fn << KeyEvent {E::FlagsChanged, 56, kFn | kShift} << false << false;
        const HotkeyBinding rightOption = HotkeyBinding::fromLegacy(HotkeyMode::RightOption);
        QTest::newRow("option group gone") << rightOption << KeyEvent {E::FlagsChanged, 61, kShift} << false << true;
        QTest::newRow("left option keeps it")
            << rightOption << KeyEvent {E::FlagsChanged, 58, kOption} << false << false;
        QTest::newRow("extra shift keeps it")
            << rightOption << KeyEvent {E::FlagsChanged, 56, kOption | kShift} << false << false;
        // Option is still down, but the binding also requires Shift. Losing either part ends the
        // hold.
        QTest::newRow("required shift let go") << HotkeyBinding {K::ModifierOnly, 61, kShift, T::Hold}
                                               << KeyEvent {E::FlagsChanged, 56, kOption} << false << true;
        // With no modifier group to watch, the hold counts as released at once, so it cannot get
        // stuck.
        QTest::newRow("no group always") << HotkeyBinding {K::ModifierOnly, 57, 0, T::Hold}
                                         << KeyEvent {E::FlagsChanged, 57, kOption} << false << true;
        const HotkeyBinding ctrlOptN {K::Chord, 45, kControl | kOption, T::Hold};
        // Letting go of the chord's own key releases it even though both modifiers are still
        // reported as held.
        QTest::newRow("chord key up") << ctrlOptN << KeyEvent {E::KeyUp, 45, kControl | kOption} << true << true;
        QTest::newRow("chord modifiers let go") << ctrlOptN << KeyEvent {E::FlagsChanged, 59, kOption} << false << true;
        QTest::newRow("chord modifiers held")
            << ctrlOptN << KeyEvent {E::FlagsChanged, 56, kControl | kOption} << true << false;
        // The flag is false here, yet nothing is released: it counts when modifiers change, not
        // when some unrelated key, code 3 instead of 45, goes up.
        QTest::newRow("chord other key up") << ctrlOptN << KeyEvent {E::KeyUp, 3, kControl | kOption} << false << false;
    }
    void matchesRelease()
    {
        QFETCH(HotkeyBinding, binding);
        QFETCH(KeyEvent, event);
        QFETCH(bool, chordModifiersHeld);
        QFETCH(bool, releases);
        QCOMPARE(binding.matchesRelease(event, chordModifiersHeld), releases);
    }

    // Rows give an event and the wanted trigger, and the binding that recording them should yield.
    // An empty optional means that the event records nothing, so the recorder has to wait for
    // another one.
    void fromEvent_data()
    {
        QTest::addColumn<KeyEvent>("event");
        QTest::addColumn<HotkeyTrigger>("trigger");
        QTest::addColumn<std::optional<HotkeyBinding>>("binding");
        QTest::newRow("fn (Right Ctrl) alone") << KeyEvent {E::FlagsChanged, 63, kFn | kControl} << T::Hold
                                               << std::optional(HotkeyBinding {K::FunctionKey, 0, 0, T::Hold});
        // The same event gives two bindings. For a hold, fn itself is the key and the A is
        // dropped; for a tap, the next row keeps it as the chord fn plus key code 0.
        QTest::newRow("A while fn held, hold")
            << KeyEvent {E::KeyDown, 0, kFn} << T::Hold << std::optional(HotkeyBinding {K::FunctionKey, 0, 0, T::Hold});
        QTest::newRow("A while fn held, tap")
            << KeyEvent {E::KeyDown, 0, kFn} << T::Tap << std::optional(HotkeyBinding {K::Chord, 0, kFn, T::Tap});
        // The modifiers field stays 0 although the event carries Option: the key's own group is
        // implied by code 61 and is not stored as an extra requirement.
        QTest::newRow("right option alone") << KeyEvent {E::FlagsChanged, 61, kOption} << T::Hold
                                            << std::optional(HotkeyBinding {K::ModifierOnly, 61, 0, T::Hold});
        QTest::newRow("left control alone") << KeyEvent {E::FlagsChanged, 59, kControl} << T::Hold
                                            << std::optional(HotkeyBinding {K::ModifierOnly, 59, 0, T::Hold});
        QTest::newRow("modifier as tap is nothing")
            << KeyEvent {E::FlagsChanged, 61, kOption} << T::Tap << std::optional<HotkeyBinding>();
        // The bits 0x10000 and 0x1 must not reach the stored binding; Control and Command remain.
        QTest::newRow("chord keeps the four and fn, drops the rest")
            << KeyEvent {E::KeyDown, 9, kControl | kCommand | 0x10000 | 0x1} << T::Tap
            << std::optional(HotkeyBinding {K::Chord, 9, kControl | kCommand, T::Tap});
        // The event type decides here: code 57 arriving as a key-down becomes a chord without
        // modifiers, not a modifier-only binding.
        QTest::newRow("caps lock key-down is a chord")
            << KeyEvent {E::KeyDown, 57, 0} << T::Hold << std::optional(HotkeyBinding {K::Chord, 57, 0, T::Hold});
        QTest::newRow("key-up is nothing")
            << KeyEvent {E::KeyUp, 9, kControl} << T::Hold << std::optional<HotkeyBinding>();
    }
    void fromEvent()
    {
        QFETCH(KeyEvent, event);
        QFETCH(HotkeyTrigger, trigger);
        QFETCH(std::optional<HotkeyBinding>, binding);
        QCOMPARE(HotkeyBinding::from(event, trigger), binding);
    }
};

// The test class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included
// after the class, as the next line does.
MURMELA_TEST_GUILESS_MAIN(TestHotkeyMatching)
#include "tst_hotkeymatching.moc"
