// Command numbers of the windowed program and the texts the menus, the
// toolbar and the status bar show for them: the prompt for the status bar
// and, after the line feed, the tool tip.
#pragma once

namespace quelbixw {

enum CommandId : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616,  // to 57631
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_VIEW_SET_FONT = 32771,
    ID_SAVE_CAR_SETUP_AS = 32773,
    ID_FILE_CHECK_ROUND = 32774,
};

constexpr int recent_file_count = 16;

// Title of the main frame and the application's key in the settings store.
inline constexpr char app_title[] = "quelbixw";
inline constexpr char idle_message[] = "Ready";

// The string-table text of a command ("prompt\ntip"), or null.
const char* command_string(int id);

}  // namespace quelbixw
