#include "platform/linux/AtspiAccessibility.h"

#include <unistd.h>

#include <atomic>
#include <functional>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include "platform/CharacterOffsets.h"
#include "platform/linux/X11Workspace.h"
#include "platform/linux/DBusSignals.h"

namespace murmela {

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString editableInterface = QStringLiteral("org.a11y.atspi.EditableText");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString registryService = QStringLiteral("org.a11y.atspi.Registry");

// Values of the AT-SPI enumerations we look at.
constexpr uint roleFrame = 23;
constexpr uint rolePasswordText = 40;
constexpr int stateActive = 1;
constexpr int stateDefunct = 6;
constexpr int stateEditable = 7;
constexpr int stateFocused = 12;
constexpr int stateShowing = 25;

// A slow or hung application must not stall dictation for the bus's default 25 s.
// A search of the tree, where no event told where the focus is, gives up after its budget
// (AtspiPatience). In the background it runs in slices, between which events are
// taken in.
constexpr qint64 searchSliceMs = 4;
// Nodes asked at once in a search.
constexpr qsizetype searchBatch = 32;

struct ObjectRef
{
    QString service;
    QDBusObjectPath path;

    bool isNull() const { return service.isEmpty() || path.path().isEmpty(); }
    bool operator==(const ObjectRef &) const = default;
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

// Lives on the accessibility thread; every bus call happens here. The focused element is known
// from the focus events the applications send, as screen readers follow it; a read asks that one
// element again instead of searching for it.
class AtspiWorker final : public QObject
{
    Q_OBJECT

public:
    using ApplicationFocused = std::function<void(const RunningApplication &)>;

    AtspiWorker(const QDBusConnection &sessionBus, const AtspiPatience &patience, ApplicationFocused applicationFocused)
        : m_session(sessionBus)
        , m_callTimeoutMs(int(patience.call.count()))
        , m_searchBudgetMs(patience.search.count())
        , m_applicationFocused(std::move(applicationFocused))
    {
    }

    // Connects early so that applications send their focus events before the first read.
    void start()
    {
        const bool waylandSession = qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
            || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
        if (!waylandSession && qEnvironmentVariableIsSet("DISPLAY")) {
            m_workspace = std::make_unique<X11Workspace>();
            if (m_workspace->isValid())
                connect(
                    m_workspace.get(), &ApplicationWorkspace::applicationActivated, this, &AtspiWorker::onFrontChanged);
            else
                m_workspace.reset();
        }
        bus();
    }

    void shutdown()
    {
        m_workspace.reset();
        m_search.reset();
        if (m_connected) {
            // No event may be left for this worker once the connection that queued it is gone:
            // freeing it later answers through that connection (a crash at quit).
            unfollowFocus(QDBusConnection(m_connectionName));
            QCoreApplication::removePostedEvents(this);
            QDBusConnection::disconnectFromBus(m_connectionName);
        }
        m_connected = false;
    }

    int searchedNodes() const { return m_searchedNodes.load(); }
    int busWaits() const { return m_busWaits.load(); }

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
        return m_session.call(call, QDBus::Block, m_callTimeoutMs).type() == QDBusMessage::ReplyMessage;
    }

    // The focused element as it is now, with its state and the offsets of its toolkit.
    struct Focus
    {
        ObjectRef element;
        QList<uint> state;
        bool utf16Offsets = false;
    };

    // The focused element with what it holds, as one read found them.
    struct Read
    {
        Focus focus;
        FocusedText field;
        bool editable = false; // takes text through EditableText
    };

