#include "foundation/ui/HotkeyRecorderView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/ScreenStyle.h"
#include "platform/KeyEventSource.h"
#include "platform/VirtualKeyCodes.h"

namespace murmela {

namespace {

constexpr int kFnCaptureDelayMs = 350;
constexpr quint64 kFour = HotkeyModifier::FourModifiers;

// The recorder that holds the keyboard now, if any (main thread).
QPointer<HotkeyRecorderView> &recordingNow()
{
    static QPointer<HotkeyRecorderView> recorder;
    return recorder;
}

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

bool isModifierKey(quint16 code)
{
    return (code >= VirtualKeyCodes::RightCommand && code <= VirtualKeyCodes::Shift)
        || (code >= VirtualKeyCodes::Option && code <= VirtualKeyCodes::Function);
}

// The left-hand stored code of a Qt modifier key, for events that carry no keysym.
std::optional<quint16> modifierFromQtKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
        return VirtualKeyCodes::Shift;
    case Qt::Key_Control:
        return VirtualKeyCodes::Control;
    case Qt::Key_Alt:
        return VirtualKeyCodes::Option;
    case Qt::Key_AltGr:
        return VirtualKeyCodes::RightOption;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
        return VirtualKeyCodes::Command;
    case Qt::Key_Super_R:
        return VirtualKeyCodes::RightCommand;
    default:
        return std::nullopt;
    }
}

} // namespace

