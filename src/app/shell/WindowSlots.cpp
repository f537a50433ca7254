#include "app/shell/WindowSlots.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/WindowFrameDelegate.h"
#include "foundation/WindowFrameStore.h"
#include "foundation/navigation/StepwiseView.h"
#include "foundation/navigation/UnsavedInputHolder.h"

namespace murmela {

namespace {

const std::map<WindowSlot, WindowSpec> &specs()
{
    static const std::map<WindowSlot, WindowSpec> table {
        {WindowSlot::Login, {"window.login", {380, 400}, {}, false}},
        {WindowSlot::OfflineModel, {"window.offlineModel", {400, 220}, {}, false}},
        {WindowSlot::History, {"window.history", {520, 420}, {}, false}},
        {WindowSlot::VoiceLibrary, {"window.voiceLibrary", {960, 640}, {780, 480}, true}},
        {WindowSlot::Clipboard, {"window.clipboard", {960, 620}, {900, 520}, true}},
        {WindowSlot::Insights, {"window.insights", {960, 680}, {920, 640}, true}},
        {WindowSlot::Notes, {"window.notes", {1280, 760}, {900, 560}, true}},
        {WindowSlot::Mind, {"window.mind", {1200, 720}, {1120, 560}, true}},
        {WindowSlot::Meetings, {"window.meetings", {900, 560}, {720, 480}, true}},
        {WindowSlot::Self, {"window.self", {960, 620}, {880, 560}, true}},
        {WindowSlot::Compose, {"window.compose", {960, 640}, {900, 580}, true}},
        {WindowSlot::Graph, {"window.graph", {960, 640}, {900, 580}, true}},
        {WindowSlot::Onboarding, {"window.welcome", {500, 560}, {}, false}},
        {WindowSlot::Main, {"window.mainSettings", {600, 720}, {520, 480}, true, true, "murmela.window.main"}},
        {WindowSlot::Settings, {"window.settings", {780, 560}, {720, 480}, true, true, "murmela.window.settings"}},
    };
    return table;
}

// What a window frame and title bar take beyond the content, so that a window sized to the
// room left still shows its edges and title on the screen.
constexpr QSize kFrameAllowance(16, 48);

// The most content a window can have on `screen`; none when there is no screen.
std::optional<QSize> roomOn(const QScreen *screen)
{
    if (!screen)
        return std::nullopt;
    return (screen->availableGeometry().size() - kFrameAllowance).expandedTo(QSize(320, 240));
}

QString title(WindowSlot slot)
{
    return AppLanguageStore::shared().t(QString::fromLatin1(windowSpec(slot).titleKey));
}

// A top-level window hosting one root view. Kept windows hide on close; the others are
// destroyed, which empties their slot.
class SlotWindow final : public QWidget
{
public:
    SlotWindow(WindowSlots &owner, WindowSlot slot)
        : m_owner(owner)
        , m_slot(slot)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (!windowSpec(slot).keptWhenClosed)
            setAttribute(Qt::WA_DeleteOnClose);
    }

    QWidget *root() const { return m_root; }

    void setRoot(QWidget *root)
    {
        if (m_root == root)
            return;
        if (m_root) {
            layout()->removeWidget(m_root);
            // Hidden first, as a closed window's view: its close step saves what it holds.
            m_root->hide();
            m_root->deleteLater();
        }
        m_root = root;
        layout()->addWidget(root);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Closed before its turn to show: it stays closed.
        m_owner.dropWaitingShow(m_slot);
        if (!windowSpec(m_slot).keptWhenClosed)
            m_owner.release(this);
        QWidget::closeEvent(event);
    }

private:
    WindowSlots &m_owner;
    WindowSlot m_slot;
    QPointer<QWidget> m_root;
};

SlotWindow *slotWindow(QWidget *window)
{
    return static_cast<SlotWindow *>(window);
}

// The view in `window` that makes parts of itself later, if any.
StepwiseView *stepwiseView(QWidget *window)
{
    QWidget *root = slotWindow(window)->root();
    if (!root)
        return nullptr;
    QList<QWidget *> views = root->findChildren<QWidget *>();
    views.prepend(root);
    for (QWidget *view : std::as_const(views)) {
        if (auto *stepwise = dynamic_cast<StepwiseView *>(view))
            return stepwise;
    }
    return nullptr;
}

} // namespace

const WindowSpec &windowSpec(WindowSlot slot)
{
    return specs().at(slot);
}

