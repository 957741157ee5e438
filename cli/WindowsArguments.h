#pragma once
// The command line as UTF-8 on every platform. POSIX hands it over as bytes
// already; Windows hands main its arguments in the ANSI code page, where a
// name such as prögram.asm or 程序.asm may not survive, so they are taken
// again from the UTF-16 command line.

//
// Windows' shells also hand wildcards over as they were typed (cmd and
// PowerShell do not expand *.asm), so an argument after the program's name
// with * or ? in its last part becomes the names it matches in that folder,
// sorted as Explorer lists them (case aside), each with the pattern's folder
// in front; a pattern that matches nothing stays as it is, so that it gets
// the usual message for a missing file.

#ifdef _WIN32
// Replaces argc and argv with the UTF-8 form of the UTF-16 command line,
// wildcards expanded. The strings live to the end of the program.
void TakeArgumentsAsUtf8(int& argc, char**& argv);
// "/?", which Windows programs take for a request for help.
bool IsHelpSwitch(const char* pszArgument);
#else
inline void TakeArgumentsAsUtf8(int&, char**&)
{
}
inline bool IsHelpSwitch(const char*)
{
    return false;
}
#endif
