#include "notes/ui/editor/NoteHeldKeys.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

namespace murmela {

NoteHeldKeys::NoteHeldKeys(std::function<bool()> holding, QObject *parent)
    : QObject(parent)
    , m_holding(std::move(holding))
{
}

NoteHeldKeys::~NoteHeldKeys() = default;

void NoteHeldKeys::watch(QWidget *field)
{
    field->installEventFilter(this);
}

bool NoteHeldKeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::InputMethod) || !watched->isWidgetType() || !m_holding())
        return false;
    if (type == QEvent::KeyPress && m_held.empty()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape)
            return false;
    }
    if (type == QEvent::InputMethod) {
        const auto *input = static_cast<QInputMethodEvent *>(event);
        // A composition on its way shows nothing yet; only what it commits edits the text.
        if (input->commitString().isEmpty() && input->replacementLength() == 0)
            return false;
    }
    m_held.emplace_back(static_cast<QWidget *>(watched), std::unique_ptr<QEvent>(event->clone()));
    return true;
}

void NoteHeldKeys::replay()
{
    // Taken first: a key typed again may itself lead here.
    auto held = std::exchange(m_held, {});
    for (auto &[field, event] : held) {
        if (field)
            QCoreApplication::sendEvent(field, event.get());
    }
}

} // namespace murmela

#include "moc_NoteHeldKeys.cpp"
