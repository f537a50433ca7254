#pragma once

#include <utility>

#include <QPointer>

namespace murmela {

// A dialog or menu run in a nested loop (exec()), made on the heap as a child of the widget it
// serves. Whatever deletes that widget meanwhile (a page switch, a list rebuilt by a sync) deletes
// this one with it, where one on the stack would then be freed twice. After exec(), alive() tells
// whether it is still there; when it is not, neither is its parent, and the caller touches
// neither. Deleted when it goes out of scope.
template <typename Widget> class OwnedModal final
{
public:
    template <typename... Arguments>
    explicit OwnedModal(Arguments &&...arguments)
        : m_widget(new Widget(std::forward<Arguments>(arguments)...))
    {
    }
    ~OwnedModal() { delete m_widget.data(); }

    OwnedModal(const OwnedModal &) = delete;
    OwnedModal &operator=(const OwnedModal &) = delete;

    Widget *operator->() const { return m_widget.data(); }
    Widget *get() const { return m_widget.data(); }
    bool alive() const { return !m_widget.isNull(); }

private:
    QPointer<Widget> m_widget;
};

} // namespace murmela
