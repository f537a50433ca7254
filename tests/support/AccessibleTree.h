#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QRect>
#include <QString>
#include <QVariantList>

namespace murmela::test {

// One shown element of an application as AT-SPI reports it.
struct Element
{
    QString service;
    QString path;
    QString name;
    QString text;
    bool hasText = false;
    bool editable = false;
    bool multiLine = false;
    bool focused = false;
    // A window the desktop has made the active one.
    bool active = false;
    // Takes input now (a button that is not greyed out).
    bool enabled = false;
    // Can take the keyboard focus: a stop of the Tab order.
    bool focusable = false;
    // AT-SPI's name of its role ("push button", "radio button", "check box", …).
    QString role;
    QRect frame;
};

// Reads another process's accessible elements over the accessibility bus, as a screen reader does.
class AccessibleTree final
{
public:
    AccessibleTree();
    ~AccessibleTree();

    bool isConnected() const { return m_bus && m_bus->isConnected(); }

    // The shown elements of the application `pid`, in tree order.
    QList<Element> elements(qint64 pid);
    // The first shown element of `pid` that `matches`.
    std::optional<Element> find(qint64 pid, const std::function<bool(const Element &)> &matches);
    // The shown elements of the process's active window, the window first; none when no window of
    // it is active.
    QList<Element> activeWindowElements(qint64 pid);
    // The shown elements from `root` down (`root` first, read afresh), in tree order: one window's
    // or one pane's, without the rest of the application.
    QList<Element> elements(const Element &root);
    // The text of one element, read afresh with a single call.
    QString text(const Element &element);
    // What a screen reader reads after the element's name, read afresh with a single call.
    QString description(const Element &element);
    // Does the element's first action (a button's press), as a screen reader or a switch does.
    bool press(const Element &element);
    // Moves the keyboard focus to the element, as a screen reader's focus command does.
    bool focus(const Element &element);
    // Replaces an editable element's whole text, as a screen reader or a dictation tool does.
    bool setText(const Element &element, const QString &text);

private:
    QDBusMessage call(const QString &service, const QString &path, const QString &interface, const QString &method,
        const QVariantList &arguments = {});
    QList<std::pair<QString, QString>> children(const QString &service, const QString &path);
    // Reads the trees under `roots` a level at a time, every call of a level in flight at once,
    // so a large window costs a few round trips a level rather than several for each element.
    QList<Element> walk(const QList<std::pair<QString, QString>> &roots);

    std::unique_ptr<QDBusConnection> m_bus;
};

// A click of the test desktop's pointer in the middle of `frame`, with the left button unless
// another (3: the right one) is asked for.
bool click(const QRect &frame, unsigned int button = 1);

// The elements one a line, for a failure's message.
QString describe(const QList<Element> &elements);

} // namespace murmela::test
