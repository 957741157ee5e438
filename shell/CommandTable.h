#pragma once
// The program's commands as one table: menu text with its mnemonic and key
// name, status-bar prompt and tooltip (the prompt string: prompt, a line
// break, tooltip), and toolbar image. The menus, the accelerators and the
// toolbar are lists of ids into it.

#include <QKeyCombination>
#include <QString>
#include <vector>

struct SCommand
{
    int nID;
    const char* pszMenuText;    // null: on no menu
    const char* pszPrompt;      // "prompt\ntooltip"
    const char* pszImage;       // resource of the toolbar image, or null
};

struct SMenu
{
    const char* pszTitle;
    std::vector<int> items;     // 0 is a separator
};

struct SAccelerator
{
    QKeyCombination keys;
    int nID;
};

const std::vector<SCommand>& CommandTable();
const std::vector<SMenu>& MenuTable();
const std::vector<SAccelerator>& AcceleratorTable();
// Toolbar buttons left to right; 0 is a separator.
const std::vector<int>& ToolbarTable();

// The row of a command; null for an id without one.
const SCommand* FindCommand(int nID);
// The menu that holds the command; null when no menu holds it.
const SMenu* FindMenu(int nID);
// The two halves of a command's prompt string.
QString CommandPrompt(int nID);
QString CommandTooltip(int nID);

// The program's own strings by id; empty for an id without one.
enum EStringId : int
{
    IDR_MAINFRAME = 128,        // the document string
    IDS_LINE_PANE = 32778,      // sizes the status bar's line pane
    AFX_IDS_APP_TITLE = 57344,  // the application's name
    AFX_IDS_IDLEMESSAGE = 57345,    // the message pane with no prompt
    IDS_INDICATOR_CAPS = 59137,
    IDS_INDICATOR_NUM = 59138,
    IDS_INDICATOR_OVR = 59140,
};
QString LoadString(int nID);

extern const char kAppName[];           // "Quorvel"
