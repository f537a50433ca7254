/*
 * Drives a running murmela process as a person would and tells whether each step worked. Every
 * lookup reads the process's elements afresh through `m_tree`; presses go through that tree,
 * clicks and keys through `m_rig`. Most steps poll with QTest::qWaitFor for up to kWaitMs, and
 * many failures log what was on the screen. The scope decides which elements a lookup sees, and
 * with Scope::lastActiveWindow it also rests on `m_window`, which waitForActiveWindow sets. Typed
 * keys land wherever the focus is, so a field has to be focused before the typing steps are
 * called.
 */
#include "support/UserSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

#include "support/DictationRig.h"
#include "support/FakeService.h"
#include "support/FakeTokens.h"
#include "support/TrayMenu.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

namespace murmela::test {

namespace {

// The match is exact and case-sensitive: "Sign in" does not match "Sign in…".
bool named(const Element &e, const QString &name)
{
    return e.name == name;
}

} // namespace

UserSteps::UserSteps(DictationRig &rig, Scope scope)
    : m_rig(rig)
    , m_scope(scope)
{
}

UserSteps::~UserSteps() = default;

// Narrows to one window only under Scope::lastActiveWindow, and only once waitForActiveWindow has
// remembered a title. Scope::activeWindow is handled in find() instead, so the callers that come
// here directly, such as countNamed and leftmostNamed, see the whole process under that scope.
QList<Element> UserSteps::elements()
{
    const QList<Element> all = m_tree.elements(m_rig.processId());
    if (m_scope != Scope::lastActiveWindow || m_window.isEmpty())
        return all;
    // The window is the largest element of its title; a navigation item of that name is small.
    std::optional<Element> window;
    for (const Element &e : all) {
        // A navigation item of 120x30 (3,600) gives way to a window of 900x600 (540,000),
        // whichever comes first. On equal areas the earlier one stays.
        if (e.name == m_window
            && (!window || e.frame.width() * e.frame.height() > window->frame.width() * window->frame.height()))
            window = e;
    }
    // A remembered window that is gone gives an empty list, not the whole process, so a step
    // cannot hit an element of the same name in another window.
    return window ? m_tree.elements(*window) : QList<Element>();
}

// One reading without any wait; the first match in the tree's order wins.
std::optional<Element> UserSteps::find(const std::function<bool(const Element &)> &matches)
{
    const QList<Element> shown
        = m_scope == Scope::activeWindow ? m_tree.activeWindowElements(m_rig.processId()) : elements();
    for (const Element &e : shown) {
        if (matches(e))
            return e;
    }
    return std::nullopt;
}

std::optional<Element> UserSteps::waitFor(const std::function<bool(const Element &)> &matches)
{
    std::optional<Element> found;
    // `found` is overwritten at each try, so on success it holds the element as the last reading
    // saw it. qWaitFor serves this process's event loop between tries.
    return QTest::qWaitFor([&] { return bool(found = find(matches)); }, kWaitMs) ? found : std::nullopt;
}

std::optional<Element> UserSteps::waitForNamed(const QString &name)
{
    const std::optional<Element> found = waitFor([&](const Element &e) { return named(e, name); });
    if (!found)
        sayWhatShows(QStringLiteral("nothing named %1").arg(name));
    return found;
}

// Waits for two readings in a row without a match, so that a single reading that happens to lack
// the element does not pass for its end. Readings of none, one, none, none take `absent` through
// 1, 0, 1, 2.
bool UserSteps::waitUntilNone(const std::function<bool(const Element &)> &matches)
{
    int absent = 0;
    return QTest::qWaitFor(
        [&] {
            absent = find(matches) ? 0 : absent + 1;
            return absent >= 2;
        },
        kWaitMs);
}

bool UserSteps::waitUntilGone(const QString &name)
{
    if (waitUntilNone([&](const Element &e) { return named(e, name); }))
        return true;
    sayWhatShows(QStringLiteral("%1 still shows").arg(name));
    return false;
}

bool UserSteps::waitForActiveWindow(const QString &title)
{
    // Forget the last window before looking: under Scope::lastActiveWindow, elements() would
    // otherwise stay inside it and the new window would not be found. After a failed wait the
    // title stays empty, and later steps search the whole process.
    m_window.clear();
    if (QTest::qWaitFor(
            [&] { return bool(find([&](const Element &e) { return named(e, title) && e.active; })); }, kWaitMs)) {
        if (m_scope == Scope::lastActiveWindow)
            m_window = title;
        return true;
    }
    sayWhatShows(QStringLiteral("no active window %1").arg(title));
    return false;
}

// Counts in a single reading; callers that expect a change must wait for it first.
int UserSteps::countNamed(const QString &name)
{
    int count = 0;
    for (const Element &e : elements())
        count += named(e, name);
    return count;
}

// Of several elements with the same name, takes the one whose frame starts furthest left; on a tie
// the first in the tree stays. Does not wait.
std::optional<Element> UserSteps::leftmostNamed(const QString &name)
{
    std::optional<Element> row;
    for (const Element &e : elements()) {
        if (named(e, name) && (!row || e.frame.left() < row->frame.left()))
            row = e;
    }
    return row;
}

// An element that shows but is disabled is waited for as well, until it takes input or the time is
// up.
std::optional<Element> UserSteps::waitForEnabled(const QString &name)
{
    const std::optional<Element> element = waitFor([&](const Element &e) { return named(e, name) && e.enabled; });
    if (!element)
        sayWhatShows(QStringLiteral("nothing named %1 takes input").arg(name));
    return element;
}

bool UserSteps::pressNamed(const QString &name)
{
    const std::optional<Element> element = waitForEnabled(name);
    // The mouse is used only when the press through the tree reports failure.
    return element && (m_tree.press(*element) || m_rig.click(element->frame));
}

// For controls that must not be triggered twice: unlike pressNamed, no click follows a press that
// reports failure, and true means only that an enabled element was found and pressed.
bool UserSteps::pressOnce(const QString &name)
{
    const std::optional<Element> element = waitForEnabled(name);
    if (!element)
        return false;
    // A late answer: the press still reached murmela.
    (void)m_tree.press(*element);
    return true;
}

// Searches below `root` alone, whatever the scope, so a name that several parts of the window
// share can be pressed in the right one. The subtree is read again at each try, for children that
// appear late.
bool UserSteps::pressIn(const Element &root, const QString &name)
{
    std::optional<Element> found;
    const bool shown = QTest::qWaitFor(
        [&] {
            for (const Element &e : m_tree.elements(root)) {
                if (named(e, name) && e.enabled) {
                    found = e;
                    return true;
                }
            }
            return false;
        },
        kWaitMs);
    if (!shown) {
        sayWhatShows(QStringLiteral("nothing named %1 in %2").arg(name, root.name));
        return false;
    }
    return m_tree.press(*found) || m_rig.click(found->frame);
}

// Clicks at the frame just read. For an element that may still be moving, clickSettled waits until
// it rests.
bool UserSteps::clickNamed(const QString &name)
{
    const std::optional<Element> element = waitForEnabled(name);
    return element && m_rig.click(element->frame);
}

bool UserSteps::clickSettled(const QString &name)
{
    if (!waitForNamed(name))
        return false;
    return clickSettled([&](const Element &e) { return named(e, name); }, name);
}

// Clicks only once two successive readings give the same, non-empty frame, since a click goes to a
// place on the screen and would miss an element still in motion.
bool UserSteps::clickSettled(const std::function<bool(const Element &)> &matches, const QString &name)
{
    std::optional<Element> element = waitFor(matches);
    if (!element) {
        sayWhatShows(QStringLiteral("nothing that is %1").arg(name));
        return false;
    }
    QStringList frames;
    // `element` carries the previous reading from one try to the next. Found at x=10, then read at
    // 14 and 14, it settles on the second try. After a reading of "gone" it is empty, so the
    // element must come back and then be seen twice in the same place.
    const auto settled = [&] {
        const std::optional<Element> again = find(matches);
        const QString seen = again ? QStringLiteral("%1,%2 %3x%4")
                                         .arg(again->frame.x())
                                         .arg(again->frame.y())
                                         .arg(again->frame.width())
                                         .arg(again->frame.height())
                                   : QStringLiteral("gone");
        // Only changes are kept, so the warning lists the path the element took and not one entry
        // per try.
        if (frames.isEmpty() || frames.constLast() != seen)
            frames.append(seen);
        const bool still = again && element && !again->frame.isEmpty() && again->frame == element->frame;
        element = again;
        return still;
    };
    if (!QTest::qWaitFor(settled, kWaitMs)) {
        qWarning().noquote() << name << "never stayed put on the screen; its places:"
                             << frames.mid(qMax(0, frames.size() - 12)).join(QStringLiteral(" | "));
        sayWhatShows(QStringLiteral("after the wait for %1").arg(name));
        return false;
    }
    if (!m_rig.click(element->frame)) {
        qWarning().noquote() << "the click on" << name << "was not sent";
        return false;
    }
    return true;
}

// A row's name can appear on several elements; the leftmost of them is clicked.
bool UserSteps::clickRow(const QString &name)
{
    if (!waitForNamed(name))
        return false;
    const std::optional<Element> row = leftmostNamed(name);
    return row && m_rig.click(row->frame);
}

bool UserSteps::type(const QString &text)
{
    // The characters that need Shift on a US keyboard layout; capital letters are told by
    // isUpper().
    static const QString shifted = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?");
    for (const QChar c : text) {
        // For printable Latin-1 characters the X keysym equals the code point ('a' is 0x61 in
        // both). Other characters, line breaks among them, have different keysyms and cannot be
        // typed this way.
        const unsigned long keysym = c.unicode();
        const bool shift = c.isUpper() || shifted.contains(c);
        if (!m_rig.tapChord(shift ? QList<unsigned long> {XK_Shift_L, keysym} : QList<unsigned long> {keysym}))
            return false;
    }
    return true;
}

// The field must be focused and empty: the check compares its whole text with `text`, so anything
// already there makes the wait fail.
bool UserSteps::typeInto(const Element &field, const QString &text)
{
    return type(text) && waitUntilReads(field, text);
}

bool UserSteps::waitUntilReads(const Element &field, const QString &text)
{
    if (QTest::qWaitFor([&] { return m_tree.text(field) == text; }, kWaitMs))
        return true;
    qWarning().noquote() << "the field reads" << m_tree.text(field) << "instead of" << text;
    return false;
}

// Types only what is still lacking: with "hel" in the field and "hello" expected, it types "lo". A
// field whose text is not the beginning of `expected` gives false before any key is pressed.
bool UserSteps::finishTyping(const Element &field, const QString &expected)
{
    const QString before = m_tree.text(field);
    return expected.startsWith(before) && type(expected.mid(before.size())) && waitUntilReads(field, expected);
}

bool UserSteps::replaceText(const Element &field, const QString &text)
{
    if (!m_rig.tapChord({XK_Control_L, XK_a}) || !m_rig.tapChord({XK_BackSpace}))
        return false;
    // The new text is typed only after the field reads empty, which shows that the select-all and
    // the deletion have both taken effect.
    if (!QTest::qWaitFor([&] { return m_tree.text(field).isEmpty(); }, kWaitMs)) {
        qWarning().noquote() << "the field still reads" << m_tree.text(field);
        return false;
    }
    return typeInto(field, text);
}

bool UserSteps::focus(const Element &element)
{
    return m_tree.focus(element) && waitUntilFocused(element);
}

bool UserSteps::waitUntilFocused(const Element &element)
{
    return QTest::qWaitFor(
        [&] {
            // `element` is a copy from an earlier reading and its `focused` never changes, so the
            // state is read anew; the first of the elements read from it stands for the element
            // itself.
            const QList<Element> now = m_tree.elements(element);
            return !now.isEmpty() && now.first().focused;
        },
        kWaitMs);
}

// Fills in the open file dialog and confirms it with Return. With `replacing` the suggested name
// is deleted first; without it the field must read empty by itself, or the step fails.
bool UserSteps::enterPath(const QString &path, bool replacing)
{
    const auto nameField = [](const Element &e) { return e.editable && e.name == QStringLiteral("File name:"); };
    if (!waitFor(nameField)) {
        qWarning().noquote() << "no file dialog among:" << describe(elements());
        return false;
    }
    // Keys go where the focus is: the field has it once the dialog is the active window. The
    // field is read again at every try, since the first one found can be the previous dialog's,
    // still in the tree for a moment, or this one's before the desktop made it active; where
    // another of its widgets has the focus, the field asks for it.
    std::optional<Element> field;
    const bool focused = QTest::qWaitFor(
        [&] {
            field = find([&](const Element &e) { return nameField(e) && e.focused; });
            if (field)
                return true;
            if (const std::optional<Element> shown = find(nameField))
                m_tree.focus(*shown);
            return false;
        },
        kWaitMs);
    if (!focused) {
        qWarning().noquote() << "the file dialog's name field never took the focus among:" << describe(elements());
        return false;
    }
    // The dialog's "Look in:" box is named after the folder it shows.
    const QFileInfo target(path);
    // For /home/a/notes.txt, a dialog that already shows /home/a gets "notes.txt"; in any other
    // folder the full path is typed.
    const bool inFolder = bool(find([&](const Element &e) { return named(e, target.absolutePath()); }));
    const QString typed = inFolder ? target.fileName() : path;
    if (replacing && (!m_rig.tapChord({XK_Control_L, XK_a}) || !m_rig.tapChord({XK_BackSpace})))
        return false;
    if (!QTest::qWaitFor([&] { return m_tree.text(*field).isEmpty(); }, kWaitMs) || !typeInto(*field, typed)) {
        qWarning().noquote() << "the path could not be typed into the file dialog";
        return false;
    }
    if (!m_rig.tapChord({XK_Return}) || !waitUntilNone(nameField)) {
        qWarning().noquote() << "the file dialog stayed open after Return; its field reads" << m_tree.text(*field)
                             << "among:" << describe(elements());
        return false;
    }
    return true;
}

// Starts murmela with tokens already stored, so a test can begin past the sign-in form. The answer
// is whatever the rig's launch returns.
QString UserSteps::launchSignedIn(const QString &apiBase, const QJsonObject &config)
{
    const StoredAuthTokens tokens {
        fakeAccessToken(3600), QStringLiteral("refresh-e2e"), QStringLiteral("e2e@example.org")};
    return m_rig.launch(apiBase, config, tokens);
}

QString UserSteps::launchSignedIn(const FakeService &service, const QJsonObject &config)
{
    return launchSignedIn(service.baseUrl(QStringLiteral("/v1")).toString(), config);
}

bool UserSteps::openFromTray(const QString &label)
{
    const QString opened = m_rig.openFromTray(label);
    if (opened.isEmpty())
        return true;
    qWarning().noquote() << opened;
    return false;
}

QString UserSteps::chooseInTray(const QString &label)
{
    // The panel outlives each launch: this launch's item registered last.
    const QStringList items = m_rig.trayItems();
    // With no tray item the service is empty, which chooseInTrayMenu answers with a message of its
    // own.
    return chooseInTrayMenu(items.isEmpty() ? QString() : items.last(), label);
}

// Waits for exactly `count` requests in the fake's tally, not for at least that many: if the tally
// jumps from 1 to 3 between tries, a wait for 2 runs out.
bool UserSteps::waitForRequest(
    const FakeService &service, const QByteArray &method, const QString &path, qsizetype count)
{
    if (QTest::qWaitFor([&] { return service.count(method, path) == count; }, kWaitMs))
        return true;
    qWarning().noquote() << "the fake had" << service.count(method, path) << "requests" << method << path
                         << "instead of" << count << "; asked:\n"
                         << asked(service);
    return false;
}

bool UserSteps::signIn(const FakeService &shipped, const FakeService &service, const QString &email)
{
    if (!pressNamed(QStringLiteral("Advanced: API address")))
        return false;
    const QString shippedBase = shipped.baseUrl(QStringLiteral("/v1")).toString();
    const QString serviceBase = service.baseUrl(QStringLiteral("/v1")).toString();
    // The address field is recognised by its content, so murmela must still be set to the address
    // of `shipped` when this is called.
    const std::optional<Element> address
        = waitFor([&](const Element &e) { return e.editable && e.enabled && e.text == shippedBase; });
    if (!address) {
        sayWhatShows(QStringLiteral("no API address field"));
        return false;
    }
    if (!focus(*address) || !replaceText(*address, serviceBase))
        return false;
    QList<Element> fields;
    const bool shown = QTest::qWaitFor(
        [&] {
            fields.clear();
            for (const Element &e : elements()) {
                // Leaves out the address field, which now reads `serviceBase`. Exactly two fields
                // must remain; the first in the tree's order is taken as the e-mail field.
                if (e.editable && !e.multiLine && e.enabled && e.text != serviceBase)
                    fields.append(e);
            }
            return fields.size() == 2;
        },
        kWaitMs);
    if (!shown) {
        sayWhatShows(QStringLiteral("no e-mail and password fields"));
        return false;
    }
    if (!focus(fields[0])) {
        sayWhatShows(QStringLiteral("the e-mail field takes no focus"));
        return false;
    }
    if (!typeInto(fields[0], email))
        return false;
    // Tab moves on from the e-mail field, and the password "pw" is typed key by key without being
    // read back.
    if (!m_rig.tapChord({XK_Tab}) || !m_rig.tapChord({XK_p}) || !m_rig.tapChord({XK_w}))
        return false;
    const QString login = QStringLiteral("/v1/auth/login");
    if (!pressNamed(QStringLiteral("Sign in")) || !waitForRequest(service, "POST", login))
        return false;
    // The request's body decides, not the screen: it shows that the typed e-mail reached
    // `service`, the address entered above.
    if (service.requests("POST", login).first().jsonBody().value(QStringLiteral("email")).toString() == email)
        return true;
    qWarning().noquote() << "the fake was not asked to sign in" << email << "; asked:\n" << asked(service);
    return false;
}

// Makes a script in the rig's home the handler for mailto: links. The script writes the link it is
// given to mailto.txt, where a test can read it; a later link replaces the earlier one.
bool UserSteps::registerMailOpener()
{
    const QString script = m_rig.homePath(QStringLiteral("record-mail.sh"));
    QFile recorder(script);
    if (!recorder.open(QIODevice::WriteOnly))
        return false;
    recorder.write(
        "#!/bin/sh\nprintf '%s' \"$1\" > \"" + m_rig.homePath(QStringLiteral("mailto.txt")).toUtf8() + "\"\n");
    // Closed before it can be run: Linux refuses to execute a file that is still open for writing.
    recorder.close();
    recorder.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString applications = m_rig.homePath(QStringLiteral(".local/share/applications"));
    QDir().mkpath(applications);
    QFile desktop(applications + QStringLiteral("/e2e-mail.desktop"));
    if (!desktop.open(QIODevice::WriteOnly))
        return false;
    desktop.write("[Desktop Entry]\nType=Application\nName=E2E mail\nMimeType=x-scheme-handler/mailto;\nExec="
        + script.toUtf8() + " %u\n");
    desktop.close();
    QFile defaults(applications + QStringLiteral("/mimeapps.list"));
    if (!defaults.open(QIODevice::WriteOnly))
        return false;
    defaults.write("[Default Applications]\nx-scheme-handler/mailto=e2e-mail.desktop\n");
    return true;
}

// Checks the active window whatever the scope, in one reading, so the window must be up and
// complete beforehand. A name of nothing but spaces counts as none.
bool UserSteps::everyControlIsNamed(const QString &where)
{
    QStringList unnamed;
    for (const Element &e : m_tree.activeWindowElements(m_rig.processId())) {
        if (e.focusable && e.name.trimmed().isEmpty())
            unnamed << QStringLiteral("%1 at %2,%3 text=\"%4\"")
                           .arg(e.role)
                           .arg(e.frame.x())
                           .arg(e.frame.y())
                           .arg(e.text.left(40));
    }
    if (unnamed.isEmpty())
        return true;
    qWarning().noquote() << where << "has controls without a name:\n" << unnamed.join(u'\n');
    return false;
}

// Reads the elements anew within the scope, so the list can differ slightly from what the failed
// wait saw last.
void UserSteps::sayWhatShows(const QString &missing)
{
    QStringList shown;
    for (const Element &e : elements()) {
        if (!e.name.isEmpty())
            shown << e.name;
    }
    qWarning().noquote() << missing << "among:" << shown.join(QStringLiteral(" | ")) << "\nlog:\n"
                         << m_rig.log().right(4000);
}

// Lists the requests the fake recorded, bodies cut to 300 bytes, followed by the end of murmela's
// log.
QString UserSteps::asked(const FakeService &service) const
{
    QStringList lines;
    for (const RecordedRequest &r : service.requests())
        lines << QString::fromLatin1(r.method) + u' ' + r.path + u' ' + QString::fromUtf8(r.body.left(300));
    return lines.join(u'\n') + QStringLiteral("\nlog:\n") + m_rig.log().right(4000);
}

} // namespace murmela::test
