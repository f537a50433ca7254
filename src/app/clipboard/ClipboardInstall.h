#pragma once

#include <functional>
#include <memory>

namespace murmela {

class AppDelegate;
class ApplicationWorkspace;
class Pasteboard;

// What the clipboard history's capture needs of the desktop.
struct ClipboardCapturePlatform
{
    std::shared_ptr<Pasteboard> pasteboard;
    // Where copies come from; none: copies without a source application.
    std::shared_ptr<ApplicationWorkspace> workspace;
};

// The clipboard history's tables open with the start-up migration of the shared file. Call
// before StartupMigration::run().
void installClipboardStore();

// The launch step: the use counts of inserted entries, and the capture started with the
// configuration's current values and retention applied once. Without a platform from the
// services nothing is captured, and the log says so.
void startClipboardHistory(AppDelegate &app, const std::function<ClipboardCapturePlatform()> &makePlatform);

} // namespace murmela
