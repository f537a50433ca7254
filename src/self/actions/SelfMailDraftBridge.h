#pragma once

#include <functional>

#include <QString>
#include <QUrl>

// A mail draft handed to the user's mail client as a mailto: address (xdg-open), with every
// value percent-encoded so that quotes, "&", "?" and line breaks arrive as written. Nothing is sent.
namespace murmela::SelfMailDraftBridge {

using Opener = std::function<bool(const QUrl &url)>;

// "mailto:" with the recipient, then the subject and body as query values; line breaks as CRLF.
QUrl mailtoUrl(const QString &to, const QString &subject, const QString &body);
// Opens the draft; true when the opener says it opened. QDesktopServices::openUrl when empty.
bool open(const QString &to, const QString &subject, const QString &body, const Opener &opener = {});
// The status line of an opening: "opened", or the action's failure.
QString insert(const QString &to, const QString &subject, const QString &body, const Opener &opener = {});

} // namespace murmela::SelfMailDraftBridge
