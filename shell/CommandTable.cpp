/*
 * Holds the fixed tables that describe the program's commands: their texts and icons, the menus,
 * the shortcut keys and the toolbar, along with a few loose strings. The command ID ties them
 * together: menus, keys and toolbar list bare IDs, and FindCommand leads from an ID to its row in
 * CommandTable(). Each table is a static local, built on the first call and constant afterwards,
 * so references and pointers into it stay valid while the program runs.
 */
#include "CommandTable.h"

#include "platform/CommandIds.h"

#include <algorithm>

// The About entry and the IDR_MAINFRAME string spell the name out themselves, so a new name has to
// be put there too.
const char kAppName[] = "Quorvel";

// Looks the ID up from the top of a short list; an ID that is not listed gives a null QString. The
// texts are read as Latin-1, so UTF-8 literals beyond ASCII would come out garbled.
QString LoadString(int nID)
{
    static const struct
    {
        int nID;
        const char* pszText;
    } strings[] = {
        {IDR_MAINFRAME, "Quorvel\n\n\n\n\nLC3Src\nLC3 Source Code"},
        {IDS_LINE_PANE, "MMMMMM"},
        {AFX_IDS_APP_TITLE, kAppName},
        {AFX_IDS_IDLEMESSAGE, "Ready"},
        {IDS_INDICATOR_CAPS, "CAP"},
        {IDS_INDICATOR_NUM, "NUM"},
        {IDS_INDICATOR_OVR, "OVR"},
    };
    for (const auto& entry : strings)
        if (entry.nID == nID)
            return QString::fromLatin1(entry.pszText);
    return QString();
}

