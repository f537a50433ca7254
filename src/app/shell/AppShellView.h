#pragma once

#include <functional>

#include <QPalette>
#include <QPointer>
#include <QWidget>

#include "foundation/appearance/UiTexture.h"
#include "foundation/navigation/NavigationSection.h"

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace murmela {

class TopNavBar;
class UiTextureOverlay;

// Forces its window's palette to the application's dark one while enabled and gives the window
// its own palette back afterwards (also when the view goes away). Does nothing outside a window.
class MindOptionalWindowDarkAppearance final : public QObject
{
    Q_OBJECT

public:
    explicit MindOptionalWindowDarkAppearance(QWidget &view);
    ~MindOptionalWindowDarkAppearance() override;

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // Applies or restores on the view's current window.
    void update();

private:
    void restore();

    QWidget &m_view;
    bool m_enabled = false;
    QPointer<QWidget> m_window;
    std::optional<QPalette> m_remembered;
    bool m_hadOwnPalette = false;
};

// The shell of every section window: the navigation bar on top, the section's content below on
// the base (the dark window colour in the Mind window, else the theme's texture over the window
// colour of the application's palette), and a short fade-in of the content when it comes on
// screen or its section changes. Coming on screen makes its section the orchestrator's active
// one. Main thread.
class AppShellView final : public QWidget
{
    Q_OBJECT

public:
    using ContentBuilder = std::function<QWidget *()>;

    AppShellView(NavigationSection section, const ContentBuilder &content, QWidget *parent = nullptr);

    NavigationSection section() const { return m_section; }
    // Within the same window (settings switching between its sections): the content fades again.
    void setSection(NavigationSection section);

    // Reduced motion shows the content at once and never fades it.
    void setReduceMotion(bool reduce);
    // The desktop's wish for fewer animations, as far as it tells the toolkit.
    static bool systemReducesMotion();

    bool contentVisible() const { return m_contentVisible; }
    // The content's opacity at this moment (1 when no fade runs).
    qreal contentOpacity() const;
    // The texture over the base: none in the Mind window.
    UiTexture dashboardTexture() const;
    QColor baseColour() const;

    TopNavBar *navBar() const { return m_bar; }
    QWidget *content() const { return m_content; }
    UiTextureOverlay *textureOverlay() const { return m_texture; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyAppearance();
    void runContentAppearAnimation();

    NavigationSection m_section;
    bool m_reduceMotion = systemReducesMotion();
    bool m_contentVisible = false;
    TopNavBar *m_bar = nullptr;
    QWidget *m_base = nullptr;
    UiTextureOverlay *m_texture = nullptr;
    QWidget *m_content = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    MindOptionalWindowDarkAppearance *m_dark = nullptr;
};

} // namespace murmela
