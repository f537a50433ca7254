#include "platform/linux/X11KeyEventSource.h"

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QMetaObject>
#include <QSocketNotifier>

#include "base/MurmelaLog.h"
#include "platform/VirtualKeyCodes.h"

// X headers last: their macros (None, KeyPress, Bool, ...) would break the Qt headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include "platform/linux/X11Display.h"

namespace murmela {

namespace {

constexpr quint64 kFunctionFlag = 0x800000;
constexpr quint64 kControlFlag = 0x40000;

// What one X key code stands for in the stored form.
struct KeyMeaning
{
    std::optional<quint16> code;
    quint64 flag = 0; // the modifier bit it holds while down, 0 for other keys
};

using KeyTable = std::array<KeyMeaning, 256>;

KeyTable buildKeyTable(Display *display)
{
    KeyTable table;
    int minCode = 0;
    int maxCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    bool hasFnKey = false;
    for (int keycode = minCode; keycode <= maxCode && keycode < 256; ++keycode) {
        const KeySym keysym = XkbKeycodeToKeysym(display, KeyCode(keycode), 0, 0);
        const auto code = VirtualKeyCodes::fromKeysym(quint32(keysym));
        if (!code)
            continue;
        table[keycode] = {code, VirtualKeyCodes::modifierFlag(*code)};
        hasFnKey = hasFnKey || *code == VirtualKeyCodes::Function;
    }
    if (!hasFnKey) {
        // Most keyboards keep fn to themselves: Right Ctrl stands for it, and is still a Control key.
        for (KeyMeaning &meaning : table)
            if (meaning.code == VirtualKeyCodes::RightControl)
                meaning = {VirtualKeyCodes::Function, kFunctionFlag | kControlFlag};
    }
    return table;
}

// The X modifier mask that holds a stored modifier bit (fn is Right Ctrl, so Control).
unsigned int xMaskFor(quint64 flags)
{
    unsigned int mask = 0;
    if (flags & 0x20000)
        mask |= ShiftMask;
    if (flags & (kControlFlag | kFunctionFlag))
        mask |= ControlMask;
    if (flags & 0x80000)
        mask |= Mod1Mask;
    if (flags & 0x100000)
        mask |= Mod4Mask;
    return mask;
}

} // namespace

namespace {
struct Recorder;
}

struct X11KeyEventSource::Private
{
    Display *control = nullptr;
    Display *data = nullptr;
    XRecordContext context = 0;
    int wakeFd = -1;
    std::thread recorderThread;
    std::atomic<bool> listening {false};
    quint64 generation = 0;
    KeyTable table;
    QSocketNotifier *controlNotifier = nullptr;
    QList<std::pair<int, unsigned int>> grabs;
    // Outlives the data connection: closing it may still hand late replies to the callback.
    std::shared_ptr<Recorder> recorder;
};

namespace {

// The recorder thread's view: held keys and a release held back one batch, because the server
// repeats a key as a release and a press with the same time.
struct Recorder
{
    X11KeyEventSource *source;
    const KeyTable *table;
    std::promise<void> started;
    bool hasStarted = false;
    // Set once the thread has ended: what arrives afterwards is dropped.
    bool finished = false;
    std::array<bool, 256> down {};
    std::optional<std::pair<int, Time>> pendingRelease;

    quint64 flags() const
    {
        quint64 held = 0;
        for (int keycode = 0; keycode < 256; ++keycode)
            if (down[keycode])
                held |= (*table)[keycode].flag;
        return held;
    }

    // Queued to the main thread; dropped there if the source is gone by then.
    void deliver(KeyEvent event)
    {
        QMetaObject::invokeMethod(
            source, [target = source, event] { target->deliverRecorded(event); }, Qt::QueuedConnection);
    }

    void keyChanged(int keycode, bool pressed, bool isRepeat)
    {
        const KeyMeaning &meaning = (*table)[keycode];
        down[keycode] = pressed;
        if (!meaning.code)
            return;
        if (meaning.flag != 0) {
            // A modifier key changes the flags; its repeats change nothing.
            if (!isRepeat)
                deliver({KeyEvent::Type::FlagsChanged, *meaning.code, flags(), false});
            return;
        }
        deliver({pressed ? KeyEvent::Type::KeyDown : KeyEvent::Type::KeyUp, *meaning.code, flags(), isRepeat});
    }

