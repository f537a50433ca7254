/*
 * Reads and operates another process's user interface over the AT-SPI accessibility bus, and
 * clicks on it through the X server. The constructor asks the session bus for the address of the
 * accessibility bus and connects to it. Applications are picked by process id from the registry's
 * children, and walk turns their windows into a flat list of elements. Those elements are
 * snapshots: their service and path address later calls such as press or setText, but their other
 * fields do not follow the application.
 */
#include "support/AccessibleTree.h"

#include <vector>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QStringList>

// X headers last: their macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace murmela::test {

namespace {

// Limit in milliseconds for one D-Bus call, not for a whole walk of the tree.
constexpr int kCallMs = 5000;

// AT-SPI state bits (the first word of GetState).
constexpr uint kStateActive = 1;
// These are bit numbers, not masks, and are shifted before use: 1u << 8 tests the value 256.
constexpr uint kStateEnabled = 8;
constexpr uint kStateFocusable = 11;
constexpr uint kStateFocused = 12;
constexpr uint kStateMultiLine = 17;
constexpr uint kStateShowing = 25;

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

QDBusMessage message(const QString &service, const QString &path, const QString &interface, const QString &method,
    const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return message;
}

// Waits for the reply with this thread's events still handled: a fake service the test runs here
// goes on answering the application while its tree is read, and the application is not held up
// by the reading.
void awaitReply(QDBusPendingCall &pending)
{
    if (pending.isFinished())
        return;
    QEventLoop loop;
    QDBusPendingCallWatcher watcher(pending);
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // Asked again because quit() does nothing on a loop that is not running yet. A call that times
    // out finishes as well, so the loop ends even when nobody answers.
    if (!pending.isFinished())
        loop.exec();
}

// The (service, path) pairs of a GetChildren reply; none for a failed call.
QList<std::pair<QString, QString>> childList(const QDBusMessage &reply)
{
    QList<std::pair<QString, QString>> list;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return list;
    // The reply holds an array of structures, each a service name and an object path. They have to
    // be read in exactly that order.
    const auto argument = reply.arguments().first().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString childService;
        QDBusObjectPath childPath;
        argument.beginStructure();
        argument >> childService >> childPath;
        argument.endStructure();
        list.append({childService, childPath.path()});
    }
    argument.endArray();
    return list;
}

} // namespace

AccessibleTree::AccessibleTree()
{
    // This call blocks, unlike the later ones that go through awaitReply. Without a usable answer
    // m_bus is not set.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, kCallMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(reply.arguments().first().toString(), QStringLiteral("e2e accessible tree")));
}

AccessibleTree::~AccessibleTree()
{
    // The name must be the one given to connectToBus. Connection names are shared across the
    // process, so only one tree should be alive at a time.
    QDBusConnection::disconnectFromBus(QStringLiteral("e2e accessible tree"));
}

