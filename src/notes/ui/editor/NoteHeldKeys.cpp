/*
 * Holds back typing, text drops and middle-click pastes for the watched fields while `holding`
 * returns true, and delivers them later in the order they came. The event filter swallows each one
 * and adds it to m_held; replay() sends the list to the fields, or moveTo() passes it to another
 * holder. Drops and pastes are stored as input-method commits, so one loop can deliver everything.
 * `holding` must be false by the time of replay(), or the filter catches the events again.
 */
#include "notes/ui/editor/NoteHeldKeys.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

namespace murmela {

NoteHeldKeys::NoteHeldKeys(std::function<bool()> holding, QObject *parent)
    : QObject(parent)
    , m_holding(std::move(holding))
{
}

NoteHeldKeys::~NoteHeldKeys() = default;

namespace {

// The field whose text the event edits: a text area's mouse and drops go to its viewport.
QWidget *fieldOf(QObject *watched)
{
    // The cast relies on eventFilter() having turned away anything that is not a widget.
    auto *widget = static_cast<QWidget *>(watched);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget->parentWidget()); area && area->viewport() == widget)
        return area;
    return widget;
}

} // namespace

void NoteHeldKeys::watch(QWidget *field)
{
    field->installEventFilter(this);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(field))
        area->viewport()->installEventFilter(this);
}

void NoteHeldKeys::holdText(QWidget *field, const QString &text)
{
    if (text.isEmpty())
        return;
    auto typed = std::make_unique<QInputMethodEvent>();
    typed->setCommitString(text);
    m_held.emplace_back(field, std::move(typed));
}

bool NoteHeldKeys::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (!watched->isWidgetType())
        return false;
    switch (type) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!m_holding() || !drop->mimeData() || !drop->mimeData()->hasText())
            return false;
        // The field takes no drop while it is read-only: it is taken here instead.
        drop->acceptProposedAction();
        if (type == QEvent::Drop)
            holdText(fieldOf(watched), drop->mimeData()->text());
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        if (static_cast<QMouseEvent *>(event)->button() != Qt::MiddleButton || !clipboard->supportsSelection()
            || !m_holding())
            return false;
        // The press is swallowed as well, but the text is taken only on release, so one click
        // pastes once.
        if (type == QEvent::MouseButtonRelease)
            holdText(fieldOf(watched), clipboard->text(QClipboard::Selection));
        return true;
    }
    default:
        break;
    }
    if ((type != QEvent::KeyPress && type != QEvent::InputMethod) || !m_holding())
        return false;
    // With nothing held, these keys pass so the user can still leave the field. After a held "a",
    // a Tab is held too, to keep the order.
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
    // A copy is kept because the event itself does not outlive its delivery.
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

// Maps each field to its counterpart and appends the events after those `into` already holds.
// Events without a counterpart are dropped.
void NoteHeldKeys::moveTo(NoteHeldKeys &into, const std::function<QWidget *(QWidget *)> &field)
{
    for (auto &[target, event] : std::exchange(m_held, {})) {
        if (QWidget *standIn = target ? field(target) : nullptr)
            into.m_held.emplace_back(standIn, std::move(event));
    }
}

} // namespace murmela

#include "moc_NoteHeldKeys.cpp"
