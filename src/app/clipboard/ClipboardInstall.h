#pragma once

#include <functional>
#include <memory>

#include <QtGlobal>

class QWidget;

namespace murmela {

class AppDelegate;
struct AppConfig;
struct SettingsActions;
class Pasteboard;

// What the clipboard history's capture needs of the desktop.
struct ClipboardCapturePlatform
{
    // Copies come from its changes, their source application from its owner.
    std::shared_ptr<Pasteboard> pasteboard;
};

// The clipboard history's tables open with the start-up migration of the shared file. Call
// before StartupMigration::run().
void installClipboardStore();

// The launch step: the use counts of inserted entries, and the capture started with the
// configuration's current values and retention applied once. Without a platform from the
// services nothing is captured, and the log says so.
void startClipboardHistory(AppDelegate &app, const std::function<ClipboardCapturePlatform()> &makePlatform);

// A saved change of the clipboard settings: the history trimmed to the new limits at once, and the
// capture started when it is on (it reads the configuration at every tick, so an off switch holds
// from the next one).
void applyClipboardSettings(bool enabled, qint64 maxItems, int retentionDays);

// The settings window's clipboard section over the configuration's values; a change goes out
// through the actions' clipboard callback.
QWidget *createClipboardSettingsSection(const SettingsActions &actions, const AppConfig &config);

} // namespace murmela
