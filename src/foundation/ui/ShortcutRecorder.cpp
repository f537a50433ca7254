#include "foundation/ui/ShortcutRecorder.h"

#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

namespace {

// Qt keys to the stored (macOS) virtual key codes that configurations share across devices.
const QHash<int, quint16> &keyCodes()
{
    static const QHash<int, quint16> codes {{Qt::Key_A, 0}, {Qt::Key_S, 1}, {Qt::Key_D, 2}, {Qt::Key_F, 3},
        {Qt::Key_H, 4}, {Qt::Key_G, 5}, {Qt::Key_Z, 6}, {Qt::Key_X, 7}, {Qt::Key_C, 8}, {Qt::Key_V, 9}, {Qt::Key_B, 11},
        {Qt::Key_Q, 12}, {Qt::Key_W, 13}, {Qt::Key_E, 14}, {Qt::Key_R, 15}, {Qt::Key_Y, 16}, {Qt::Key_T, 17},
        {Qt::Key_1, 18}, {Qt::Key_2, 19}, {Qt::Key_3, 20}, {Qt::Key_4, 21}, {Qt::Key_6, 22}, {Qt::Key_5, 23},
        {Qt::Key_Equal, 24}, {Qt::Key_9, 25}, {Qt::Key_7, 26}, {Qt::Key_Minus, 27}, {Qt::Key_8, 28}, {Qt::Key_0, 29},
        {Qt::Key_BracketRight, 30}, {Qt::Key_O, 31}, {Qt::Key_U, 32}, {Qt::Key_BracketLeft, 33}, {Qt::Key_I, 34},
        {Qt::Key_P, 35}, {Qt::Key_Return, 36}, {Qt::Key_Enter, 36}, {Qt::Key_L, 37}, {Qt::Key_J, 38},
        {Qt::Key_Apostrophe, 39}, {Qt::Key_K, 40}, {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42},
        {Qt::Key_Comma, 43}, {Qt::Key_Slash, 44}, {Qt::Key_N, 45}, {Qt::Key_M, 46}, {Qt::Key_Period, 47},
        {Qt::Key_Tab, 48}, {Qt::Key_Space, 49}, {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53},
        {Qt::Key_F1, 122}, {Qt::Key_F2, 120}, {Qt::Key_F3, 99}, {Qt::Key_F4, 118}, {Qt::Key_F5, 96}, {Qt::Key_F6, 97},
        {Qt::Key_F7, 98}, {Qt::Key_F8, 100}, {Qt::Key_F9, 101}, {Qt::Key_F10, 109}, {Qt::Key_F11, 103},
        {Qt::Key_F12, 111}, {Qt::Key_Left, 123}, {Qt::Key_Right, 124}, {Qt::Key_Down, 125}, {Qt::Key_Up, 126},
        {Qt::Key_Delete, 117}, {Qt::Key_Home, 115}, {Qt::Key_End, 119}, {Qt::Key_PageUp, 116}, {Qt::Key_PageDown, 121}};
    return codes;
}

} // namespace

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
    m_binding = binding;
    refresh();
}

std::optional<HotkeyBinding> ShortcutRecorder::bindingForKey(
    int qtKey, Qt::KeyboardModifiers modifiers, HotkeyTrigger trigger)
{
    const auto code = keyCodes().constFind(qtKey);
    if (code == keyCodes().constEnd())
        return std::nullopt;
    quint64 bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= HotkeyModifier::Shift;
    if (modifiers & Qt::ControlModifier)
        bits |= HotkeyModifier::Control;
    if (modifiers & Qt::AltModifier)
        bits |= HotkeyModifier::Option;
    if (modifiers & Qt::MetaModifier)
        bits |= HotkeyModifier::Command;
    return HotkeyBinding {HotkeyHoldKind::Chord, *code, bits, trigger};
}

void ShortcutRecorder::keyPressEvent(QKeyEvent *event)
{
    if (!m_recording) {
        QWidget::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers held
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_Escape && held == Qt::NoModifier) {
        stopRecording();
        return;
    }
    // A modifier on its own waits for the key that completes the chord.
    if (auto binding = bindingForKey(event->key(), held, m_trigger))
        accept(*binding);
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
    Q_EMIT bindingChanged(m_binding);
}

void ShortcutRecorder::refresh()
{
    m_button->setText(m_recording ? QStringLiteral("…") : m_binding.displayName());
    m_reset->setText(AppLanguageStore::shared().t(u"settings.shortcuts.reset"));
    m_reset->setVisible(m_binding != m_default);
}

} // namespace murmela
