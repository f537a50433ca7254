/*
 * Delivers text to the focused field of another application by an accessibility write, a paste
 * chord with the text on the clipboard, or synthetic typing. insertText() resolves the target,
 * brings it forward and picks the route; pasteAtCaret() holds the clipboard route with its
 * fallbacks, and pasteReplacingSelection() pastes over a selection. A readable field is read
 * before the insertion and polled afterwards: a match gives Verified, text sent but not confirmed
 * gives Unverified. An unverified attempt ends the delivery, since a second route could insert the
 * text twice. m_pasteChord keeps the keys a notice can name.
 */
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

// Read-back waits after the first check: at most 240 ms in all, short ones first, since a paste
// usually shows within a few milliseconds of its keys.
constexpr std::chrono::microseconds pollDelays[]
    = {5000us, 5000us, 10000us, 10000us, 20000us, 20000us, 30000us, 40000us, 50000us, 50000us};
// Counted in code points, added spaces included. It bounds only the typing fallback of
// pasteAtCaret(): 120 code points are still typed, 121 stay on the clipboard. typeInto() has no
// such bound.
constexpr qint64 unicodeTypingLimit = 120;
// Each attempt pauses 40 ms and asks again, so the pauses in insertText() add up to 320 ms when
// the target does not come to the front.
constexpr int activationAttempts = 8;

// Blocks the calling thread: a read-back that never matches holds it for at least the full 240 ms.
void pause(std::chrono::microseconds duration)
{
    std::this_thread::sleep_for(duration);
}

QString orText(const std::optional<QString> &value, const QString &fallback)
{
    return value ? *value : fallback;
}

// Works on code points, not UTF-16 units, so that the script test sees a whole character: U+20000
// is stored as D840 DC00 and comes back as 0x20000, a Han character. Empty text gives 0.
char32_t firstCodePoint(const QString &text)
{
    if (text.isEmpty())
        return 0;
    return text.size() > 1 && text.at(0).isHighSurrogate() ? QChar::surrogateToUcs4(text.at(0), text.at(1))
                                                           : text.at(0).unicode();
}

char32_t lastCodePoint(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const qsizetype n = text.size();
    return n > 1 && text.at(n - 1).isLowSurrogate() ? QChar::surrogateToUcs4(text.at(n - 2), text.at(n - 1))
                                                    : text.at(n - 1).unicode();
}

// Scripts written without spaces between words (and the CJK punctuation and full-width forms).
bool writesWithoutSpaces(char32_t c)
{
    // The ranges are tested apart from the scripts because their punctuation is often shared
    // between scripts: the ideographic full stop U+3002 has the Common script and would miss the
    // switch below.
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF))
        return true;
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Khmer:
    case QChar::Script_Myanmar:
        return true;
    default:
        return false;
    }
}

// A text that begins with one of these attaches to the word before it.
bool closesOrPunctuates(char32_t c)
{
    // The bound comes first because the cast to char16_t would cut a larger value: 0x1002E would
    // turn into 0x2E, a full stop.
    return c < 0x10000 && QStringView(u".,;:!?)]}»›”’…%").contains(QChar(char16_t(c)));
}

// Text put right after one of these marks needs no space: "(" and "word" become "(word".
bool opens(char32_t c)
{
    return c < 0x10000 && QStringView(u"([{«‹“‘„‚¿¡").contains(QChar(char16_t(c)));
}

// A field whose text may be read: none for a password field or an element without text.
std::optional<FocusedText> withText(const std::optional<FocusedText> &field)
{
    if (!field || field->isPassword || !field->hasText)
        return std::nullopt;
    return field;
}

// The insertion point in code points: the selection, else the caret, within the text.
std::pair<qint64, qint64> insertionRange(const FocusedText &field)
{
    const qint64 total = CharacterOffsets::count(field.value);
    const bool selected = field.selectionLength > 0;
    // The reported offsets are clamped to the text that was read. With 5 code points, a selection
    // from 4 with length 3 becomes start 4, length 1; a negative caret becomes 0.
    const qint64 start = qBound<qint64>(0, selected ? field.selectionStart : field.caret, total);
    const qint64 length = selected ? qBound<qint64>(0, field.selectionLength, total - start) : 0;
    return {start, length};
}