    std::optional<Focus> focus()
    {
        if (!bus())
            return std::nullopt;
        if (auto found = followedFocus())
            return found;
        // The events of the move came ahead of the answer that showed it; take them in.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (auto found = followedFocus())
            return found;
        // The application in front said its focus left and has not said where to yet.
        if (!m_focusLeftIn.isEmpty()) {
            const auto front = frontApplication();
            if (!front || !front->pid || processId(m_focusLeftIn) == front->pid)
                return std::nullopt;
        }
        // Gone, or moved where no event reached us (a window without accessibility, a toolkit
        // whose bridge came up after it placed the focus): searched for before answering.
        m_focused.reset();
        finishSearch();
        return followedFocus();
    }

    // The followed element asked again: still there, focused, shown and in the application in front.
    std::optional<Focus> followedFocus()
    {
        if (!m_focused)
            return std::nullopt;
        Focus found {*m_focused, state(*m_focused), utf16Offsets(m_focused->service)};
        if (!holdsFocus(found.state, processId(found.element.service), frontProcessId()))
            return std::nullopt;
        return found;
    }

    std::optional<FocusedText> focusedText()
    {
        const auto read = readFocused();
        if (!read)
            return std::nullopt;
        return read->field;
    }

    std::optional<RunningApplication> focusedApplication()
    {
        if (const auto found = focus())
            return application(found->element.service);
        if (m_activeWindow) {
            const QList<uint> windowState = state(*m_activeWindow);
            if (!windowState.isEmpty() && !hasState(windowState, stateDefunct))
                return application(m_activeWindow->service);
            m_activeWindow.reset();
        }
        return std::nullopt;
    }

    bool insertText(const QString &text)
    {
        const auto read = readFocused();
        if (!read || read->field.isPassword || !read->editable)
            return false;
        const Focus *found = &read->focus;
        const FocusedText *field = &read->field;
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
        // Not waited for: its answer tells nothing, and a read that follows is answered after it.
        sendOnly(found->element, textInterface, QStringLiteral("SetCaretOffset"), {caret});
        return true;
    }

    bool setTextContents(const QString &text)
    {
        const auto read = readFocused();
        if (!read || read->field.isPassword || !read->editable)
            return false;
        return callBool(read->focus.element, editableInterface, QStringLiteral("SetTextContents"), {text});
    }

