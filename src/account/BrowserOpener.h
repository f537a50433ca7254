#pragma once

#include <functional>

#include <QUrl>

// Opens addresses in the user's default web browser. The application installs the desktop's
// opener; tests install a recorder, so that no browser starts. Main thread only.
namespace murmela::BrowserOpener {

using Open = std::function<void(const QUrl &url)>;

// Replaces the opener; an empty one makes open() do nothing.
void install(Open open);
// Opens `url` when it is an http(s) address: an address from the service never starts another
// kind of handler. False when it was not opened.
bool open(const QUrl &url);

} // namespace murmela::BrowserOpener
