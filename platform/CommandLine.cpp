// The POSIX implementation of CommandLine.h (CommandLineWindows.cpp is the
// Windows one).

#include "CommandLine.h"

QList<QByteArray> ProgramArguments(int argc, char** argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return arguments;
}

bool SlashSwitches()
{
    return false;
}
