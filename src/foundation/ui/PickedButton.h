#pragma once

#include <functional>

#include <QAbstractButton>
#include <QButtonGroup>

namespace murmela {

// Runs `picked` with the id of the group's button each time one becomes checked, however that
// happened: a click, the keyboard, or an assistive technology's toggle action, which checks the
// button without any clicked(). Setting the check from code runs it too, so a picker that follows
// its model connects after it set the checked button (or guards its own updates).
inline void onPicked(QButtonGroup *group, QObject *context, std::function<void(int id)> picked)
{
    QObject::connect(group, &QButtonGroup::idToggled, context, [picked = std::move(picked)](int id, bool checked) {
        if (checked)
            picked(id);
    });
}

// For a checkable button that shows a state the model keeps: `change` runs with the new check
// when the button's check comes to differ from `shown()`, the check the model gives it, however the
// button was pressed (a click, the keyboard, an assistive technology's toggle). A check set from the
// model agrees with `shown()` and never runs it.
inline void onCheckedByUser(
    QAbstractButton *button, QObject *context, std::function<bool()> shown, std::function<void(bool checked)> change)
{
    QObject::connect(button, &QAbstractButton::toggled, context,
        [shown = std::move(shown), change = std::move(change)](bool checked) {
            if (checked != shown())
                change(checked);
        });
}

} // namespace murmela