    bool setSelection(qint64 start, qint64 length)
    {
        const auto read = readFocused();
        if (!read)
            return false;
        const Focus *found = &read->focus;
        const FocusedText *field = &read->field;
        if (!field->hasText || field->isPassword)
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

private Q_SLOTS:
    void onFocus(const QDBusMessage &event) { focusGained(source(event)); }

    void onStateChanged(const QDBusMessage &event)
    {
        const QVariantList arguments = event.arguments();
        if (arguments.size() < 2 || arguments.constFirst().toString() != QLatin1String("focused"))
            return;
        const ObjectRef element = source(event);
        if (arguments.at(1).toInt() != 0) {
            focusGained(element);
        } else if (m_focused == element) {
            m_focused.reset();
            m_focusLeftIn = element.service;
        }
        m_searchedInVain = false;
    }

    void onWindowActivated(const QDBusMessage &event)
    {
        const ObjectRef window = source(event);
        if (isOwnProcess(window.service))
            return;
        m_activeWindow = window;
        // Another application's window took over; its focus event may follow or not come at all.
        if (m_focused && m_focused->service != window.service)
            m_focused.reset();
        if (m_focusLeftIn != window.service)
            m_focusLeftIn.clear();
        seedFocus();
        applicationFocused(window.service);
    }

    // An application came onto the bus. One that took the focus before its bridge was up sent no
    // event of it and never will: unless the followed element still holds the focus, look for it.
    void onApplicationAdded(const QDBusMessage &event)
    {
        if (event.arguments().value(0).toString() != QLatin1String("add"))
            return;
        if (m_focused && followedFocus())
            return;
        m_focused.reset();
        startSearch();
    }

    void onWindowDeactivated(const QDBusMessage &event)
    {
        if (m_activeWindow == source(event))
            m_activeWindow.reset();
        m_searchedInVain = false;
    }

    // The window manager made another application's window the active one: unless the focus
    // events already told where its focus is, look for it now, before a read needs it.
    void onFrontChanged(const RunningApplication &front)
    {
        if (m_focused && processId(m_focused->service) != front.pid)
            m_focused.reset();
        if (!m_focusLeftIn.isEmpty() && processId(m_focusLeftIn) != front.pid)
            m_focusLeftIn.clear();
        seedFocus();
    }

private:
    static ObjectRef source(const QDBusMessage &event) { return {event.service(), QDBusObjectPath(event.path())}; }

    void focusGained(const ObjectRef &element)
    {
        // Our own windows never hold the dictation's target, and our bridge answers on the main
        // thread, which may be the one waiting for us.
        if (element.isNull() || isOwnProcess(element.service))
            return;
        m_focused = element;
        m_focusLeftIn.clear();
        m_search.reset();
        m_searchedInVain = false;
        applicationFocused(element.service);
    }

    void applicationFocused(const QString &service)
    {
        if (service == m_focusedService)
            return;
        m_focusedService = service;
        if (m_applicationFocused)
            m_applicationFocused(application(service));
    }

    RunningApplication application(const QString &service)
    {
        RunningApplication app;
        app.name = property(ObjectRef {service, QDBusObjectPath(rootPath)}, accessibleInterface, QStringLiteral("Name"))
                       .toString();
        app.appId = app.name;
        app.pid = processId(service);
        return app;
    }

    void unfollowFocus(QDBusConnection connection)
    {
        const QString objectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
        const QString windowEvents = QStringLiteral("org.a11y.atspi.Event.Window");
        connection.disconnect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Focus"),
            QStringLiteral("Focus"), this, SLOT(onFocus(QDBusMessage)));
        connection.disconnect(QString(), QString(), objectEvents, QStringLiteral("StateChanged"), this,
            SLOT(onStateChanged(QDBusMessage)));
        connection.disconnect(QString(), QString(), windowEvents, QStringLiteral("Activate"), this,
            SLOT(onWindowActivated(QDBusMessage)));
        connection.disconnect(QString(), QString(), windowEvents, QStringLiteral("Deactivate"), this,
            SLOT(onWindowDeactivated(QDBusMessage)));
        connection.disconnect(registryService, rootPath, objectEvents, QStringLiteral("ChildrenChanged"), this,
            SLOT(onApplicationAdded(QDBusMessage)));
    }

