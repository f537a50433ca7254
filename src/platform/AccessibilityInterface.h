#pragma once

#include <optional>

#include <QString>

#include "platform/ApplicationWorkspace.h"

namespace murmela {

// The focused element of the desktop as the accessibility interface reports it. Offsets and
// lengths count code points.
struct FocusedText
{
    QString role;
    // A password field: its text is never read, so `value` stays empty and nothing else is set.
    bool isPassword = false;
    bool isEditable = false;
    // The element offers its text (the accessibility text interface).
    bool hasText = false;
    QString value;
    qint64 caret = 0;
    // The first selection; length 0 when nothing is selected.
    qint64 selectionStart = 0;
    qint64 selectionLength = 0;
    bool hasSelection = false;
    // The process that owns the element.
    qint64 pid = 0;
};

// Reading and writing the focused text element of whatever application has the focus. Every
// call is synchronous and may be made from any thread; implementations serialise them.
class AccessibilityInterface
{
public:
    virtual ~AccessibilityInterface();

    /// Whether the accessibility bus answers and accessibility is enabled on it.
    virtual bool isTrusted() = 0;
    /// The focused element with its text, caret and selection; none when nothing is focused or
    /// it cannot be read. A password field comes back marked, without its text.
    virtual std::optional<FocusedText> focusedText() = 0;
    /// The application owning the focused element (or the active window); none when unknown.
    virtual std::optional<RunningApplication> focusedApplication() = 0;
    /// Inserts `text` over the focused element's selection, or at its caret when nothing is
    /// selected. False when the element takes no text or refuses it (never a password field).
    virtual bool insertText(const QString &text) = 0;
    /// Replaces the focused element's whole text. False as insertText.
    virtual bool setTextContents(const QString &text) = 0;
    /// Selects [start, start + length) in the focused element; length 0 places the caret.
    virtual bool setSelection(qint64 start, qint64 length) = 0;

protected:
    AccessibilityInterface() = default;
};

} // namespace murmela
