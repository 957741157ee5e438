#pragma once
// The program's arguments as the system hands them over, and how its
// switches are written there.

#include <QByteArray>
#include <QList>

// The arguments after the program's name that the framework left, as paths
// are spelt on this system: argv's bytes on POSIX, UTF-8 from the UTF-16
// command line on Windows (where argv is in the ANSI code page).
QList<QByteArray> ProgramArguments(int argc, char** argv);

// Whether a switch may also start with "/" (and is read in either case), as
// Windows programs take them; on POSIX a leading "/" starts a path.
bool SlashSwitches();
