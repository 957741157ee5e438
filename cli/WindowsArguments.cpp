#include "WindowsArguments.h"

#include "files/WidePath.h"

#include <string>
#include <vector>
#include <windows.h>
#include <shellapi.h>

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
        s_arguments.push_back(Utf8FromWide(ppszWide[i]));
    LocalFree(ppszWide);
    s_pointers.clear();
    for (std::string& strArgument : s_arguments)
        s_pointers.push_back(&strArgument[0]);
    s_pointers.push_back(nullptr);
    argc = nCount;
    argv = s_pointers.data();
}
