#pragma once

#include <optional>

#include <QString>
#include <QUrl>

namespace murmela::ComposeMailto {

// The longest body a mailto address carries, and what marks a body cut to it.
inline constexpr qsizetype kMaxBodyCharacters = 6000;
inline constexpr const char *kTruncationMarker = "\n\n[... truncated for mailto ...]";

// A mailto address (RFC 6068) for the draft as a reply to `thread`: the recipient from the
// thread's first "From:" line with an address, the subject from its first "Subject:" line marked
// "Re: "; none when the draft is blank.
std::optional<QUrl> buildURL(const QString &draft, const QString &thread);

// The address in one "From:" value: between angle brackets when it has them, else the first
// thing shaped like an address; empty when there is none.
QString extractEmail(const QString &value);

} // namespace murmela::ComposeMailto
