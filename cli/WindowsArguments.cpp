/*
 * Splits the process's UTF-16 command line, passes each argument after the program name through
 * wildcard expansion, and collects the results as UTF-8 in static storage. The caller's argc and
 * argv change only at the end, so a failed split leaves them as they were.
 */
#include "WindowsArguments.h"

#include "files/WidePath.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <windows.h>
#include <shellapi.h>

namespace
{
// The names a wildcard argument matches, in the order Windows lists a
// folder; empty when it matches nothing (or has no wildcard).
std::vector<std::wstring> Expand(const std::wstring& strArgument)
{
    const size_t nSlash = strArgument.find_last_of(L"\\/:");
    const std::wstring strFolder = nSlash == std::wstring::npos ? std::wstring() : strArgument.substr(0, nSlash + 1);
    const std::wstring strName = strArgument.substr(strFolder.size());
    std::vector<std::wstring> names;
    if (strName.find_first_of(L"*?") == std::wstring::npos)
        return names;
    WIN32_FIND_DATAW entry;
    const HANDLE hFind = FindFirstFileExW(strArgument.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                          nullptr, 0);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        // A pattern such as * also matches the folder's own two dot entries, which are no files to
        // translate.
        if (std::wcscmp(entry.cFileName, L".") != 0 && std::wcscmp(entry.cFileName, L"..") != 0)
            names.push_back(entry.cFileName);
    } while (FindNextFileW(hFind, &entry));
    FindClose(hFind);
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    });
    // The search gives bare names, so the folder goes back in front: a.asm found by src\*.asm
    // becomes src\a.asm.
    for (std::wstring& name : names)
        name = strFolder + name;
    return names;
}
} // namespace

bool IsHelpSwitch(const char* pszArgument)
{
    return std::strcmp(pszArgument, "/?") == 0;
}

void TakeArgumentsAsUtf8(int& argc, char**& argv)
{
    int nCount = 0;
    wchar_t** ppszWide = CommandLineToArgvW(GetCommandLineW(), &nCount);
    if (ppszWide == nullptr)
        return;
    static std::vector<std::string> s_arguments;
    static std::vector<char*> s_pointers;
    s_arguments.clear();
    for (int i = 0; i < nCount; ++i)
    {
        const std::vector<std::wstring> names = i > 0 ? Expand(ppszWide[i]) : std::vector<std::wstring>();
        if (names.empty())
            s_arguments.push_back(Utf8FromWide(ppszWide[i]));
        for (const std::wstring& name : names)
            s_arguments.push_back(Utf8FromWide(name.c_str()));
    }
    LocalFree(ppszWide);
    s_pointers.clear();
    // Pointers are taken only once all strings are stored, since a growing vector moves its
    // strings and would leave earlier pointers dangling.
    for (std::string& strArgument : s_arguments)
        s_pointers.push_back(&strArgument[0]);
    // Keeps argv[argc] null, as main's callers expect; argc does not count it.
    s_pointers.push_back(nullptr);
    argc = static_cast<int>(s_arguments.size());
    argv = s_pointers.data();
}
