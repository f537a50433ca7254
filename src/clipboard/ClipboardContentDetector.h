#pragma once

#include <optional>

#include <QString>

#include "clipboard/ClipboardLibraryState.h"

namespace murmela::ClipboardContentDetector {

// SHA-256 of the UTF-8 bytes of `text` unchanged, as 64 lower-case hex digits.
QString hash(const QString &text);
// The content kind of `text`; `text` when nothing else holds. Postal addresses are not told
// apart: no detector for them is at hand.
ClipboardContentKind detectKind(const QString &text);
// Characters a text needs for its language to be told.
constexpr int kLanguageMinimumLength = 40;
// The lower-case primary language subtag of the recogniser's best guess, or none for a text of
// fewer than kLanguageMinimumLength characters or one the recogniser cannot tell.
std::optional<QString> detectLanguage(const QString &text);

} // namespace murmela::ClipboardContentDetector
