/*
 * Presses keys and clicks by sending fake-input requests to the compositor as an ordinary Wayland
 * client. The constructor does the whole handshake: the registry's announcements come back through
 * a static callback into announced(), which binds the input object or leaves the reason in
 * m_error. key() and click() need that object and return false without it. Both end with a round
 * trip, so on success the compositor has already processed the requests.
 */
#include "support/FakeInputKeyboard.h"

#include <algorithm>
#include <cstring>

#include <wayland-client.h>

#include "fake-input-client-protocol.h"

// X headers last: their macros clash with Qt's names.
#include <X11/keysym.h>

namespace murmela::test {

namespace {

// The protocol's keys are the kernel's key codes (linux/input-event-codes.h).
struct KeyCode
{
    unsigned long keysym;
    unsigned int code;
};
// A keysym missing from this table makes key() fail. The codes can't be computed from one another:
// F10 is 68 but F11 is 87.
constexpr KeyCode kKeyCodes[] = {{XK_Escape, 1}, {XK_Control_L, 29}, {XK_Shift_L, 42}, {XK_Alt_L, 56}, {XK_space, 57},
    {XK_Control_R, 97}, {XK_Alt_R, 100}, {XK_Super_L, 125}, {XK_c, 46}, {XK_v, 47}, {XK_F1, 59}, {XK_F2, 60},
    {XK_F3, 61}, {XK_F4, 62}, {XK_F5, 63}, {XK_F6, 64}, {XK_F7, 65}, {XK_F8, 66}, {XK_F9, 67}, {XK_F10, 68},
    {XK_F11, 87}, {XK_F12, 88}, {XK_Pause, 119}, {XK_Scroll_Lock, 70}, {XK_Menu, 127}};

// The kernel's codes of the left and right buttons (BTN_LEFT, BTN_RIGHT).
constexpr unsigned int kLeftButton = 0x110;
constexpr unsigned int kRightButton = 0x111;

// The keyboard_key request came with version 4.
constexpr unsigned int kKeyboardVersion = 4;

void onGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    static_cast<FakeInputKeyboard *>(data)->announced(registry, name, interface, version);
}

// Does nothing, but libwayland needs a function for every event in the listener.
void onGlobalRemove(void *, wl_registry *, uint32_t) { }

// libwayland keeps the pointer, not a copy, so the listener has to outlive the registry.
const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

} // namespace

FakeInputKeyboard::FakeInputKeyboard()
{
    m_display = wl_display_connect(nullptr);
    if (!m_display) {
        m_error = QStringLiteral("no Wayland display");
        return;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &kRegistryListener, this);
    // The announcements are dispatched inside this round trip, so announced() has run before
    // m_input is tested below.
    if (wl_display_roundtrip(m_display) < 0) {
        m_error = QStringLiteral("the Wayland display did not answer");
        return;
    }
    if (!m_input) {
        // A version message from announced() says more than the general one, so it is kept.
        if (m_error.isEmpty())
            m_error = QStringLiteral("KWin offers no org_kde_kwin_fake_input to this program (is it in a desktop "
                                     "file's X-KDE-Wayland-Interfaces?)");
        return;
    }
    org_kde_kwin_fake_input_authenticate(m_input, "Murmela tests", "presses the test desktop's keys");
    if (wl_display_roundtrip(m_display) < 0)
        m_error = QStringLiteral("KWin closed the connection on authentication");
}

FakeInputKeyboard::~FakeInputKeyboard()
{
    // The proxies go before the display they belong to. Each is checked because the constructor
    // may have returned early.
    if (m_input)
        org_kde_kwin_fake_input_destroy(m_input);
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display)
        wl_display_disconnect(m_display);
}

void FakeInputKeyboard::announced(wl_registry *registry, unsigned int name, const char *interface, unsigned int version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0)
        return;
    if (version < kKeyboardVersion) {
        m_error = QStringLiteral("KWin's fake input is version %1, keys need %2").arg(version).arg(kKeyboardVersion);
        return;
    }
    // Binds version 4 even when a newer one is announced, so the object speaks the version this
    // code was written for.
    m_input = static_cast<org_kde_kwin_fake_input *>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, kKeyboardVersion));
}

bool FakeInputKeyboard::key(unsigned long keysym, bool down)
{
    const auto *found = std::find_if(
        std::begin(kKeyCodes), std::end(kKeyCodes), [&](const KeyCode &key) { return key.keysym == keysym; });
    if (!m_input || found == std::end(kKeyCodes))
        return false;
    org_kde_kwin_fake_input_keyboard_key(
        m_input, found->code, down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    // Once the round trip is back, KWin has handled the key, its shortcuts included.
    return wl_display_roundtrip(m_display) >= 0;
}

bool FakeInputKeyboard::click(const QPoint &at, unsigned int button)
{
    if (!m_input)
        return false;
    // Every number but 3 means the left button, 2 included.
    const unsigned int code = button == 3 ? kRightButton : kLeftButton;
    // Wayland coordinates are fixed point with 8 fractional bits: 10 is sent as 2560.
    org_kde_kwin_fake_input_pointer_motion_absolute(m_input, wl_fixed_from_int(at.x()), wl_fixed_from_int(at.y()));
    // The window under the pointer has it before the press, as after a person's move.
    if (wl_display_roundtrip(m_display) < 0)
        return false;
    org_kde_kwin_fake_input_button(m_input, code, WL_POINTER_BUTTON_STATE_PRESSED);
    org_kde_kwin_fake_input_button(m_input, code, WL_POINTER_BUTTON_STATE_RELEASED);
    // One round trip covers both the press and the release.
    return wl_display_roundtrip(m_display) >= 0;
}

} // namespace murmela::test
