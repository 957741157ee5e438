/* Stands in for another program that has a file open and shares it with
 * nobody (as an editor or a viewer may): opens FILE with no sharing, writes
 * "held" to standard output, and keeps it open until the file RELEASE
 * exists (at most 60 seconds). Exit status 1 when FILE cannot be opened. */
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    HANDLE hFile = CreateFileW(argv[1], GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        fprintf(stderr, "HoldOpen: cannot open the file (error %lu)\n", GetLastError());
        return 1;
    }
    fputs("held\n", stdout);
    fflush(stdout);
    for (int i = 0; i < 600 && GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
    CloseHandle(hFile);
    return 0;
}
