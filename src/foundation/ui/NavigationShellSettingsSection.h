#pragma once

#include <QWidget>

class QCheckBox;

namespace murmela {

class NavRailPreferences;

// The general settings' section for the navigation bar: one switch for icons only.
class NavigationShellSettingsSection final : public QWidget
{
    Q_OBJECT

public:
    explicit NavigationShellSettingsSection(NavRailPreferences &preferences, QWidget *parent = nullptr);

    QCheckBox *iconsOnlyToggle() const { return m_toggle; }

private:
    QCheckBox *m_toggle;
};

} // namespace murmela