// The few characters on either side of the insertion point are all the spacing needs.
QString spacedAtField(const FocusedText &field, const QString &text)
{
    const auto [start, length] = insertionRange(field);
    // Two code points are enough: spacedForCaret() looks at the one next to the insertion point
    // and, for a straight quote, at the one before it. With the caret at 1 only one is passed, so
    // nothing before the quote does mean the start of the text.
    const qint64 context = 2;
    const qint64 from = qMax<qint64>(0, start - context);
    return TextInsertionService::spacedForCaret(CharacterOffsets::mid(field.value, from, start - from),
        CharacterOffsets::mid(field.value, start + length, context), text);
}

} // namespace

// The keyboard may be null, and each use of it checks for that. The accessibility write still
// works then; otherwise pasteAtCaret() ends with the text on the clipboard and Failed.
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
    // Zero covers more than an empty selection: no trust, nothing focused and a password field
    // give it too, so a caller cannot tell these apart.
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

// Only asks for activation. A failure is logged, not returned, which is why insertText() checks
// frontmostMatches() afterwards.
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

// Looks for the number among the application's running entries, which carry one window id each. A
// window that is no longer listed is passed over silently, and whatever window is active stays so.
void TextInsertionService::raiseWindow(const std::optional<QString> &appId, qint64 windowNumber) const
{
    if (!appId || *appId == QLatin1String("unknown"))
        return;
    // The active window already: raising it again asks the window manager for nothing.
    if (const auto front = m_tracker.workspace().frontmost();
        front && front->windowId == windowNumber && front->appId.compare(*appId, Qt::CaseInsensitive) == 0)
        return;
    for (const RunningApplication &app : m_tracker.workspace().runningApplications(*appId)) {
        if (app.windowId == windowNumber) {
            m_tracker.workspace().activate(app);
            return;
        }
    }
}

// False means there was nothing to activate: the target no longer runs, or the id is not usable
// and no application is in front. True says only that the requests were made; insertText() then
// waits for the target. Without a usable id, the window is looked for in the application in front.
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
    // Zero and negative numbers count as no window, the same rule insertText() applies when it
    // decides whether the window is already in front.
    if (windowNumber && *windowNumber > 0)
        raiseWindow(raiseFor, *windowNumber);
    return true;
}

// An unset or blank id is ruled out first, because resolve() would otherwise fall back to the last
// external application and the answer would be about that one.
bool TextInsertionService::prefersClipboardPaste(const std::optional<QString> &appId) const
{
    if (!appId || appId->trimmed().isEmpty())
        return false;
    const auto resolved = m_tracker.resolve(appId->trimmed());
    return resolved && ApplicationTable::prefersClipboardPaste(*resolved);
}

// Here an unset id does fall back through resolve(), so the last external application, or else the
// one in front, decides.
bool TextInsertionService::prefersUnicodeTyping(const std::optional<QString> &appId) const
{
    const auto resolved = m_tracker.resolve(appId);
    return resolved && ApplicationTable::prefersUnicodeTyping(*resolved);
}

bool TextInsertionService::isTerminal(const std::optional<FocusedText> &field)
{
    // A terminal's accessible text is its screen, not an input line: only a paste reaches the shell.
    return field && field->role == QLatin1String("terminal");
}

// Without trust the interface is not asked for the field, and callers get the same empty result as
// with nothing focused.
std::optional<FocusedText> TextInsertionService::focusedField() const
{
    if (!m_accessibility.isTrusted())
        return std::nullopt;
    return m_accessibility.focusedText();
}

std::optional<FocusedText> TextInsertionService::readableField() const
{
    return withText(focusedField());
}

