/*
 * Stacks a navigation bar over a section's content, with a texture behind the content, and fades
 * the content in through an opacity effect. The constructor builds the widgets hidden by opacity
 * 0, and showEvent() or setSection() starts the fade. Colours go through applyAppearance(), which
 * runs at construction, on a section change and when the appearance store reports a change. For
 * the Mind section it also switches on a helper object that darkens the surrounding window and
 * remembers the palette to put back. That helper is told to look for its window again when the
 * shell is reparented or shown.
 */
#include "app/shell/AppShellView.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QPropertyAnimation>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/shell/SelfCaptureOutboxBadgeStore.h"
#include "app/shell/TopNavBar.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "foundation/navigation/NavRailPreferences.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "foundation/ui/ApplicationTheme.h"
#include "app/shell/UiTextureOverlay.h"

namespace murmela {

namespace {

constexpr int kFadeMs = 200;

// The Mind views draw on fixed dark colours: their window takes the application's dark palette.
QPalette darkPalette()
{
    return ApplicationTheme::palette(ColorScheme::Dark, AppearanceStore::shared().systemAccentColor());
}

} // namespace

// Being a child of the view, this object is destroyed while the view itself is coming down. That
// is why restore() works from the remembered window and never touches m_view.
MindOptionalWindowDarkAppearance::MindOptionalWindowDarkAppearance(QWidget &view)
    : QObject(&view)
    , m_view(view)
{
}

MindOptionalWindowDarkAppearance::~MindOptionalWindowDarkAppearance()
{
    restore();
}

// Setting the same value twice is harmless: update() leaves a window alone that is already dark,
// and restore() with nothing remembered only clears its fields.
void MindOptionalWindowDarkAppearance::setEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

void MindOptionalWindowDarkAppearance::update()
{
    if (!m_enabled) {
        restore();
        return;
    }
    QWidget *window = m_view.window();
    // A view that is its own window has nothing around it to darken. The last test matters as
    // much: darkening the same window twice would remember the dark palette as the window's own,
    // and restore() could then never bring back the first one.
    if (!window || window == &m_view || m_window == window)
        return;
    // When the view has moved from one window to another, the earlier one gets its palette back
    // before the fields are overwritten for the new one.
    restore();
    m_window = window;
    // Has to be read before setPalette() below, which sets this very attribute.
    m_hadOwnPalette = window->testAttribute(Qt::WA_SetPalette);
    m_remembered = window->palette();
    window->setPalette(darkPalette());
    ApplicationTheme::refreshStyleSheets(window);
}

void MindOptionalWindowDarkAppearance::restore()
{
    // The guarded pointer is null when the window was destroyed in the meantime. There is nothing
    // to give back then, and only the bookkeeping is cleared.
    if (!m_window || !m_remembered) {
        m_window = nullptr;
        m_remembered.reset();
        return;
    }
    // A window that followed the application's palette follows it again.
    if (m_hadOwnPalette)
        m_window->setPalette(*m_remembered);
    else
        m_window->setPalette(QPalette());
    // Once the view has gone, when that is why the palette goes back.
    QWidget *window = m_window;
    // The window is the context object of the queued call, so the call is dropped if the window is
    // destroyed before the event loop gets to it.
    QMetaObject::invokeMethod(
        window, [window] { ApplicationTheme::refreshStyleSheets(window); }, Qt::QueuedConnection);
    m_window = nullptr;
    m_remembered.reset();
}

AppShellView::AppShellView(NavigationSection section, const ContentBuilder &content, QWidget *parent)
    : QWidget(parent)
    , m_section(section)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new TopNavBar(section, DirtyStateRegistry::shared(), SelfCaptureOutboxBadgeStore::shared(),
        AppLanguageStore::shared(), NavRailPreferences::shared(), this);
    // m_reduceMotion already holds the desktop's wish here, because its default initializer runs
    // before the constructor's body.
    m_bar->setReduceMotion(m_reduceMotion);
    layout->addWidget(m_bar);

    m_base = new QWidget(this);
    m_base->setAutoFillBackground(true);
    auto *stack = new QGridLayout(m_base);
    stack->setContentsMargins(0, 0, 0, 0);
    m_texture = new UiTextureOverlay(UiTexture::None, m_base);
    m_texture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Texture and content share one grid cell and so overlap at full size. The content is raised
    // above the texture, and the texture lets mouse events through.
    stack->addWidget(m_texture, 0, 0);
    // An empty builder gives a blank widget. A builder that is set must return a widget, as the
    // result is used without a check, and m_base becomes its owner.
    m_content = content ? content() : new QWidget;
    m_content->setParent(m_base);
    stack->addWidget(m_content, 0, 0);
    m_content->raise();
    layout->addWidget(m_base, 1);

