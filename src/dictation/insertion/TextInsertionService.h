#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include <QString>

#include "dictation/insertion/TextSelectionSnapshot.h"
#include "foundation/config/ConfigEnums.h"
#include "platform/Pasteboard.h"
#include "platform/SyntheticKeyboard.h"

namespace murmela {

class AccessibilityInterface;
class ClipboardMonitor;
class PasteTargetTracker;
struct FocusedText;

/// What became of an insertion.
enum class InsertionResult {
    /// The field read back grown by the text where the caret was.
    Verified,
    /// Handed to the target (pasted, or taken by the accessibility interface) but the field did not
    /// read back with it, or offers no text to read.
    Unverified,
    /// Typed key by key into a target that offers no text to read back.
    Typed,
    /// Nothing took the text.
    Failed,
};

// Puts text into another application: brings the target application and window forward, inserts
// at the caret or over the selection through the accessibility interface, falls back to the
// clipboard with the paste chord and, for a few editors and terminals, to typing, and verifies
// by reading the field back. The accessibility path never touches the clipboard; a paste puts
// back what the user had there once the field shows the text.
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

    /// The main entry: inserts `text` at the caret (spaced from its neighbours) and says how far
    /// that could be checked. An empty text is verified at once.
    InsertionResult insertText(const QString &text, PasteMethod method, const std::optional<QString> &targetAppId,
        const std::optional<qint64> &targetWindowNumber) const;
    /// Insertion at the caret through the clipboard (accessibility first unless the target pastes only).
    InsertionResult pasteAtCaret(const QString &text, const std::optional<QString> &targetAppId) const;
    /// Replaces the selection (restored from `selection` when it is gone) with the paste chord;
    /// verified when the field reads back with `text` in place of the selection.
    InsertionResult pasteReplacingSelection(const QString &text, const std::optional<QString> &targetAppId,
        const std::optional<TextSelectionSnapshot> &selection) const;

    /// Writes `text` over the focused element's selection through the accessibility interface;
    /// verified when the field reads back with `text` in place of the selection.
    InsertionResult replaceSelectedText(const QString &text) const;
    /// A dictation's delivery begins: the keyboard may ask the user for consent again, and the
    /// paste keys are those of the next target.
    void beginDelivery() const;
    /// Whether the user refused the synthetic keyboard in this delivery (its consent dialog).
    bool keyboardRefused() const;
    /// The paste keys of the target the last paste of this delivery went to (Ctrl+Shift+V in a
    /// terminal), which a notice names for the text left on the clipboard.
    SyntheticKeyboard::PasteChord pasteChord() const { return m_pasteChord; }
    /// The paste keys as Linux applications name them ("Ctrl+V", "Ctrl+Shift+V").
    static QString chordName(SyntheticKeyboard::PasteChord chord);
    /// Puts `text` on the clipboard without the clipboard history taking it as a copy.
    void putOnClipboard(const QString &text) const;

    /// `text` with one space before it when it would touch the word before the caret, and one
    /// after when a word follows; `before` and `after` are the field's text around the insertion.
    /// No space next to a script that writes none, before closing punctuation or after an
    /// opening bracket or quote.
    static QString spacedForCaret(const QString &before, const QString &after, const QString &text);
    /// Whether the field that read `before` now reads `after` because `inserted` went in over its
    /// selection, or at its caret.
    static bool insertedAtCaret(const FocusedText &before, const QString &after, const QString &inserted);

private:
    struct ReadBack
    {
        bool verified = false;
        QString value;
    };

    bool usable(const std::optional<QString> &appId) const;
    bool frontmostMatches(const std::optional<QString> &appId) const;
    void activateTargetApp(const std::optional<QString> &appId) const;
    void raiseWindow(const std::optional<QString> &appId, qint64 windowNumber) const;
    std::optional<FocusedText> focusedField() const;
    std::optional<FocusedText> readableField() const;
    ReadBack pollField(const std::function<bool(const QString &)> &check) const;
    ReadBack verifyAtCaret(const FocusedText &before, const QString &inserted) const;
    void logFocusedElement(const QString &context, const std::optional<FocusedText> &field) const;
    // The paste chord of the target that has the focus now, `field` or `target` or the frontmost
    // application: Ctrl+Shift+V in a terminal (by the field's role or by name).
    SyntheticKeyboard::PasteChord chordFor(
        const std::optional<QString> &target, const std::optional<FocusedText> &field) const;
    // The chord sent (Ctrl+Shift+V to a terminal), none when it could not be.
    std::optional<SyntheticKeyboard::PasteChord> sendPaste(
        const std::optional<QString> &target, const std::optional<FocusedText> &field) const;
    static bool isTerminal(const std::optional<FocusedText> &field);
    // Into whatever has the keyboard focus, verified where the accessibility interface shows it.
    InsertionResult pasteIntoFocus(const QString &text) const;
    InsertionResult pasteAtCaret(
        const QString &text, const std::optional<QString> &targetAppId, bool tryAccessibility) const;
    InsertionResult typeInto(const QString &text, const QString &appId) const;
    void restoreClipboard(const PasteboardContents &saved) const;
    bool restoreSelection(const TextSelectionSnapshot &snapshot) const;

    AccessibilityInterface &m_accessibility;
    PasteTargetTracker &m_tracker;
    Pasteboard &m_pasteboard;
    ClipboardMonitor &m_clipboardMonitor;
    SyntheticKeyboard *m_keyboard;
    mutable std::atomic<SyntheticKeyboard::PasteChord> m_pasteChord {SyntheticKeyboard::PasteChord::ControlV};
};

} // namespace murmela
