#pragma once

#include <optional>

#include <QWidget>

#include "foundation/config/HotkeyBinding.h"

class QLabel;
class QPushButton;

namespace murmela {

// A small shortcut recorder: shows a binding's label and, once clicked, records the next key
// with its modifiers as a chord with the given trigger. Escape without modifiers stops recording
// without change; the reset button offers the default binding while the binding differs from it.
class ShortcutRecorder final : public QWidget
{
    Q_OBJECT

public:
    ShortcutRecorder(
        HotkeyBinding binding, HotkeyTrigger trigger, HotkeyBinding defaultBinding, QWidget *parent = nullptr);

    const HotkeyBinding &binding() const { return m_binding; }
    void setBinding(const HotkeyBinding &binding);
    bool isRecording() const { return m_recording; }

    // The stored form of a key press (macOS key code and modifier bits), or none for keys that
    // have no stored form.
    static std::optional<HotkeyBinding> bindingForKey(
        int qtKey, Qt::KeyboardModifiers modifiers, HotkeyTrigger trigger);

Q_SIGNALS:
    void bindingChanged(const murmela::HotkeyBinding &binding);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void startRecording();
    void stopRecording();
    void accept(const HotkeyBinding &binding);
    void refresh();

    HotkeyBinding m_binding;
    HotkeyTrigger m_trigger;
    HotkeyBinding m_default;
    bool m_recording = false;
    QPushButton *m_button;
    QPushButton *m_reset;
};

} // namespace murmela
