#include "support/AccessibleTree.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>

// X headers last: their macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace murmela::test {

namespace {

constexpr int kCallMs = 5000;

// AT-SPI state bits (the first word of GetState).
constexpr uint kStateActive = 1;
constexpr uint kStateEnabled = 8;
constexpr uint kStateFocused = 12;
constexpr uint kStateMultiLine = 17;
constexpr uint kStateShowing = 25;

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

} // namespace

AccessibleTree::AccessibleTree()
{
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
    QDBusConnection::disconnectFromBus(QStringLiteral("e2e accessible tree"));
}

QList<Element> AccessibleTree::elements(qint64 pid)
{
    QList<Element> found;
    if (!isConnected())
        return found;
    const auto roots
        = children(QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"));
    for (const auto &[service, path] : roots) {
        if (m_bus->interface()->servicePid(service).value() != uint(pid))
            continue;
        for (const auto &[childService, childPath] : children(service, path))
            walk(childService, childPath, found, 0);
    }
    return found;
}

std::optional<Element> AccessibleTree::find(qint64 pid, const std::function<bool(const Element &)> &matches)
{
    for (const Element &element : elements(pid)) {
        if (matches(element))
            return element;
    }
    return std::nullopt;
}

QString AccessibleTree::text(const Element &element)
{
    const QDBusMessage reply = call(
        element.service, element.path, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        ? reply.arguments().first().toString()
        : QString();
}

bool AccessibleTree::press(const Element &element)
{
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

QDBusMessage AccessibleTree::call(const QString &service, const QString &path, const QString &interface,
    const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return m_bus->call(message, QDBus::Block, kCallMs);
}

QList<std::pair<QString, QString>> AccessibleTree::children(const QString &service, const QString &path)
{
    QList<std::pair<QString, QString>> list;
    const QDBusMessage reply = call(service, path, kAccessible, QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return list;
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

void AccessibleTree::walk(const QString &service, const QString &path, QList<Element> &found, int depth)
{
    // Deep enough for any window of the application; a cycle in a broken tree ends here.
    if (depth > 40)
        return;
    const QDBusMessage stateReply = call(service, path, kAccessible, QStringLiteral("GetState"));
    if (stateReply.type() != QDBusMessage::ReplyMessage || stateReply.arguments().isEmpty())
        return;
    const auto states = qdbus_cast<QList<uint>>(stateReply.arguments().first());
    const uint bits = states.isEmpty() ? 0 : states.first();
    if (!(bits & (1u << kStateShowing)))
        return;
    Element element;
    element.service = service;
    element.path = path;
    element.multiLine = bits & (1u << kStateMultiLine);
    element.focused = bits & (1u << kStateFocused);
    element.active = bits & (1u << kStateActive);
    element.enabled = bits & (1u << kStateEnabled);
    const QDBusMessage name = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")});
    if (name.type() == QDBusMessage::ReplyMessage && !name.arguments().isEmpty())
        element.name = name.arguments().first().value<QDBusVariant>().variant().toString();
    const QDBusMessage interfaces = call(service, path, kAccessible, QStringLiteral("GetInterfaces"));
    const QStringList names
        = interfaces.arguments().isEmpty() ? QStringList() : interfaces.arguments().first().toStringList();
    element.editable = names.contains(QStringLiteral("org.a11y.atspi.EditableText"));
    if (names.contains(QStringLiteral("org.a11y.atspi.Text"))) {
        const QDBusMessage text
            = call(service, path, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
        element.hasText = text.type() == QDBusMessage::ReplyMessage && !text.arguments().isEmpty();
        if (element.hasText)
            element.text = text.arguments().first().toString();
    }
    if (names.contains(QStringLiteral("org.a11y.atspi.Component"))) {
        // Screen coordinates (type 0), where the pointer goes.
        const QDBusMessage extents
            = call(service, path, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {0u});
        if (extents.type() == QDBusMessage::ReplyMessage && !extents.arguments().isEmpty()) {
            const auto argument = extents.arguments().first().value<QDBusArgument>();
            int x = 0, y = 0, width = 0, height = 0;
            argument.beginStructure();
            argument >> x >> y >> width >> height;
            argument.endStructure();
            element.frame = QRect(x, y, width, height);
        }
    }
    found.append(element);
    for (const auto &[childService, childPath] : children(service, path))
        walk(childService, childPath, found, depth + 1);
}

bool click(const QRect &frame, unsigned int button)
{
    if (frame.isEmpty())
        return false;
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const QPoint at = frame.center();
    const bool sent = XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime)
        && XTestFakeButtonEvent(display, button, True, CurrentTime)
        && XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

QString describe(const QList<Element> &elements)
{
    QStringList lines;
    for (const Element &element : elements)
        lines.append(QStringLiteral("\"%1\" text=\"%2\"%3%4")
                         .arg(element.name, element.text, element.editable ? QStringLiteral(" editable") : QString(),
                             element.focused ? QStringLiteral(" focused") : QString()));
    return lines.join(u'\n');
}

} // namespace murmela::test
