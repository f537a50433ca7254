#pragma once

#include <QPoint>

#include "support/TestKeyboard.h"

struct wl_display;
struct wl_registry;
struct org_kde_kwin_fake_input;

namespace murmela::test {

// KWin's keyboard, pressed through its fake-input protocol: the keys enter the compositor's own
// input handling, global shortcuts included, as a real keyboard's do. KWin offers the protocol only
// to a program that a desktop file lists with X-KDE-Wayland-Interfaces (the test desktop writes
// one for the test program).
class FakeInputKeyboard final : public TestKeyboard
{
public:
    FakeInputKeyboard(); // connects to $WAYLAND_DISPLAY
    ~FakeInputKeyboard() override;
    FakeInputKeyboard(const FakeInputKeyboard &) = delete;
    FakeInputKeyboard &operator=(const FakeInputKeyboard &) = delete;

    QString error() const override { return m_error; }
    bool key(unsigned long keysym, bool down) override;
    // A click of KWin's pointer at `at` (the desktop's coordinates) with the left button, or the
    // right one for 3; true once KWin has handled it.
    bool click(const QPoint &at, unsigned int button = 1);

    // Called by the registry listener.
    void announced(wl_registry *registry, unsigned int name, const char *interface, unsigned int version);

private:
    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    org_kde_kwin_fake_input *m_input = nullptr;
    QString m_error;
};

} // namespace murmela::test
