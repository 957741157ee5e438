// The Windows implementation of CommandLine.h: the arguments from the
// UTF-16 command line, which the framework reads with the system's rules
// (quotes, backslashes) and without the arguments it took for itself.

#include "CommandLine.h"

#include <QCoreApplication>
#include <QStringList>

QList<QByteArray> ProgramArguments(int, char**)
{
    QList<QByteArray> arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        arguments << all[i].toUtf8();
    return arguments;
}

bool SlashSwitches()
{
    return true;
}