// Adds at most one space on each side. Between "lo" and "re" the text "you" becomes " you "; after
// "lo" the text ", then" stays as it is, because a comma attaches to the word before it. Scripts
// written without spaces get none on either side.
QString TextInsertionService::spacedForCaret(const QString &before, const QString &after, const QString &text)
{
    // Without this an empty text set between two words would come out as two spaces.
    if (text.trimmed().isEmpty())
        return text;
    QString result = text;
    const char32_t first = firstCodePoint(text);
    const char32_t last = lastCodePoint(text);
    if (!before.isEmpty()) {
        const char32_t previous = lastCodePoint(before);
        // A character stored as a surrogate pair takes two units; cutting only one would leave
        // half of it as the end of the rest.
        const QString rest = before.left(before.size() - (QChar::requiresSurrogates(previous) ? 2 : 1));
        // A straight quote opens when nothing but space or an opening mark stands before it.
        const bool opensQuote = (previous == U'"' || previous == U'\'')
            && (rest.isEmpty() || QChar::isSpace(lastCodePoint(rest)) || opens(lastCodePoint(rest)));
        // For a quote before the caret the rest decides: in `("` it ends with an opening mark, so
        // the quote opens and no space is added; in `o"` it ends with a letter, so the quote
        // closes and a space follows.
        if (!QChar::isSpace(previous) && !QChar::isSpace(first) && !closesOrPunctuates(first) && !opens(previous)
            && !opensQuote && !writesWithoutSpaces(previous) && !writesWithoutSpaces(first))
            result.prepend(QLatin1Char(' '));
    }
    if (!after.isEmpty()) {
        const char32_t next = firstCodePoint(after);
        // Only a letter or digit after the insertion point asks for a space; before a comma, a
        // bracket or a line break the text stays tight.
        if (QChar::isLetterOrNumber(next) && !QChar::isSpace(last) && !writesWithoutSpaces(next)
            && !writesWithoutSpaces(last))
            result.append(QLatin1Char(' '));
    }
    return result;
}

// Builds the whole text the field should now hold and compares all of it. From "ab cd" with "cd"
// selected (start 3, length 2), inserting "ef" must give "ab ef". A change elsewhere in the field,
// such as a correction made by the target, therefore also counts as unconfirmed.
bool TextInsertionService::insertedAtCaret(const FocusedText &before, const QString &after, const QString &inserted)
{
    const auto [start, length] = insertionRange(before);
    const QString expected = CharacterOffsets::mid(before.value, 0, start) + inserted
        + CharacterOffsets::mid(before.value, start + length);
    if (after == expected)
        return true;
    // A terminal's text is its screen, row by row: a line longer than its width comes back broken
    // where it wraps.
    const auto unwrapped = [](QString text) { return text.remove(QLatin1Char('\n')); };
    // Line breaks are dropped from both sides, so "abcd" matches a screen showing "ab" and "cd" on
    // two rows. In other fields an extra break is a real difference and stays a mismatch.
    return isTerminal(before) && unwrapped(after) == unwrapped(expected);
}

// A field that cannot be read is given to the check as empty text. The last value read is returned
// even when the check never passed, because callers log its length.
TextInsertionService::ReadBack TextInsertionService::pollField(const std::function<bool(const QString &)> &check) const
{
    // Read at once; wait only while the field disagrees.
    ReadBack read;
    const auto readOnce = [&] {
        // Trust was asked before the insertion this reads back.
        const auto field = withText(m_accessibility.focusedText());
        read.value = field ? field->value : QString();
        read.verified = check(read.value);
    };
    readOnce();
    // One read follows each of the ten waits, so there are eleven reads at most and no wait is
    // left without a read after it.
    for (const auto delay : pollDelays) {
        if (read.verified)
            break;
        pause(delay);
        readOnce();
    }
    return read;
}

// `before` must be the field as read ahead of the insertion, and `inserted` the text really sent.
// Passing the text without its added spaces would make every spaced insertion look unconfirmed.
TextInsertionService::ReadBack TextInsertionService::verifyAtCaret(
    const FocusedText &before, const QString &inserted) const
{
    return pollField([&](const QString &value) { return insertedAtCaret(before, value, inserted); });
}

