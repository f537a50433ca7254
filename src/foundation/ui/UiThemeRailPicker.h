#pragma once

#include <QWidget>

#include "foundation/config/UiTheme.h"

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace murmela {

class AppearanceStore;

// A theme menu for window chrome, full (icon, title and menu) or compact (menu only). A choice
// is applied and written to the configuration at once through the appearance store.
class UiThemeRailPicker final : public QWidget
{
    Q_OBJECT

public:
    UiThemeRailPicker(bool compact, AppearanceStore &appearance, QWidget *parent = nullptr);

    bool isCompact() const { return m_compact; }
    QToolButton *menuButton() const { return m_button; }
    QMenu *menu() const { return m_menu; }
    QAction *action(UiTheme theme) const;
    // The colour of the full form's icon and title.
    QColor labelColor() const;
    // The full form's background.
    QColor backgroundColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    bool m_compact;
    AppearanceStore &m_appearance;
    QToolButton *m_button;
    QMenu *m_menu;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
};

} // namespace murmela
