#pragma once

#include <functional>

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

} // namespace murmela
