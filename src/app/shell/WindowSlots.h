#pragma once

#include <functional>
#include <map>

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include "app/shell/FirstFramePacer.h"

namespace murmela {

// The application's windows, one slot each.
enum class WindowSlot {
    Login,
    OfflineModel,
    History,
    VoiceLibrary,
    Clipboard,
    Insights,
    Notes,
    Mind,
    Meetings,
    Self,
    Compose,
    Graph,
    Onboarding,
    Main,
    Settings,
};

// Size, title and behaviour of one slot's window.
struct WindowSpec
{
    const char *titleKey;
    QSize contentSize;
    QSize minimumSize; // empty: none
    bool resizable = false;
    // The dashboard and the settings window are hidden when closed and stay in their slots;
    // every other window is released when it closes.
    bool keptWhenClosed = false;
    // Remembered frame (user-defaults key), for the kept windows only.
    const char *frameKey = nullptr;
};

const WindowSpec &windowSpec(WindowSlot slot);

// Creates each window on first use, raises it when open and releases it on close. Main thread.
class WindowSlots final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowSlots)

public:
    // Builds a window's root view; called at each opening (and once only for the dashboard).
    using RootFactory = std::function<QWidget *()>;
    // Wraps a freshly built root view (the section windows' shell); returns what the window shows.
    using RootWrapper = std::function<QWidget *(WindowSlot slot, QWidget *content)>;

    explicit WindowSlots(QObject *parent = nullptr);
    ~WindowSlots() override;

    // The slot's window, or null when the slot is empty.
    QWidget *window(WindowSlot slot) const;
    bool isVisible(WindowSlot slot) const;
    // The root view currently shown in the slot's window, or null.
    QWidget *rootView(WindowSlot slot) const;

    void setRootFactory(WindowSlot slot, RootFactory factory);
    // Whether the slot's window has its view installed.
    bool hasRootFactory(WindowSlot slot) const;
    void setRootWrapper(RootWrapper wrapper) { m_wrapper = std::move(wrapper); }

    // Creates the window when the slot is empty, then (every time) sets its title and default
    // size, gives it a fresh root view (unless the current one holds unsaved input) and raises it.
    // The dashboard keeps its first root view.
    QWidget *open(WindowSlot slot);
    // Shows, raises and activates the slot's window if there is one; while shows are held, or
    // another window opened with them has not drawn its first frame, in line after them.
    void raise(WindowSlot slot);
    // The launch holds the shows of the windows it opens and releases them at its end.
    void holdShows() { m_pacer.hold(); }
    void releaseShows() { m_pacer.release(); }
    bool isWaitingToShow(WindowSlot slot) const { return m_pacer.isWaiting(int(slot)); }
    void dropWaitingShow(WindowSlot slot) { m_pacer.drop(int(slot)); }
    // Empties every slot holding `window`.
    void release(QWidget *window);
    // Hides every held window, and so lets each view take its close step (the notes window saves
    // the open draft): at quit, before anything is deleted.
    void hideAll();
    // Opens again every visible window whose title and content follow the UI language.
    void refreshVisible();
    // Titles every held window in the current language; the voice library keeps its title.
    void updateTitles();

Q_SIGNALS:
    void windowCreated(murmela::WindowSlot slot);
    void windowReleased(murmela::WindowSlot slot);

private:
    QWidget *create(WindowSlot slot);
    void setRoot(WindowSlot slot, QWidget *window);
    void fitLeastSize(WindowSlot slot, QWidget *window);
    void makeNextPart(WindowSlot slot, QWidget *window);
    void showNow(WindowSlot slot);

    std::map<WindowSlot, QPointer<QWidget>> m_windows;
    std::map<WindowSlot, RootFactory> m_factories;
    RootWrapper m_wrapper;
    FirstFramePacer m_pacer;
};

} // namespace murmela