    // Applications send the events only while someone has registered for them.
    void followFocus(QDBusConnection &connection)
    {
        const QString focusEvents = QStringLiteral("org.a11y.atspi.Event.Focus");
        const QString objectEvents = QStringLiteral("org.a11y.atspi.Event.Object");
        const QString windowEvents = QStringLiteral("org.a11y.atspi.Event.Window");
        DBusSignals::connect(
            connection, QString(), QString(), focusEvents, QStringLiteral("Focus"), this, SLOT(onFocus(QDBusMessage)));
        DBusSignals::connect(connection, QString(), QString(), objectEvents, QStringLiteral("StateChanged"), this,
            SLOT(onStateChanged(QDBusMessage)));
        DBusSignals::connect(connection, QString(), QString(), windowEvents, QStringLiteral("Activate"), this,
            SLOT(onWindowActivated(QDBusMessage)));
        DBusSignals::connect(connection, QString(), QString(), windowEvents, QStringLiteral("Deactivate"), this,
            SLOT(onWindowDeactivated(QDBusMessage)));
        // The registry announces each application it takes in, unasked.
        DBusSignals::connect(connection, registryService, rootPath, objectEvents, QStringLiteral("ChildrenChanged"),
            this, SLOT(onApplicationAdded(QDBusMessage)));
        for (const QString &event : {QStringLiteral("focus:"), QStringLiteral("object:state-changed:focused"),
                 QStringLiteral("window:activate"), QStringLiteral("window:deactivate")}) {
            QDBusMessage call
                = QDBusMessage::createMethodCall(registryService, QStringLiteral("/org/a11y/atspi/registry"),
                    QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
            call << event << QStringList() << QString();
            connection.call(call, QDBus::Block, m_callTimeoutMs);
        }
    }

    // The last resort, when no event told where the focus is (it was placed before we connected,
    // or moved where no event reached us): search the front application's windows for the
    // focused element, active windows first, within a budget of time. Run in slices between
    // which events are heard, or at once by a read, which then waits for it rather than answer
    // "nothing" while it could still find the field. Any focus event ends it.
    struct Search
    {
        bool listed = false;
        QList<ObjectRef> windows;
        QList<ObjectRef> nodes;
        bool windowActive = false;
        bool atWindow = false;
        QList<ObjectRef> applications;
        std::optional<ObjectRef> inactiveFocus;
        QElapsedTimer clock;
    };

    // A search under way starts over (with the applications on the bus now) in its own slices.
    void startSearch()
    {
        m_searchedInVain = false;
        const bool running = m_search.has_value();
        m_search.emplace();
        m_search->clock.start();
        if (!running)
            QTimer::singleShot(0, this, &AtspiWorker::continueSearch);
    }

    void continueSearch()
    {
        QElapsedTimer slice;
        slice.start();
        while (m_search && slice.elapsed() < searchSliceMs)
            searchStep();
        if (m_search)
            QTimer::singleShot(0, this, &AtspiWorker::continueSearch);
    }

    // Until it ends, for a read.
    void finishSearch()
    {
        // A search that found nothing stands until an event, another application in front or
        // another application on the bus (a toolkit's bridge may come up after its window).
        if (!m_search && (!m_searchedInVain || m_vainFront != frontApplication() || m_vainApps != applications()))
            startSearch();
        while (m_search)
            searchStep();
    }

    // Unless the events tell where the focus is, or that it left and will say where to.
    void seedFocus()
    {
        if (m_focused || !m_focusLeftIn.isEmpty())
            m_search.reset();
        else if (!m_search)
            startSearch();
    }

    // One batch of nodes, asked all at once: a round trip per node made a crowded window take
    // seconds.
    void searchStep()
    {
        Search &search = *m_search;
        if (!search.listed) {
            listWindows(search);
            search.listed = true;
        }
        if (search.clock.elapsed() > m_searchBudgetMs || (search.nodes.isEmpty() && !nextWindow(search))) {
            // Without a window manager no window is active; a focused element still counts.
            if (!m_focused && search.inactiveFocus)
                m_focused = search.inactiveFocus;
            m_searchedInVain = !m_focused;
            m_vainFront = frontApplication();
            m_vainApps = search.applications;
            m_search.reset();
            return;
        }
        QList<ObjectRef> batch;
        while (!search.nodes.isEmpty() && batch.size() < searchBatch)
            batch.append(search.nodes.takeLast());
        m_searchedNodes += int(batch.size());
        const QList<QList<uint>> states = askAll<QList<uint>>(batch, QStringLiteral("GetState"));
        QList<ObjectRef> shown;
        for (qsizetype n = 0; n < batch.size(); ++n) {
            if (hasState(states.at(n), stateDefunct))
                continue;
            // As a read would take it: focused and shown.
            if (hasState(states.at(n), stateFocused) && hasState(states.at(n), stateShowing)) {
                if (search.windowActive) {
                    m_search.reset();
                    focusGained(batch.at(n));
                    return;
                }
                search.inactiveFocus = batch.at(n);
                search.nodes.clear();
                return;
            }
            // Hidden parts of a window cannot hold the focus; the window itself is always entered.
            if (hasState(states.at(n), stateShowing) || search.atWindow)
                shown.append(batch.at(n));
        }
        search.atWindow = false;
        const QList<QList<ObjectRef>> below = askAll<QList<ObjectRef>>(shown, QStringLiteral("GetChildren"));
        for (auto children = below.crbegin(); children != below.crend(); ++children)
            for (auto child = children->crbegin(); child != children->crend(); ++child)
                search.nodes.append(*child);
    }

    // `method` of the accessible interface asked of every node at once, the answers in order
    // (empty for a node that did not answer in time).
    template <typename T> QList<T> askAll(const QList<ObjectRef> &nodes, const QString &method)
    {
        QList<QDBusMessage> calls;
        for (const ObjectRef &node : nodes)
            calls.append(message(node, accessibleInterface, method));
        const QList<QDBusMessage> replies = waitAll(sendAll(calls));
        QList<T> answers(nodes.size());
        for (qsizetype n = 0; n < replies.size(); ++n)
            if (const QVariant answer = firstArgument(replies.at(n)); answer.isValid())
                answer.value<QDBusArgument>() >> answers[n];
        return answers;
    }

    // The active windows (of the application in front, where the window manager tells it); the
    // others only where no window manager says which window is active.
    void listWindows(Search &search)
    {
        const auto front = frontApplication();
        QList<ObjectRef> inactive;
        search.applications = applications();
        for (const ObjectRef &app : std::as_const(search.applications)) {
            if (app.isNull() || isOwnProcess(app.service)
                || (front && front->pid && processId(app.service) != front->pid))
                continue;
            for (const ObjectRef &window : children(app)) {
                if (hasState(state(window), stateActive))
                    search.windows.append(window);
                else if (!front)
                    inactive.append(window);
            }
        }
        search.windows += inactive;
    }

    bool nextWindow(Search &search)
    {
        while (!search.windows.isEmpty()) {
            const ObjectRef window = search.windows.takeFirst();
            search.windowActive = hasState(state(window), stateActive);
            // One focused element of an inactive window is enough to fall back on.
            if (!search.windowActive && search.inactiveFocus)
                continue;
            search.nodes = {window};
            search.atWindow = true;
            return true;
        }
        return false;
    }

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
        const QDBusReply<QString> address = m_session.call(call, QDBus::Block, m_callTimeoutMs);
        if (!address.isValid() || address.value().isEmpty())
            return std::nullopt;
        // Connections of one name are shared in the process: another instance closing its own
        // must not close ours.
        static std::atomic<int> generation {0};
        m_connectionName = QStringLiteral("murmela-atspi-%1").arg(++generation);
        QDBusConnection connection = QDBusConnection::connectToBus(address.value(), m_connectionName);
        if (!connection.isConnected()) {
            QDBusConnection::disconnectFromBus(m_connectionName);
            return std::nullopt;
        }
        m_connected = true;
        m_processIds.clear();
        m_utf16Offsets.clear();
        m_focused.reset();
        m_focusLeftIn.clear();
        m_activeWindow.reset();
        m_focusedService.clear();
        followFocus(connection);
        startSearch();
        return connection;
    }

