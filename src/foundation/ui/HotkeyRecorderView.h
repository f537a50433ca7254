#pragma once

#include <functional>
#include <optional>
#include <set>

#include <QWidget>

#include "foundation/config/HotkeyBinding.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class QTimer;

namespace murmela {

// The control that sets a shortcut: a chip with the binding's label; clicked, it takes the
// keyboard and records the next combination: a chord (any key with modifiers, fn included), fn
// held alone, or, for hold bindings, a modifier key alone with others (right Option, Control plus
// right Option). Left and right modifiers are told apart by their keysyms; Right Ctrl is the fn
// key. Esc without modifiers cancels; the reset button offers the default while the binding
// differs from it. A candidate that types a character (a letter, a digit, Space, alone or with
// Shift), or that the validator refuses, ends the recording at the binding held before, with the
// refusal shown. One recorder records at a time: starting one stops any other. While it records,
// no global shortcut of the application acts (KeyEventSource::pauseDelivery); it stops recording
// when its window is left, its focus goes or the user presses elsewhere, keeping the old binding.
class HotkeyRecorderView final : public QWidget
{
    Q_OBJECT

public:
    // An error text refuses a candidate; none accepts it.
    using Validator = std::function<std::optional<QString>(const HotkeyBinding &)>;

    HotkeyRecorderView(HotkeyBinding binding, HotkeyTrigger trigger, HotkeyBinding defaultBinding,
        QWidget *parent = nullptr, Validator validate = {});
    ~HotkeyRecorderView() override;

    const HotkeyBinding &binding() const { return m_binding; }
    void setBinding(const HotkeyBinding &binding);
    void setValidator(Validator validate) { m_validate = std::move(validate); }
    const Validator &validator() const { return m_validate; }
    bool isRecording() const { return m_recording; }
    const std::optional<QString> &validationMessage() const { return m_validationMessage; }
    QString chipLabel() const;
    QPushButton *chip() const { return m_chip; }
    QPushButton *resetButton() const { return m_reset; }
    QLabel *hint() const { return m_hint; }

    // The stored form of a key press (macOS key code and modifier bits), or none for keys that
    // have no stored form.
    static std::optional<HotkeyBinding> bindingForKey(
        int qtKey, Qt::KeyboardModifiers modifiers, HotkeyTrigger trigger);
    // The stored key code of a Qt key event: the keysym tells left from right, and Right Ctrl
    // stands for fn (63); none for keys without a stored form.
    static std::optional<quint16> storedKeyCode(int qtKey, quint32 keysym);

Q_SIGNALS:
    // Once per accepted binding.
    void bindingChanged(const murmela::HotkeyBinding &binding);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startRecording();
    void stopRecording();
    void handleKeyDown(quint16 code, quint64 flags, bool isRepeat);
    void handleFlagsChanged(quint16 code, quint64 flags);
    void commitModifierOnlyHold();
    void commit(const HotkeyBinding &candidate);
    // Why `candidate` is not taken: a key that types, or the validator's word; none to take it.
    std::optional<QString> refusal(const HotkeyBinding &candidate) const;
    void commitLater(const HotkeyBinding &candidate);
    void resetCapture();
    quint64 heldFlags() const;
    quint64 keyDownFlags(Qt::KeyboardModifiers modifiers) const;
    void refresh();

    HotkeyBinding m_binding;
    HotkeyTrigger m_trigger;
    HotkeyBinding m_default;
    Validator m_validate;
    bool m_recording = false;
    std::optional<QString> m_validationMessage;
    quint64 m_peakModifierFlags = 0;
    std::optional<quint16> m_lastPressedModifierKeyCode;
    std::optional<QString> m_liveCaptureLabel;
    // Stored codes of the modifier keys seen going down while recording and not up yet.
    std::set<quint16> m_heldModifiers;
    QTimer *m_fnCapture;
    QPushButton *m_chip = nullptr;
    QPushButton *m_reset = nullptr;
    QLabel *m_hint = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace murmela
