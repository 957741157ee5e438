#pragma once
// The system calls on the state folder's files that StateFolderCommon.cpp
// builds the held files on: StateFolder.cpp gives the POSIX ones (flock,
// O_NOFOLLOW), StateFolderWindows.cpp the Windows ones (a byte-range lock,
// FILE_FLAG_OPEN_REPARSE_POINT). Private to those three files.

#include <QByteArray>

#include <optional>

namespace NStateFile
{
// A file of the state folder opened, never through a link and never
// waiting; -1 when it is not the user's own regular file with one name.
int OpenOwnFile(const QByteArray& path);
// Takes the lock that marks the file as a running window's; false when
// another process holds it.
bool LockNow(int fd);
// Whether the path still names the open file.
bool StillAt(int fd, const QByteArray& path);
// The first nLargest bytes of the open file; with bWhole, nothing when it
// holds more.
std::optional<QByteArray> ReadFrom(int fd, qint64 nLargest, bool bWhole);
// Removes the file at the path when it is still the open one.
void RemoveIfStillAt(int fd, const QByteArray& path);
void Close(int& fd);
} // namespace NStateFile