    QDBusMessage call(
        const ObjectRef &ref, const QString &interface, const QString &method, const QVariantList &arguments = {})
    {
        const auto connection = bus();
        if (!connection)
            return {};
        ++m_busWaits;
        return connection->call(message(ref, interface, method, arguments), QDBus::Block, m_callTimeoutMs);
    }

    bool callBool(const ObjectRef &ref, const QString &interface, const QString &method, const QVariantList &arguments)
    {
        const QDBusMessage reply = call(ref, interface, method, arguments);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().constFirst().toBool();
    }

    QVariant property(const QDBusConnection &connection, const QString &service, const QString &path,
        const QString &interface, const QString &name)
    {
        QDBusMessage message
            = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
        message << interface << name;
        const QDBusReply<QDBusVariant> reply = connection.call(message, QDBus::Block, m_callTimeoutMs);
        return reply.isValid() ? reply.value().variant() : QVariant();
    }

    QVariant property(const ObjectRef &ref, const QString &interface, const QString &name)
    {
        const auto connection = bus();
        if (!connection)
            return {};
        ++m_busWaits;
        return property(*connection, ref.service, ref.path.path(), interface, name);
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

    // Qt's bridge passes its own UTF-16 indices through; other toolkits count code points.
    bool utf16Offsets(const QString &service)
    {
        if (auto known = m_utf16Offsets.constFind(service); known != m_utf16Offsets.cend())
            return *known;
        const QVariant toolkit = property(ObjectRef {service, QDBusObjectPath(rootPath)},
            QStringLiteral("org.a11y.atspi.Application"), QStringLiteral("ToolkitName"));
        const bool utf16 = toolkit.toString() == QLatin1String("Qt");
        if (toolkit.isValid())
            m_utf16Offsets.insert(service, utf16);
        return utf16;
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
        ++m_busWaits;
        const QDBusReply<uint> reply = connection->call(message, QDBus::Block, m_callTimeoutMs);
        const qint64 pid = reply.isValid() ? qint64(reply.value()) : 0;
        m_processIds.insert(service, pid);
        return pid;
    }

    bool isOwnProcess(const QString &service) { return processId(service) == qint64(::getpid()); }

    QList<ObjectRef> applications() { return children(ObjectRef {registryService, QDBusObjectPath(rootPath)}); }

    // The owner of the window manager's active window; none where no window manager tells it.
    std::optional<RunningApplication> frontApplication()
    {
        return m_workspace ? m_workspace->frontmost() : std::nullopt;
    }

    // The process of the window manager's active window; none where no window manager tells it.
    std::optional<qint64> frontProcessId() { return m_workspace ? m_workspace->frontmostProcessId() : std::nullopt; }

    // Still focused and shown, and in the application in front where that is known.
    static bool holdsFocus(const QList<uint> &state, qint64 pid, const std::optional<qint64> &frontPid)
    {
        if (state.isEmpty() || hasState(state, stateDefunct) || !hasState(state, stateFocused)
            || !hasState(state, stateShowing))
            return false;
        return !frontPid || !*frontPid || pid == *frontPid;
    }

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

    // The focused element read in two waits on the bus: its state, role and interfaces asked
    // at once, then (never for a password field) its text with the caret and the selection.
    std::optional<Read> readFocused()
    {
        if (!bus())
            return std::nullopt;
        if (m_focused) {
            if (auto read = readElement(*m_focused))
                return read;
        }
        const auto found = focus();
        if (!found)
            return std::nullopt;
        return readElement(found->element);
    }

    // Empty when the element is no longer focused and shown in the application in front.
    std::optional<Read> readElement(const ObjectRef &element)
    {
        const bool utf16 = utf16Offsets(element.service);
        const qint64 pid = processId(element.service);
        const QList<QDBusPendingCall> pending
            = sendAll({message(element, accessibleInterface, QStringLiteral("GetState")),
                message(element, accessibleInterface, QStringLiteral("GetRole")),
                message(element, accessibleInterface, QStringLiteral("GetInterfaces"))});
        // The window manager is asked while the application answers.
        const std::optional<qint64> frontPid = frontProcessId();
        const QList<QDBusMessage> replies = waitAll(pending);
        if (replies.size() != 3)
            return std::nullopt;

        Read read;
        read.focus = Focus {element, {}, utf16};
        if (const QVariant state = firstArgument(replies.at(0)); state.isValid())
            state.value<QDBusArgument>() >> read.focus.state;
        const QList<uint> &state = read.focus.state;
        if (!holdsFocus(state, pid, frontPid))
            return std::nullopt;
        const QVariant roleAnswer = firstArgument(replies.at(1));
        if (!roleAnswer.isValid())
            return std::nullopt;
        const uint role = roleAnswer.toUInt();
        const QStringList interfaces = firstArgument(replies.at(2)).toStringList();
        FocusedText &field = read.field;
        field.role = roleName(role);
        field.pid = pid;
        if (role == rolePasswordText) {
            field.isPassword = true;
            return read;
        }
        field.isEditable = hasState(state, stateEditable);
        read.editable = interfaces.contains(editableInterface);
        if (role == roleFrame || !interfaces.contains(textInterface))
            return read;
        const QList<QDBusMessage> calls = textCalls(element);
        const QList<QDBusMessage> text = waitAll(sendAll(calls));
        if (text.size() != calls.size())
            return std::nullopt;
        fillText(read, text);
        return read;
    }

    // The order fillText() reads them in; all of the text in one call (-1: to its end).
    static QList<QDBusMessage> textCalls(const ObjectRef &element)
    {
        return {propertyMessage(element, textInterface, QStringLiteral("CharacterCount")),
            propertyMessage(element, textInterface, QStringLiteral("CaretOffset")),
            message(element, textInterface, QStringLiteral("GetNSelections")),
            message(element, textInterface, QStringLiteral("GetSelection"), {0}),
            message(element, textInterface, QStringLiteral("GetText"), {0, -1})};
    }

    void fillText(Read &read, const QList<QDBusMessage> &replies)
    {
        FocusedText &field = read.field;
        const Focus &focus = read.focus;
        field.hasText = true;
        const int count = QDBusReply<QDBusVariant>(replies.at(0)).value().variant().toInt();
        field.value = firstArgument(replies.at(4)).toString();
        // A toolkit that does not take -1 for the end: asked again up to the count.
        const qint64 length = focus.utf16Offsets ? field.value.size() : CharacterOffsets::count(field.value);
        if (count > length) {
            const QDBusMessage again = call(focus.element, textInterface, QStringLiteral("GetText"), {0, count});
            field.value = firstArgument(again).toString();
        }
        const qint64 total = CharacterOffsets::count(field.value);
        const int caret = QDBusReply<QDBusVariant>(replies.at(1)).value().variant().toInt();
        field.caret = qBound<qint64>(0, fromApp(focus, field.value, caret), total);
        const QDBusMessage &range = replies.at(3);
        if (firstArgument(replies.at(2)).toInt() > 0 && range.type() == QDBusMessage::ReplyMessage
            && range.arguments().size() >= 2) {
            qint64 start = fromApp(focus, field.value, range.arguments().at(0).toInt());
            qint64 end = fromApp(focus, field.value, range.arguments().at(1).toInt());
            if (end < start)
                std::swap(start, end);
            field.hasSelection = true;
            field.selectionStart = qBound<qint64>(0, start, total);
            field.selectionLength = qBound<qint64>(0, end, total) - field.selectionStart;
        }
        if (!field.hasSelection)
            field.selectionStart = field.caret;
    }

    static QVariant firstArgument(const QDBusMessage &reply)
    {
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            ? reply.arguments().constFirst()
            : QVariant();
    }

    static QDBusMessage message(
        const ObjectRef &ref, const QString &interface, const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(ref.service, ref.path.path(), interface, method);
        call.setArguments(arguments);
        return call;
    }

    static QDBusMessage propertyMessage(const ObjectRef &ref, const QString &interface, const QString &name)
    {
        return message(ref, propertiesInterface, QStringLiteral("Get"), {interface, name});
    }

    QList<QDBusPendingCall> sendAll(const QList<QDBusMessage> &calls)
    {
        QList<QDBusPendingCall> pending;
        const auto connection = bus();
        if (!connection)
            return pending;
        for (const QDBusMessage &call : calls)
            pending.append(connection->asyncCall(call, m_callTimeoutMs));
        return pending;
    }

    // The answers in order; an empty message for a call that could not be sent.
    QList<QDBusMessage> waitAll(const QList<QDBusPendingCall> &pending)
    {
        QList<QDBusMessage> replies(pending.size());
        if (!pending.isEmpty())
            ++m_busWaits;
        for (qsizetype n = 0; n < pending.size(); ++n) {
            QDBusPendingCall call = pending.at(n);
            call.waitForFinished();
            replies[n] = call.reply();
        }
        return replies;
    }

    void sendOnly(const ObjectRef &ref, const QString &interface, const QString &method, const QVariantList &arguments)
    {
        if (const auto connection = bus())
            connection->send(message(ref, interface, method, arguments));
    }

    QDBusConnection m_session;
    int m_callTimeoutMs;
    qint64 m_searchBudgetMs;
    ApplicationFocused m_applicationFocused;
    QString m_connectionName;
    bool m_connected = false;
    QHash<QString, qint64> m_processIds;
    QHash<QString, bool> m_utf16Offsets;
    // What the focus events said last: the focused element, the active window, and the
    // application of the latest of them.
    std::optional<ObjectRef> m_focused;
    std::optional<ObjectRef> m_activeWindow;
    // The application whose focused element said it lost the focus, until it says where to.
    QString m_focusLeftIn;
    QString m_focusedService;
    std::optional<Search> m_search;
    bool m_searchedInVain = false;
    std::optional<RunningApplication> m_vainFront;
    QList<ObjectRef> m_vainApps;
    std::atomic<int> m_searchedNodes {0};
    std::atomic<int> m_busWaits {0};
    // The window manager's active window, where there is one (X11).
    std::unique_ptr<X11Workspace> m_workspace;
};

AtspiAccessibility::AtspiAccessibility(const QDBusConnection &sessionBus, const AtspiPatience &patience)
    : m_thread(std::make_unique<QThread>())
    , m_worker(std::make_unique<AtspiWorker>(
          sessionBus, patience, [this](const RunningApplication &app) { Q_EMIT applicationFocused(app); }))
{
    qDBusRegisterMetaType<ObjectRef>();
    qDBusRegisterMetaType<QList<ObjectRef>>();
    m_thread->setObjectName(QStringLiteral("murmela.atspi"));
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
    QMetaObject::invokeMethod(m_worker.get(), &AtspiWorker::start, Qt::QueuedConnection);
    // The launcher announces IsEnabled turned on or off; a launcher that comes or goes may say
    // something else than the last one did.
    QDBusConnection bus(sessionBus);
    DBusSignals::connect(bus, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), propertiesInterface,
        QStringLiteral("PropertiesChanged"), this, SLOT(forgetTrust()));
    auto *launcher
        = new QDBusServiceWatcher(QStringLiteral("org.a11y.Bus"), bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(launcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &AtspiAccessibility::forgetTrust);
}

void AtspiAccessibility::forgetTrust()
{
    ++m_trustReadings;
    m_trust.store(-1);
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
    decltype(body()) result {};
    const auto counted = [&] {
        const int before = m_worker->busWaits();
        result = body();
        m_lastCallBusWaits = m_worker->busWaits() - before;
    };
    if (QThread::currentThread() == m_thread.get())
        counted();
    else
        QMetaObject::invokeMethod(m_worker.get(), counted, Qt::BlockingQueuedConnection);
    return result;
}

int AtspiAccessibility::searchedNodes() const
{
    return m_worker->searchedNodes();
}

int AtspiAccessibility::lastCallBusWaits() const
{
    return m_lastCallBusWaits.load();
}

bool AtspiAccessibility::isTrusted()
{
    if (const int known = m_trust.load(); known >= 0)
        return known == 1;
    const quint64 reading = m_trustReadings.load();
    const bool trusted = run([this] { return m_worker->isTrusted(); });
    // A change announced during the read leaves the answer unknown for the next asker.
    if (m_trustReadings.load() == reading)
        m_trust.store(trusted ? 1 : 0);
    return trusted;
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

#include "AtspiAccessibility.moc"

#include "moc_AtspiAccessibility.cpp"
