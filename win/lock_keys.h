// State of the keyboard's lock keys for the status bar's indicators. Known
// only where the window system tells it (X11); elsewhere all read as off.
#pragma once

namespace quelbixw {

struct LockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

LockKeys query_lock_keys();

}  // namespace quelbixw
