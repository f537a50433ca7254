#pragma once

#include <QString>

namespace murmela {

// What a spoken text asks for: a note, a reminder, or plain text to insert.
struct VoiceIntent
{
    enum class Kind { Note, Reminder, PlainText };
    Kind kind = Kind::PlainText;
    // The text after the phrase for a note or reminder (possibly empty); the trimmed text otherwise.
    QString body;

    bool operator==(const VoiceIntent &) const = default;
};

// Reads the command phrase a dictation opens with ("remind me to", "напомни", "add note"...).
// Keeps no state; any thread.
namespace VoiceIntentRouter {

// The intent of the trimmed text: reminder phrases are tried first, then note phrases, each
// longest first, and a phrase counts only when a blank, a line break or punctuation follows it.
// The body keeps the text's own letter case, without blanks and ".,!?;:…—–-" at either end.
// The locale is accepted and not consulted: every phrase is tried for every text.
VoiceIntent resolve(const QString &raw, const QString &locale = {});

} // namespace VoiceIntentRouter

} // namespace murmela
