/* Stands in for another program that has a file open and shares it with
 * nobody (as an editor or a viewer may): opens FILE with no sharing, writes
 * "held" to standard output, and keeps it open until the file RELEASE
 * exists (at most 60 seconds). With a third argument "delete" it shares
 * the file for reading and deletion (as a program that lets others rename
 * or remove it does). Exit status 1 when FILE cannot be opened. */
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3 && !(argc == 4 && wcscmp(argv[3], L"delete") == 0))
        return 2;
    const DWORD nShare = argc == 4 ? FILE_SHARE_READ | FILE_SHARE_DELETE : 0;
    HANDLE hFile = CreateFileW(argv[1], GENERIC_READ, nShare, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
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
