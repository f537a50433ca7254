#pragma once

#include <optional>

#include <QString>

#include "base/RawValues.h"

namespace murmela {

// Where a prefill's text came from.
enum class ComposeContextSource { Selection, Clipboard };
MURMELA_RAW_VALUES(ComposeContextSource, {ComposeContextSource::Selection, "selection"},
    {ComposeContextSource::Clipboard, "clipboard"})

// What opens the compose window already filled in: the captured text as a thread to answer or as
// text to rewrite, with the intent and profile guessed from it.
struct ComposeContextPrefill
{
    using Source = ComposeContextSource;

    Source source = Source::Selection;
    QString intent;
    QString profile;
    QString thread;
    QString text;

    friend bool operator==(const ComposeContextPrefill &, const ComposeContextPrefill &) = default;
};

// Reads and classifies the text at hand. Main thread; no state.
namespace ComposeContextCapture {

// The longest text a prefill carries, and the most of a selection it takes (its end).
inline constexpr qsizetype kMaxCharacters = 12000;
inline constexpr qsizetype kSelectionCharacters = 500;

// Mail-like or long multi-line text becomes a thread to reply to, the rest text to rewrite (up to
// 240 characters) or material for a new text. `raw` is cut to its first 12,000 characters, not trimmed.
ComposeContextPrefill build(const QString &raw, ComposeContextPrefill::Source source);
// The focused field's selection (its last 500 characters), trimmed; none when nothing is selected.
std::optional<ComposeContextPrefill> captureSelection(const std::optional<QString> &selectedText);
// The clipboard's text, trimmed; none when it holds no text.
std::optional<ComposeContextPrefill> captureClipboard(const QString &clipboardText);

} // namespace ComposeContextCapture

} // namespace murmela
