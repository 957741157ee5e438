#pragma once
// The command line as UTF-8 on every platform. POSIX hands it over as bytes
// already; Windows hands main its arguments in the ANSI code page, where a
// name such as prögram.asm or 程序.asm may not survive, so they are taken
// again from the UTF-16 command line.

#ifdef _WIN32
// Replaces argc and argv with the UTF-8 form of the UTF-16 command line.
// The strings live to the end of the program.
void TakeArgumentsAsUtf8(int& argc, char**& argv);
#else
inline void TakeArgumentsAsUtf8(int&, char**&)
{
}
#endif
