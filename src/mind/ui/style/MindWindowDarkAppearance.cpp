/*
 * Switches a host's top-level window to the dark palette and back. setEnabled records the wish and
 * queues update, which finds the window, saves its palette and marks it with a property; restore
 * undoes this, from update or after destruction. The mark lives on the window, so several helpers
 * see the same one.
 */
#include "mind/ui/style/MindWindowDarkAppearance.h"

#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "mind/style/MindTheme.h"

namespace murmela {

namespace {

MindWindowDarkAppearance::DecorationHook &decoration()
{
    static MindWindowDarkAppearance::DecorationHook hook;
    return hook;
}

void decorate(QWidget *window, bool dark)
{
    // The hook is empty until one is installed, and a widget has no window handle before its
    // native window is created; either way the title bar is left alone.
    if (decoration() && window->windowHandle())
        decoration()(window->windowHandle(), dark);
}

} // namespace

void MindWindowDarkAppearance::setDecorationHook(DecorationHook hook)
{
    decoration() = std::move(hook);
}

QPalette MindWindowDarkAppearance::darkPalette()
{
    return MindTheme::windowPalette();
}

bool MindWindowDarkAppearance::isDark(const QWidget *window)
{
    return window && window->property(kDarkProperty).toBool();
}

MindWindowDarkAppearance::MindWindowDarkAppearance(QWidget *host)
    : QObject(host)
    , m_host(host)
{
}

MindWindowDarkAppearance::~MindWindowDarkAppearance()
{
    // Given back one turn later, and only to a window that is still there.
    if (!m_window)
        return;
    QPointer<QWidget> window = m_window;
    const bool saved = m_saved;
    const std::optional<QPalette> previous = m_previous;
    // The lambda holds copies because this helper is gone when it runs. With the window as
    // context, Qt drops the call if the window dies first.
    QTimer::singleShot(0, window, [window, saved, previous] {
        if (window)
            restore(window, saved, previous);
    });
}

void MindWindowDarkAppearance::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // update reads m_enabled when it runs: true then false within one turn queues two updates that
    // both see false, and an untouched window stays so.
    QTimer::singleShot(0, this, &MindWindowDarkAppearance::update);
}

void MindWindowDarkAppearance::update()
{
    QWidget *window = m_host ? m_host->window() : nullptr;
    // A host that is its own window only counts once it is one on screen (or was made one).
    if (!window || (window == m_host && !window->isWindow()))
        return;
    m_window = window;
    if (m_enabled) {
        // Saving from a window already marked would record the dark palette as the earlier one.
        if (isDark(window))
            return;
        m_previous = window->testAttribute(Qt::WA_SetPalette) ? std::optional(window->palette()) : std::nullopt;
        m_saved = true;
        window->setPalette(darkPalette());
        window->setProperty(kDarkProperty, true);
        decorate(window, true);
        return;
    }
    if (!m_saved && !isDark(window))
        return;
    restore(window, m_saved, m_previous);
    m_saved = false;
    m_previous.reset();
}

void MindWindowDarkAppearance::restore(QWidget *window, bool saved, const std::optional<QPalette> &previous)
{
    if (!saved && !isDark(window))
        return;
    // None given back means the window follows the application again.
    window->setPalette(previous.value_or(QPalette()));
    // With the attribute cleared, the next enabling finds no palette of the window's own and again
    // saves none.
    if (!previous)
        window->setAttribute(Qt::WA_SetPalette, false);
    window->setProperty(kDarkProperty, false);
    decorate(window, false);
}

} // namespace murmela

#include "moc_MindWindowDarkAppearance.cpp"
