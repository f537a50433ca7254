#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QPalette>
#include <QPointer>

class QWidget;
class QWindow;

namespace murmela {

// Puts the window that hosts a widget into the dark appearance while enabled, also when the rest
// of the application is light, and gives it back its earlier palette when disabled or when the
// helper goes. The work is done one event-loop turn after it is asked for; a host outside any
// window then changes nothing, and a later call does the work.
class MindWindowDarkAppearance final : public QObject
{
    Q_OBJECT

public:
    // The desktop's side: the title bar's variant (X11 sets _GTK_THEME_VARIANT; elsewhere the
    // compositor's decoration stays). Installed by the application.
    using DecorationHook = std::function<void(QWindow *window, bool dark)>;
    static void setDecorationHook(DecorationHook hook);

    // The property that marks a window explicitly dark.
    static constexpr const char *kDarkProperty = "murmelaDarkAppearance";
    static QPalette darkPalette();
    static bool isDark(const QWidget *window);

    explicit MindWindowDarkAppearance(QWidget *host);
    ~MindWindowDarkAppearance() override;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Whether an earlier appearance is kept to be given back.
    bool holdsPrevious() const { return m_saved; }

private:
    void update();
    static void restore(QWidget *window, bool saved, const std::optional<QPalette> &previous);

    QPointer<QWidget> m_host;
    QPointer<QWidget> m_window;
    bool m_enabled = false;
    bool m_saved = false;
    std::optional<QPalette> m_previous; // none: the window followed the application
};

} // namespace murmela