HotkeyRecorderView::HotkeyRecorderView(
    HotkeyBinding binding, HotkeyTrigger trigger, HotkeyBinding defaultBinding, QWidget *parent, Validator validate)
    : QWidget(parent)
    , m_binding(binding)
    , m_trigger(trigger)
    , m_default(defaultBinding)
    , m_validate(std::move(validate))
    , m_fnCapture(new QTimer(this))
    , m_chip(new QPushButton(this))
    , m_reset(new QPushButton(this))
    , m_hint(ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Warning))
    , m_message(ScreenStyle::label(this, ScreenStyle::TextRole::Caption, ScreenStyle::Tone::Danger))
{
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(m_chip);
    row->addWidget(m_reset);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(m_hint);
    layout->addWidget(m_message);
    layout->addStretch();

    m_chip->setFocusPolicy(Qt::NoFocus);
    m_chip->setFlat(true);
    m_chip->setMinimumWidth(72);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(font().pointSizeF());
    m_chip->setFont(mono);
    m_reset->setFlat(true);
    m_reset->setFocusPolicy(Qt::NoFocus);
    m_fnCapture->setSingleShot(true);
    m_fnCapture->setInterval(kFnCaptureDelayMs);
    connect(m_fnCapture, &QTimer::timeout, this, [this] {
        if (m_recording)
            commit({HotkeyHoldKind::FunctionKey, 0, 0, m_trigger});
    });
    connect(m_chip, &QPushButton::clicked, this, [this] { m_recording ? stopRecording() : startRecording(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { commit(m_default); });
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &HotkeyRecorderView::refresh);
    refresh();
}

HotkeyRecorderView::~HotkeyRecorderView()
{
    KeyEventSource::resumeDelivery(this);
}

void HotkeyRecorderView::setBinding(const HotkeyBinding &binding)
{
    m_binding = binding;
    refresh();
}

std::optional<HotkeyBinding> HotkeyRecorderView::bindingForKey(
    int qtKey, Qt::KeyboardModifiers modifiers, HotkeyTrigger trigger)
{
    const auto code = VirtualKeyCodes::fromQtKey(qtKey);
    if (!code)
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
    return HotkeyBinding::from(KeyEvent {KeyEvent::Type::KeyDown, *code, bits, false}, trigger);
}

std::optional<quint16> HotkeyRecorderView::storedKeyCode(int qtKey, quint32 keysym)
{
    // Letters and digits by Qt's key, which ignores Shift; modifiers by keysym, which has a side.
    std::optional<quint16> code = modifierFromQtKey(qtKey) ? std::nullopt : VirtualKeyCodes::fromQtKey(qtKey);
    if (!code && keysym != 0)
        code = VirtualKeyCodes::fromKeysym(keysym);
    if (!code)
        code = modifierFromQtKey(qtKey);
    if (code == VirtualKeyCodes::RightControl)
        return VirtualKeyCodes::Function;
    return code;
}

QString HotkeyRecorderView::chipLabel() const
{
    if (m_recording)
        return m_liveCaptureLabel.value_or(t(u"settings.shortcuts.pressKeys"));
    return m_binding.displayName();
}

bool HotkeyRecorderView::event(QEvent *event)
{
    // Its window is no longer the active one: the keys typed now are meant for another.
    if (m_recording && event->type() == QEvent::WindowDeactivate)
        stopRecording();
    // While recording, the window's own shortcuts (Escape closing it, Return pressing its
    // default) give way: the key is the recording's.
    if (m_recording && event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void HotkeyRecorderView::keyPressEvent(QKeyEvent *event)
{
    if (!m_recording) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Every key goes to the recording, none to the window.
    event->accept();
    const auto code = storedKeyCode(event->key(), event->nativeVirtualKey());
    if (!code)
        return;
    if (isModifierKey(*code)) {
        if (event->isAutoRepeat())
            return;
        m_heldModifiers.insert(*code);
        handleFlagsChanged(*code, heldFlags());
        return;
    }
    handleKeyDown(*code, keyDownFlags(event->modifiers()), event->isAutoRepeat());
}

void HotkeyRecorderView::keyReleaseEvent(QKeyEvent *event)
{
    if (!m_recording) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
    const auto code = storedKeyCode(event->key(), event->nativeVirtualKey());
    if (!code || !isModifierKey(*code) || event->isAutoRepeat())
        return;
    m_heldModifiers.erase(*code);
    handleFlagsChanged(*code, heldFlags());
}

void HotkeyRecorderView::hideEvent(QHideEvent *event)
{
    stopRecording();
    QWidget::hideEvent(event);
}

quint64 HotkeyRecorderView::heldFlags() const
{
    quint64 flags = 0;
    for (const quint16 code : m_heldModifiers)
        flags |= VirtualKeyCodes::modifierFlag(code);
    return flags;
}

quint64 HotkeyRecorderView::keyDownFlags(Qt::KeyboardModifiers modifiers) const
{
    // Modifiers that were down before recording began are known only from the event's state;
    // Right Ctrl shows there as Control but stands for fn.
    quint64 flags = heldFlags();
    if (modifiers & Qt::ShiftModifier)
        flags |= HotkeyModifier::Shift;
    if (modifiers & Qt::AltModifier)
        flags |= HotkeyModifier::Option;
    if (modifiers & Qt::MetaModifier)
        flags |= HotkeyModifier::Command;
    const bool fnOnly
        = m_heldModifiers.count(VirtualKeyCodes::Function) && !m_heldModifiers.count(VirtualKeyCodes::Control);
    if ((modifiers & Qt::ControlModifier) && !fnOnly)
        flags |= HotkeyModifier::Control;
    return flags;
}

bool HotkeyRecorderView::eventFilter(QObject *watched, QEvent *event)
{
    // A press anywhere else in the application (another field, another window) ends the
    // recording: the keys typed there are not the recording's.
    if (m_recording && event->type() == QEvent::MouseButtonPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget != this && !isAncestorOf(widget))
            stopRecording();
    }
    return QWidget::eventFilter(watched, event);
}

void HotkeyRecorderView::focusOutEvent(QFocusEvent *event)
{
    // Its window lost the keyboard (another application, another window of ours) or another
    // field took it: the grab is let go, the binding held before stays.
    stopRecording();
    QWidget::focusOutEvent(event);
}

void HotkeyRecorderView::startRecording()
{
    stopRecording();
    if (HotkeyRecorderView *other = recordingNow(); other && other != this)
        other->stopRecording();
    recordingNow() = this;
    m_validationMessage.reset();
    m_recording = true;
    resetCapture();
    m_heldModifiers.clear();
    // The keys pressed to try a chord are the recording's: no global shortcut acts on them.
    KeyEventSource::pauseDelivery(this);
    setFocus(Qt::OtherFocusReason);
    grabKeyboard();
    qApp->installEventFilter(this);
    refresh();
}

void HotkeyRecorderView::stopRecording()
{
    const bool was = m_recording;
    m_recording = false;
    if (recordingNow() == this)
        recordingNow() = nullptr;
    resetCapture();
    m_heldModifiers.clear();
    if (was) {
        releaseKeyboard();
        qApp->removeEventFilter(this);
    }
    KeyEventSource::resumeDelivery(this);
    refresh();
}

void HotkeyRecorderView::resetCapture()
{
    m_peakModifierFlags = 0;
    m_lastPressedModifierKeyCode.reset();
    m_liveCaptureLabel.reset();
    m_fnCapture->stop();
}

void HotkeyRecorderView::handleKeyDown(quint16 code, quint64 flags, bool isRepeat)
{
    if (!m_recording || isRepeat)
        return;
    if (code == VirtualKeyCodes::Escape && !(flags & kFour)) {
        stopRecording();
        return;
    }
    resetCapture();
    refresh();
    if (const auto candidate = HotkeyBinding::from(KeyEvent {KeyEvent::Type::KeyDown, code, flags, false}, m_trigger))
        commitLater(*candidate);
}

void HotkeyRecorderView::handleFlagsChanged(quint16 code, quint64 flags)
{
    if (!m_recording)
        return;
    if (flags & HotkeyModifier::Function) {
        // fn held alone for a moment is the fn key; a key within that moment makes a chord.
        m_fnCapture->start();
        return;
    }
    m_fnCapture->stop();
    if (m_trigger != HotkeyTrigger::Hold || code == VirtualKeyCodes::Function || !isModifierKey(code))
        return;
    const quint64 own = VirtualKeyCodes::modifierFlag(code);
    if (flags & own) {
        m_lastPressedModifierKeyCode = code;
        m_peakModifierFlags |= flags & kFour;
    } else if (!(flags & kFour)) {
        commitModifierOnlyHold();
        return;
    }
    m_liveCaptureLabel = HotkeyBinding::modifierPrefix(m_peakModifierFlags) + QStringLiteral("…");
    refresh();
}

void HotkeyRecorderView::commitModifierOnlyHold()
{
    const auto key = m_lastPressedModifierKeyCode;
    const quint64 peak = m_peakModifierFlags;
    resetCapture();
    refresh();
    if (!key || peak == 0)
        return;
    const quint64 own = VirtualKeyCodes::modifierFlag(*key);
    const quint64 modifiers = (peak & own) ? (peak & ~own) : peak;
    commitLater({HotkeyHoldKind::ModifierOnly, *key, modifiers, HotkeyTrigger::Hold});
}

void HotkeyRecorderView::commitLater(const HotkeyBinding &candidate)
{
    // After the event that produced it has been handled; a recording ended meanwhile (its window
    // left) takes nothing.
    QMetaObject::invokeMethod(
        this,
        [this, candidate] {
            if (m_recording)
                commit(candidate);
        },
        Qt::QueuedConnection);
}

std::optional<QString> HotkeyRecorderView::refusal(const HotkeyBinding &candidate) const
{
    // Every binding recorded here is a global shortcut: a key that types would be taken from
    // every application.
    if (candidate.typesCharacter())
        return AppLanguageStore::fillPlaceholders(t(u"settings.shortcuts.typesCharacter"), {candidate.displayName()});
    return m_validate ? m_validate(candidate) : std::nullopt;
}

void HotkeyRecorderView::commit(const HotkeyBinding &candidate)
{
    if (auto refused = refusal(candidate)) {
        // Back to the key held before; the reason stays until the next recording.
        stopRecording();
        m_validationMessage = std::move(refused);
        refresh();
        return;
    }
    m_validationMessage.reset();
    m_binding = candidate;
    Q_EMIT bindingChanged(m_binding);
    stopRecording();
}

void HotkeyRecorderView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The chip's tint is made from the text colour, which a change of the scheme replaces.
    if (event->type() == QEvent::PaletteChange && m_message)
        refresh();
}

void HotkeyRecorderView::refresh()
{
    m_chip->setText(chipLabel());
    m_chip->setToolTip(t(m_recording ? u"settings.shortcuts.pressKeys" : u"settings.shortcuts.clickToRecord"));
    const QColor orange(255, 149, 0);
    const QColor fill = m_recording ? QColor(255, 149, 0, int(0.22 * 255)) : [this] {
        QColor c = ScreenStyle::toneColor(this, ScreenStyle::Tone::Secondary);
        c.setAlphaF(0.12f);
        return c;
    }();
    m_chip->setStyleSheet(
        QStringLiteral("QPushButton { padding: 6px 10px; border-radius: 6px; background: %1;"
                       " border: 1.5px solid %2; }")
            .arg(fill.name(QColor::HexArgb), m_recording ? orange.name() : QStringLiteral("transparent")));
    m_reset->setText(t(u"settings.shortcuts.reset"));
    m_reset->setVisible(m_binding != m_default);
    // Esc alone always ends the recording, whatever the cancel shortcut is.
    const HotkeyBinding esc {HotkeyHoldKind::Chord, VirtualKeyCodes::Escape, 0, HotkeyTrigger::Tap};
    m_hint->setText(AppLanguageStore::fillPlaceholders(t(u"settings.shortcuts.recordingHint"), {esc.displayName()}));
    m_hint->setVisible(m_recording);
    m_message->setText(m_validationMessage.value_or(QString()));
    m_message->setVisible(m_validationMessage.has_value());
}

} // namespace murmela

#include "moc_HotkeyRecorderView.cpp"
