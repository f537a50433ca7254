/*
 * Records a key chord through a small state machine around m_recording. A click on the binding's
 * button starts recording and grabs the keyboard; keyPressEvent() then turns the key into a
 * binding through bindingForKey() and hands it to accept(), which the reset button uses too.
 * Escape, loss of focus or a second click ends recording with the binding unchanged. Each change
 * of state goes through refresh(), which redraws both buttons from the members.
 */
#include "foundation/ui/ShortcutRecorder.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "platform/VirtualKeyCodes.h"

namespace murmela {

ShortcutRecorder::ShortcutRecorder(
    HotkeyBinding binding, HotkeyTrigger trigger, HotkeyBinding defaultBinding, QWidget *parent)
    : QWidget(parent)
    , m_binding(binding)
    , m_trigger(trigger)
    , m_default(defaultBinding)
    , m_button(new QPushButton(this))
    , m_reset(new QPushButton(this))
{
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    layout->addWidget(m_reset);
    layout->addStretch();
    // If the button took focus on a press, focusOutEvent() would end the recording first and the
    // click that follows would start it again instead of stopping it.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_reset->setFlat(true);
    m_reset->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QPushButton::clicked, this, [this] { m_recording ? stopRecording() : startRecording(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { accept(m_default); });
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &ShortcutRecorder::refresh);
    refresh();
}

void ShortcutRecorder::setBinding(const HotkeyBinding &binding)
{
    // Unlike accept(), this emits no bindingChanged, so an owner can push its stored value in
    // without hearing it back.
    m_binding = binding;
    refresh();
}

std::optional<HotkeyBinding> ShortcutRecorder::bindingForKey(
    int qtKey, Qt::KeyboardModifiers modifiers, HotkeyTrigger trigger)
{
    const auto code = VirtualKeyCodes::fromQtKey(qtKey);
    if (!code)
        return std::nullopt;
    // Each modifier adds its bit independently: Ctrl+Shift gives Shift | Control, and a bare key
    // leaves 0. Alt is stored as Option and Meta as Command.
    quint64 bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= HotkeyModifier::Shift;
    if (modifiers & Qt::ControlModifier)
        bits |= HotkeyModifier::Control;
    if (modifiers & Qt::AltModifier)
        bits |= HotkeyModifier::Option;
    if (modifiers & Qt::MetaModifier)
        bits |= HotkeyModifier::Command;
    return HotkeyBinding::from(KeyEvent {KeyEvent::Type::KeyDown, *code, bits, false}, trigger);
}

void ShortcutRecorder::keyPressEvent(QKeyEvent *event)
{
    if (!m_recording) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Other flags, such as the keypad's, are masked out so that they affect neither the Escape
    // test nor the binding. Escape with a modifier held goes on to be recorded like other keys.
    const Qt::KeyboardModifiers held
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_Escape && held == Qt::NoModifier) {
        stopRecording();
        return;
    }
    // A modifier on its own waits for the key that completes the chord.
    if (auto binding = bindingForKey(event->key(), held, m_trigger))
        accept(*binding);
    // Taken even when the key gave no binding, so that it does not travel on to the parent widget
    // while recording continues.
    event->accept();
}

void ShortcutRecorder::focusOutEvent(QFocusEvent *event)
{
    stopRecording();
    QWidget::focusOutEvent(event);
}

void ShortcutRecorder::startRecording()
{
    m_recording = true;
    setFocus(Qt::OtherFocusReason);
    grabKeyboard();
    refresh();
}

void ShortcutRecorder::stopRecording()
{
    // Focus can leave when nothing is being recorded, and the keyboard is to be released only if
    // startRecording() grabbed it.
    if (!m_recording)
        return;
    m_recording = false;
    releaseKeyboard();
    refresh();
}

void ShortcutRecorder::accept(const HotkeyBinding &binding)
{
    stopRecording();
    m_binding = binding;
    refresh();
    // Emitted last, so listeners find recording ended and the new binding in place. It is emitted
    // even when the chord equals the previous one.
    Q_EMIT bindingChanged(m_binding);
}

void ShortcutRecorder::refresh()
{
    m_button->setText(m_recording ? QStringLiteral("…") : m_binding.displayName());
    m_reset->setText(AppLanguageStore::shared().t(u"settings.shortcuts.reset"));
    m_reset->setVisible(m_binding != m_default);
}

} // namespace murmela
