// On Windows a stop (Ctrl+C, Ctrl+Break, the console window closed, logoff,
// shutdown) is a console control event, not a signal. It arrives on a thread
// of its own while the main thread goes on writing; the handler holds the
// main thread still, removes the temporary outputs that exist and ends the
// program with the status a Ctrl+C gives.

#include "assembler/OutputFile.h"

#include <windows.h>

namespace
{
HANDLE g_hMainThread = nullptr;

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
    // Not ExitProcess: the held thread may own a lock that the C library's
    // clean-up would wait for.
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

bool HandleStops()
{
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_hMainThread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    return SetConsoleCtrlHandler(RemoveTemporariesAndStop, TRUE) != 0;
}

// Set up before main runs, on the thread that runs it, so that main needs
// no call for it.
const bool g_bStopsHandled = HandleStops();
} // namespace
