/*
 * Decides when the backdrop's glows may move, and keeps the backdrop out of the accessibility
 * tree. Show, hide, activation, minimising and the reduced-motion setting lead to restartMotion()
 * or stopDrift(), which move m_state between Stopped, Paused and Running. The place in the journey
 * is m_phaseMs plus, while Running, the time on m_running, so a pause banks that time and a resume
 * restarts the clock. Scrolling adds a hold of its own, which m_scrollRest lifts.
 */
#include "mind/ui/style/MindEnvironmentBackdrop.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QTimer>

#include "mind/style/MindReadingStyleStore.h"
#include "mind/style/MindTheme.h"
#include "platform/MotionPreference.h"

namespace murmela {

namespace {

// The backdrop is decoration: accessibility tools are told it is not there.
class HiddenAccessible final : public QAccessibleWidget
{
public:
    explicit HiddenAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    int childCount() const override { return 0; }
};

// Qt asks a factory about an object's class and then its base classes by name; null passes the
// request on to the other factories. The isWidgetType() check is what makes the static_cast valid.
QAccessibleInterface *hiddenBackdrop(const QString &className, QObject *object)
{
    if (className == QLatin1String("murmela::MindEnvironmentBackdrop") && object && object->isWidgetType())
        return new HiddenAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

MindEnvironmentBackdrop::MindEnvironmentBackdrop(
    MindReadingStyleStore &store, MotionPreference *motion, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_motion(motion ? motion : MotionPreference::shared())
    , m_frame(new QTimer(this))
    , m_scrollRest(new QTimer(this))
{
    // The static's initialiser runs once per process, so a second backdrop does not install the
    // factory again.
    static const bool factory = (QAccessible::installFactory(hiddenBackdrop), true);
    Q_UNUSED(factory);
    setObjectName(QStringLiteral("mind-environment-backdrop"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt does not clear beneath an opaque widget, so a paint must cover all of the area it is
    // asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // No tick: each frame asks for the next one when the drift will reach its next place.
    m_frame->setSingleShot(true);
    m_frame->setTimerType(Qt::PreciseTimer);
    connect(m_frame, &QTimer::timeout, this, &MindEnvironmentBackdrop::step);
    // About a quick user's pause between wheel notches and a little more.
    m_scrollRest->setSingleShot(true);
    m_scrollRest->setInterval(250);
    connect(m_scrollRest, &QTimer::timeout, this, [this] {
        m_heldForScroll = false;
        if (m_state == Motion::Paused && inFront())
            resumeDrift();
    });
    // A new look may make the glows show more or less, or not at all: their places follow.
    const auto restyled = [this] {
        update();
        // step() asks for no further frame when no place would move, so a running drift has to be
        // woken here.
        if (m_state == Motion::Running)
            m_frame->start(0);
    };
    connect(&store, &MindReadingStyleStore::changed, this, restyled);
    connect(&MindEnvironmentLookNotifier::shared(), &MindEnvironmentLookNotifier::changed, this, restyled);
    if (m_motion)
        connect(m_motion, &MotionPreference::reduceMotionChanged, this, &MindEnvironmentBackdrop::restartMotion);
}

MindEnvironmentBackdrop::~MindEnvironmentBackdrop() = default;

void MindEnvironmentBackdrop::setNotebookId(std::optional<QString> notebookId)
{
    m_notebookId = std::move(notebookId);
    update();
}

MindBackdropModel MindEnvironmentBackdrop::model() const
{
    return MindBackdropModel::of(m_store.effectiveStyleId(m_notebookId), MindEnvironmentLook::current());
}

bool MindEnvironmentBackdrop::reduceMotion() const
{
    return m_motion && m_motion->reduceMotion();
}

bool MindEnvironmentBackdrop::isDrifting() const
{
    return m_state != Motion::Stopped;
}

bool MindEnvironmentBackdrop::isDrawingFrames() const
{
    return m_frame->isActive();
}

// Each call starts the rest interval afresh: with calls at 0 and 200 ms, the drift goes on at 450
// ms. If the window is not in front by then, only the hold is lifted, and restartMotion() resumes
// the drift later.
void MindEnvironmentBackdrop::holdForScroll()
{
    if (m_state == Motion::Stopped)
        return;
    pauseDrift();
    m_heldForScroll = true;
    m_scrollRest->start();
}

void MindEnvironmentBackdrop::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_plainFrameNext = !m_cache.model;
    // Activation and minimising are the window's: it is watched for them.
    if (m_watchedWindow != window()) {
        // The top-level window can change when the widget is reparented, so the filter moves with
        // it. When the backdrop is itself the window, changeEvent() sees the same events and no
        // filter is needed.
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        if (m_watchedWindow != this)
            m_watchedWindow->installEventFilter(this);
    }
    restartMotion();
}

void MindEnvironmentBackdrop::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    stopDrift();
}

bool MindEnvironmentBackdrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow
        && (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange))
        restartMotion();
    return QWidget::eventFilter(watched, event);
}

void MindEnvironmentBackdrop::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange)
        restartMotion();
}

bool MindEnvironmentBackdrop::inFront() const
{
    const QWidget *top = window();
    return isVisible() && top->isActiveWindow() && !(top->windowState() & Qt::WindowMinimized);
}

// Safe to call repeatedly: a drift already Running in front is left alone, and one held for
// scrolling stays Paused.
void MindEnvironmentBackdrop::restartMotion()
{
    if (!isVisible() || reduceMotion()) {
        stopDrift();
        m_drift = 0;
        update();
        return;
    }
    // The journey is under way from the show on; out of the user's sight the glows hold where
    // they are, and go on from there.
    if (m_state == Motion::Stopped) {
        m_phaseMs = 0;
        m_state = Motion::Paused;
    }
    if (!inFront())
        pauseDrift();
    else if (m_state == Motion::Paused && !m_heldForScroll)
        resumeDrift();
}

void MindEnvironmentBackdrop::pauseDrift()
{
    if (m_state != Motion::Running)
        return;
    // Banked before the state changes: 4000 ms with 1500 ms on the clock becomes 5500, where the
    // next resume goes on.
    m_phaseMs += m_running.elapsed();
    m_frame->stop();
    m_state = Motion::Paused;
}

void MindEnvironmentBackdrop::resumeDrift()
{
    m_running.start();
    // Puts the last frame far enough back that step() does not delay the first one for the frame
    // gap.
    m_drawnMs = -1000;
    m_frame->start(0);
    m_state = Motion::Running;
}

// Forgets the journey but leaves m_drift as drawn; restartMotion() sets it to 0 itself when the
// glows must rest at their start.
void MindEnvironmentBackdrop::stopDrift()
{
    m_frame->stop();
    m_scrollRest->stop();
    m_heldForScroll = false;
    m_phaseMs = 0;
    m_state = Motion::Stopped;
}
} // namespace murmela

#include "moc_MindEnvironmentBackdrop.cpp"
