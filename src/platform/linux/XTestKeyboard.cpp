#include "platform/linux/XTestKeyboard.h"

#include <chrono>
#include <map>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/VirtualKeyCodes.h"

// X headers last: their macros would break the Qt headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/linux/X11Display.h"

namespace murmela {

namespace {

using namespace std::chrono_literals;

struct KeyPlace
{
    KeyCode code = 0;
    bool shift = false;
};

} // namespace

struct XTestKeyboard::Private
{
    std::mutex mutex;
    X11Display::Pointer display;
    int minCode = 0;
    int maxCode = 0;
    int perCode = 0;
    std::vector<KeySym> map;

    void loadMap()
    {
        map.clear();
        XDisplayKeycodes(display.get(), &minCode, &maxCode);
        KeySym *syms = XGetKeyboardMapping(display.get(), KeyCode(minCode), maxCode - minCode + 1, &perCode);
        if (!syms)
            return;
        map.assign(syms, syms + (maxCode - minCode + 1) * perCode);
        XFree(syms);
    }

    KeySym symAt(int code, int level) const { return map[std::size_t((code - minCode) * perCode + level)]; }

    std::optional<KeyPlace> find(KeySym keysym) const
    {
        for (int level = 0; level < std::min(perCode, 2); ++level)
            for (int code = minCode; code <= maxCode; ++code)
                if (symAt(code, level) == keysym)
                    return KeyPlace {KeyCode(code), level == 1};
        return std::nullopt;
    }

    // Key codes with no keysym at all, free to borrow.
    std::vector<KeyCode> spareCodes() const
    {
        std::vector<KeyCode> spare;
        for (int code = maxCode; code >= minCode; --code) {
            bool empty = true;
            for (int level = 0; level < perCode && empty; ++level)
                empty = symAt(code, level) == NoSymbol;
            if (empty)
                spare.push_back(KeyCode(code));
        }
        return spare;
    }

    void mapCode(KeyCode code, KeySym keysym)
    {
        std::vector<KeySym> syms(std::size_t(perCode), NoSymbol);
        syms[0] = keysym;
        if (perCode > 1)
            syms[1] = keysym;
        XChangeKeyboardMapping(display.get(), code, perCode, syms.data(), 1);
    }

    bool key(KeyCode code, bool down)
    {
        return XTestFakeKeyEvent(display.get(), code, down ? True : False, CurrentTime) != 0;
    }

    bool tap(const KeyPlace &place, KeyCode shift)
    {
        bool ok = true;
        if (place.shift)
            ok = key(shift, true) && ok;
        ok = key(place.code, true) && key(place.code, false) && ok;
        if (place.shift)
            ok = key(shift, false) && ok;
        XSync(display.get(), False);
        return ok;
    }

    KeyCode codeOf(KeySym keysym) const { return XKeysymToKeycode(display.get(), keysym); }
};

XTestKeyboard::XTestKeyboard()
    : d(std::make_unique<Private>())
{
    d->display.reset(X11Display::open());
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (d->display && !XTestQueryExtension(d->display.get(), &event, &error, &major, &minor))
        d->display.reset();
}

XTestKeyboard::~XTestKeyboard() = default;

bool XTestKeyboard::isValid() const
{
    return d->display != nullptr;
}

bool XTestKeyboard::releaseModifiers()
{
    std::lock_guard lock(d->mutex);
    if (!d->display)
        return false;
    char keys[32] = {};
    XQueryKeymap(d->display.get(), keys);
    bool released = false;
    for (const KeySym modifier : {XK_Control_L, XK_Control_R, XK_Shift_L, XK_Shift_R, XK_Alt_L, XK_Alt_R, XK_Super_L,
             XK_Super_R, XK_Meta_L, XK_Meta_R, XK_ISO_Level3_Shift}) {
        const KeyCode code = d->codeOf(modifier);
        if (code != 0 && (keys[code / 8] & (1 << (code % 8))))
            released = d->key(code, false) || released;
    }
    XSync(d->display.get(), False);
    // Only a release that happened needs time to reach the focused client.
    if (released)
        std::this_thread::sleep_for(20ms);
    return true;
}

bool XTestKeyboard::paste(PasteChord chord)
{
    std::lock_guard lock(d->mutex);
    if (!d->display)
        return false;
    const KeyCode control = d->codeOf(XK_Control_L);
    const KeyCode shift = d->codeOf(XK_Shift_L);
    const KeyCode v = d->codeOf(XK_v);
    if (control == 0 || v == 0 || (chord == PasteChord::ControlShiftV && shift == 0))
        return false;
    std::vector<std::pair<KeyCode, bool>> presses {{control, true}};
    if (chord == PasteChord::ControlShiftV)
        presses.emplace_back(shift, true);
    presses.insert(presses.end(), {{v, true}, {v, false}});
    if (chord == PasteChord::ControlShiftV)
        presses.emplace_back(shift, false);
    presses.emplace_back(control, false);
    // The server delivers the keys in order with the modifier state of the moment; a short gap
    // keeps clients that debounce repeated keys from dropping one. The caller reads the field
    // back for the result rather than waiting here.
    for (const auto &[code, down] : presses) {
        if (!d->key(code, down))
            return false;
        XSync(d->display.get(), False);
        std::this_thread::sleep_for(4ms);
    }
    return true;
}

bool XTestKeyboard::typeText(const QString &text)
{
    std::lock_guard lock(d->mutex);
    if (!d->display)
        return false;
    d->loadMap();
    const KeyCode shift = d->codeOf(XK_Shift_L);
    const std::vector<KeyCode> spare = d->spareCodes();
    const QList<uint> codePoints = text.toUcs4();

    qsizetype next = 0;
    bool ok = true;
    while (ok && next < codePoints.size()) {
        // One stretch of text whose missing characters fit on the spare keys, mapped at once: the
        // application reads the new map when it sees the change, before the keys that follow it.
        std::map<KeySym, KeyCode> borrowed;
        std::vector<KeyPlace> stretch;
        for (; next < codePoints.size(); ++next) {
            const KeySym keysym = VirtualKeyCodes::keysymForCharacter(char32_t(codePoints.at(next)));
            if (auto place = d->find(keysym)) {
                stretch.push_back(*place);
                continue;
            }
            auto it = borrowed.find(keysym);
            if (it == borrowed.end()) {
                if (borrowed.size() >= spare.size())
                    break;
                it = borrowed.emplace(keysym, spare[borrowed.size()]).first;
                d->mapCode(it->second, keysym);
            }
            stretch.push_back(KeyPlace {it->second, false});
        }
        if (stretch.empty())
            return false; // no spare key code at all
        if (!borrowed.empty()) {
            XSync(d->display.get(), False);
            std::this_thread::sleep_for(50ms);
        }
        for (const KeyPlace &place : stretch) {
            if (!d->tap(place, shift)) {
                ok = false;
                break;
            }
        }
        if (!borrowed.empty()) {
            // Give the application time to turn the keys into text with the borrowed map before
            // it is taken back.
            std::this_thread::sleep_for(150ms);
            for (const auto &[keysym, code] : borrowed)
                d->mapCode(code, NoSymbol);
            XSync(d->display.get(), False);
            std::this_thread::sleep_for(30ms);
        }
    }
    return ok;
}

} // namespace murmela
