#pragma once

class QWidget;

namespace murmela {

struct SettingsContext;

// The settings window's own tabs; each reads the stores when built and reports every change
// through the context's callbacks.
QWidget *makeGeneralTab(const SettingsContext &context);
QWidget *makeAppearanceTab(const SettingsContext &context);
QWidget *makeShortcutsTab(const SettingsContext &context);
QWidget *makeStyleTab(const SettingsContext &context);
QWidget *makePrivacyTab(const SettingsContext &context);
QWidget *makeNotificationsTab(const SettingsContext &context);
QWidget *makeAccountTab(const SettingsContext &context);
QWidget *makeAdvancedTab(const SettingsContext &context);

} // namespace murmela
