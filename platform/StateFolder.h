#pragma once
// The program's own folder for state the user may need back after a crash
// (backups of files being rewritten, recovery copies of documents).

#include <QByteArray>

// The folder $XDG_STATE_HOME/quorvel/SUB/ (or ~/.local/state/quorvel/SUB/),
// made with mode 0700 when missing; the native path with a trailing slash,
// or empty when it cannot be made.
QByteArray StateFolder(const char* pszSub);
// The same folder found without making anything: looking must leave nothing
// on disk. Empty when it is not there.
QByteArray ExistingStateFolder(const char* pszSub);
