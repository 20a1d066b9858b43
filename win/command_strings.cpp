// The string table: status-bar prompts and tool tips of the commands.
#include "command_ids.h"

namespace quelbixw {

// Range-tests the recent-file ids first, then searches the fixed table linearly; each id appears
// once in it, so the first match is the only one.
const char* command_string(int id) {
    // Every text is a string literal with static storage, so the returned pointer stays valid for
    // the program's whole run.
    struct Entry {
        int id;
        const char* text;
    };
    // clang-format off
    static constexpr Entry table[] = {
        {ID_VIEW_SET_FONT,      "Change the font for all views\nSet Font"},
        {ID_SAVE_CAR_SETUP_AS,  "Extracts the car setup from the saved game or hotlap and saves it as a .CSx file\nSave Car Setup As"},
        {ID_FILE_OPEN,          "Open an existing document\nOpen"},
        {ID_FILE_CHECK_ROUND,   "Check game files against a league's rules and rank the allowed laps\nCheck Round"},
        {ID_FILE_CLOSE,         "Close the active document\nClose"},
        {ID_FILE_PRINT_SETUP,   "Change the printer and printing options\nPrint Setup"},
        {ID_FILE_PRINT,         "Print the active document\nPrint"},
        {ID_FILE_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
        {ID_EDIT_COPY,          "Copy the selection and put it on the Clipboard\nCopy"},
        {ID_EDIT_CUT,           "Cut the selection and put it on the Clipboard\nCut"},
        {ID_EDIT_PASTE,         "Insert Clipboard contents\nPaste"},
        {ID_EDIT_UNDO,          "Undo the last action\nUndo"},
        {ID_WINDOW_ARRANGE,     "Arrange icons at the bottom of the window\nArrange Icons"},
        {ID_WINDOW_CASCADE,     "Arrange windows so they overlap\nCascade Windows"},
        {ID_WINDOW_TILE_HORZ,   "Arrange windows as non-overlapping tiles\nTile Windows"},
        {ID_APP_ABOUT,          "Display program information, version number and copyright\nAbout"},
        {ID_APP_EXIT,           "Quit the application; prompts to save documents\nExit"},
        {ID_VIEW_TOOLBAR,       "Show or hide the toolbar\nToggle ToolBar"},
        {ID_VIEW_STATUS_BAR,    "Show or hide the status bar\nToggle StatusBar"},
        {ID_NEXT_PANE,          "Switch to the next window pane\nNext Pane"},
        {ID_PREV_PANE,          "Switch back to the previous window pane\nPrevious Pane"},
    };
    // clang-format on
    if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + recent_file_count) return "Open this document";
    // Recent-file ids 57616 to 57631 (ID_FILE_MRU_FILE1 plus recent_file_count, 16) were answered
    // above and never reach the table, so the table's order does not matter.
    for (const Entry& e : table)
        if (e.id == id) return e.text;
    // Null for an id without text, such as ID_FILE_NEW or ID_FILE_PRINT_DIRECT, so callers must
    // check before using the result.
    return nullptr;
}

}  // namespace quelbixw
