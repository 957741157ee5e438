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
// The two halves of a command's prompt string.
QString CommandPrompt(int nID);
QString CommandTooltip(int nID);

// The program's own strings.
extern const char kAppName[];           // "Quorvel"
extern const char kReady[];             // the message pane with no prompt
extern const char kLinePaneSize[];      // sizes the line pane