    void flushPendingRelease()
    {
        if (!pendingRelease)
            return;
        const int keycode = pendingRelease->first;
        pendingRelease.reset();
        keyChanged(keycode, false, false);
    }

    void recorded(int type, int keycode, Time time)
    {
        if (keycode < 0 || keycode >= 256)
            return;
        if (type == KeyPress && pendingRelease && pendingRelease->first == keycode && pendingRelease->second == time) {
            pendingRelease.reset();
            keyChanged(keycode, true, true);
            return;
        }
        flushPendingRelease();
        if (type == KeyPress)
            keyChanged(keycode, true, down[keycode]);
        else if (down[keycode])
            pendingRelease = std::pair {keycode, time};
    }

    static void intercept(XPointer closure, XRecordInterceptData *intercepted)
    {
        auto *recorder = reinterpret_cast<Recorder *>(closure);
        if (recorder->finished) {
            XRecordFreeData(intercepted);
            return;
        }
        if (intercepted->category == XRecordStartOfData && !recorder->hasStarted) {
            recorder->hasStarted = true;
            recorder->started.set_value();
        }
        if (intercepted->category == XRecordFromServer && intercepted->data_len * 4 >= sizeof(xEvent)) {
            const auto *event = reinterpret_cast<const xEvent *>(intercepted->data);
            const int type = event->u.u.type & 0x7f;
            if (type == KeyPress || type == KeyRelease)
                recorder->recorded(type, event->u.u.detail, event->u.keyButtonPointer.time);
        }
        XRecordFreeData(intercepted);
    }
};

} // namespace

X11KeyEventSource::X11KeyEventSource(QObject *parent)
    : KeyEventSource(parent)
    , d(std::make_unique<Private>())
{
}

X11KeyEventSource::~X11KeyEventSource()
{
    close();
}

bool X11KeyEventSource::isListening() const
{
    return d->listening.load();
}

bool X11KeyEventSource::open()
{
    close();
    d->control = X11Display::open();
    if (!d->control) {
        MurmelaLog::error(QStringLiteral("Key events: no X display to listen to"));
        return false;
    }
    int major = 0;
    int minor = 0;
    if (!XRecordQueryVersion(d->control, &major, &minor)) {
        MurmelaLog::error(QStringLiteral("Key events: the X server has no RECORD extension"));
        close();
        return false;
    }
    d->table = buildKeyTable(d->control);
    d->data = X11Display::open();
    XRecordRange *range = XRecordAllocRange();
    if (!d->data || !range) {
        if (range)
            XFree(range);
        close();
        return false;
    }
    range->device_events.first = KeyPress;
    range->device_events.last = KeyRelease;
    XRecordClientSpec clients = XRecordAllClients;
    d->context = XRecordCreateContext(d->control, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(d->control, False);
    d->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!d->context || d->wakeFd < 0) {
        close();
        return false;
    }

    // Grabbed keys are delivered to the control connection: read and drop them.
    d->controlNotifier = new QSocketNotifier(ConnectionNumber(d->control), QSocketNotifier::Read, this);
    connect(d->controlNotifier, &QSocketNotifier::activated, this, [this] {
        while (d->control && XPending(d->control) > 0) {
            XEvent event;
            XNextEvent(d->control, &event);
        }
    });

    const quint64 generation = ++d->generation;
    auto recorder = std::make_shared<Recorder>();
    recorder->source = this;
    recorder->table = &d->table;
    // Keys already down when listening starts (a chord under way) count as held.
    char keys[32] = {};
    XQueryKeymap(d->control, keys);
    for (int keycode = 0; keycode < 256; ++keycode)
        recorder->down[keycode] = keys[keycode / 8] & (1 << (keycode % 8));
    std::future<void> started = recorder->started.get_future();
    d->recorder = recorder;
    Display *data = d->data;
    const XRecordContext context = d->context;
    const int wakeFd = d->wakeFd;
    d->listening = true;
    d->recorderThread = std::thread([this, recorder, data, context, wakeFd, generation] {
        bool lost = !XRecordEnableContextAsync(
            data, context, &Recorder::intercept, reinterpret_cast<XPointer>(recorder.get()));
        while (!lost) {
            pollfd fds[2] = {{ConnectionNumber(data), POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                break;
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                lost = true;
                break;
            }
            XRecordProcessReplies(data);
            recorder->flushPendingRelease();
        }
        recorder->finished = true;
        if (lost)
            QMetaObject::invokeMethod(
                this, [this, generation] { onRecorderStopped(generation); }, Qt::QueuedConnection);
    });
    // Listening counts from the moment the server records, so that no key pressed after open()
    // is missed.
    if (started.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
        MurmelaLog::error(QStringLiteral("Key events: the X server did not start recording"));
        close();
        return false;
    }
    regrab();
    MurmelaLog::info(QStringLiteral("Key events: listening on the X display (RECORD %1.%2)").arg(major).arg(minor));
    return true;
}

void X11KeyEventSource::close()
{
    d->listening = false;
    if (d->recorderThread.joinable()) {
        const quint64 one = 1;
        [[maybe_unused]] const auto written = write(d->wakeFd, &one, sizeof one);
        d->recorderThread.join();
    }
    delete d->controlNotifier;
    d->controlNotifier = nullptr;
    if (d->control) {
        for (const auto &[keycode, mask] : std::as_const(d->grabs))
            XUngrabKey(d->control, keycode, mask, DefaultRootWindow(d->control));
        if (d->context) {
            XRecordDisableContext(d->control, d->context);
            XRecordFreeContext(d->control, d->context);
        }
        XSync(d->control, False);
    }
    d->grabs.clear();
    d->context = 0;
    if (d->data)
        XCloseDisplay(d->data);
    d->data = nullptr;
    d->recorder.reset();
    if (d->control)
        XCloseDisplay(d->control);
    d->control = nullptr;
    if (d->wakeFd >= 0)
        ::close(d->wakeFd);
    d->wakeFd = -1;
}

void X11KeyEventSource::onRecorderStopped(quint64 generation)
{
    if (generation != d->generation || !d->listening)
        return;
    d->listening = false;
    Q_EMIT captureLost(QStringLiteral("X display connection lost"));
}

HeldKeys X11KeyEventSource::heldKeys() const
{
    HeldKeys held;
    if (!d->control || !d->listening)
        return held;
    char keys[32] = {};
    XQueryKeymap(d->control, keys);
    for (int keycode = 0; keycode < 256; ++keycode) {
        if (!(keys[keycode / 8] & (1 << (keycode % 8))))
            continue;
        const KeyMeaning &meaning = d->table[keycode];
        held.flags |= meaning.flag;
        if (meaning.code)
            held.keyCodes.append(*meaning.code);
    }
    return held;
}

void X11KeyEventSource::setConsumedChords(const void *owner, const QList<ConsumedChord> &chords)
{
    if (chords.isEmpty())
        m_consumed.remove(owner);
    else
        m_consumed.insert(owner, chords);
    regrab();
}

void X11KeyEventSource::regrab()
{
    if (!d->control)
        return;
    const Window root = DefaultRootWindow(d->control);
    for (const auto &[keycode, mask] : std::as_const(d->grabs))
        XUngrabKey(d->control, keycode, mask, root);
    d->grabs.clear();
    // Extra modifiers held by the user still count, and Caps Lock and Num Lock never matter.
    static constexpr unsigned int kOptional[] = {ShiftMask, ControlMask, Mod1Mask, Mod4Mask};
    static constexpr unsigned int kLocks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
    const int errorsBefore = X11Display::protocolErrors().load();
    for (const QList<ConsumedChord> &chords : std::as_const(m_consumed)) {
        for (const ConsumedChord &chord : chords) {
            const unsigned int required = xMaskFor(chord.modifiers);
            QList<unsigned int> optional;
            for (unsigned int modifier : kOptional)
                if (!(required & modifier))
                    optional.append(modifier);
            for (int keycode = 0; keycode < 256; ++keycode) {
                if (d->table[keycode].code != chord.keyCode || d->table[keycode].flag != 0)
                    continue;
                for (unsigned int subset = 0; subset < (1u << optional.size()); ++subset) {
                    unsigned int mask = required;
                    for (int bit = 0; bit < int(optional.size()); ++bit)
                        if (subset & (1u << bit))
                            mask |= optional[bit];
                    for (unsigned int lock : kLocks) {
                        XGrabKey(d->control, keycode, mask | lock, root, True, GrabModeAsync, GrabModeAsync);
                        d->grabs.append({keycode, mask | lock});
                    }
                }
            }
        }
    }
    XSync(d->control, False);
    if (X11Display::protocolErrors().load() != errorsBefore)
        MurmelaLog::info(QStringLiteral(
            "Key events: another client holds a consumed chord; its key still reaches the focused window"));
}

} // namespace murmela

#include "moc_X11KeyEventSource.cpp"
