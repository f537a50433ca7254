#pragma once

#include <optional>

#include <QString>

#include "dictation/insertion/TextSelectionSnapshot.h"
#include "foundation/config/ConfigEnums.h"

namespace murmela {

class AccessibilityInterface;
class ClipboardMonitor;
class Pasteboard;
class PasteTargetTracker;
class SyntheticKeyboard;
struct FocusedText;

// Puts text into another application: brings the target application and window forward, inserts
// at the caret or over the selection through the accessibility interface, falls back to the
// clipboard with the paste chord and, for a few editors, to typing, and reads the field back to
// verify. Every insertion first puts the text on the clipboard, so a failed one leaves it there.
// The insertion functions block and sleep: callers run them off the main thread, which must stay
// free to serve the clipboard.
class TextInsertionService final
{
public:
    TextInsertionService(AccessibilityInterface &accessibility, PasteTargetTracker &tracker, Pasteboard &pasteboard,
        ClipboardMonitor &clipboardMonitor, SyntheticKeyboard *keyboard);

    /// Whether the accessibility interface may be used.
    bool isTrusted() const;
    /// The window holding the focus (the active window); none when unknown.
    std::optional<qint64> focusedWindowNumber() const;
    /// The length of the focused field's selection; 0 on any failure.
    qint64 selectedTextLength() const;
    /// Brings the application (and its window, when a number is given) forward; false when it
    /// does not run, or when no id is given and nothing is frontmost.
    bool activateTarget(const std::optional<QString> &appId, const std::optional<qint64> &windowNumber) const;

    bool prefersClipboardPaste(const std::optional<QString> &appId) const;
    bool prefersUnicodeTyping(const std::optional<QString> &appId) const;

    /// The main entry: true when the text was inserted or the field already shows it.
    bool insertText(const QString &text, PasteMethod method, const std::optional<QString> &targetAppId,
        const std::optional<qint64> &targetWindowNumber) const;
    /// Insertion at the caret through the clipboard (accessibility first unless the target pastes only).
    bool pasteAtCaret(const QString &text, const std::optional<QString> &targetAppId) const;
    /// Replaces the selection (restored from `selection` when it is gone) with the paste chord.
    bool pasteReplacingSelection(const QString &text, const std::optional<QString> &targetAppId,
        const std::optional<TextSelectionSnapshot> &selection) const;

    /// Writes `text` over the focused element's selection through the accessibility interface.
    bool replaceSelectedText(const QString &text) const;
    /// Puts `text` on the clipboard without the clipboard history taking it as a copy.
    void putOnClipboard(const QString &text) const;

    /// Whether the field's text changed from `before` to `after` by `expected` arriving.
    static bool insertionDeltaVerified(const QString &before, const QString &after, const QString &expected);
    /// Whether the focused field shows `text` (relative to `before` when given).
    bool fieldContainsDeliveredText(const QString &text, const std::optional<QString> &before) const;

private:
    bool usable(const std::optional<QString> &appId) const;
    bool frontmostMatches(const std::optional<QString> &appId) const;
    void activateTargetApp(const std::optional<QString> &appId) const;
    void raiseWindow(const std::optional<QString> &appId, qint64 windowNumber) const;
    std::optional<FocusedText> focusedField() const;
    std::optional<QString> readFocusedValue() const;
    bool insertViaAccessibility(const QString &text) const;
    bool pollInsertionVerified(const QString &text, const QString &before) const;
    void logFocusedElement(const QString &context) const;
    bool sendPaste(const std::optional<QString> &target) const;
    bool restoreSelection(const TextSelectionSnapshot &snapshot) const;

    AccessibilityInterface &m_accessibility;
    PasteTargetTracker &m_tracker;
    Pasteboard &m_pasteboard;
    ClipboardMonitor &m_clipboardMonitor;
    SyntheticKeyboard *m_keyboard;
};

} // namespace murmela
