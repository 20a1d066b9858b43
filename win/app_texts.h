// Texts and numbers the whole windowed program shares.
#pragma once

namespace quelbixw {

constexpr int recent_file_count = 16;

// Title of the main window and the application's key in the settings store.
inline constexpr char app_title[] = "quelbixw";
inline constexpr char idle_message[] = "Ready";
// The status-bar prompt of each recent file in the File menu.
inline constexpr char recent_file_prompt[] = "Open this document";

}  // namespace quelbixw
