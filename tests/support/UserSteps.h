#pragma once

#include <functional>
#include <optional>

#include <QJsonObject>
#include <QList>
#include <QString>

#include "support/AccessibleTree.h"

namespace murmela::test {

class DictationRig;
class FakeService;

// What a person does in the real murmela on the rig, a step a call: windows opened from the tray,
// elements waited for, pressed and clicked, text typed as keys, a file dialog answered, the
// account signed in. Each step waits at most kWaitMs, says on failure what shows instead and
// answers whether it went through, for a QVERIFY. An end-to-end test derives from it beside
// QObject (QObject first) and reads as a page of such steps.
class UserSteps
{
public:
    static constexpr int kWaitMs = 30000;

    // Where find() and the waits look for an element.
    enum class Scope {
        // All of murmela's windows.
        application,
        // The window the desktop has made active: a window open since the start (Mind) has
        // fields of its own.
        activeWindow,
        // The window of the last waitForActiveWindow() (all windows before the first): one
        // window's Copy is not another's.
        lastActiveWindow,
    };

    explicit UserSteps(DictationRig &rig, Scope scope = Scope::application);
    virtual ~UserSteps();

    UserSteps(const UserSteps &) = delete;
    UserSteps &operator=(const UserSteps &) = delete;

protected:
    // The shown elements of murmela (of the last active window with Scope::lastActiveWindow).
    QList<Element> elements();
    // The first shown element in the scope that `matches`, read once.
    std::optional<Element> find(const std::function<bool(const Element &)> &matches);
    // The first shown element that `matches`, once one shows; the read that found it is kept.
    std::optional<Element> waitFor(const std::function<bool(const Element &)> &matches);
    // Waits until an element named `name` shows; says what shows instead when none does.
    std::optional<Element> waitForNamed(const QString &name);
    // Waits until nothing that `matches` shows, in two reads in a row: one read that misses a
    // window (a call of it unanswered in time) does not make it gone.
    bool waitUntilNone(const std::function<bool(const Element &)> &matches);
    // Waits until nothing named `name` shows, as waitUntilNone().
    bool waitUntilGone(const QString &name);
    // Waits until the window titled `title` is the desktop's active one, so keys go to it.
    bool waitForActiveWindow(const QString &title);
    // With Scope::lastActiveWindow: the steps look in all of murmela's windows again, until the
    // next waitForActiveWindow().
    void lookInAllWindows() { m_window.clear(); }
    int countNamed(const QString &name);
    // The row of a list, not the detail pane's text of the selected item: the leftmost of that name.
    std::optional<Element> leftmostNamed(const QString &name);

    // Presses the first shown element named `name`, once it shows and takes input (a busy window
    // greys out what it cannot do yet): its action over the accessibility bus, else a click.
    bool pressNamed(const QString &name);
    // Presses it over the accessibility bus alone, whether or not murmela answers the press in
    // time; false when none shows.
    bool pressOnce(const QString &name);
    // Presses the first element named `name` within `root` (a dialog), once it shows there.
    bool pressIn(const Element &root, const QString &name);
    // Clicks the middle of the first shown element named `name` that takes input.
    bool clickNamed(const QString &name);
    // Clicks the first shown element named `name` once it stays put: two reads in a row find it
    // at the same place (a list still being laid out moves it).
    bool clickSettled(const QString &name);
    // The same for the first shown element that `matches`; `name` says which in a failure.
    bool clickSettled(const std::function<bool(const Element &)> &matches, const QString &name);
    // Clicks the leftmost element named `name` (a list's row), once one shows.
    bool clickRow(const QString &name);

    // Keys for ASCII text, one at a time as a person types it (shifted where a US keyboard shifts).
    bool type(const QString &text);
    // Types `text` into the focused `field` and waits until the field reads it.
    bool typeInto(const Element &field, const QString &text);
    // Types the part of `expected` the focused `field` does not read yet and waits until it
    // reads all of it.
    bool finishTyping(const Element &field, const QString &expected);
    // Waits until `field` reads `text`; says what it reads when it does not.
    bool waitUntilReads(const Element &field, const QString &text);
    // Replaces what the focused `field` reads with `text`, selected first as a person does.
    bool replaceText(const Element &field, const QString &text);
    // Moves the keyboard focus to `element` and waits until it has it.
    bool focus(const Element &element);
    // Waits until `element` has the keyboard focus, read from the element itself.
    bool waitUntilFocused(const Element &element);
    // Types `path` into the open file dialog's name field and takes it; `replacing`: over the
    // name the dialog offers, selected first as a person does. In the path's folder already, the
    // dialog is given the name alone, as a person gives it: Qt's dialog selects in its list each
    // folder a typed path names on the way and lets go of it at the next key only while its field
    // has the focus, and a Return with a folder selected opens that folder instead of taking the
    // name; with its own folder selected, it stays as it is at every Return.
    bool enterPath(const QString &path, bool replacing = false);

    // murmela launched in a fresh home against the service at `apiBase` (with `config` over the
    // rig's keys), signed in as e2e@example.org with a session an hour long; empty, or why not.
    QString launchSignedIn(const QString &apiBase, const QJsonObject &config = {});
    // The same against `service`'s "/v1".
    QString launchSignedIn(const FakeService &service, const QJsonObject &config = {});

    // Chooses `label` in the tray's menu and waits until one of murmela's windows is in front.
    bool openFromTray(const QString &label);
    // Chooses `label` in the tray's menu of this launch; empty, or what went wrong.
    QString chooseInTray(const QString &label);
    // Waits until `service` had `count` requests `method` `path`; says which it had when not.
    bool waitForRequest(const FakeService &service, const QByteArray &method, const QString &path, qsizetype count = 1);
    // The account step's advanced address set to `service` in place of `shipped` (the address
    // murmela starts with), then `email` and a password typed as a person types them, then Sign
    // in: `service` is asked to sign in with that e-mail.
    bool signIn(const FakeService &shipped, const FakeService &service, const QString &email);

    // The desktop's mailto handler, in the launch's home, is a script that writes the address it
    // is given to mailto.txt there.
    bool registerMailOpener();

    // No control of the active window that takes the focus is without a name for assistive
    // technology; the unnamed are listed when there are.
    bool everyControlIsNamed(const QString &where);
    // For a failure's message: what did not show, the names that show instead and the log's end.
    void sayWhatShows(const QString &missing);
    // The requests `service` received, one a line, and the log's end.
    QString asked(const FakeService &service) const;

    DictationRig &m_rig;
    AccessibleTree m_tree;

private:
    std::optional<Element> waitForEnabled(const QString &name);

    const Scope m_scope;
    // The title of the window the steps work in with Scope::lastActiveWindow; empty: all of
    // murmela's.
    QString m_window;
};

} // namespace murmela::test
