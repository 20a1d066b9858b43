/*
 * Reads the Caps, Num and Scroll Lock indicators through the X11 keyboard extension when built
 * with X11. Every other case returns all three as off.
 */
#include "lock_keys.h"

#include <QGuiApplication>

#if defined(QUELBIXW_HAVE_X11)
#include <X11/XKBlib.h>
#endif

namespace quelbixw {

LockKeys query_lock_keys() {
    LockKeys keys;
#if defined(QUELBIXW_HAVE_X11)
    // Without a Qt application or an X11 display, the keys stay off.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return keys;
    const auto indicator = [display](const char* name) {
        Bool on = False;
        // The atom is only looked up, never created, so an unknown indicator name gives None and
        // reads as off.
        const Atom atom = XInternAtom(display, name, True);
        return atom != None && XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) && on;
    };
    keys.caps = indicator("Caps Lock");
    keys.num = indicator("Num Lock");
    keys.scroll = indicator("Scroll Lock");
#endif
    return keys;
}

}  // namespace quelbixw