// Logs the role, whether text can be read and the application's id, but not the field's content,
// which belongs to the user.
void TextInsertionService::logFocusedElement(const QString &context, const std::optional<FocusedText> &field) const
{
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

// Uses the accessibility interface alone; clipboard and keyboard stay untouched. A field that
// shows no text can still be written to but gives nothing to compare, so the result there is
// Unverified.
InsertionResult TextInsertionService::replaceSelectedText(const QString &text) const
{
    const auto field = focusedField();
    if (!field || field->isPassword)
        return InsertionResult::Failed;
    // Over a selection as at a caret: one space where the text would touch the word before or after.
    const QString spaced = field->hasText ? spacedAtField(*field, text) : text;
    if (!m_accessibility.insertText(spaced))
        return InsertionResult::Failed;
    if (!field->hasText)
        return InsertionResult::Unverified;
    return verifyAtCaret(*field, spaced).verified ? InsertionResult::Verified : InsertionResult::Unverified;
}

QString TextInsertionService::chordName(SyntheticKeyboard::PasteChord chord)
{
    return chord == SyntheticKeyboard::PasteChord::ControlShiftV ? QStringLiteral("Ctrl+Shift+V")
                                                                 : QStringLiteral("Ctrl+V");
}

// The chord is reset even without a keyboard, so that the keys noted for a terminal in one
// delivery are not named for an ordinary target in the next.
void TextInsertionService::beginDelivery() const
{
    m_pasteChord = SyntheticKeyboard::PasteChord::ControlV;
    if (m_keyboard)
        m_keyboard->beginDelivery();
}

// False also when there is no keyboard at all, so it does not tell whether keys can be sent.
bool TextInsertionService::keyboardRefused() const
{
    return m_keyboard && m_keyboard->refusedByUser();
}

// The order matters: the flag has to be up before the clipboard changes, so that the monitor finds
// it when the change arrives.
void TextInsertionService::putOnClipboard(const QString &text) const
{
    m_clipboardMonitor.ignoreNextChange = true;
    m_pasteboard.setText(text);
}

// Restoring is a change of its own, so the flag is raised anew. It is called only after a
// read-back has matched: a target that has not fetched the clipboard yet would paste the old
// contents instead of the dictated text.
void TextInsertionService::restoreClipboard(const PasteboardContents &saved) const
{
    m_clipboardMonitor.ignoreNextChange = true;
    m_pasteboard.setContents(saved);
}

// One sign of a terminal is enough: the field's role, the target's id or the application in front.
// The last counts even when a target is named, since the keys go to whatever is in front.
SyntheticKeyboard::PasteChord TextInsertionService::chordFor(
    const std::optional<QString> &target, const std::optional<FocusedText> &field) const
{
    const auto front = m_tracker.workspace().frontmost();
    // A terminal the table does not name is still one by its accessible role.
    const bool terminal = isTerminal(field) || (target && ApplicationTable::isTerminal(*target))
        || (front && ApplicationTable::isTerminal(front->appId));
    return terminal ? SyntheticKeyboard::PasteChord::ControlShiftV : SyntheticKeyboard::PasteChord::ControlV;
}

// Empty when there is no keyboard or it could not send the chord. A returned chord says that the
// keys went out, not that the target took the paste.
std::optional<SyntheticKeyboard::PasteChord> TextInsertionService::sendPaste(
    const std::optional<QString> &target, const std::optional<FocusedText> &field) const
{
    const auto chord = chordFor(target, field);
    // Named by the notice when the text stays on the clipboard, sent or not; a terminal seen
    // before the keyboard's consent dialog took the focus stays the one named.
    if (chord == SyntheticKeyboard::PasteChord::ControlShiftV)
        m_pasteChord = chord;
    if (!m_keyboard || !m_keyboard->paste(chord))
        return std::nullopt;
    return chord;
}

// Neither touches the clipboard nor reads the field back, so success is Typed, not Verified.
// Modifiers are released first, because a held Ctrl would turn typed letters into shortcuts; if
// that fails, nothing is typed.
InsertionResult TextInsertionService::typeInto(const QString &text, const QString &appId) const
{
    if (!m_keyboard || !m_keyboard->releaseModifiers() || !m_keyboard->typeText(text)) {
        MurmelaLog::info(QStringLiteral("Typing into ") + appId + QStringLiteral(" failed"));
        return InsertionResult::Failed;
    }
    MurmelaLog::info(QStringLiteral("Typed into ") + appId + QStringLiteral(" (its paste keys are not known to work)"));
    return InsertionResult::Typed;
}

InsertionResult TextInsertionService::pasteAtCaret(const QString &text, const std::optional<QString> &targetAppId) const
{
    return pasteAtCaret(text, targetAppId, true);
}

// Tries the accessibility write, then the paste chord, then Unicode typing, and moves on only when
// a route could not send the text. insertText() passes false for `tryAccessibility` once it has
// been through the accessibility route itself.
InsertionResult TextInsertionService::pasteAtCaret(
    const QString &text, const std::optional<QString> &targetAppId, bool tryAccessibility) const
{
    // Read before the keyboard is first used: its consent dialog may take the focus.
    std::optional<FocusedText> focused = focusedField();
    m_pasteChord = chordFor(targetAppId, focused);
    // A modifier still held would mix with the paste chord. The result is ignored because the
    // accessibility write below needs no keyboard.
    if (m_keyboard)
        m_keyboard->releaseModifiers();
    if (targetAppId) {
        // Keys land in whatever is in front, so going on would put the text into another
        // application. The clipboard has not been touched yet at this point.
        if (!frontmostMatches(targetAppId)) {
            MurmelaLog::info(
                QStringLiteral("Paste blocked: target is not frontmost (") + *targetAppId + QStringLiteral(")"));
            return InsertionResult::Failed;
        }
        // The target is in front but shows no focused field: it is activated once more and read
        // again after 40 ms. Without accessibility trust this branch is taken too, and the second
        // read stays empty.
        if (!focused) {
            activateTargetApp(targetAppId);
            pause(40ms);
            if (!frontmostMatches(targetAppId))
                MurmelaLog::info(QStringLiteral("Paste warning: AX focus none and frontmost≠") + *targetAppId);
            focused = focusedField();
        }
    }
    logFocusedElement(QStringLiteral("pre-paste"), focused);
    // `focused` is kept beside `field` because sendPaste() needs the role even of an element whose
    // text cannot be read; spacing and read-back use only `field`.
    const std::optional<FocusedText> field
        = focused && !focused->isPassword && focused->hasText ? focused : std::nullopt;
    const QString spaced = field ? spacedAtField(*field, text) : text;

    // `field` is known readable (no password field): no second read before the write.
    if (tryAccessibility && field && !prefersClipboardPaste(targetAppId) && !isTerminal(field)
        && m_accessibility.insertText(spaced)) {
        if (!verifyAtCaret(*field, spaced).verified) {
            MurmelaLog::info(
                QStringLiteral("AX caret committed but readback unverified after poll — not retrying Ctrl+V"));
            return InsertionResult::Unverified;
        }
        MurmelaLog::info(QStringLiteral("Pasted via AX caret (") + orText(targetAppId, QStringLiteral("frontmost"))
            + QStringLiteral(")"));
        return InsertionResult::Verified;
    }

    // Taken before the text replaces them, and put back only once the read-back matches. In every
    // other ending the text stays on the clipboard, where the user can still paste it by hand.
    const PasteboardContents saved = m_pasteboard.contents();
    putOnClipboard(spaced);
    if (const auto chord = sendPaste(targetAppId, focused)) {
        const QString keys = chordName(*chord);
        if (!field) {
            MurmelaLog::info(
                QStringLiteral("Pasted via ") + keys + QStringLiteral(" — the target shows no text to verify"));
            return InsertionResult::Unverified;
        }
        const ReadBack read = verifyAtCaret(*field, spaced);
        MurmelaLog::info(QStringLiteral("Pasted via %1 (single attempt, verified=%2, len %3→%4)")
                             .arg(keys)
                             .arg(read.verified ? QStringLiteral("true") : QStringLiteral("false"))
                             .arg(CharacterOffsets::count(field->value))
                             .arg(CharacterOffsets::count(read.value)));
        if (!read.verified)
            return InsertionResult::Unverified;
        // The target has taken the paste: the user's clipboard goes back.
        restoreClipboard(saved);
        return InsertionResult::Verified;
    }

    // Reached only when no chord was sent; a paste that went out but was not confirmed has already
    // returned above.
    if (m_keyboard && prefersUnicodeTyping(targetAppId) && CharacterOffsets::count(spaced) <= unicodeTypingLimit) {
        MurmelaLog::info(
            QStringLiteral("Ctrl+V delta failed — Unicode typing for ") + orText(targetAppId, QStringLiteral("?")));
        // Asked for again because the chord just attempted uses modifiers itself.
        m_keyboard->releaseModifiers();
        if (m_keyboard->typeText(spaced)) {
            // With no field to read back the typing cannot be confirmed, so the text also stays on
            // the clipboard.
            if (!field)
                return InsertionResult::Typed;
            const ReadBack read = verifyAtCaret(*field, spaced);
            if (read.verified) {
                MurmelaLog::info(QStringLiteral("Inserted via Unicode events (delta verified)"));
                restoreClipboard(saved);
                return InsertionResult::Verified;
            }
            MurmelaLog::info(QStringLiteral("Unicode typing delta unverified (len %1→%2)")
                                 .arg(CharacterOffsets::count(field->value))
                                 .arg(CharacterOffsets::count(read.value)));
            return InsertionResult::Unverified;
        }
    }
    // At this point Failed leaves the text on the clipboard; the Failed returned for a target that
    // is not in front does not.
    MurmelaLog::info(QStringLiteral("Paste at caret failed for ") + orText(targetAppId, QStringLiteral("?"))
        + QStringLiteral(" — text left on clipboard for Ctrl+V"));
    return InsertionResult::Failed;
}

// Passing no target switches off the frontmost check in pasteAtCaret(), which could not be met
// where the target cannot be brought forward.
InsertionResult TextInsertionService::pasteIntoFocus(const QString &text) const
{
    MurmelaLog::info(QStringLiteral("Paste target not reachable here — pasting into the focused window"));
    return pasteAtCaret(text, std::nullopt, true);
}

// Resolves the target, brings it and its window forward, gives its field time to take the focus
// and then chooses the route. Empty text counts as delivered and touches nothing. The pauses and
// read-backs run on the calling thread, which is blocked meanwhile.
InsertionResult TextInsertionService::insertText(const QString &text, PasteMethod method,
    const std::optional<QString> &targetAppId, const std::optional<qint64> &targetWindowNumber) const
{
    if (text.isEmpty())
        return InsertionResult::Verified;
    const std::optional<QString> target = m_tracker.resolve(targetAppId);
    // The keys a notice names are those of the target the dictation was for, also where it
    // cannot be brought forward.
    m_pasteChord = target && ApplicationTable::isTerminal(*target) ? SyntheticKeyboard::PasteChord::ControlShiftV
                                                                   : SyntheticKeyboard::PasteChord::ControlV;
    // Missing trust does not stop the delivery, since keys may still be sent. The accessibility
    // branches below are skipped then, and without a field to read the result cannot be confirmed.
    const bool trusted = m_accessibility.isTrusted();
    if (!trusted)
        MurmelaLog::info(QStringLiteral("Insert: AX trust uncertain (axFlag=false) — attempting best-effort paste"));

    const auto front = m_tracker.workspace().frontmost();
    // Where no window can be brought forward (Wayland), the focused one is the target there is.
    const bool steerable = m_tracker.workspace().canActivateAny();
    const bool inFront = target && front && front->appId.compare(*target, Qt::CaseInsensitive) == 0;
    // Its window the active one already: nothing to ask the window manager.
    const bool windowInFront
        = inFront && (!targetWindowNumber || *targetWindowNumber <= 0 || front->windowId == targetWindowNumber);
    bool activated = false;
    // resolve() also considers the application in front, so having no target means that nothing is
    // there or that it is not an external application.
    if (!target) {
        if (!front && !steerable)
            return pasteIntoFocus(text);
        if (!front) {
            MurmelaLog::error(QStringLiteral("Insert blocked: no frontmost application"));
            return InsertionResult::Failed;
        }
        MurmelaLog::info(QStringLiteral("Paste target unresolved — using frontmost app"));
        if (!activateTarget(std::nullopt, targetWindowNumber)) {
            if (!steerable)
                return pasteIntoFocus(text);
            MurmelaLog::error(QStringLiteral("Insert blocked: activateTarget failed for ? window=")
                + (targetWindowNumber ? QString::number(*targetWindowNumber) : QStringLiteral("nil")));
            return InsertionResult::Failed;
        }
    } else if (!windowInFront) {
        // Stays false when only the window differs: with the target in front showing window 7 and
        // window 9 wanted, the window is raised but the focus pause below is left out.
        activated = !inFront;
        if (!activateTarget(target, targetWindowNumber)) {
            if (!steerable)
                return pasteIntoFocus(text);
            MurmelaLog::error(QStringLiteral("Insert blocked: activateTarget failed for ") + *target
                + QStringLiteral(" window=")
                + (targetWindowNumber ? QString::number(*targetWindowNumber) : QStringLiteral("nil")));
            return InsertionResult::Failed;
        }
        // Waits for the application, not for the window. When the target is in front already, the
        // loop ends without a pause.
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
    // An application brought forward just now needs a moment to give its field the focus; one
    // already in front has it.
    if (activated)
        pause(prefersUnicodeTyping(target) ? 90ms : prefersClipboardPaste(target) ? 50ms : 70ms);

    // Without a target `front` is set here, because both cases with nothing in front returned
    // above.
    const QString appId = target ? *target : front->appId;
    // Asked before the paste method is looked at: an application that takes typing only gets keys
    // even when the clipboard was chosen, and the text goes in without fitted spaces.
    if (ApplicationTable::takesTypingOnly(appId))
        return typeInto(text, appId);
    // pasteAtCaret() itself leaves out the accessibility write for a terminal and for an
    // application that prefers the clipboard, so passing true is right for them as well.
    if (prefersClipboardPaste(target) || method == PasteMethod::Clipboard
        || (trusted && isTerminal(m_accessibility.focusedText())))
        return pasteAtCaret(text, target, true);

    if (const auto field = trusted ? withText(m_accessibility.focusedText()) : std::nullopt) {
        const QString spaced = spacedAtField(*field, text);
        // A refused write falls through to the paste below. An accepted one ends the delivery
        // whatever the read-back says, because a paste on top could double the text.
        if (m_accessibility.insertText(spaced)) {
            if (verifyAtCaret(*field, spaced).verified) {
                MurmelaLog::info(QStringLiteral("Inserted via AX (verified)"));
                return InsertionResult::Verified;
            }
            MurmelaLog::info(QStringLiteral("Inserted via AX (readback unverified — no retry)"));
            return InsertionResult::Unverified;
        }
    }
    // The accessibility write was refused or had no readable field, so only the keyboard routes
    // are left to try.
    return pasteAtCaret(text, target, false);
}

// Tries the recorded range first and searches for the text only if that fails.
// pasteReplacingSelection() does not use the answer; it measures the selection afterwards instead.
bool TextInsertionService::restoreSelection(const TextSelectionSnapshot &snapshot) const
{
    const auto field = focusedField();
    if (!field || !field->hasText || field->isPassword)
        return false;
    // The range the user selected, as long as it still holds the same text: another occurrence
    // of the text is a different place in the document.
    if (snapshot.length > 0
        && CharacterOffsets::mid(field->value, snapshot.location, snapshot.length) == snapshot.text) {
        // Already selected exactly as recorded, so neither a request nor the 50 ms wait is needed.
        if (field->selectionStart == snapshot.location && field->selectionLength == snapshot.length)
            return true;
        if (m_accessibility.setSelection(snapshot.location, snapshot.length)) {
            MurmelaLog::info(QStringLiteral("Restored AX selection range (loc=%1, len=%2)")
                                 .arg(snapshot.location)
                                 .arg(snapshot.length));
            // Gives the target time to apply the new selection before the caller measures it and
            // pastes over it.
            pause(50ms);
            return true;
        }
    }
    // A selection still present is kept rather than moved to a place found by searching, as it may
    // be one the user has made since.
    if (field->selectionLength > 0)
        return false;
    const QString wanted = snapshot.text.trimmed();
    if (wanted.isEmpty())
        return false;
    // Takes the first occurrence, matching case. Should the text stand in the field more than
    // once, this need not be the place that was selected.
    const qsizetype index = field->value.indexOf(wanted, 0, Qt::CaseSensitive);
    if (index < 0)
        return false;
    // indexOf() counts UTF-16 units while the selection is set in code points. In "😀 cat" the word
    // "cat" is found at unit 3 but starts at code point 2, with a length of 3.
    if (!m_accessibility.setSelection(
            CharacterOffsets::fromUtf16(field->value, index), CharacterOffsets::count(wanted)))
        return false;
    MurmelaLog::info(
        QStringLiteral("Reselected substring for replace (%1 chars)").arg(CharacterOffsets::count(wanted)));
    pause(50ms);
    return true;
}

// Needs trust, because otherwise the selection could be neither restored nor measured. Once the
// text is on the clipboard it stays there unless the replacement is confirmed. The text goes in
// exactly as given, without the spaces pasteAtCaret() fits to a caret.
InsertionResult TextInsertionService::pasteReplacingSelection(const QString &text,
    const std::optional<QString> &targetAppId, const std::optional<TextSelectionSnapshot> &selection) const
{
    if (!m_accessibility.isTrusted())
        return InsertionResult::Failed;
    if (selection)
        restoreSelection(*selection);
    // Measured after the restore, so it counts a restored selection and one the field had anyway.
    // A zero, which a password field gives too, sends the text to pasteAtCaret().
    const qint64 length = selectedTextLength();
    MurmelaLog::info(QStringLiteral("Replace paste: activeSelectionLen=%1, snapshotLen=%2")
                         .arg(length)
                         .arg(selection ? selection->length : 0));
    if (length < 1) {
        MurmelaLog::info(QStringLiteral("Replace: no active selection — inserting at caret instead"));
        return pasteAtCaret(text, targetAppId);
    }
    // Leaves before the clipboard is changed, as no paste could follow.
    if (!m_keyboard)
        return InsertionResult::Failed;
    // Noted before the keyboard is first used: its consent dialog may take the focus. The field
    // is read after, once the selection just restored shows.
    m_pasteChord = chordFor(targetAppId, std::nullopt);
    m_keyboard->releaseModifiers();
    const auto field = readableField();
    const PasteboardContents saved = m_pasteboard.contents();
    putOnClipboard(text);
    const auto chord = sendPaste(targetAppId, field);
    if (!chord)
        return InsertionResult::Failed;
    // Both tests are needed. In "ab cd ef" with "cd" selected (start 3, length 2), the text "xyz"
    // must stand at 3 and the length must be 8 - 2 + 3 = 9. Text put in front of the selection
    // instead of over it would pass the first test but give 11.
    const bool verified = field && pollField([&](const QString &value) {
        return CharacterOffsets::mid(value, field->selectionStart, CharacterOffsets::count(text)) == text
            && CharacterOffsets::count(value)
            == CharacterOffsets::count(field->value) - field->selectionLength + CharacterOffsets::count(text);
    }).verified;
    if (verified)
        restoreClipboard(saved);
    MurmelaLog::info(QStringLiteral("Replaced selection via %1 (single attempt, verified=%2)")
                         .arg(chordName(*chord))
                         .arg(verified ? QStringLiteral("true") : QStringLiteral("false")));
    return verified ? InsertionResult::Verified : InsertionResult::Unverified;
}

} // namespace murmela
