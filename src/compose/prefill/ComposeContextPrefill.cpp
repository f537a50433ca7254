/*
 * Classifies captured text to prefill the compose window. Both capture functions trim their text,
 * give none when nothing remains, and leave the choice of intent, profile and target field to
 * `build`.
 */
#include "compose/prefill/ComposeContextPrefill.h"

#include "base/Graphemes.h"

namespace murmela::ComposeContextCapture {

namespace {

bool isMailLike(const QString &cut)
{
    const QString lower = cut.toLower();
    return lower.contains(QLatin1String("subject:")) || lower.contains(QLatin1String("from:"))
        || (lower.contains(QLatin1Char('@'))
            && (lower.contains(QLatin1String("to:")) || lower.contains(QLatin1String("dear "))));
}

} // namespace

ComposeContextPrefill build(const QString &raw, ComposeContextPrefill::Source source)
{
    const QString cut = leadingGraphemes(raw, kMaxCharacters);
    const qsizetype characters = graphemeCount(cut);
    const bool mailLike = isMailLike(cut);
    // A line break makes length count: "Hi" and "there" on two lines are 8 characters without mail
    // marks and stay text, while 121 characters over two lines are a thread. A single line needs
    // mail marks, whatever its length.
    const bool reply = cut.contains(QLatin1Char('\n')) ? (characters > 120 || mailLike) : mailLike;
    ComposeContextPrefill prefill;
    prefill.source = source;
    if (reply) {
        prefill.intent = QStringLiteral("reply");
        prefill.profile = QStringLiteral("email");
        prefill.thread = cut;
    } else {
        // So 240 plain characters on one line give "rewrite" and 241 give "compose".
        prefill.intent = characters < 241 ? QStringLiteral("rewrite") : QStringLiteral("compose");
        prefill.profile = QStringLiteral("work");
        prefill.text = cut;
    }
    return prefill;
}

std::optional<ComposeContextPrefill> captureSelection(const std::optional<QString> &selectedText)
{
    if (!selectedText)
        return std::nullopt;
    // Cut first and trimmed after, so the result can be shorter than 500.
    const QString trimmed = trailingGraphemes(*selectedText, kSelectionCharacters).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return build(trimmed, ComposeContextPrefill::Source::Selection);
}

std::optional<ComposeContextPrefill> captureClipboard(const QString &clipboardText)
{
    const QString trimmed = clipboardText.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return build(trimmed, ComposeContextPrefill::Source::Clipboard);
}

} // namespace murmela::ComposeContextCapture
