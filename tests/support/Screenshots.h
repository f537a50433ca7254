#pragma once

#include <optional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QWidget>

#include "foundation/appearance/AppearanceStore.h"
#include "foundation/ui/ApplicationTheme.h"
#include "foundation/ui/TextContrast.h"
#include "support/FakeSystemAppearance.h"

namespace murmela::test {

// What the screenshots' names end in: "-dark" for the dark scheme, nothing for the light one.
inline QString &screenshotSuffix()
{
    static QString suffix;
    return suffix;
}

// The desktop scheme the screenshots are drawn in, as the application draws its windows:
// MURMELA_COLOR_SCHEME=dark gives the dark scheme (files named <name>-dark.png), anything else the
// light one. Made right after the application object, before any window.
class ScreenshotScheme final
{
public:
    // `dark`: the scheme a test asks for in place of the environment's.
    explicit ScreenshotScheme(std::optional<bool> dark = std::nullopt)
        : m_desktop(dark.value_or(qgetenv("MURMELA_COLOR_SCHEME") == "dark"))
    {
        AppearanceStore::shared().setSystemAppearance(&m_desktop);
        // The windows take the chosen theme: the system one follows this desktop.
        AppearanceStore::shared().apply(UiTheme::System);
        m_theme.emplace(AppearanceStore::shared());
        screenshotSuffix() = m_desktop.prefersDark() ? QStringLiteral("-dark") : QString();
    }
    ~ScreenshotScheme()
    {
        m_theme.reset();
        AppearanceStore::shared().setSystemAppearance(nullptr);
    }
    Q_DISABLE_COPY_MOVE(ScreenshotScheme)

    bool isDark() const { return m_desktop.prefersDark(); }
    // The desktop turns to the other scheme, as its switch does while the windows are open.
    void setDark(bool dark) { m_desktop.setDark(dark); }

private:
    FakeSystemAppearance m_desktop;
    std::optional<ApplicationTheme> m_theme;
};

// <folder>/<name><suffix>.png
inline QString screenshotPath(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name + screenshotSuffix() + QStringLiteral(".png"));
}

// Whether every text `widget` shows reads at 4.5:1 at least over its background; each one that
// does not is named on the standard error ("LOW CONTRAST") and fails the screenshot;
// MURMELA_CONTRAST=report only names them (while a screen is being mended).
inline bool textsReadWell(const QWidget &widget, const QString &name)
{
    const QList<TextContrast::Finding> low = TextContrast::below(widget);
    for (const TextContrast::Finding &finding : low)
        qWarning("LOW CONTRAST %s%s: %s", qPrintable(name), qPrintable(screenshotSuffix()),
            qPrintable(TextContrast::describe(finding)));
    return low.isEmpty() || qgetenv("MURMELA_CONTRAST") == "report";
}

// Serves the event loop until `done` holds or five seconds pass (what a screen waits for from a
// fake service).
template <typename Predicate> void serveUntil(Predicate done)
{
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Shows the widget, lets it lay out, and saves what it draws as <folder>/<name><suffix>.png.
inline bool saveScreenshot(QWidget &widget, const QString &folder, const QString &name)
{
    widget.show();
    // Twice: a scroll area decides on its bars only after its content has its final size.
    QApplication::processEvents();
    QApplication::processEvents();
    const QString path = screenshotPath(folder, name);
    const bool saved = widget.grab().save(path);
    qInfo("%s %dx%d %s", qPrintable(path), widget.width(), widget.height(), saved ? "saved" : "FAILED");
    return textsReadWell(widget, name) && saved;
}

} // namespace murmela::test