// A row holds the ID, the menu text, the prompt and tooltip joined by a line feed, and the icon's
// resource path or null. The shortcut after the tab in a menu text is only text: the key itself is
// set in AcceleratorTable(), and the two must be changed together. A null menu text belongs to a
// command that is in no menu and is reached by key, such as ID_NEXT_PANE with Ctrl+Tab.
const std::vector<SCommand>& CommandTable()
{
    static const std::vector<SCommand> table = {
        {ID_FILE_NEW, "&New\tCtrl+N", "Create a new document\nNew", ":/toolbar/new.svg"},
        {ID_FILE_OPEN, "&Open...\tCtrl+O", "Open an existing document\nOpen", ":/toolbar/open.svg"},
        {ID_FILE_SAVE, "&Save\tCtrl+S", "Save the active document\nSave", ":/toolbar/save.svg"},
        {ID_FILE_SAVE_AS, "Save &As...", "Save the active document with a new name\nSave As", nullptr},
        {ID_FILE_PRINT, "&Print...\tCtrl+P", "Print the active document\nPrint", ":/toolbar/print.svg"},
        {ID_FILE_PRINT_SETUP, "P&rint Setup...", "Change the printer and printing options\nPrint Setup", nullptr},
        {ID_APP_EXIT, "E&xit", "Quit the application\nExit", nullptr},
        {ID_EDIT_UNDO, "&Undo\tCtrl+Z", "Undo the last action\nUndo", ":/toolbar/undo.svg"},
        {ID_EDIT_CUT, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard\nCut", ":/toolbar/cut.svg"},
        {ID_EDIT_COPY, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard\nCopy", ":/toolbar/copy.svg"},
        {ID_EDIT_PASTE, "&Paste\tCtrl+V", "Insert Clipboard contents\nPaste", ":/toolbar/paste.svg"},
        {ID_EDIT_FIND, "&Find...\tCtrl+F", "Find the specified text\nFind", ":/toolbar/find.svg"},
        {ID_EDIT_REPEAT, "Find &Next\tF3", "Repeat the last action\nRepeat", nullptr},
        {ID_EDIT_REPLACE, "R&eplace...\tCtrl+H", "Replace specific text with different text\nReplace", nullptr},
        {ID_TRANSLATE_CONVERT_BASE2, "Convert Base &2",
         "Convert a binary text file to true binary\nConvert from base 2", ":/toolbar/base2.svg"},
        {ID_TRANSLATE_CONVERT_BASE16, "Convert Base 1&6",
         "Convert a hexadecimal text file to true binary\nConvert from base 16", ":/toolbar/base16.svg"},
        {ID_TRANSLATE_ASSEMBLE, "&Assemble", "Assemble an LC3 assembly file\nAssemble", ":/toolbar/assemble.svg"},
        {ID_HELP_FINDER, "Contents...\tF1", "List Help topics\nHelp Topics", nullptr},
        {ID_APP_ABOUT, "&About Quorvel...",
         "Display program information, version number and copyright\nAbout", nullptr},
        {ID_NEXT_PANE, nullptr, "Switch to the next window pane\nNext Pane", nullptr},
        {ID_NEXT_ERROR, nullptr, "Go to the line of the next error\nNext Error", nullptr},
        {ID_PREV_ERROR, nullptr, "Go to the line of the previous error\nPrevious Error", nullptr},
    };
    return table;
}

// A 0 stands between groups of commands, so 0 cannot serve as a command's ID. Every other entry
// has a row with a menu text in CommandTable().
const std::vector<SMenu>& MenuTable()
{
    static const std::vector<SMenu> menus = {
        {"&File", {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, 0, ID_FILE_PRINT,
                   ID_FILE_PRINT_SETUP, 0, ID_APP_EXIT}},
        {"&Edit", {ID_EDIT_UNDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_EDIT_FIND,
                   ID_EDIT_REPEAT, ID_EDIT_REPLACE}},
        {"&Translate", {ID_TRANSLATE_CONVERT_BASE2, ID_TRANSLATE_CONVERT_BASE16, ID_TRANSLATE_ASSEMBLE}},
        {"&Help", {ID_HELP_FINDER, 0, ID_APP_ABOUT}},
    };
    return menus;
}

// Several keys may lead to one command: Ctrl+C and Ctrl+Insert both copy. The menu text names at
// most one of them, and none for F5 to F7. A key combination should stand here only once, since it
// can mean only one command.
const std::vector<SAccelerator>& AcceleratorTable()
{
    static const std::vector<SAccelerator> accelerators = {
        {Qt::CTRL | Qt::Key_C, ID_EDIT_COPY},
        {Qt::CTRL | Qt::Key_F, ID_EDIT_FIND},
        {Qt::CTRL | Qt::Key_H, ID_EDIT_REPLACE},
        {Qt::CTRL | Qt::Key_N, ID_FILE_NEW},
        {Qt::CTRL | Qt::Key_O, ID_FILE_OPEN},
        {Qt::CTRL | Qt::Key_P, ID_FILE_PRINT},
        {Qt::CTRL | Qt::Key_S, ID_FILE_SAVE},
        {Qt::CTRL | Qt::Key_V, ID_EDIT_PASTE},
        {Qt::ALT | Qt::Key_Backspace, ID_EDIT_UNDO},
        {Qt::SHIFT | Qt::Key_Delete, ID_EDIT_CUT},
        {QKeyCombination(Qt::Key_F1), ID_HELP_FINDER},
        {QKeyCombination(Qt::Key_F3), ID_EDIT_REPEAT},
        {QKeyCombination(Qt::Key_F5), ID_TRANSLATE_CONVERT_BASE2},
        {QKeyCombination(Qt::Key_F6), ID_TRANSLATE_CONVERT_BASE16},
        {QKeyCombination(Qt::Key_F7), ID_TRANSLATE_ASSEMBLE},
        {Qt::CTRL | Qt::Key_Insert, ID_EDIT_COPY},
        {Qt::SHIFT | Qt::Key_Insert, ID_EDIT_PASTE},
        {Qt::CTRL | Qt::Key_Tab, ID_NEXT_PANE},
        {Qt::CTRL | Qt::Key_X, ID_EDIT_CUT},
        {Qt::CTRL | Qt::Key_Z, ID_EDIT_UNDO},
        // Keys of the development environments students know, for reaching
        // an error without the mouse.
        {QKeyCombination(Qt::Key_F4), ID_NEXT_ERROR},
        {Qt::SHIFT | Qt::Key_F4, ID_PREV_ERROR},
    };
    return accelerators;
}

// As in the menus, 0 parts the groups. The commands listed are exactly those with an icon in
// CommandTable(), so a new button needs an icon path there as well.
const std::vector<int>& ToolbarTable()
{
    static const std::vector<int> buttons = {
        ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_PRINT, 0,
        ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
        ID_EDIT_UNDO, ID_EDIT_FIND, 0,
        ID_TRANSLATE_CONVERT_BASE2, ID_TRANSLATE_CONVERT_BASE16, ID_TRANSLATE_ASSEMBLE,
    };
    return buttons;
}

// Null for an unknown ID, and for the 0 between groups; callers walking a menu or the toolbar must
// expect it.
const SCommand* FindCommand(int nID)
{
    for (const SCommand& command : CommandTable())
        if (command.nID == nID)
            return &command;
    return nullptr;
}

// Gives the first menu that lists the ID, or null for a command in no menu, such as ID_NEXT_ERROR.
// The 0 between groups would match the File menu.
const SMenu* FindMenu(int nID)
{
    for (const SMenu& menu : MenuTable())
        if (std::find(menu.items.begin(), menu.items.end(), nID) != menu.items.end())
            return &menu;
    return nullptr;
}

// The part before the first line feed: "Create a new document" for ID_FILE_NEW. Empty for an
// unknown ID.
QString CommandPrompt(int nID)
{
    const SCommand* pCommand = FindCommand(nID);
    return pCommand ? QString::fromLatin1(pCommand->pszPrompt).section(QLatin1Char('\n'), 0, 0) : QString();
}

// Everything after the first line feed: "New" for ID_FILE_NEW. A prompt without a line feed would
// give an empty tooltip.
QString CommandTooltip(int nID)
{
    const SCommand* pCommand = FindCommand(nID);
    return pCommand ? QString::fromLatin1(pCommand->pszPrompt).section(QLatin1Char('\n'), 1) : QString();
}