    m_opacity = new QGraphicsOpacityEffect(m_content);
    m_opacity->setOpacity(0);
    m_content->setGraphicsEffect(m_opacity);
    m_fade = new QPropertyAnimation(m_opacity, "opacity", this);
    m_fade->setDuration(kFadeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_fade->setEndValue(1.0);
    // Fully shown content is drawn without the effect's offscreen pass.
    connect(m_fade, &QPropertyAnimation::finished, this, [this] { m_opacity->setEnabled(false); });

    // m_dark is null up to this point, which is why changeEvent() tests it. applyAppearance()
    // doesn't, so it may run only after this line.
    m_dark = new MindOptionalWindowDarkAppearance(*this);
    connect(&AppearanceStore::shared(), &AppearanceStore::appearanceChanged, this, &AppShellView::applyAppearance);
    applyAppearance();
}

void AppShellView::setReduceMotion(bool reduce)
{
    m_reduceMotion = reduce;
    m_bar->setReduceMotion(reduce);
}

bool AppShellView::systemReducesMotion()
{
    return !QApplication::isEffectEnabled(Qt::UI_General);
}

qreal AppShellView::contentOpacity() const
{
    // A disabled effect no longer takes part in drawing, so the content is fully opaque whatever
    // value the effect still holds.
    return m_opacity->isEnabled() ? m_opacity->opacity() : 1.0;
}

UiTexture AppShellView::dashboardTexture() const
{
    return m_section == NavigationSection::Mind ? UiTexture::None : AppearanceStore::shared().texture();
}

QColor AppShellView::baseColour() const
{
    return m_base->palette().color(QPalette::Window);
}

void AppShellView::applyAppearance()
{
    // The Mind shell is dark from the start, before its window is, so that what it holds is first
    // polished in the dark palette; every other shell takes the application's, in the desktop's scheme.
    const QPalette palette = m_section == NavigationSection::Mind ? darkPalette() : QPalette();
    // The default palette removes the one set on the widget, so that bar and base inherit again.
    // This is what undoes the dark colours when setSection() leaves the Mind section.
    m_bar->setPalette(palette);
    m_base->setPalette(palette);
    m_texture->setTexture(dashboardTexture());
    m_texture->setVisible(dashboardTexture() != UiTexture::None);
    m_dark->setEnabled(m_section == NavigationSection::Mind);
}

void AppShellView::setSection(NavigationSection section)
{
    if (section == m_section)
        return;
    // The section is stored first because applyAppearance() reads it. Stopping the fade and
    // clearing m_contentVisible are both needed to get past the early return in
    // runContentAppearAnimation(), and opacity 0 is where the new fade starts.
    m_section = section;
    m_bar->setActiveSection(section);
    applyAppearance();
    m_fade->stop();
    m_contentVisible = false;
    m_opacity->setEnabled(true);
    m_opacity->setOpacity(0);
    runContentAppearAnimation();
}

void AppShellView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // brought back. They don't count as the section coming on screen.
    if (event->spontaneous())
        return;
    NavigationOrchestrator::shared().setActiveSection(m_section);
    // A ParentChange event reaches only the widget that is itself reparented. If an ancestor was
    // moved into another window, this is where the shell catches up.
    m_dark->update();
    runContentAppearAnimation();
}

void AppShellView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Into a window: it turns dark now, before what it holds is first polished there, rather than
    // as it shows, when every styled widget would be polished again.
    if (event->type() == QEvent::ParentChange && m_dark)
        m_dark->update();
}

void AppShellView::runContentAppearAnimation()
{
    // Content that has finished fading in stays as it is when the window is hidden and shown
    // again. Only setSection() makes it fade anew.
    if (m_contentVisible && m_fade->state() == QAbstractAnimation::Stopped)
        return;
    m_contentVisible = true;
    if (m_reduceMotion) {
        // Stopping a fade before its end doesn't emit finished(), so the effect has to be switched
        // off here by hand.
        m_fade->stop();
        m_opacity->setOpacity(1);
        m_opacity->setEnabled(false);
        return;
    }
    m_opacity->setEnabled(true);
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->start();
}

} // namespace murmela

#include "moc_AppShellView.cpp"
