#include "platform/linux/AtspiAccessibility.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QThread>

#include "platform/CharacterOffsets.h"

namespace murmela {

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString editableInterface = QStringLiteral("org.a11y.atspi.EditableText");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Values of the AT-SPI enumerations we look at.
constexpr uint roleFrame = 23;
constexpr uint rolePasswordText = 40;
constexpr int stateActive = 1;
constexpr int stateDefunct = 6;
constexpr int stateEditable = 7;
constexpr int stateFocused = 12;
constexpr int stateShowing = 25;

// A slow or hung application must not stall dictation for the bus's default 25 s.
constexpr int callTimeoutMs = 1500;
// Enough for any real window; a runaway tree ends the search instead of the dictation.
constexpr int searchBudget = 4000;

struct ObjectRef
{
    QString service;
    QDBusObjectPath path;

    bool isNull() const { return service.isEmpty() || path.path().isEmpty(); }
};

QDBusArgument &operator<<(QDBusArgument &argument, const ObjectRef &ref)
{
    argument.beginStructure();
    argument << ref.service << ref.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ObjectRef &ref)
{
    argument.beginStructure();
    argument >> ref.service >> ref.path;
    argument.endStructure();
    return argument;
}

QString roleName(uint role)
{
    switch (role) {
    case rolePasswordText:
        return QStringLiteral("password text");
    case 61:
        return QStringLiteral("text");
    case 79:
        return QStringLiteral("entry");
    case 60:
        return QStringLiteral("terminal");
    case 73:
        return QStringLiteral("document text");
    default:
        return QStringLiteral("role-%1").arg(role);
    }
}

} // namespace

} // namespace murmela

Q_DECLARE_METATYPE(murmela::ObjectRef)

namespace murmela {

// Lives on the accessibility thread; every bus call happens here.
class AtspiAccessibility::Worker final : public QObject
{
public:
    explicit Worker(const QDBusConnection &sessionBus)
        : m_session(sessionBus)
    {
    }

    void shutdown()
    {
        if (m_connected)
            QDBusConnection::disconnectFromBus(m_connectionName);
        m_connected = false;
    }

    bool isTrusted()
    {
        const QVariant enabled = property(m_session, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"));
        return enabled.toBool() && bus().has_value();
    }

    bool enable()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
            QStringLiteral("/org/a11y/bus"), propertiesInterface, QStringLiteral("Set"));
        call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
             << QVariant::fromValue(QDBusVariant(true));
        return m_session.call(call, QDBus::Block, callTimeoutMs).type() == QDBusMessage::ReplyMessage;
    }

    // The focused element, with the toolkit of its application.
    struct Focus
    {
        ObjectRef element;
        ObjectRef window;
        bool utf16Offsets = false;
    };

