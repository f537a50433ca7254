#include "dictation/insertion/TextInsertionService.h"

#include <chrono>
#include <thread>

#include "base/MurmelaLog.h"
#include "dictation/insertion/ApplicationTable.h"
#include "dictation/insertion/ClipboardMonitor.h"
#include "dictation/insertion/PasteTargetTracker.h"
#include "platform/AccessibilityInterface.h"
#include "platform/CharacterOffsets.h"
#include "platform/Pasteboard.h"
#include "platform/SyntheticKeyboard.h"

namespace murmela {

namespace {

using namespace std::chrono_literals;

// Read-back waits after the first check: at most 240 ms in all.
constexpr std::chrono::microseconds pollDelays[] = {50000us, 50000us, 70000us, 70000us};
constexpr qint64 unicodeTypingLimit = 120;
constexpr int activationAttempts = 8;

void pause(std::chrono::microseconds duration)
{
    std::this_thread::sleep_for(duration);
}

QString orText(const std::optional<QString> &value, const QString &fallback)
{
    return value ? *value : fallback;
}

} // namespace

TextInsertionService::TextInsertionService(AccessibilityInterface &accessibility, PasteTargetTracker &tracker,
    Pasteboard &pasteboard, ClipboardMonitor &clipboardMonitor, SyntheticKeyboard *keyboard)
    : m_accessibility(accessibility)
    , m_tracker(tracker)
    , m_pasteboard(pasteboard)
    , m_clipboardMonitor(clipboardMonitor)
    , m_keyboard(keyboard)
{
}

bool TextInsertionService::isTrusted() const
{
    return m_accessibility.isTrusted();
}

std::optional<qint64> TextInsertionService::focusedWindowNumber() const
{
    // The window manager knows the active window without the accessibility interface.
    const auto front = m_tracker.workspace().frontmost();
    return front ? front->windowId : std::nullopt;
}

qint64 TextInsertionService::selectedTextLength() const
{
    const auto field = focusedField();
    return field && !field->isPassword ? qMax<qint64>(field->selectionLength, 0) : 0;
}

bool TextInsertionService::usable(const std::optional<QString> &appId) const
{
    return m_tracker.isExternal(appId);
}

bool TextInsertionService::frontmostMatches(const std::optional<QString> &appId) const
{
    if (!appId)
        return false;
    const auto front = m_tracker.workspace().frontmost();
    return front && front->appId.compare(*appId, Qt::CaseInsensitive) == 0;
}

void TextInsertionService::activateTargetApp(const std::optional<QString> &appId) const
{
    if (!usable(appId))
        return;
    const auto running = m_tracker.workspace().runningApplications(*appId);
    if (running.isEmpty())
        return;
    if (!m_tracker.workspace().activate(running.constFirst()))
        MurmelaLog::info(QStringLiteral("Target activation failed for ") + *appId);
}

void TextInsertionService::raiseWindow(const std::optional<QString> &appId, qint64 windowNumber) const
{
    if (!appId || *appId == QLatin1String("unknown"))
        return;
    for (const RunningApplication &app : m_tracker.workspace().runningApplications(*appId)) {
        if (app.windowId == windowNumber) {
            m_tracker.workspace().activate(app);
            return;
        }
    }
}

bool TextInsertionService::activateTarget(
    const std::optional<QString> &appId, const std::optional<qint64> &windowNumber) const
{
    std::optional<QString> raiseFor = appId;
    if (!usable(appId)) {
        const auto front = m_tracker.workspace().frontmost();
        if (!front)
            return false;
        raiseFor = front->appId;
    } else {
        if (m_tracker.workspace().runningApplications(*appId).isEmpty())
            return false;
        if (!frontmostMatches(appId))
            activateTargetApp(appId);
    }
    if (windowNumber && *windowNumber > 0)
        raiseWindow(raiseFor, *windowNumber);
    return true;
}

bool TextInsertionService::prefersClipboardPaste(const std::optional<QString> &appId) const
{
    if (!appId || appId->trimmed().isEmpty())
        return false;
    const auto resolved = m_tracker.resolve(appId->trimmed());
    return resolved && ApplicationTable::prefersClipboardPaste(*resolved);
}

bool TextInsertionService::prefersUnicodeTyping(const std::optional<QString> &appId) const
{
    const auto resolved = m_tracker.resolve(appId);
    return resolved && ApplicationTable::prefersUnicodeTyping(*resolved);
}

std::optional<FocusedText> TextInsertionService::focusedField() const
{
    if (!m_accessibility.isTrusted())
        return std::nullopt;
    return m_accessibility.focusedText();
}

std::optional<QString> TextInsertionService::readFocusedValue() const
{
    const auto field = focusedField();
    if (!field || field->isPassword || !field->hasText)
        return std::nullopt;
    return field->value;
}

bool TextInsertionService::insertionDeltaVerified(const QString &before, const QString &after, const QString &expected)
{
    const QString e = expected.trimmed();
    const QString b = before.trimmed();
    const QString a = after.trimmed();
    if (e.isEmpty())
        return true;
    if (b == a)
        return false;
    if (a.endsWith(e))
        return true;
    if (!b.contains(e) && a.contains(e))
        return true;
    if (CharacterOffsets::count(e) < 8)
        return false;
    const QString tail = CharacterOffsets::last(e, 8);
    return a.endsWith(tail) && !b.endsWith(tail);
}

bool TextInsertionService::fieldContainsDeliveredText(const QString &text, const std::optional<QString> &before) const
{
    const auto value = readFocusedValue();
    if (!value)
        return false;
    if (before)
        return insertionDeltaVerified(*before, *value, text);
    const QString e = text.trimmed();
    const QString v = value->trimmed();
    if (e.isEmpty() || v.contains(e))
        return true;
    if (CharacterOffsets::count(e) < 8)
        return false;
    return v.endsWith(CharacterOffsets::last(e, 8));
}

bool TextInsertionService::pollInsertionVerified(const QString &text, const QString &before) const
{
    bool verified = insertionDeltaVerified(before, readFocusedValue().value_or(QString()), text);
    for (const auto delay : pollDelays) {
        if (verified)
            break;
        pause(delay);
        verified = insertionDeltaVerified(before, readFocusedValue().value_or(QString()), text);
    }
    return verified;
}

void TextInsertionService::logFocusedElement(const QString &context) const
{
    const auto field = focusedField();
    if (!field) {
        MurmelaLog::info(QStringLiteral("AX focus (") + context + QStringLiteral("): none"));
        return;
    }
    const auto front = m_tracker.workspace().frontmost();
    const bool readable = !field->isPassword && field->hasText;
    MurmelaLog::info(QStringLiteral("AX focus (") + context + QStringLiteral("): role=") + field->role
        + QStringLiteral(" readable=") + (readable ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral(" front=") + (front ? front->appId : QStringLiteral("?")));
}

bool TextInsertionService::insertViaAccessibility(const QString &text) const
{
    const auto field = focusedField();
    if (!field || field->isPassword)
        return false;
    return m_accessibility.insertText(text);
}

bool TextInsertionService::replaceSelectedText(const QString &text) const
{
    return insertViaAccessibility(text);
}

void TextInsertionService::putOnClipboard(const QString &text) const
{
    m_clipboardMonitor.ignoreNextChange = true;
    m_pasteboard.setText(text);
}

bool TextInsertionService::sendPaste(const std::optional<QString> &target) const
{
    if (!m_keyboard)
        return false;
    const auto front = m_tracker.workspace().frontmost();
    const bool terminal
        = (target && ApplicationTable::isTerminal(*target)) || (front && ApplicationTable::isTerminal(front->appId));
    return m_keyboard->paste(
        terminal ? SyntheticKeyboard::PasteChord::ControlShiftV : SyntheticKeyboard::PasteChord::ControlV);
}

bool TextInsertionService::pasteAtCaret(const QString &text, const std::optional<QString> &targetAppId) const
{
    putOnClipboard(text);
    pause(40ms);
    if (m_keyboard)
        m_keyboard->releaseModifiers();
    logFocusedElement(QStringLiteral("pre-paste"));

    if (targetAppId) {
        if (!frontmostMatches(targetAppId)) {
            MurmelaLog::info(
                QStringLiteral("Paste blocked: target is not frontmost (") + *targetAppId + QStringLiteral(")"));
            return false;
        }
        if (!focusedField()) {
            activateTargetApp(targetAppId);
            pause(40ms);
            if (!frontmostMatches(targetAppId))
                MurmelaLog::info(QStringLiteral("Paste warning: AX focus none and frontmost≠") + *targetAppId);
        }
    }

    const QString before = readFocusedValue().value_or(QString());
    if (const auto second = readFocusedValue(); second && insertionDeltaVerified(before, *second, text)) {
        MurmelaLog::info(QStringLiteral("Paste skipped — field already contains dictated text (len %1)")
                             .arg(CharacterOffsets::count(before)));
        return true;
    }
    const bool clipboardFirst = prefersClipboardPaste(targetAppId);
    const bool unicodeOK = prefersUnicodeTyping(targetAppId);

    if (!clipboardFirst && insertViaAccessibility(text)) {
        if (!pollInsertionVerified(text, before)) {
            MurmelaLog::info(
                QStringLiteral("AX caret committed but readback unverified after poll — not retrying Cmd+V"));
            return true;
        }
        MurmelaLog::info(QStringLiteral("Pasted via AX caret (") + orText(targetAppId, QStringLiteral("frontmost"))
            + QStringLiteral(")"));
        return true;
    }

    if (sendPaste(targetAppId)) {
        const bool verified = pollInsertionVerified(text, before);
        const QString after = readFocusedValue().value_or(QString());
        MurmelaLog::info(QStringLiteral("Pasted via Cmd+V HID (single attempt, verified=%1, len %2→%3)")
                             .arg(verified ? QStringLiteral("true") : QStringLiteral("false"))
                             .arg(CharacterOffsets::count(before))
                             .arg(CharacterOffsets::count(after)));
        return true;
    }

    if (unicodeOK && CharacterOffsets::count(text) <= unicodeTypingLimit) {
        if (insertionDeltaVerified(before, readFocusedValue().value_or(QString()), text)) {
            MurmelaLog::info(QStringLiteral("Field already contains dictated text — skipping Unicode fallback"));
            return true;
        }
        MurmelaLog::info(
            QStringLiteral("Cmd+V delta failed — Unicode typing for ") + orText(targetAppId, QStringLiteral("?")));
        if (m_keyboard) {
            m_keyboard->releaseModifiers();
            if (m_keyboard->typeText(text)) {
                pause(120ms);
                const QString after = readFocusedValue().value_or(QString());
                if (insertionDeltaVerified(before, after, text)) {
                    MurmelaLog::info(QStringLiteral("Inserted via Unicode events (delta verified)"));
                    return true;
                }
                MurmelaLog::info(QStringLiteral("Unicode typing delta unverified (len %1→%2)")
                                     .arg(CharacterOffsets::count(before))
                                     .arg(CharacterOffsets::count(after)));
            }
        }
    }
    MurmelaLog::info(QStringLiteral("Paste at caret failed for ") + orText(targetAppId, QStringLiteral("?"))
        + QStringLiteral(" — text left on clipboard for Ctrl+V"));
    return false;
}

bool TextInsertionService::insertText(const QString &text, PasteMethod method,
    const std::optional<QString> &targetAppId, const std::optional<qint64> &targetWindowNumber) const
{
    if (text.isEmpty())
        return true;
    const std::optional<QString> target = m_tracker.resolve(targetAppId);
    putOnClipboard(text);
    if (!m_accessibility.isTrusted())
        MurmelaLog::info(QStringLiteral("Insert: AX trust uncertain (axFlag=false) — attempting best-effort paste"));

    const auto front = m_tracker.workspace().frontmost();
    bool settle = true;
    if (!target) {
        if (!front) {
            MurmelaLog::error(QStringLiteral("Insert blocked: no frontmost application"));
            return false;
        }
        MurmelaLog::info(QStringLiteral("Paste target unresolved — using frontmost app"));
        if (!activateTarget(std::nullopt, targetWindowNumber)) {
            MurmelaLog::error(QStringLiteral("Insert blocked: activateTarget failed for ? window=")
                + (targetWindowNumber ? QString::number(*targetWindowNumber) : QStringLiteral("nil")));
            return false;
        }
        settle = false;
    } else {
        if (!activateTarget(target, targetWindowNumber)) {
            MurmelaLog::error(QStringLiteral("Insert blocked: activateTarget failed for ") + *target
                + QStringLiteral(" window=")
                + (targetWindowNumber ? QString::number(*targetWindowNumber) : QStringLiteral("nil")));
            return false;
        }
        for (int attempt = 0; attempt < activationAttempts && !frontmostMatches(target); ++attempt) {
            pause(40ms);
            activateTargetApp(target);
        }
        if (!frontmostMatches(target)) {
            const auto now = m_tracker.workspace().frontmost();
            MurmelaLog::info(QStringLiteral("Paste warning: frontmost=") + (now ? now->appId : QStringLiteral("?"))
                + QStringLiteral(" want=") + *target);
        }
    }
    if (settle)
        pause(prefersUnicodeTyping(target) ? 90ms : prefersClipboardPaste(target) ? 50ms : 70ms);

    const QString before = readFocusedValue().value_or(QString());
    if (const auto second = readFocusedValue(); second && insertionDeltaVerified(before, *second, text)) {
        MurmelaLog::info(QStringLiteral("Insert skipped — field already contains dictated text"));
        return true;
    }
    if (prefersClipboardPaste(target) || method == PasteMethod::Clipboard)
        return pasteAtCaret(text, target);

    if (insertViaAccessibility(text)) {
        MurmelaLog::info(pollInsertionVerified(text, before)
                ? QStringLiteral("Inserted via AX (verified)")
                : QStringLiteral("Inserted via AX (readback unverified — no retry)"));
        return true;
    }
    if (insertionDeltaVerified(before, readFocusedValue().value_or(QString()), text)) {
        MurmelaLog::info(QStringLiteral("AX reported failure but field already contains text — skipping fallback"));
        return true;
    }
    return pasteAtCaret(text, target);
}

bool TextInsertionService::restoreSelection(const TextSelectionSnapshot &snapshot) const
{
    const auto field = focusedField();
    if (!field || !field->hasText || field->isPassword)
        return false;
    // The range the user selected, as long as it still holds the same text: another occurrence
    // of the text is a different place in the document.
    if (snapshot.length > 0
        && CharacterOffsets::mid(field->value, snapshot.location, snapshot.length) == snapshot.text) {
        if (field->selectionStart == snapshot.location && field->selectionLength == snapshot.length)
            return true;
        if (m_accessibility.setSelection(snapshot.location, snapshot.length)) {
            MurmelaLog::info(QStringLiteral("Restored AX selection range (loc=%1, len=%2)")
                                 .arg(snapshot.location)
                                 .arg(snapshot.length));
            pause(50ms);
            return true;
        }
    }
    if (field->selectionLength > 0)
        return false;
    const QString wanted = snapshot.text.trimmed();
    if (wanted.isEmpty())
        return false;
    const qsizetype index = field->value.indexOf(wanted, 0, Qt::CaseSensitive);
    if (index < 0)
        return false;
    if (!m_accessibility.setSelection(
            CharacterOffsets::fromUtf16(field->value, index), CharacterOffsets::count(wanted)))
        return false;
    MurmelaLog::info(
        QStringLiteral("Reselected substring for replace (%1 chars)").arg(CharacterOffsets::count(wanted)));
    pause(50ms);
    return true;
}

bool TextInsertionService::pasteReplacingSelection(const QString &text, const std::optional<QString> &targetAppId,
    const std::optional<TextSelectionSnapshot> &selection) const
{
    if (!m_accessibility.isTrusted())
        return false;
    putOnClipboard(text);
    if (selection)
        restoreSelection(*selection);
    const qint64 length = selectedTextLength();
    MurmelaLog::info(QStringLiteral("Replace paste: activeSelectionLen=%1, snapshotLen=%2")
                         .arg(length)
                         .arg(selection ? selection->length : 0));
    if (length < 1) {
        MurmelaLog::info(QStringLiteral("Replace: no active selection — inserting at caret instead"));
        return pasteAtCaret(text, targetAppId);
    }
    if (!m_keyboard)
        return false;
    m_keyboard->releaseModifiers();
    if (!sendPaste(targetAppId))
        return false;
    pause(220ms);
    MurmelaLog::info(QStringLiteral("Replaced selection via Cmd+V HID (single attempt)"));
    return true;
}

} // namespace murmela
