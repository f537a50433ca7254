#pragma once

#include <QToolButton>

class QMenu;
class QPushButton;

namespace murmela {

// A tool button that opens its menu at once on a click (QToolButton::InstantPopup), and on a
// screen reader's press too: Qt offers such a button only a "show menu" action, which does
// nothing in that mode, so its menu was out of reach without a pointer. Pressed that way, the
// menu opens without a nested event loop, so the press is answered at once.
class InstantMenuButton : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstantMenuButton)

public:
    explicit InstantMenuButton(QWidget *parent = nullptr);

    /// Opens the menu under the button (above it where the screen ends below), returning at once.
    void popUpMenu();

    /// A push button with a menu, which Qt opens for a screen reader in a loop of the menu's own:
    /// the reader's press went unanswered until the menu closed. Pressed that way, `button`'s
    /// menu now opens as this button's does. Call before the button is first shown.
    static void openMenuAtOnce(QPushButton *button);
};

} // namespace murmela