WindowSlots::WindowSlots(QObject *parent)
    : QObject(parent)
{
}

WindowSlots::~WindowSlots()
{
    for (auto &[slot, window] : m_windows)
        delete window.data();
}

QWidget *WindowSlots::window(WindowSlot slot) const
{
    const auto found = m_windows.find(slot);
    return found == m_windows.end() ? nullptr : found->second.data();
}

bool WindowSlots::isVisible(WindowSlot slot) const
{
    const QWidget *current = window(slot);
    return current && current->isVisible();
}

QWidget *WindowSlots::rootView(WindowSlot slot) const
{
    QWidget *current = window(slot);
    return current ? slotWindow(current)->root() : nullptr;
}

void WindowSlots::setRootFactory(WindowSlot slot, RootFactory factory)
{
    m_factories[slot] = std::move(factory);
}

bool WindowSlots::hasRootFactory(WindowSlot slot) const
{
    const auto found = m_factories.find(slot);
    return found != m_factories.end() && found->second;
}

QWidget *WindowSlots::create(WindowSlot slot)
{
    const WindowSpec &spec = windowSpec(slot);
    auto *window = new SlotWindow(*this, slot);
    window->setObjectName(QString::fromLatin1(spec.titleKey));
    // A window of one fixed size is a dialog: a title and a close button, nothing to maximise.
    if (!spec.resizable)
        window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A small screen (1024 x 600) gets a window that fits it, whatever the usual size.
    const std::optional<QSize> room = roomOn(QGuiApplication::primaryScreen());
    const QSize contentSize = room ? spec.contentSize.boundedTo(*room) : spec.contentSize;
    if (!spec.minimumSize.isEmpty())
        window->setMinimumSize(room ? spec.minimumSize.boundedTo(*room) : spec.minimumSize);
    if (spec.frameKey) {
        const QString key = QString::fromLatin1(spec.frameKey);
        WindowFrameStore::restore(window, key, contentSize);
        window->installEventFilter(new WindowFrameDelegate(key, window));
    } else {
        window->resize(contentSize);
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), contentSize);
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    m_windows[slot] = window;
    Q_EMIT windowCreated(slot);
    return window;
}

void WindowSlots::setRoot(WindowSlot slot, QWidget *window)
{
    QWidget *current = slotWindow(window)->root();
    // A draft being typed survives a re-opening or a language refresh: the root stays.
    // The holder may sit inside the window's shell.
    if (current) {
        QList<QWidget *> views = current->findChildren<QWidget *>();
        views.prepend(current);
        for (const QWidget *view : views) {
            if (const auto *holder = dynamic_cast<const UnsavedInputHolder *>(view);
                holder && holder->holdsUnsavedInput())
                return;
        }
    }
    // Every slot the application opens has its view by then; a slot without one (a test's
    // delegate, never launched) gets an empty root.
    const auto factory = m_factories.find(slot);
    QWidget *content = factory != m_factories.end() && factory->second ? factory->second() : new QWidget;
    slotWindow(window)->setRoot(m_wrapper ? m_wrapper(slot, content) : content);
    fitLeastSize(slot, window);
}

void WindowSlots::fitLeastSize(WindowSlot slot, QWidget *window)
{
    // The window's least size holds its view's with the menu and section bars above it: the
    // smallest window shows its content whole. Never more than the screen has room for.
    const WindowSpec &spec = windowSpec(slot);
    if (!spec.minimumSize.isEmpty() && window->layout()) {
        QSize least = spec.minimumSize.expandedTo(window->layout()->totalMinimumSize());
        if (const std::optional<QSize> room = roomOn(window->screen()))
            least = least.boundedTo(*room);
        window->setMinimumSize(least);
    }
}

QWidget *WindowSlots::open(WindowSlot slot)
{
    const WindowSpec &spec = windowSpec(slot);
    QWidget *current = window(slot);
    const bool created = !current;
    if (created)
        current = create(slot);
    current->setWindowTitle(title(slot));
    if (spec.keptWhenClosed) {
        // The dashboard keeps its root view for the life of the process; settings gets a fresh one.
        if (slot != WindowSlot::Main || !slotWindow(current)->root())
            setRoot(slot, current);
    } else {
        // An open window opened again returns to its default size and keeps its place.
        if (!created) {
            const std::optional<QSize> room = roomOn(current->screen());
            current->resize(room ? spec.contentSize.boundedTo(*room) : spec.contentSize);
        }
        setRoot(slot, current);
    }
    raise(slot);
    return current;
}

