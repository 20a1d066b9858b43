// Where an event's window stands at a time: the upload check and the pages
// that show the window agree on it.
#pragma once

#include <string_view>

#include "db/records.h"

namespace quelbix::server {

enum class WindowState { not_yet_open, open, closed };

// Open from its opening time up to (not including) its closing time.
inline WindowState window_state(const Event& event, std::string_view now) {
    if (now < event.opens_at) return WindowState::not_yet_open;
    if (now < event.closes_at) return WindowState::open;
    return WindowState::closed;
}

}  // namespace quelbix::server
