#pragma once
// The system's calls on files and folders that the window makes outside a
// whole-file write (FileWriter.h) and the state folder (StateFolder.h):
// what a path names, a file opened for reading without blocking, whether
// the process may write a file, the names in a folder, the working folder,
// removing a file. Paths are the system's bytes, used as they are; errors
// are the system's error numbers (errno values).
//
// NativeFile.cpp is the POSIX implementation, NativeFileWindows.cpp the
// Windows one, and NativeFileCommon.cpp what they share. They are among
// the few files of the window that call the system itself (with
// StateFolder*.cpp, Signals*.cpp and KeyboardLocks*.cpp; writes go through
// files/); every other file goes through their interfaces, so that a
// Windows build replaces these files and nothing else.

#include "files/FileAccess.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

enum class ENativeKind
{
    regular,
    folder,
    special,    // a device, FIFO or socket
};

// What a path names now: the identity of the file and its kind.
struct SNativeFileInfo
{
    SFileIdentity identity;
    ENativeKind eKind = ENativeKind::regular;
    unsigned nMode = 0;     // the system's type and permission bits
};

// The file a path names, links followed; nothing (and the reason in
// nError) when there is none or it cannot be looked at.
std::optional<SNativeFileInfo> NativeFileInfo(const QByteArray& nativePath, int& nError);

// Why a file of the special kind is refused: what it is, in the words the
// core uses for its inputs.
QString SpecialKindReason(const SNativeFileInfo& info);

// A path in Qt's form as the system's bytes, and back: QFile's encoding
// of names on POSIX; UTF-8 on Windows, whose native paths the program
// keeps in UTF-8 (QFile's there is the ANSI code page, which loses what
// it cannot spell).
QByteArray NativePathBytes(const QString& strPath);
QString PathFromNative(const QByteArray& nativePath);

// The system's text for an error number, in the locale's encoding.
QString SystemReason(int nError);

// A file open for reading; closed when it goes.
class CNativeFile
{
public:
    CNativeFile() = default;
    ~CNativeFile();
    CNativeFile(const CNativeFile&) = delete;
    CNativeFile& operator=(const CNativeFile&) = delete;

    // Opens without waiting for a FIFO's writer or a device; a folder is
    // refused (EISDIR).
    bool OpenWithoutBlocking(const QByteArray& nativePath, int& nError);
    // The same, but a link as the path's last part is refused (ELOOP) and
    // a folder is not.
    bool OpenNoLink(const QByteArray& nativePath, int& nError);
    // The open file, which may differ from what its path named a moment before.
    std::optional<SNativeFileInfo> Info(int& nError) const;
    // Up to nMax bytes, across interruptions; 0 at the end and when a device
    // has nothing more to give now; -1 (and nError) on a failure.
    qint64 Read(char* pBuffer, qint64 nMax, int& nError);
    void Close();

private:
    int m_fd = -1;
};

// A regular file's bytes, whole, when it is no longer than nLargest and is
// not a link; nothing when it is missing, of another kind, too long, or
// gave fewer bytes than its size.
std::optional<QByteArray> ReadSmallFile(const QByteArray& nativePath, qint64 nLargest);

// Whether the process may write the file: asked with the effective ids,
// which the kernel checks, where QFileInfo asks with the real ones.
bool MayWriteFile(const QByteArray& nativePath, int& nError);

// The names of a folder's entries as the system's bytes, "." and ".."
// among them; the working folder for an empty path. Empty when it cannot
// be read.
QList<QByteArray> FolderEntryNames(const QByteArray& nativeFolder);

// The working folder's path, absolute.
QByteArray WorkingFolder();

// Removes a file (not a folder); false (and nError) when it could not.
bool RemoveFile(const QByteArray& nativePath, int& nError);
bool RemoveFile(const QByteArray& nativePath);