void WindowSlots::raise(WindowSlot slot)
{
    if (!window(slot))
        return;
    // Made ready step by step, each light enough for a turn: polished and laid out, its native
    // window made, then drawn once off screen, which fills the caches its first frame reads (the
    // inked icons, the texture's tile, the labels' layouts).
    const auto ready = [this, slot](auto step) {
        return [this, slot, step] {
            if (QWidget *current = window(slot))
                step(current);
        };
    };
    // Polished (every child's style) and laid out on turns of their own: together they were the
    // longest step of a large window's opening.
    const auto polish = ready([](QWidget *current) { current->ensurePolished(); });
    const auto layOut = ready([](QWidget *current) {
        if (QLayout *layout = current->layout())
            layout->activate();
    });
    // The parts a view makes later come first, each on a turn of its own.
    std::vector<FirstFramePacer::Step> steps;
    if (const StepwiseView *stepwise = stepwiseView(window(slot))) {
        for (int part = stepwise->partsLeft(); part > 0; --part)
            steps.push_back(ready([this, slot](QWidget *current) { makeNextPart(slot, current); }));
    }
    const auto makeNative = ready([](QWidget *current) { current->winId(); });
    const auto drawOffScreen = ready([](QWidget *current) {
        QImage image(current->size() * current->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        // A window without a size yet has nothing to draw; Qt warns of a painter on no pixels.
        if (image.isNull())
            return;
        image.setDevicePixelRatio(current->devicePixelRatioF());
        current->render(&image);
    });
    steps.push_back(polish);
    steps.push_back(layOut);
    steps.push_back(makeNative);
    steps.push_back(drawOffScreen);
    m_pacer.show(int(slot), std::move(steps), [this, slot] { showNow(slot); });
}

void WindowSlots::makeNextPart(WindowSlot slot, QWidget *window)
{
    StepwiseView *stepwise = stepwiseView(window);
    if (!stepwise || stepwise->partsLeft() == 0)
        return;
    stepwise->makeNextPart();
    if (stepwise->partsLeft() > 0)
        return;
    // Whole now: its least size holds every part. The layouts of a window not shown yet keep the
    // sizes they read before the parts came until told otherwise.
    if (auto *view = dynamic_cast<QWidget *>(stepwise)) {
        QList<QWidget *> inside = view->findChildren<QWidget *>();
        for (QWidget *up = view; up && up != window; up = up->parentWidget())
            inside.append(up);
        for (QWidget *widget : std::as_const(inside))
            widget->updateGeometry();
    }
    fitLeastSize(slot, window);
}

void WindowSlots::showNow(WindowSlot slot)
{
    QWidget *current = window(slot);
    if (!current)
        return;
    // Never shown in part: what was not made on turns before is made now.
    for (const StepwiseView *stepwise = stepwiseView(current); stepwise && stepwise->partsLeft() > 0;)
        makeNextPart(slot, current);
    current->show();
    current->raise();
    // Under Wayland the compositor may refuse focus to a window that asks for it itself.
    current->activateWindow();
}

void WindowSlots::release(QWidget *window)
{
    for (auto &[slot, held] : m_windows) {
        if (held && held.data() == window) {
            held = nullptr;
            Q_EMIT windowReleased(slot);
        }
    }
}

void WindowSlots::hideAll()
{
    m_pacer.clear();
    for (const auto &[slot, window] : m_windows) {
        if (window)
            window->hide();
    }
}

void WindowSlots::refreshVisible()
{
    // The dashboard follows the language store itself; the voice library is left as it is.
    static const WindowSlot order[] = {WindowSlot::Login, WindowSlot::Onboarding, WindowSlot::OfflineModel,
        WindowSlot::History, WindowSlot::Clipboard, WindowSlot::Insights, WindowSlot::Notes, WindowSlot::Mind,
        WindowSlot::Meetings, WindowSlot::Self, WindowSlot::Compose, WindowSlot::Graph, WindowSlot::Settings};
    for (const WindowSlot slot : order) {
        if (isVisible(slot))
            open(slot);
    }
}

void WindowSlots::updateTitles()
{
    for (const auto &[slot, window] : m_windows) {
        if (window && slot != WindowSlot::VoiceLibrary)
            window->setWindowTitle(title(slot));
    }
}

} // namespace murmela

#include "moc_WindowSlots.cpp"
