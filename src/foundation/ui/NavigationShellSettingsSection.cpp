/*
 * Lays out one checkbox with a hint below it and ties the box to the shared rail preferences in
 * both directions, so a change made on either side shows on the other.
 */
#include "foundation/ui/NavigationShellSettingsSection.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/navigation/NavRailPreferences.h"
#include "foundation/navigation/UiText.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

NavigationShellSettingsSection::NavigationShellSettingsSection(NavRailPreferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_toggle(new QCheckBox(uiText(QStringLiteral("settings.navigationShell.iconsOnly"))))
{
    auto *group = new QGroupBox(uiText(QStringLiteral("settings.navigationShell.title")));
    auto *groupLayout = new QVBoxLayout(group);
    // Adding the checkbox to the layout gives it the group as parent; until then it has none.
    groupLayout->addWidget(m_toggle);

    auto *footer = plainLabel(uiText(QStringLiteral("settings.navigationShell.hint")));
    footer->setWordWrap(true);
    footer->setForegroundRole(QPalette::PlaceholderText);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addWidget(footer);

    // Set before the connections exist, so showing the stored value does not write it back.
    m_toggle->setChecked(preferences.collapsed());
    connect(m_toggle, &QCheckBox::toggled, &preferences, &NavRailPreferences::setCollapsed);
    // The two connections do not chase each other: a checkbox emits toggled only when its state
    // really changes.
    connect(&preferences, &NavRailPreferences::collapsedChanged, m_toggle, &QCheckBox::setChecked);
}

} // namespace murmela

#include "moc_NavigationShellSettingsSection.cpp"
