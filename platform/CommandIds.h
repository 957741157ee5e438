#pragma once
// Command ids. The framework's standard commands keep their customary
// numbers; the program's own ids lie in 32774-32780.

enum ECommandId : int
{
    ID_SEPARATOR = 0,

    ID_TRANSLATE_CONVERT_BASE2 = 32774,
    ID_TRANSLATE_CONVERT_BASE16 = 32775,
    ID_TRANSLATE_ASSEMBLE = 32776,
    IDC_MESSAGE_LIST = 32777,
    ID_INDICATOR_LINE = 32778,
    // Go-to-line on the next and on the previous error of the message list.
    ID_NEXT_ERROR = 32779,
    ID_PREV_ERROR = 32780,

    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_REPEAT = 57640,
    ID_EDIT_REPLACE = 57641,
    ID_EDIT_UNDO = 57643,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_FINDER = 57667,
    ID_NEXT_PANE = 57680,

    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
    ID_INDICATOR_OVR = 59140,
};