QList<Element> AccessibleTree::elements(qint64 pid)
{
    if (!isConnected())
        return {};
    QList<std::pair<QString, QString>> windows;
    const auto roots
        = children(QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"));
    for (const auto &[service, path] : roots) {
        // A failed lookup yields 0, which matches no real process id, so an application that has
        // just quit is passed over.
        if (m_bus->interface()->servicePid(service).value() == uint(pid))
            windows += children(service, path);
    }
    return walk(windows);
}

QList<Element> AccessibleTree::activeWindowElements(qint64 pid)
{
    if (!isConnected())
        return {};
    const auto roots
        = children(QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"));
    for (const auto &[service, path] : roots) {
        if (m_bus->interface()->servicePid(service).value() != uint(pid))
            continue;
        for (const auto &window : children(service, path)) {
            // Each window is walked on its own, because the active flag is read from the window's
            // own element, the first in its list. A window that is not showing gives an empty
            // list.
            QList<Element> shown = walk({window});
            if (!shown.isEmpty() && shown.first().path == window.second && shown.first().active)
                return shown;
        }
    }
    return {};
}

std::optional<Element> AccessibleTree::find(qint64 pid, const std::function<bool(const Element &)> &matches)
{
    // The whole tree is read before the first match is tried, so each find costs a full walk and
    // sees the current state.
    for (const Element &element : elements(pid)) {
        if (matches(element))
            return element;
    }
    return std::nullopt;
}

QList<Element> AccessibleTree::elements(const Element &root)
{
    // Only the service and path of root are used. Its own entry is read afresh and comes first in
    // the result, unless it is no longer showing.
    return isConnected() ? walk({{root.service, root.path}}) : QList<Element>();
}

QString AccessibleTree::text(const Element &element)
{
    // The range 0 to -1 asks for the text up to its end. A failed call and an empty text both give
    // an empty string.
    const QDBusMessage reply = call(
        element.service, element.path, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        ? reply.arguments().first().toString()
        : QString();
}

QString AccessibleTree::description(const Element &element)
{
    const QDBusMessage reply = call(element.service, element.path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), {kAccessible, QStringLiteral("Description")});
    // Properties.Get wraps its value in a D-Bus variant, which has to be unwrapped before it can
    // become a string.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        ? reply.arguments().first().value<QDBusVariant>().variant().toString()
        : QString();
}

bool AccessibleTree::press(const Element &element)
{
    // Runs the action at index 0. If the application takes longer than kCallMs to reply, the
    // result is false although the action may have run.
    const QDBusMessage reply
        = call(element.service, element.path, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {0});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().first().toBool();
}

bool AccessibleTree::focus(const Element &element)
{
    const QDBusMessage reply
        = call(element.service, element.path, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GrabFocus"));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().first().toBool();
}

bool AccessibleTree::setText(const Element &element, const QString &text)
{
    const QDBusMessage reply = call(element.service, element.path, QStringLiteral("org.a11y.atspi.EditableText"),
        QStringLiteral("SetTextContents"), {text});
    // A reply alone is not enough: the application must also answer true, so a refused change is
    // reported as false.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().first().toBool();
}

QDBusMessage AccessibleTree::call(const QString &service, const QString &path, const QString &interface,
    const QString &method, const QVariantList &arguments)
{
    // Needs m_bus to be set. The methods that take an element for text, description, press, focus
    // or setText come here without checking the connection, so they belong to elements read
    // through a connected tree.
    QDBusPendingCall pending = m_bus->asyncCall(message(service, path, interface, method, arguments), kCallMs);
    awaitReply(pending);
    // On a timeout or a D-Bus error this is an error message, which is why callers check the type
    // before they use the arguments.
    return pending.reply();
}

QList<std::pair<QString, QString>> AccessibleTree::children(const QString &service, const QString &path)
{
    return childList(call(service, path, kAccessible, QStringLiteral("GetChildren")));
}

// Gathers the tree level by level, then lists it depth first. Going by level lets the requests for
// all elements of a level be under way together, where a depth-first reading would wait for each
// element in turn.
QList<Element> AccessibleTree::walk(const QList<std::pair<QString, QString>> &roots)
{
    struct Node
    {
        Element element;
        // Set only once the state has arrived with the showing bit. An element that never answers
        // therefore counts as hidden.
        bool shown = false;
        // Indices into nodes, not pointers, since the vector moves its contents as it grows.
        QList<int> children;
    };
    std::vector<Node> nodes;
    QList<int> level;
    const auto add = [&](const QString &service, const QString &path) {
        Node node;
        node.element.service = service;
        node.element.path = path;
        nodes.push_back(std::move(node));
        return int(nodes.size() - 1);
    };
    // The roots are added first, so they hold the indices from 0 to roots.size() - 1. The final
    // loop relies on that.
    for (const auto &[service, path] : roots)
        level.append(add(service, path));
    // Sends the request and returns without waiting.
    const auto ask
        = [&](const Element &e, const QString &interface, const QString &method, const QVariantList &arguments = {}) {
              return m_bus->asyncCall(message(e.service, e.path, interface, method, arguments), kCallMs);
          };
    // Turns each kind of failure into a message without arguments, so the code below needs only
    // one test for emptiness.
    const auto answer = [](QDBusPendingCall &pending) {
        awaitReply(pending);
        const QDBusMessage reply = pending.reply();
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() ? reply : QDBusMessage();
    };
    // Deep enough for any window of the application; a cycle in a broken tree ends here.
    for (int depth = 0; depth <= 40 && !level.isEmpty(); ++depth) {
        struct Asked
        {
            int node;
            QDBusPendingCall state, name, interfaces, children, role;
        };
        std::vector<Asked> asked;
        for (const int index : std::as_const(level)) {
            // The reference holds because nothing is added to nodes in this loop.
            const Element &e = nodes[index].element;
            asked.push_back({index, ask(e, kAccessible, QStringLiteral("GetState")),
                ask(e, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {kAccessible, QStringLiteral("Name")}),
                ask(e, kAccessible, QStringLiteral("GetInterfaces")),
                ask(e, kAccessible, QStringLiteral("GetChildren")),
                ask(e, kAccessible, QStringLiteral("GetRoleName"))});
        }
        std::vector<std::pair<int, QDBusPendingCall>> texts;
        std::vector<std::pair<int, QDBusPendingCall>> extents;
        QList<int> next;
        for (Asked &a : asked) {
            const QDBusMessage state = answer(a.state);
            // Skips the element and all below it, as its children are never added to the next
            // level.
            if (state.arguments().isEmpty())
                continue;
            const auto states = qdbus_cast<QList<uint>>(state.arguments().first());
            const uint bits = states.isEmpty() ? 0 : states.first();
            // The other four replies for a hidden element were already requested but are not
            // waited for.
            if (!(bits & (1u << kStateShowing)))
                continue;
            nodes[a.node].shown = true;
            Element &element = nodes[a.node].element;
            element.multiLine = bits & (1u << kStateMultiLine);
            element.focused = bits & (1u << kStateFocused);
            element.active = bits & (1u << kStateActive);
            element.enabled = bits & (1u << kStateEnabled);
            element.focusable = bits & (1u << kStateFocusable);
            if (const QDBusMessage role = answer(a.role); !role.arguments().isEmpty())
                element.role = role.arguments().first().toString();
            if (const QDBusMessage name = answer(a.name); !name.arguments().isEmpty())
                element.name = name.arguments().first().value<QDBusVariant>().variant().toString();
            const QDBusMessage interfaces = answer(a.interfaces);
            const QStringList names
                = interfaces.arguments().isEmpty() ? QStringList() : interfaces.arguments().first().toStringList();
            element.editable = names.contains(QStringLiteral("org.a11y.atspi.EditableText"));
            // Text and extents are asked for only where the interface is offered, so they need
            // this second round. The answers are collected after the loop, again to keep the
            // requests running together.
            if (names.contains(QStringLiteral("org.a11y.atspi.Text")))
                texts.emplace_back(
                    a.node, ask(element, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1}));
            // Screen coordinates (type 0), where the pointer goes.
            if (names.contains(QStringLiteral("org.a11y.atspi.Component")))
                extents.emplace_back(a.node,
                    ask(element, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {0u}));
            // From here on the reference element must not be used: add can reallocate nodes. That
            // is why the children are stored through nodes[a.node].
            for (const auto &[childService, childPath] : childList(answer(a.children))) {
                const int child = add(childService, childPath);
                nodes[a.node].children.append(child);
                next.append(child);
            }
        }
        for (auto &[index, pending] : texts) {
            const QDBusMessage text = answer(pending);
            Element &element = nodes[index].element;
            // Keeps a field that is empty apart from an element that gave no text at all.
            element.hasText = !text.arguments().isEmpty();
            if (element.hasText)
                element.text = text.arguments().first().toString();
        }
        for (auto &[index, pending] : extents) {
            const QDBusMessage reply = answer(pending);
            if (reply.arguments().isEmpty())
                continue;
            // The reply is one structure of four integers. Without it the frame keeps its default.
            const auto argument = reply.arguments().first().value<QDBusArgument>();
            int x = 0, y = 0, width = 0, height = 0;
            argument.beginStructure();
            argument >> x >> y >> width >> height;
            argument.endStructure();
            nodes[index].element.frame = QRect(x, y, width, height);
        }
        // An empty next level ends the loop. Otherwise it stops after 41 levels, depth 0 to 40.
        level = next;
    }
    // In tree order, as a screen reader goes through it; a hidden element hides what it holds.
    QList<Element> found;
    // A std::function, so that the lambda can call itself. An element reached twice has a separate
    // node each time, so this recursion cannot run in a circle and goes no deeper than the levels
    // gathered.
    const std::function<void(int)> visit = [&](int index) {
        if (!nodes[index].shown)
            return;
        found.append(nodes[index].element);
        for (const int child : std::as_const(nodes[index].children))
            visit(child);
    };
    for (int root = 0; root < int(roots.size()); ++root)
        visit(root);
    return found;
}

bool click(const QRect &frame, unsigned int button)
{
    // Refuses an empty rectangle, which has no point to click.
    if (frame.isEmpty())
        return false;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // A frame at (100, 50) of size 80 by 20 is clicked at (139, 59), since QRect rounds its centre
    // down.
    const QPoint at = frame.center();
    // The order matters: the pointer must be in place before the button goes down. The chain stops
    // at the first failure, and -1 means the screen the pointer is on.
    const bool sent = XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime)
        && XTestFakeButtonEvent(display, button, True, CurrentTime)
        && XTestFakeButtonEvent(display, button, False, CurrentTime);
    // Waits until the server has processed the events before the connection that sent them is
    // closed.
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

QString describe(const QList<Element> &elements)
{
    QStringList lines;
    for (const Element &element : elements)
        lines.append(QStringLiteral("%5 \"%1\" text=\"%2\"%3%4")
                         .arg(element.name, element.text, element.editable ? QStringLiteral(" editable") : QString(),
                             element.focused ? QStringLiteral(" focused") : QString(), element.role));
    return lines.join(u'\n');
}

} // namespace murmela::test
