#pragma once
// What the program asks of a file outside a replacement (ReplacingFile.h):
// which file a path names, whether two paths name one file, a file opened
// for reading without blocking, and the words for why a file could not be
// used. Paths are UTF-8 on Windows and the system's bytes on POSIX.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// Which file a path names and which version of it: a file replaced by
// another (a new inode or file index) or written again (a new size or
// time) differs.
struct SFileIdentity
{
    std::uint64_t nDevice = 0;
    std::uint64_t nInode = 0;
    std::int64_t nSize = 0;
    std::int64_t nModifiedSeconds = 0;
    std::int64_t nModifiedNanoseconds = 0;
    // Whether it is the same file, in whatever version.
    bool SameFile(const SFileIdentity& other) const { return nDevice == other.nDevice && nInode == other.nInode; }
    bool operator==(const SFileIdentity& other) const
    {
        return SameFile(other) && nSize == other.nSize && nModifiedSeconds == other.nModifiedSeconds &&
               nModifiedNanoseconds == other.nModifiedNanoseconds;
    }
    bool operator!=(const SFileIdentity& other) const { return !(*this == other); }
};

// What a path or an open file names now: its identity and its kind.
struct SFileStatus
{
    SFileIdentity identity;
    bool bRegular = false;
    bool bFolder = false;
    // A FIFO (a named or unnamed pipe) on POSIX; Windows reports none.
    bool bPipe = false;
    unsigned nMode = 0;     // the system's type and permission bits
};

// The file a path names, links followed; nothing (and the reason in
// nError) when there is none or it cannot be looked at.
std::optional<SFileStatus> StatusOf(const std::string& strPath, int& nError);
// The same for an open file, which may differ from what its path named a
// moment before.
std::optional<SFileStatus> StatusOfOpen(int fd, int& nError);

// The file a path names, links followed; nothing when there is none.
std::optional<SFileIdentity> IdentityOf(const std::string& strPath);

// Whether two paths name one existing file, so that writing one would
// destroy the other.
bool IsSameFile(const std::string& strFirst, const std::string& strSecond);

// The path a name leads to once every link in it is followed, absolute;
// nothing when the name leads nowhere (it or a folder on the way is
// missing, a link loops).
std::optional<std::string> ResolvedPath(const std::string& strPath);

// Error numbers of this layer beside the errno values: no errno value says
// either. Windows gives them.
constexpr int kOpenElsewhere = -1000;   // another program holds the file and lets nobody write or replace it
constexpr int kReadOnlyFile = -1001;    // the file is marked read-only

// The words for an error number: the system's text, or this layer's own.
std::string FileErrorReason(int nError);
// The error number for the system's own code of a failed call: on Windows
// GetLastError's, on POSIX the errno value it already is.
int FileErrorOfSystemCode(unsigned long nCode);

// The reason given for a file that is neither a regular file nor a folder
// ("not a regular file (a FIFO)"); nMode is the file's st_mode.
std::string NotRegularFileReason(unsigned nMode);

// Opens a file for reading without ever blocking (a FIFO with no writer
// would otherwise wait for one); a folder is refused with EISDIR. The
// descriptor, still non-blocking on POSIX, in binary mode on Windows, or -1
// with the reason in nError.
int OpenToRead(const std::string& strPath, int& nError);
// A descriptor of OpenToRead as a stream of bytes that waits for them
// (a pipe's reads block again); null with errno when none can be made.
// The stream owns the descriptor from then on.
std::FILE* ReadingStream(int fd);
// Closes a descriptor that did not become a stream.
void CloseDescriptor(int fd);
