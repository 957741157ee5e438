// SystemDialogs.h on POSIX, where the window uses Qt's own dialog
// (SystemDialogsWindows.cpp is the Windows one).

#include "SystemDialogs.h"

bool SystemFileDialog(QWidget*, const SFileDialog&, std::optional<QString>&)
{
    return false;
}