    std::optional<Focus> focus()
    {
        const auto connection = bus();
        if (!connection)
            return std::nullopt;
        const ObjectRef root {QStringLiteral("org.a11y.atspi.Registry"),
            QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
        const QList<ObjectRef> applications = children(root);
        std::optional<Focus> fallback;
        for (const ObjectRef &application : applications) {
            if (application.isNull() || isOwnProcess(application.service))
                continue;
            for (const ObjectRef &window : children(application)) {
                const QList<uint> windowState = state(window);
                const bool active = hasState(windowState, stateActive);
                if (!active && fallback)
                    continue;
                int budget = searchBudget;
                const std::optional<ObjectRef> focused = findFocused(window, windowState, budget);
                if (!focused)
                    continue;
                Focus found {*focused, window, toolkit(application) == QLatin1String("Qt")};
                if (active)
                    return found;
                // Without a window manager no window is active; a focused element still counts.
                fallback = found;
            }
        }
        return fallback;
    }

    std::optional<FocusedText> focusedText()
    {
        const auto found = focus();
        if (!found)
            return std::nullopt;
        return readText(*found);
    }

    std::optional<RunningApplication> focusedApplication()
    {
        const auto found = focus();
        if (!found)
            return std::nullopt;
        RunningApplication app;
        const ObjectRef appRoot {
            found->element.service, QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
        app.name = property(*bus(), appRoot.service, appRoot.path.path(), accessibleInterface, QStringLiteral("Name"))
                       .toString();
        app.appId = app.name;
        app.pid = processId(found->element.service);
        return app;
    }

    // The focused element when it takes text (never a password field), read as it is now.
    std::optional<std::pair<Focus, FocusedText>> editableFocus()
    {
        const auto found = focus();
        if (!found)
            return std::nullopt;
        auto field = readText(*found);
        if (!field || field->isPassword || !hasInterface(found->element, editableInterface))
            return std::nullopt;
        return std::pair {*found, *field};
    }

    bool insertText(const QString &text)
    {
        const auto editable = editableFocus();
        if (!editable)
            return false;
        const Focus *found = &editable->first;
        const FocusedText *field = &editable->second;
        qint64 at = field->caret;
        if (field->selectionLength > 0) {
            at = field->selectionStart;
            const auto [start, end] = toApp(*found, field->value, field->selectionStart, field->selectionLength);
            if (!callBool(found->element, editableInterface, QStringLiteral("DeleteText"), {start, end}))
                return false;
        }
        const QString before = CharacterOffsets::mid(field->value, 0, at);
        const int position = found->utf16Offsets ? int(before.size()) : int(at);
        // Qt cuts the text to the given length in UTF-16 units; ATK-based toolkits read it as bytes.
        const int length = found->utf16Offsets ? int(text.size()) : int(text.toUtf8().size());
        if (!callBool(found->element, editableInterface, QStringLiteral("InsertText"), {position, text, length}))
            return false;
        const int caret
            = found->utf16Offsets ? int(before.size() + text.size()) : int(at + CharacterOffsets::count(text));
        callBool(found->element, textInterface, QStringLiteral("SetCaretOffset"), {caret});
        return true;
    }

    bool setTextContents(const QString &text)
    {
        const auto editable = editableFocus();
        if (!editable)
            return false;
        return callBool(editable->first.element, editableInterface, QStringLiteral("SetTextContents"), {text});
    }

    bool setSelection(qint64 start, qint64 length)
    {
        const auto found = focus();
        if (!found)
            return false;
        const auto field = readText(*found);
        if (!field || !field->hasText || field->isPassword)
            return false;
        const auto [from, to] = toApp(*found, field->value, start, qMax<qint64>(length, 0));
        if (length <= 0) {
            if (field->selectionLength > 0)
                callBool(found->element, textInterface, QStringLiteral("RemoveSelection"), {0});
            return callBool(found->element, textInterface, QStringLiteral("SetCaretOffset"), {from});
        }
        if (field->hasSelection)
            return callBool(found->element, textInterface, QStringLiteral("SetSelection"), {0, from, to});
        return callBool(found->element, textInterface, QStringLiteral("AddSelection"), {from, to});
    }

private:
    // The accessibility bus, connected on first use and again after it went away.
    std::optional<QDBusConnection> bus()
    {
        if (m_connected) {
            QDBusConnection connection(m_connectionName);
            if (connection.isConnected())
                return connection;
            QDBusConnection::disconnectFromBus(m_connectionName);
            m_connected = false;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
            QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const QDBusReply<QString> address = m_session.call(call, QDBus::Block, callTimeoutMs);
        if (!address.isValid() || address.value().isEmpty())
            return std::nullopt;
        m_connectionName = QStringLiteral("murmela-atspi-%1").arg(++m_generation);
        QDBusConnection connection = QDBusConnection::connectToBus(address.value(), m_connectionName);
        if (!connection.isConnected()) {
            QDBusConnection::disconnectFromBus(m_connectionName);
            return std::nullopt;
        }
        m_connected = true;
        m_processIds.clear();
        return connection;
    }

    QDBusMessage call(
        const ObjectRef &ref, const QString &interface, const QString &method, const QVariantList &arguments = {})
    {
        const auto connection = bus();
        if (!connection)
            return {};
        QDBusMessage message = QDBusMessage::createMethodCall(ref.service, ref.path.path(), interface, method);
        message.setArguments(arguments);
        return connection->call(message, QDBus::Block, callTimeoutMs);
    }

    bool callBool(const ObjectRef &ref, const QString &interface, const QString &method, const QVariantList &arguments)
    {
        const QDBusMessage reply = call(ref, interface, method, arguments);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().constFirst().toBool();
    }

    static QVariant property(const QDBusConnection &connection, const QString &service, const QString &path,
        const QString &interface, const QString &name)
    {
        QDBusMessage message
            = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
        message << interface << name;
        const QDBusReply<QDBusVariant> reply = connection.call(message, QDBus::Block, callTimeoutMs);
        return reply.isValid() ? reply.value().variant() : QVariant();
    }

    QVariant property(const ObjectRef &ref, const QString &interface, const QString &name)
    {
        const auto connection = bus();
        return connection ? property(*connection, ref.service, ref.path.path(), interface, name) : QVariant();
    }

    QList<ObjectRef> children(const ObjectRef &ref)
    {
        const QDBusMessage reply = call(ref, accessibleInterface, QStringLiteral("GetChildren"));
        QList<ObjectRef> result;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            reply.arguments().constFirst().value<QDBusArgument>() >> result;
        return result;
    }

    QList<uint> state(const ObjectRef &ref)
    {
        const QDBusMessage reply = call(ref, accessibleInterface, QStringLiteral("GetState"));
        QList<uint> words;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            reply.arguments().constFirst().value<QDBusArgument>() >> words;
        return words;
    }

    static bool hasState(const QList<uint> &words, int bit)
    {
        const int word = bit / 32;
        return word < words.size() && (words.at(word) & (1u << (bit % 32)));
    }

    std::optional<ObjectRef> findFocused(const ObjectRef &node, const QList<uint> &nodeState, int &budget)
    {
        if (--budget < 0 || hasState(nodeState, stateDefunct))
            return std::nullopt;
        if (hasState(nodeState, stateFocused))
            return node;
        for (const ObjectRef &child : children(node)) {
            const QList<uint> childState = state(child);
            // Hidden parts of a window cannot hold the focus.
            if (!hasState(childState, stateShowing))
                continue;
            if (auto found = findFocused(child, childState, budget))
                return found;
        }
        return std::nullopt;
    }

    bool hasInterface(const ObjectRef &ref, const QString &interface)
    {
        const QDBusMessage reply = call(ref, accessibleInterface, QStringLiteral("GetInterfaces"));
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().constFirst().toStringList().contains(interface);
    }

    QString toolkit(const ObjectRef &application)
    {
        return property(application, QStringLiteral("org.a11y.atspi.Application"), QStringLiteral("ToolkitName"))
            .toString();
    }

    qint64 processId(const QString &service)
    {
        if (auto known = m_processIds.constFind(service); known != m_processIds.cend())
            return *known;
        const auto connection = bus();
        if (!connection)
            return 0;
        QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("GetConnectionUnixProcessID"));
        message << service;
        const QDBusReply<uint> reply = connection->call(message, QDBus::Block, callTimeoutMs);
        const qint64 pid = reply.isValid() ? qint64(reply.value()) : 0;
        m_processIds.insert(service, pid);
        return pid;
    }

    bool isOwnProcess(const QString &service) { return processId(service) == qint64(::getpid()); }

    // An application's offsets in code points (UTF-16 units for Qt, whose bridge passes its own
    // indices through) from ours.
    static std::pair<int, int> toApp(const Focus &focus, const QString &value, qint64 start, qint64 length)
    {
        if (!focus.utf16Offsets)
            return {int(start), int(start + length)};
        const qsizetype from = CharacterOffsets::utf16Index(value, start);
        return {int(from), int(from + CharacterOffsets::utf16Index(value.mid(from), length))};
    }

    static qint64 fromApp(const Focus &focus, const QString &value, qint64 offset)
    {
        return focus.utf16Offsets ? CharacterOffsets::fromUtf16(value, qsizetype(offset)) : offset;
    }

    std::optional<FocusedText> readText(const Focus &focus)
    {
        const QDBusMessage roleReply = call(focus.element, accessibleInterface, QStringLiteral("GetRole"));
        if (roleReply.type() != QDBusMessage::ReplyMessage || roleReply.arguments().isEmpty())
            return std::nullopt;
        FocusedText field;
        const uint role = roleReply.arguments().constFirst().toUInt();
        field.role = roleName(role);
        field.pid = processId(focus.element.service);
        if (role == rolePasswordText) {
            field.isPassword = true;
            return field;
        }
        field.isEditable = hasState(state(focus.element), stateEditable);
        if (role == roleFrame || !hasInterface(focus.element, textInterface))
            return field;
        field.hasText = true;
        const int count = property(focus.element, textInterface, QStringLiteral("CharacterCount")).toInt();
        const QDBusMessage text = call(focus.element, textInterface, QStringLiteral("GetText"), {0, count});
        if (text.type() == QDBusMessage::ReplyMessage && !text.arguments().isEmpty())
            field.value = text.arguments().constFirst().toString();
        const qint64 total = CharacterOffsets::count(field.value);
        const int caret = property(focus.element, textInterface, QStringLiteral("CaretOffset")).toInt();
        field.caret = qBound<qint64>(0, fromApp(focus, field.value, caret), total);
        const QDBusMessage selections = call(focus.element, textInterface, QStringLiteral("GetNSelections"));
        if (selections.type() == QDBusMessage::ReplyMessage && !selections.arguments().isEmpty()
            && selections.arguments().constFirst().toInt() > 0) {
            const QDBusMessage range = call(focus.element, textInterface, QStringLiteral("GetSelection"), {0});
            if (range.type() == QDBusMessage::ReplyMessage && range.arguments().size() >= 2) {
                qint64 start = fromApp(focus, field.value, range.arguments().at(0).toInt());
                qint64 end = fromApp(focus, field.value, range.arguments().at(1).toInt());
                if (end < start)
                    std::swap(start, end);
                field.hasSelection = true;
                field.selectionStart = qBound<qint64>(0, start, total);
                field.selectionLength = qBound<qint64>(0, end, total) - field.selectionStart;
            }
        }
        if (!field.hasSelection)
            field.selectionStart = field.caret;
        return field;
    }

    QDBusConnection m_session;
    QString m_connectionName;
    bool m_connected = false;
    int m_generation = 0;
    QHash<QString, qint64> m_processIds;
};

AtspiAccessibility::AtspiAccessibility(const QDBusConnection &sessionBus)
    : m_thread(std::make_unique<QThread>())
    , m_worker(std::make_unique<Worker>(sessionBus))
{
    qDBusRegisterMetaType<ObjectRef>();
    qDBusRegisterMetaType<QList<ObjectRef>>();
    m_thread->setObjectName(QStringLiteral("murmela.atspi"));
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
}

AtspiAccessibility::~AtspiAccessibility()
{
    // The bus connection is closed on the thread that made it.
    QMetaObject::invokeMethod(
        m_worker.get(), [this] { m_worker->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    m_worker.reset();
}

template <typename F> auto AtspiAccessibility::run(F &&body) -> decltype(body())
{
    if (QThread::currentThread() == m_thread.get())
        return body();
    decltype(body()) result {};
    QMetaObject::invokeMethod(
        m_worker.get(), [&] { result = body(); }, Qt::BlockingQueuedConnection);
    return result;
}

bool AtspiAccessibility::isTrusted()
{
    return run([this] { return m_worker->isTrusted(); });
}

bool AtspiAccessibility::enable()
{
    return run([this] { return m_worker->enable(); });
}

std::optional<FocusedText> AtspiAccessibility::focusedText()
{
    return run([this] { return m_worker->focusedText(); });
}

std::optional<RunningApplication> AtspiAccessibility::focusedApplication()
{
    return run([this] { return m_worker->focusedApplication(); });
}

bool AtspiAccessibility::insertText(const QString &text)
{
    return run([&] { return m_worker->insertText(text); });
}

bool AtspiAccessibility::setTextContents(const QString &text)
{
    return run([&] { return m_worker->setTextContents(text); });
}

bool AtspiAccessibility::setSelection(qint64 start, qint64 length)
{
    return run([&] { return m_worker->setSelection(start, length); });
}

} // namespace murmela
