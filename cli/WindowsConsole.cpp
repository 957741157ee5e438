// What the Windows console needs of a command-line program, set up before
// main runs (on the thread that runs it), so that main needs no call:
// - Messages are UTF-8, as the file names and sources in them are; a
//   console shows them as such only in code page 65001, which it is given
//   for the run and given back at the end.
// - A stop (Ctrl+C, Ctrl+Break, the console window closed, logoff,
//   shutdown) is a console control event, not a signal. It arrives on a
//   thread of its own while the main thread goes on writing; the handler
//   holds the main thread still, removes the temporary outputs that exist
//   and ends the program with the status a Ctrl+C gives.

#include "assembler/OutputFile.h"

#include <cstdlib>
#include <windows.h>

namespace
{
HANDLE g_hMainThread = nullptr;
// The console's own output code page, 0 while it is not changed.
UINT g_nConsoleCodePage = 0;

void GiveBackCodePage()
{
    if (g_nConsoleCodePage != 0)
        SetConsoleOutputCP(g_nConsoleCodePage);
}

BOOL WINAPI RemoveTemporariesAndStop(DWORD)
{
    // Asking for the context waits until the suspension has taken effect:
    // a file being created by then exists, and no other one will be.
    if (g_hMainThread != nullptr && SuspendThread(g_hMainThread) != static_cast<DWORD>(-1))
    {
        CONTEXT context;
        context.ContextFlags = CONTEXT_CONTROL;
        GetThreadContext(g_hMainThread, &context);
    }
    RemoveTemporaryOutputs();
    GiveBackCodePage();
    // Not ExitProcess: the held thread may own a lock that the C library's
    // clean-up would wait for.
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

bool PrepareConsole()
{
    DWORD nMode;
    const bool bConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &nMode) ||
                          GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &nMode);
    const UINT nCodePage = GetConsoleOutputCP();
    if (bConsole && nCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
    {
        g_nConsoleCodePage = nCodePage;
        std::atexit(GiveBackCodePage);
    }
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_hMainThread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    return SetConsoleCtrlHandler(RemoveTemporariesAndStop, TRUE) != 0;
}

const bool g_bConsolePrepared = PrepareConsole();
} // namespace
