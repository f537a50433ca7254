#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

namespace murmela {

// Keys typed into a note's fields while the note is still on its way: held in their order, and
// typed again into the same fields once the whole note is in them, so that none is lost and each
// edits the note as it is stored. Focus keys (Tab, Escape) pass while nothing is held. Text dropped
// or pasted by the mouse (the middle button) meanwhile is held the same way, as text typed at the
// cursor. Main thread.
class NoteHeldKeys final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteHeldKeys)

public:
    // Holds the keys of `fields` while `holding` answers true.
    NoteHeldKeys(std::function<bool()> holding, QObject *parent = nullptr);
    ~NoteHeldKeys() override;

    void watch(QWidget *field);
    bool isEmpty() const { return m_held.empty(); }
    // Sends what was held to its fields, in order; `holding` must answer false by now.
    void replay();
    void clear() { m_held.clear(); }
    // Moves what is held to `into`, each for the field `field` answers in place of its own (none:
    // dropped).
    void moveTo(NoteHeldKeys &into, const std::function<QWidget *(QWidget *)> &field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Holds `text` as typed into `field`; nothing for empty text.
    void holdText(QWidget *field, const QString &text);

    std::function<bool()> m_holding;
    std::vector<std::pair<QPointer<QWidget>, std::unique_ptr<QEvent>>> m_held;
};

} // namespace murmela
